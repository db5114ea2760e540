// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

class QWidget;

namespace chimlark {

//! The help viewer.
class HelpService
{
public:
    static constexpr int HELP_CONTEXT = 1;

    virtual ~HelpService() = default;

    //! Opens the help document at the topic (command HELP_CONTEXT), in a window owned by owner.
    //! Reports nothing.
    virtual void show(QWidget* owner, const QString& helpFile, int command, int topic) = 0;
};

} // namespace chimlark
