// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/waveinfo.h"
#include "soundfiles.h"
#include "testdir.h"
#include "testenvironment.h"

#include <QTest>

#include <sndfile.h>

using namespace chimlark;
using namespace chimlark::test;

// Checks the one-line summary that waveFormatSummary gives for a sound file: length in seconds
// with two decimals, sample rate, sample format and channel count. Test files are written to a
// TestDir, and the text returned is compared whole, so wording, spacing and rounding all count.
// One group covers sample formats, another covers paths that hold no playable sound and must give
// a fixed text instead. The rest check the length where headers are huge or claim more data than
// the file has.
class WaveInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table for the slot of the same name, which then runs once per row.
    void summary_data();
    void summary();
    void unreadable_data();
    void unreadable();
    void longFileFromItsHeader();
    void lengthFromTheBytes_data();
    void lengthFromTheBytes();
};

void WaveInfoTest::summary_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    // Frames, not single samples: one frame holds a sample for each channel, so the length is
    // frames divided by rate whatever the channel count. 55125 frames at 44100 Hz are 1.25
    // seconds, in stereo as in mono.
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("expected");

    QTest::newRow("16 bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 55125
                                   << QStringLiteral("1.25 秒 / 44100 Hz / 16 bit / 2 ch");
    QTest::newRow("8 bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000 << 1 << 4000
                                << QStringLiteral("0.50 秒 / 8000 Hz / 8 bit / 1 ch");
    QTest::newRow("24 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 96000 << 2 << 960
                            << QStringLiteral("0.01 秒 / 96000 Hz / 24 bit / 2 ch");
    QTest::newRow("32 bit extensible") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_32) << 48000 << 6 << 72000
                                       << QStringLiteral("1.50 秒 / 48000 Hz / 32 bit / 6 ch");
    QTest::newRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 1 << 12000
                           << QStringLiteral("0.25 秒 / 48000 Hz / 32 bit float / 1 ch");
    QTest::newRow("double") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 44100 << 1 << 4410
                            << QStringLiteral("0.10 秒 / 44100 Hz / 64 bit float / 1 ch");
    QTest::newRow("u-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1 << 16000
                           << QStringLiteral("2.00 秒 / 8000 Hz / 8 bit μ-law / 1 ch");
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 8000 << 1 << 8000
                           << QStringLiteral("1.00 秒 / 8000 Hz / 8 bit A-law / 1 ch");
    // 505 * 44 is 22220 frames, and 22220 / 22050 is 1.0077, so this row also shows that the
    // length is rounded to hundredths.
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 1 << 505 * 44
                               << QStringLiteral("1.01 秒 / 22050 Hz / 4 bit IMA ADPCM / 1 ch");
    // A file with a valid header and no frames still gets a full summary with a length of zero,
    // not the text for unplayable formats.
    QTest::newRow("no samples") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0
                                << QStringLiteral("0.00 秒 / 44100 Hz / 16 bit / 1 ch");
}

void WaveInfoTest::summary()
{
    QFETCH(int, format);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(int, frames);
    QFETCH(QString, expected);

    TestDir dir;
    // The name mixes Japanese, a space and a German letter, so a path that loses non-ASCII
    // characters on its way to the file fails here.
    const QString path = dir.filePath(QStringLiteral("音声 ß.wav"));
    writeTone(path, format, sampleRate, channels, frames, 440);
    QCOMPARE(waveFormatSummary(path), expected);
}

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
    // For the kind "missing" nothing is created at this path. The other kinds put something there
    // under the same name, so the .wav ending alone cannot decide the result.
    const QString path = dir.filePath(QStringLiteral("x.wav"));
    if (kind == QLatin1String("text"))
        dir.createFile(QStringLiteral("x.wav"), "RIFF but not really");
    else if (kind == QLatin1String("directory"))
        dir.createDirectory(QStringLiteral("x.wav"));
    // Declared outside the if so that it lives through the call below. Opening a FIFO for reading
    // normally blocks until a writer comes.
    std::unique_ptr<FifoWatchdog> watchdog;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(makeFifo(path));
        watchdog = std::make_unique<FifoWatchdog>(path);
    }
    QCOMPARE(waveFormatSummary(path), QStringLiteral("再生できない形式"));
    QCOMPARE(unplayableFormatText(), QStringLiteral("再生できない形式"));
}

// Lengths past 2^31 frames and 4 GB of data come out right, without decoding them.
void WaveInfoTest::longFileFromItsHeader()
{
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // 6 hours 40 minutes of 16-bit stereo at 48 kHz: 1.152e9 frames, 4.6 GB.
    writeSparseWave(path, std::int64_t(24000) * 48000 * 4, 48000, 2, 0, 440);
    // 4,608,000,000 bytes at 4 bytes a frame and 48000 frames a second are 24000 seconds. A byte
    // count cut to 32 bits would leave 313,032,704, or about 1630 seconds.
    QCOMPARE(waveFormatSummary(path), QStringLiteral("24000.00 秒 / 48000 Hz / 16 bit / 2 ch"));
}

void WaveInfoTest::lengthFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // One byte a frame at 8000 Hz, so these bytes last exactly one second.
    const QByteArray samples(8000, '\x10');
    // libsndfile counts a Wave64 chunk's padding as frames.
    QTest::newRow("Wave64 with padding")
        << wave64File(1, 1, 100, 1, 8, {}, 97, QByteArray(97, '\x10') + QByteArray(7, '\0'))
        << QStringLiteral("0.97 秒 / 100 Hz / 8 bit / 1 ch");
    // The size passed for the data is just over 4 GB, but 8000 bytes follow. The expected second
    // comes from those bytes.
    QTest::newRow("Wave64 claiming 4 GB") << wave64File(1, 1, 8000, 1, 8, {}, 0x100000108ull, samples)
                                          << QStringLiteral("1.00 秒 / 8000 Hz / 8 bit / 1 ch");
    // Once "2643056.96 秒" for 220 bytes of GSM 6.10, which is not decoded.
    QTest::newRow("GSM 6.10 in Wave64") << wave64File(0x31, 1, 8000, 65, 0, QByteArray("\x02\x00\x40\x01", 4),
                                                      0x100000108ull, QByteArray(108, '\x55'))
                                        << QStringLiteral("再生できない形式");
}

// The length shown is what the file's bytes hold, whatever its header claims.
void WaveInfoTest::lengthFromTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    TestDir dir;
    QCOMPARE(waveFormatSummary(dir.createFile(QStringLiteral("x.wav"), bytes)), expected);
}

CHIMLARK_CORE_TEST_MAIN(WaveInfoTest)
#include "waveinfotest.moc"
