// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/soundservice.h"

#include <memory>

namespace chimlark {

class BeepService;

//! Plays WAVE files through the sound server's own client library (libpulse, which PulseAudio and
//! PipeWire's pulse server both serve), decoded by libsndfile and streamed from disk as float
//! samples.
//!
//! play() writes the file to a stream from the stream's own requests, keeping about a quarter of a
//! second in hand, and asks the server to drain right after the last write: the call ends when the
//! server reports the drain, that is when the file's last sample has played. Nothing is padded
//! after it. Meanwhile the stream for the next file of the same kind is connected and kept corked,
//! so that the next play starts at once. stop() (Escape) writes a fade of a few milliseconds where
//! the server plays next, drops or silences what was queued after it, and ends the call once the
//! fade has played. A file that cannot be decoded or that the server refuses, a server that is not there
//! and one that goes away mid-play make the call return with the warning sound. A call made while
//! another play is running returns at once and plays nothing.
class PulseSoundService : public SoundService
{
public:
    //! beep: the warning sound for files that cannot be played; not owned, must outlive this.
    explicit PulseSoundService(BeepService& beep);
    ~PulseSoundService() override;
    PulseSoundService(const PulseSoundService&) = delete;
    PulseSoundService& operator=(const PulseSoundService&) = delete;

    void play(const QString& path) override;
    void stop() override;

private:
    class Server;

    BeepService& m_beep;
    std::unique_ptr<Server> m_server;
    bool m_playing = false;
};

} // namespace chimlark
