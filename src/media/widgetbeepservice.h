// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/beepservice.h"

#include <memory>

namespace chimlark {

//! The desktop's warning sound: the sound theme's "bell-window-system" event through the sound
//! server (libcanberra), which follows the user's theme and event-sound setting; the X bell when
//! that cannot be played. The sound is asked for on a thread of its own, so that a beep never holds
//! up the window.
class WidgetBeepService : public BeepService
{
public:
    WidgetBeepService();
    ~WidgetBeepService() override;
    WidgetBeepService(const WidgetBeepService&) = delete;
    WidgetBeepService& operator=(const WidgetBeepService&) = delete;

    void beep() override;

private:
    struct Player;
    std::unique_ptr<Player> m_player;
};

} // namespace chimlark
