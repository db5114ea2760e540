// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "soundfiles.h"

#include "wavebytes.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark::test {

// The returned samples are the floats before encoding, so a file in a lossy or integer format
// reads back only close to them.
std::vector<float> writeTone(const QString& path, int format, int sampleRate, int channels,
                             std::int64_t frames, double frequency, double amplitude)
{
    std::vector<float> samples(std::size_t(frames) * std::size_t(channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        const float value = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate));
        for (int channel = 0; channel < channels; ++channel)
            samples[std::size_t(i * channels + channel)] = value;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open; the write
    // below asks the handle instead.
    if (file == nullptr)
        qFatal("cannot write %s: %s", qPrintable(path), sf_strerror(nullptr));
    // Counts frames, not single samples: 100 stereo frames are 200 floats but must return 100.
    if (sf_writef_float(file, samples.data(), frames) != frames)
        qFatal("cannot write %s: %s", qPrintable(path), sf_strerror(file));
    sf_close(file);
    return samples;
}

// Sizes in Wave64 are 64 bits wide and include the chunk's own 24-byte header (16 of GUID, 8 of
// size), unlike those in RIFF.
QByteArray wave64File(quint16 formatTag, quint16 channels, quint32 sampleRate, quint16 blockAlign,
                      quint16 bitsPerSample, const QByteArray& formatExtra, quint64 declaredDataBytes,
                      const QByteArray& data)
{
    static const char riff[] = "riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00";
    static const char suffix[] = "\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
    const auto guid = [](const char* fourcc) { return QByteArray(fourcc, 4) + QByteArray(suffix, 12); };
    QByteArray format;
    appendLe16(format, formatTag);
    appendLe16(format, channels);
    appendLe32(format, sampleRate);
    appendLe32(format, sampleRate * blockAlign);
    appendLe16(format, blockAlign);
    appendLe16(format, bitsPerSample);
    format += formatExtra;
    QByteArray chunks = guid("fmt ");
    // The size leaves out the padding: with 2 extra bytes the format is 18 bytes long, the field
    // says 42, and 6 zero bytes follow to reach a multiple of 8.
    appendLe64(chunks, quint64(24 + format.size()));
    chunks += format;
    chunks += QByteArray((8 - format.size() % 8) % 8, '\0');
    chunks += guid("data");
    // Taken from the caller's claim, not from data.size(), so a file can declare more or less than
    // it holds.
    appendLe64(chunks, 24 + declaredDataBytes);
    chunks += data;
    QByteArray bytes(riff, 16);
    // The 40 bytes are the riff GUID, this size field and the wave GUID; the total counts the data
    // really present.
    appendLe64(bytes, quint64(40 + chunks.size()));
    bytes += guid("wave");
    return bytes + chunks;
}

std::vector<CorpusFile> readGeneratedCorpus()
{
    const QString root = QStringLiteral(CHIMLARK_GENERATED_CORPUS);
    QFile manifest(root + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    std::vector<CorpusFile> files;
    while (!manifest.atEnd()) {
        // Fields are split at spaces, so names cannot contain any. A line "valid a.wav 400 1 8000"
        // gives the name "valid/a.wav", 400 frames, 1 channel and 8000 Hz; with fewer than five
        // fields the numbers stay 0.
        const QStringList fields =
            QString::fromUtf8(manifest.readLine()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        CorpusFile file;
        file.kind = fields[0];
        file.name = fields[0] + QLatin1Char('/') + fields[1];
        file.path = root + QLatin1Char('/') + file.name;
        if (fields.size() >= 5) {
            file.frames = fields[2].toLongLong();
            file.channels = fields[3].toInt();
            file.sampleRate = fields[4].toInt();
        }
        files.push_back(file);
    }
    return files;
}

void writeSparseWave(const QString& path, std::int64_t dataBytes, int sampleRate, int channels,
                     std::int64_t toneFrames, double frequency)
{
    // The RIFF size is the data plus 36 header bytes and must fit 32 bits, so RF64 starts at
    // 4294967260 bytes of data.
    const bool rf64 = dataBytes > std::int64_t(0xFFFFFFFFu) - 36;
    QByteArray bytes;
    if (rf64) {
        // RF64: the sizes that do not fit 32 bits are in the ds64 chunk, and read 0xFFFFFFFF where they were.
        bytes.append("RF64");
        appendLe32(bytes, 0xFFFFFFFFu);
        bytes.append("WAVE");
        bytes.append("ds64");
        appendLe32(bytes, 28);
        // The file size less its first 8 bytes: 4 for WAVE, 36 for the ds64 chunk, 24 for the
        // format chunk and 8 for the data header make 72.
        appendLe64(bytes, quint64(dataBytes) + 72);
        appendLe64(bytes, quint64(dataBytes));
        // The frame count: each frame takes 2 bytes per channel.
        appendLe64(bytes, quint64(dataBytes) / quint64(2 * channels));
        appendLe32(bytes, 0);
        appendFormatChunk(bytes, 1, quint16(channels), quint32(sampleRate), 16);
        bytes.append("data");
        appendLe32(bytes, 0xFFFFFFFFu);
    } else {
        bytes = waveHeader(1, quint16(channels), quint32(sampleRate), 16, quint32(dataBytes));
    }
    const qint64 headerSize = bytes.size();
    for (std::int64_t i = 0; i < toneFrames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * frequency * double(i) / sampleRate);
        for (int channel = 0; channel < channels; ++channel)
            appendLe16(bytes, quint16(qint16(std::lround(value * 32767))));
    }
    // Only the header and tone are written; the resize then extends the file to its full length
    // without writing the rest. The tone must fit in dataBytes, or the resize would cut it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.resize(headerSize + dataBytes))
        qFatal("cannot write %s", qPrintable(path));
}

// Walks once from the first loud sample to the last, taking silences out of the length and
// counting sign changes for the pitch. The rate must be at least 1000, so that a gap is one frame
// or more; at 44100 it is 44.
Sounding measureSounding(const std::vector<float>& samples, int rate, float threshold)
{
    // A sine dips under the threshold for a few frames at each crossing; a gap is a millisecond.
    const auto gap = std::size_t(rate / 1000);
    const auto loud = [&](float sample) { return std::abs(sample) >= threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return {};
    // The base of a reverse iterator points one past its element, so stepping back gives the last
    // loud sample itself.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base() - 1;
    std::size_t frames = std::size_t(last - first) + 1;
    // Crossings counted from loud to loud of the other sign: a resampler's ripple about zero
    // (PipeWire's, from 44.1 kHz) adds none. The pitch is taken from the first crossing to the last
    // within each stretch between silences: from the sound's ends, or across a silence, it would
    // count part of a period as a whole or none.
    int gaps = 0;
    bool negative = *first < 0;
    std::size_t quiet = 0;
    std::int64_t halfPeriods = 0;
    std::size_t crossingFrames = 0;
    std::size_t stretchFirst = 0;
    std::size_t stretchLast = 0;
    int stretchCrossings = 0;
    const auto endStretch = [&] {
        // Crossings enclose one half period fewer than their number, so a lone crossing measures
        // nothing. Five crossings over 32 frames at 8000 Hz give 4 half periods in 4 ms, which is
        // 500 Hz.
        if (stretchCrossings > 1) {
            halfPeriods += stretchCrossings - 1;
            crossingFrames += stretchLast - stretchFirst;
        }
        stretchCrossings = 0;
    };
    for (auto at = first + 1; at <= last; ++at) {
        const auto index = std::size_t(at - samples.begin());
        if (loud(*at) && quiet >= gap) {
            // After a silence the sign starts afresh: its change there is no crossing.
            negative = *at < 0;
        } else if (loud(*at) && (*at < 0) != negative) {
            negative = !negative;
            if (stretchCrossings == 0)
                stretchFirst = index;
            stretchLast = index;
            ++stretchCrossings;
        }
        quiet = loud(*at) ? 0 : quiet + 1;
        // The run is taken out as it grows past a gap's length.
        if (quiet == gap) {
            // The whole run so far is removed at once, then one frame for each further quiet
            // sample: with a gap of 8, a run of 10 takes out 8 + 1 + 1. Shorter runs stay in the
            // length.
            frames -= gap;
            ++gaps;
            endStretch();
        } else if (quiet > gap) {
            --frames;
        }
    }
    // The last stretch ends at a loud sample, with no silence to close it.
    endStretch();
    Sounding sounding;
    sounding.gaps = gaps;
    sounding.seconds = double(frames) / rate;
    if (crossingFrames > 0)
        sounding.frequency = double(halfPeriods) / 2.0 / (double(crossingFrames) / rate);
    return sounding;
}

double serverSilence(const Sounding& sounding)
{
    const bool pipeWire = qEnvironmentVariable("CHIMLARK_TEST_SERVER") == QLatin1String("pipewire");
    return pipeWire ? sounding.gaps * 0.0054 : 0;
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// m_thread is the last member, so the path and the flag are ready before run() starts to use them.
FifoWatchdog::FifoWatchdog(QString path) : m_path(std::move(path)), m_thread([this] { run(); }) {}

FifoWatchdog::~FifoWatchdog()
{
    // The flag must be set before the join, so that run() leaves at its next check, within about
    // 10 ms, instead of waiting out the three seconds.
    m_done = true;
    m_thread.join();
}

void FifoWatchdog::run()
{
    for (int i = 0; i < 300 && !m_done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_done)
        return;
    // Without a reader waiting this fails at once, instead of waiting for one.
    const int writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The open lets a reader blocked in its own open go on, and the close then gives it end of
    // file. A negative result means that nobody was reading.
    if (writer >= 0)
        ::close(writer);
}

} // namespace chimlark::test
