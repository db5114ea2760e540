// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/soundservice.h"

#include <array>
#include <functional>
#include <memory>

namespace chimlark {

class BeepService;

//! Plays WAVE files through Qt Multimedia (QAudioSink on PulseAudio or PipeWire), decoded by
//! libsndfile and streamed from disk in small blocks as float samples.
//!
//! play() feeds the sink from a thread of its own and runs a local event loop until the sink has
//! drained the file's last sample (nothing is padded after it). Meanwhile a second thread sets up a
//! stream for the next file of the same kind, so that the next play starts at once; the windows
//! keep repainting, while an application-wide filter discards every mouse, key, wheel and touch
//! event, except Escape, which fades the sound out over a few milliseconds once what the sink holds
//! has played (under a tenth of a second for a file of up to a second, under a fifth for a longer
//! one). A file that cannot be decoded or that the output refuses (too many channels, an impossible
//! rate), and a machine with no audio output, make the call return at once with the warning sound.
//! Needs a QApplication; a call made while another play is running returns at once and plays
//! nothing.
class QtSoundService : public SoundService
{
public:
    //! beep: the warning sound for files that cannot be played; not owned, must outlive this.
    explicit QtSoundService(BeepService& beep);
    ~QtSoundService() override;
    QtSoundService(const QtSoundService&) = delete;
    QtSoundService& operator=(const QtSoundService&) = delete;

    void play(const QString& path) override;
    void stop() override;
    QString formatSummary(const QString& path) override;

private:
    class SoundThread;

    BeepService& m_beep;
    bool m_playing = false;
    std::function<void()> m_stop;                          //!< Escape's, while a play waits
    std::array<std::unique_ptr<SoundThread>, 2> m_threads; //!< started by the first play
    int m_turn = 0;                                        //!< the one the next play is on
};

} // namespace chimlark
