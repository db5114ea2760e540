// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "wavebytes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace chimlark::test {

//! Writes a sine tone with libsndfile in the given format (SF_FORMAT_* container | encoding), the
//! same on every channel, and returns the samples it handed over (interleaved).
std::vector<float> writeTone(const QString& path, int format, int sampleRate, int channels,
                             std::int64_t frames, double frequency, double amplitude = 0.5);

//! The bytes of a Sony Wave64 file: a fmt chunk (with formatExtra after its 16 bytes, cbSize
//! included), then a data chunk whose size field claims declaredDataBytes and that holds data.
QByteArray wave64File(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 blockAlign,
                      quint16 bitsPerSample, const QByteArray& formatExtra, quint64 declaredDataBytes,
                      const QByteArray& data);

//! One file of the WAVE corpus written at build time (tests/support/wavecorpus).
struct CorpusFile
{
    QString name; //!< folder and file name, e.g. "valid/pcm16-stereo.wav"
    QString path;
    QString kind;            //!< "valid", "damaged" or "unsupported"
    std::int64_t frames = 0; //!< valid files only
    int channels = 0;
    int sampleRate = 0;
};

//! The generated corpus, from its manifest. Empty when it is not there (a build fault).
std::vector<CorpusFile> readGeneratedCorpus();

//! A 16-bit PCM file of dataBytes of samples (RF64 when they pass 4 GB) whose first toneFrames
//! frames are a tone; the rest is a hole in the file, read as silence.
void writeSparseWave(const QString& path, std::int64_t dataBytes, int sampleRate, int channels,
                     std::int64_t toneFrames, double frequency);

//! A sound as heard: how long it is loud, at what pitch, and with how many silences inside it.
struct Sounding
{
    double seconds = 0; //!< from its first to its last loud sample, its silences left out
    double frequency = 0;
    int gaps = 0; //!< silences of over a millisecond between its first and last loud sample
};

//! How long the one sound in the samples (one channel, at the rate) sounds and at what pitch,
//! leaving out its silent milliseconds: PipeWire plays the last 2 ms or so of a sound after a few
//! milliseconds of silence, and its first milliseconds at times after a gap too.
Sounding measureSounding(const std::vector<float>& samples, int rate, float threshold = 0.05f);

//! The silence the sound server may have put into the sound of its own accord, in seconds.
//! PipeWire (scripts/with-pipewire.sh) now and then plays one of its 5.3 ms cycles of silence, in
//! place of a part of a sound or inside it, whoever plays it (paplay too), and plays a sound's
//! last 2 ms after one: a cycle for each gap there. None under PulseAudio.
double serverSilence(const Sounding& sounding);

//! Makes a FIFO; false when the file system cannot hold one.
bool makeFifo(const QString& path);

//! After three seconds, unblocks whoever opened the FIFO for reading and waits for a writer: code
//! that waits on it then fails its test instead of hanging the suite.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(QString path);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

private:
    void run();

    QString m_path;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace chimlark::test
