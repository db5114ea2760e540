// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! Synchronous playback of a WAVE file.
class SoundService
{
public:
    virtual ~SoundService() = default;

    //! Plays the file and returns when its last sample has been heard, running a nested event
    //! loop meanwhile: the caller holds the windows' input as the rule for jobs says
    //! (widgets/backgroundwork.h), Escape calling stop(). A file that cannot be played, or a machine
    //! without sound output, returns at once with the warning sound. Reports nothing and never
    //! throws.
    virtual void play(const QString& path) = 0;

    //! Ends the playback under way as Escape does (the short fade, then silence) and makes the
    //! waiting play call return; does nothing when nothing plays. Called on the GUI thread while
    //! the play call waits.
    virtual void stop() = 0;
};

} // namespace chimlark
