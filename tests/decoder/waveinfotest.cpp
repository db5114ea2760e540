// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/waveinfo.h"
#include "soundfiles.h"
#include "testdir.h"
#include "testenvironment.h"

#include <QTest>

#include <optional>

#include <sndfile.h>

using namespace chimlark;
using namespace chimlark::test;
using Sample = SoundFormat::Sample;

namespace {

// The empty optional stands for a file that cannot be played. It equals only another empty
// optional, so a format with a length of 0 s is still a different result.
const std::optional<SoundFormat> Unplayable;

// Returns the optional rather than a bare SoundFormat, so that expected formats and Unplayable
// share one type and fit the same data column.
std::optional<SoundFormat> playable(double seconds, int sampleRate, Sample sample, int channels)
{
    return SoundFormat{.seconds = seconds, .sampleRate = sampleRate, .sample = sample, .channels = channels};
}

} // namespace

namespace chimlark {

// For a failing comparison's message.
char* toString(const std::optional<SoundFormat>& format)
{
    // Qt Test frees the returned text with delete[], hence a qstrdup copy on both paths.
    // Argument-dependent lookup finds this overload through SoundFormat's namespace.
    if (!format)
        return qstrdup("unplayable");
    // Seventeen significant digits tell any two doubles apart: 0.1 prints as 0.10000000000000001,
    // so a length that is off by rounding alone still shows in the message.
    return qstrdup(qPrintable(QStringLiteral("%1 s, %2 Hz, sample kind %3, %4 channels")
                                  .arg(format->seconds, 0, 'g', 17)
                                  .arg(format->sampleRate)
                                  .arg(int(format->sample))
                                  .arg(format->channels)));
}

} // namespace chimlark

// Qt Test runs each _data slot first, then calls the slot of the same name once per row. QFETCH
// looks columns up by name and needs the exact type given to addColumn, so the two must change
// together.
class WaveInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void unreadable_data();
    void unreadable();
    void longFileFromItsHeader();
    void lengthFromTheBytes_data();
    void lengthFromTheBytes();
};

// The expected length is frames divided by sample rate, as in 55125 / 44100 = 1.25 s. IMA ADPCM is
// the exception: 505 * 44 = 22220 frames do not fill 22 blocks of 1017, so the length counts all
// 22374.
void WaveInfoTest::summary_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::addColumn<std::optional<SoundFormat>>("expected");

    QTest::newRow("16 bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 55125
                                   << playable(1.25, 44100, Sample::Pcm16, 2);
    QTest::newRow("8 bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000 << 1 << 4000
                                << playable(0.5, 8000, Sample::Pcm8, 1);
    QTest::newRow("24 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 96000 << 2 << 960
                            << playable(0.01, 96000, Sample::Pcm24, 2);
    // The extensible header changes only the container: the expected sample kind is the one a
    // plain 32-bit file would have.
    QTest::newRow("32 bit extensible") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_32) << 48000 << 6 << 72000
                                       << playable(1.5, 48000, Sample::Pcm32, 6);
    QTest::newRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 1 << 12000
                           << playable(0.25, 48000, Sample::Float32, 1);
    QTest::newRow("double") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 44100 << 1 << 4410
                            << playable(0.1, 44100, Sample::Float64, 1);
    QTest::newRow("u-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1 << 16000
                           << playable(2.0, 8000, Sample::MuLaw, 1);
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 8000 << 1 << 8000
                           << playable(1.0, 8000, Sample::ALaw, 1);
    // Written in whole blocks of 1017 frames: 22 of them.
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 1 << 505 * 44
                               << playable(22 * 1017 / 22050.0, 22050, Sample::ImaAdpcm, 1);
    // A valid header without samples is playable with a length of zero, not Unplayable.
    QTest::newRow("no samples") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0
                                << playable(0.0, 44100, Sample::Pcm16, 1);
}

void WaveInfoTest::summary()
{
    QFETCH(int, format);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(int, frames);
    QFETCH(std::optional<SoundFormat>, expected);

    TestDir dir;
    // The space and the non-ASCII letters check that the name survives conversion to the file
    // system's encoding.
    const QString path = dir.filePath(QStringLiteral("音声 ß.wav"));
    writeTone(path, format, sampleRate, channels, frames, 440);
    QCOMPARE(waveFormat(path), expected);
}

// The "missing" kind matches no branch in unreadable(), so nothing is created at its path.
void WaveInfoTest::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
}

// The list asks for every hovered file: a FIFO must not freeze it.
void WaveInfoTest::unreadable()
{
    QFETCH(QString, kind);
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("x.wav"));
    // This text starts with the RIFF tag but has no WAVE tag after it, so checking the first four
    // bytes alone would not refuse it.
    if (kind == QLatin1String("text"))
        dir.createFile(QStringLiteral("x.wav"), "RIFF but not really");
    else if (kind == QLatin1String("directory"))
        dir.createDirectory(QStringLiteral("x.wav"));
    // Declared outside the branch so that it lives through the waveFormat() call, and after dir so
    // that it is destroyed before it.
    std::unique_ptr<FifoWatchdog> watchdog;
    if (kind == QLatin1String("fifo")) {
        // Without this check a FIFO that could not be made would leave a missing file, which is
        // Unplayable too, and the row would pass without testing a FIFO.
        QVERIFY(makeFifo(path));
        watchdog = std::make_unique<FifoWatchdog>(path);
    }
    QCOMPARE(waveFormat(path), Unplayable);
}

// Lengths past 2^31 frames and 4 GB of data come out right, without decoding them.
void WaveInfoTest::longFileFromItsHeader()
{
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // 6 hours 40 minutes of 16-bit stereo at 48 kHz: 1.152e9 frames, 4.6 GB.
    writeSparseWave(path, std::int64_t(24000) * 48000 * 4, 48000, 2, 0, 440);
    // The data takes 24000 * 48000 * 4 = 4,608,000,000 bytes. Cut to 32 bits that would be
    // 313,032,704, or about 1630 s instead of 24000.
    QCOMPARE(waveFormat(path), playable(24000.0, 48000, Sample::Pcm16, 2));
}

// In the padded row, 97 one-byte frames at 100 Hz last 0.97 s; counting the 7 padding bytes as
// well would give 1.04 s.
void WaveInfoTest::lengthFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<SoundFormat>>("expected");

    const QByteArray samples(8000, '\x10');
    // libsndfile counts a Wave64 chunk's padding as frames.
    QTest::newRow("Wave64 with padding")
        << wave64File(1, 1, 100, 1, 8, {}, 97, QByteArray(97, '\x10') + QByteArray(7, '\0'))
        << playable(0.97, 100, Sample::Pcm8, 1);
    // 8000 one-byte frames at 8000 Hz last 1 s, while the claimed size would come to more than
    // 536,000 s.
    QTest::newRow("Wave64 claiming 4 GB")
        << wave64File(1, 1, 8000, 1, 8, {}, 0x100000108ull, samples) << playable(1.0, 8000, Sample::Pcm8, 1);
    // Once shown as 2643056.96 s for 220 bytes of GSM 6.10, which is not decoded.
    QTest::newRow("GSM 6.10 in Wave64") << wave64File(0x31, 1, 8000, 65, 0, QByteArray("\x02\x00\x40\x01", 4),
                                                      0x100000108ull, QByteArray(108, '\x55'))
                                        << Unplayable;
}

// The length shown is what the file's bytes hold, whatever its header claims.
void WaveInfoTest::lengthFromTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<SoundFormat>, expected);
    TestDir dir;
    QCOMPARE(waveFormat(dir.createFile(QStringLiteral("x.wav"), bytes)), expected);
}

CHIMLARK_CORE_TEST_MAIN(WaveInfoTest)
#include "waveinfotest.moc"
