// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "decoder/wavedecoder.h"
#include "soundfiles.h"
#include "testdir.h"
#include "testenvironment.h"
#include "wavebytes.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Far beyond an honest open or decode of these small files, and far below what a decoder that
// loops, or believes a header's claimed size, takes: a bound that a loaded machine does not reach.
constexpr qint64 PromptMs = 2000;

//! Everything the decoder gives, read in blocks of blockFrames.
std::vector<float> decodeAll(WaveDecoder& decoder, std::int64_t blockFrames)
{
    std::vector<float> all;
    std::vector<float> block(std::size_t(blockFrames * decoder.channels()));
    while (const std::int64_t frames = decoder.read(block.data(), blockFrames))
        all.insert(all.end(), block.begin(), block.begin() + frames * decoder.channels());
    return all;
}

} // namespace

class WaveDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedCorpus_data();
    void generatedCorpus();
    void corpus_data();
    void corpus();
    void boundsFramesByBytes_data();
    void boundsFramesByBytes();
    void decodesLayouts_data();
    void decodesLayouts();
    void keepsResolution_data();
    void keepsResolution();
    void refuses_data();
    void refuses();
    void skipsChunksItDoesNotRead_data();
    void skipsChunksItDoesNotRead();
    void readsRf64PastFourGigabytes();
    void unfinishedRiffRunsToTheEnd_data();
    void unfinishedRiffRunsToTheEnd();
    void nonFiniteSamplesPlayAsSilence_data();
    void nonFiniteSamplesPlayAsSilence();
    void reopensAnotherFile();
};

// Every file of the corpus written at build time: each valid layout decodes to its last frame and
// no further, each damaged variant opens or is refused promptly and never gives more frames than its
// bytes can hold, and each encoding that is not decoded is refused.
void WaveDecoderTest::generatedCorpus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");
    const std::vector<CorpusFile> files = readGeneratedCorpus();
    if (files.empty())
        QTest::newRow("no manifest") << QString() << QString() << qint64(0) << 0 << 0;
    for (const CorpusFile& file : files)
        QTest::newRow(qPrintable(file.name))
            << file.path << file.kind << qint64(file.frames) << file.channels << file.sampleRate;
}

void WaveDecoderTest::generatedCorpus()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(qint64, frames);
    QFETCH(int, channels);
    QFETCH(int, sampleRate);
    if (path.isEmpty())
        QFAIL("the generated corpus is missing: " CHIMLARK_GENERATED_CORPUS);

    QElapsedTimer timer;
    timer.start();
    WaveDecoder decoder;
    const bool opened = decoder.open(path);
    if (kind == QLatin1String("unsupported")) {
        QVERIFY(!opened);
        return;
    }
    if (kind == QLatin1String("valid")) {
        QVERIFY(opened);
        QCOMPARE(decoder.channels(), channels);
        QCOMPARE(decoder.sampleRate(), sampleRate);
        QCOMPARE(decoder.frames(), std::int64_t(frames));
        const std::vector<float> samples = decodeAll(decoder, 333);
        QVERIFY(!decoder.failed());
        QCOMPARE(std::int64_t(samples.size()), std::int64_t(frames) * channels);
        for (const float sample : samples)
            QVERIFY(std::isfinite(sample));
        return;
    }
    if (!opened) {
        QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
        return;
    }
    // Four-bit ADPCM is the densest encoding: two frames a byte at most.
    QVERIFY2(decoder.frames() <= 2 * QFileInfo(path).size(), qPrintable(QString::number(decoder.frames())));
    const std::vector<float> samples = decodeAll(decoder, 1000);
    QVERIFY(std::int64_t(samples.size()) <= decoder.frames() * decoder.channels());
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
}

// Every file of the shared corpus, once: the well-formed ones decode to their last frame, the
// others are decoded or refused promptly, and none crashes (the sanitizer build runs this too).
void WaveDecoderTest::corpus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("mustDecode");
    const QString root = qEnvironmentVariable("CHIMLARK_CORPUS");
    // One row whatever happens: a data function without rows aborts the whole test.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        QTest::newRow("no shared corpus") << QString() << false;
        return;
    }
    QStringList paths;
    QDirIterator it(root, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString& path : paths) {
        const QString relative = QDir(root).relativeFilePath(path);
        const bool mustDecode = relative.startsWith(QLatin1String("wavefile/valid/")) ||
                                relative.startsWith(QLatin1String("go-audio/"));
        QTest::newRow(qPrintable(relative)) << path << mustDecode;
    }
}

void WaveDecoderTest::corpus()
{
    QFETCH(QString, path);
    QFETCH(bool, mustDecode);
    if (path.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no shared corpus at \"%1\" (CHIMLARK_CORPUS)")
                             .arg(qEnvironmentVariable("CHIMLARK_CORPUS"))));

    QElapsedTimer timer;
    timer.start();
    WaveDecoder decoder;
    const bool opened = decoder.open(path);
    if (mustDecode)
        QVERIFY(opened);
    if (!opened) {
        QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
        return;
    }
    QVERIFY(decoder.channels() > 0);
    QVERIFY(decoder.sampleRate() > 0);
    const std::vector<float> samples = decodeAll(decoder, 1000);
    if (mustDecode) {
        QVERIFY(!decoder.failed());
        QCOMPARE(std::int64_t(samples.size()), decoder.frames() * decoder.channels());
        for (const float sample : samples)
            QVERIFY(std::isfinite(sample));
    } else {
        QVERIFY(std::int64_t(samples.size()) <= decoder.frames() * decoder.channels());
        QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    }
}

// Each layout gives back what was written, scaled to [-1, 1), whatever the size of the blocks
// asked for.
void WaveDecoderTest::decodesLayouts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("tolerance"); // the largest error; for ADPCM, the RMS error
    QTest::addColumn<bool>("lossy");       // ADPCM

    QTest::newRow("PCM 8 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 8000 << 1.0 / 128 << false;
    QTest::newRow("PCM 16 bit stereo")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2 << 44100 << 1.0 / 32768 << false;
    QTest::newRow("PCM 24 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 48000 << 1.0 / 8388608 << false;
    QTest::newRow("PCM 32 bit 3 ch") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 3 << 96000 << 1e-8 << false;
    QTest::newRow("float 32") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 44100 << 0.0 << false;
    QTest::newRow("float 64") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 1 << 44100 << 1e-7 << false;
    QTest::newRow("extensible 24 bit")
        << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24) << 2 << 48000 << 1.0 / 8388608 << false;
    QTest::newRow("extensible float") << (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT) << 6 << 48000 << 0.0 << false;
    QTest::newRow("u-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 1 << 8000 << 0.02 << false;
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 1 << 8000 << 0.02 << false;
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 2 << 22050 << 0.02 << true;
    QTest::newRow("MS ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 1 << 22050 << 0.02 << true;
    QTest::newRow("RF64") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 2 << 44100 << 1.0 / 32768 << false;
}

void WaveDecoderTest::decodesLayouts()
{
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(int, sampleRate);
    QFETCH(double, tolerance);
    QFETCH(bool, lossy);

    TestDir dir;
    const std::int64_t frames = sampleRate / 10;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    const std::vector<float> written = writeTone(path, format, sampleRate, channels, frames, 440, 0.5);

    for (const std::int64_t block : {std::int64_t(1), std::int64_t(7), std::int64_t(4096)}) {
        WaveDecoder decoder;
        QVERIFY(decoder.open(path));
        QCOMPARE(decoder.channels(), channels);
        QCOMPARE(decoder.sampleRate(), sampleRate);
        QCOMPARE(decoder.format(), format);
        const std::vector<float> decoded = decodeAll(decoder, block);
        QVERIFY(!decoder.failed());
        QCOMPARE(std::int64_t(decoded.size()), decoder.frames() * channels);
        // ADPCM fills its last block with silence.
        if (lossy)
            QVERIFY(decoder.frames() >= frames);
        else
            QCOMPARE(decoder.frames(), frames);
        QVERIFY(decoded.size() >= written.size());
        double worst = 0;
        double squares = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const double error = std::abs(double(decoded[i]) - double(written[i]));
            worst = std::max(worst, error);
            squares += error * error;
        }
        const double error = lossy ? std::sqrt(squares / double(written.size())) : worst;
        QVERIFY2(error <= tolerance, qPrintable(QStringLiteral("block %1: error %2").arg(block).arg(error)));
        // Past the end it stays at the end.
        float spare[16];
        QCOMPARE(decoder.read(spare, 1), std::int64_t(0));
    }
}

// A header that claims more frames than its data chunk holds plays what is there and ends: the
// count is cut to the bytes, and the samples read stop there.
void WaveDecoderTest::boundsFramesByBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("frames");

    QByteArray samples;
    for (int i = 0; i < 2205; ++i)
        samples += QByteArray::fromRawData("\x10\x20", 2);
    // Wave64 pads its chunks to 8 bytes; libsndfile reads the padding of the last one as samples.
    QTest::newRow("Wave64 with padding")
        << wave64File(1, 1, 44100, 2, 16, {}, 4410, samples + QByteArray(6, '\0')) << qint64(2205);
    QTest::newRow("Wave64 claiming 4 GB")
        << wave64File(1, 1, 44100, 2, 16, {}, 0x100000108ull, samples) << qint64(2205);
    QTest::newRow("Wave64 claiming 2^63")
        << wave64File(1, 1, 44100, 2, 16, {}, 0x7FFFFFFFFFFFFF00ull, samples) << qint64(2205);
    QTest::newRow("RIFF claiming 4 GB") << waveHeader(1, 1, 44100, 16, 0xFFFFFFF0u) + samples << qint64(2205);
    QTest::newRow("RIFF cut in a frame") << waveHeader(1, 2, 44100, 16, 4410) + samples << qint64(1102);
    // A recorder that never finished its file leaves the data chunk's size at 0 or all ones, the
    // RIFF size as it stood: both play to the end of the file's bytes.
    QByteArray unfinished = waveHeader(1, 1, 44100, 16, 4410) + samples;
    unfinished.replace(40, 4, QByteArray(4, '\0'));
    QTest::newRow("RIFF data size 0") << unfinished << qint64(2205);
    unfinished.replace(40, 4, QByteArray(4, '\xff'));
    QTest::newRow("RIFF data size all ones") << unfinished << qint64(2205);
    QTest::newRow("RIFF and data sizes 0") << waveHeader(1, 1, 44100, 16, 0) + samples << qint64(2205);
    QByteArray rifx = waveHeader(1, 1, 44100, 16, 0) + samples;
    rifx.replace(0, 4, "RIFX");
    for (const int field : {4, 16, 24, 28, 40}) // the 32-bit fields, big-endian
        std::reverse(rifx.begin() + field, rifx.begin() + field + 4);
    for (const int field : {20, 22, 32, 34}) // the 16-bit ones
        std::reverse(rifx.begin() + field, rifx.begin() + field + 2);
    QTest::newRow("RIFX data size 0") << rifx << qint64(2205);
}

void WaveDecoderTest::boundsFramesByBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, frames);

    TestDir dir;
    const QString path = dir.createFile(QStringLiteral("long.wav"), bytes);
    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    QCOMPARE(decoder.frames(), std::int64_t(frames));
    QCOMPARE(std::int64_t(decodeAll(decoder, 1000).size()), std::int64_t(frames) * decoder.channels());
}

// Samples finer than 16 bits arrive as they are: a 24- or 32-bit file is not cut to 16 bits.
void WaveDecoderTest::keepsResolution_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("shift");

    // libsndfile's int samples are left-justified 32-bit: 24-bit data uses the upper 24.
    QTest::newRow("PCM 24 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 8;
    QTest::newRow("PCM 32 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 0;
    // Float files take the same values as floats.
    QTest::newRow("float 32") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 8;
    QTest::newRow("float 64") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 0;
}

void WaveDecoderTest::keepsResolution()
{
    QFETCH(int, format);
    QFETCH(int, shift);

    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("quiet.wav"));
    // The first steps above silence, each below what 16 bits can tell apart.
    std::vector<int> written;
    for (int step = -20; step <= 20; ++step)
        written.push_back(step * (1 << shift));
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    const auto count = sf_count_t(written.size());
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) {
        std::vector<double> values;
        for (const int value : written)
            values.push_back(value / 2147483648.0);
        QCOMPARE(sf_write_double(file, values.data(), count), count);
    } else {
        QCOMPARE(sf_write_int(file, written.data(), count), count);
    }
    sf_close(file);

    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    const std::vector<float> decoded = decodeAll(decoder, 64);
    QCOMPARE(decoded.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        QCOMPARE(double(decoded[i]), double(written[i]) / 2147483648.0);
}

void WaveDecoderTest::refuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("text file named .wav") << QStringLiteral("text");
    QTest::newRow("directory named .wav") << QStringLiteral("directory");
    QTest::newRow("FIFO named .wav") << QStringLiteral("fifo");
    QTest::newRow("link to a FIFO") << QStringLiteral("fifo link");
    QTest::newRow("device") << QStringLiteral("device");
    QTest::newRow("no channels") << QStringLiteral("no channels");
    QTest::newRow("no sample rate") << QStringLiteral("no rate");
    QTest::newRow("unknown format tag") << QStringLiteral("unknown tag");
    // libsndfile decodes these, past the end of the file or out of bounds on crafted input.
    QTest::newRow("GSM 6.10 in Wave64") << QStringLiteral("gsm wave64");
    QTest::newRow("NMS ADPCM") << QStringLiteral("nms adpcm");
}

// Nothing but a readable regular file opens, and refusing never waits on the file.
void WaveDecoderTest::refuses()
{
    QFETCH(QString, kind);

    TestDir dir;
    QString path = dir.filePath(QStringLiteral("x.wav"));
    std::unique_ptr<FifoWatchdog> watchdog;
    if (kind == QLatin1String("empty"))
        dir.createFile(QStringLiteral("x.wav"), {});
    else if (kind == QLatin1String("text"))
        dir.createFile(QStringLiteral("x.wav"), "just some text, not a sound\n");
    else if (kind == QLatin1String("directory"))
        dir.createDirectory(QStringLiteral("x.wav"));
    else if (kind == QLatin1String("fifo") || kind == QLatin1String("fifo link")) {
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(makeFifo(fifo));
        if (kind == QLatin1String("fifo"))
            path = fifo;
        else
            QVERIFY(QFile::link(fifo, path));
        watchdog = std::make_unique<FifoWatchdog>(fifo);
    } else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    else if (kind == QLatin1String("no channels"))
        dir.createFile(QStringLiteral("x.wav"), waveHeader(1, 0, 44100, 16, 400) + QByteArray(400, '\0'));
    else if (kind == QLatin1String("no rate"))
        dir.createFile(QStringLiteral("x.wav"), waveHeader(1, 1, 0, 16, 400) + QByteArray(400, '\0'));
    else if (kind == QLatin1String("unknown tag"))
        dir.createFile(QStringLiteral("x.wav"),
                       waveHeader(0x4321, 1, 44100, 16, 400) + QByteArray(400, '\0'));
    else if (kind == QLatin1String("gsm wave64")) {
        // 220 bytes whose data chunk claims four gigabytes of 65-byte blocks.
        const QByteArray file = wave64File(0x31, 1, 8000, 65, 0, QByteArray("\x02\x00\x40\x01", 4),
                                           0x100000108ull, QByteArray(108, '\x55'));
        QCOMPARE(file.size(), 220);
        dir.createFile(QStringLiteral("x.wav"), file);
    } else if (kind == QLatin1String("nms adpcm")) {
        QByteArray file = waveHeader(0x38, 1, 8000, 4, 820) + QByteArray(820, '\x33');
        file[32] = 82; // the block of 32 kbit/s NMS ADPCM
        dir.createFile(QStringLiteral("x.wav"), file);
    }

    QElapsedTimer timer;
    timer.start();
    WaveDecoder decoder;
    QVERIFY(!decoder.open(path));
    QVERIFY(!decoder.isOpen());
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
    float sample = 1;
    QCOMPARE(decoder.read(&sample, 1), std::int64_t(0));
}

namespace {

//! A chunk of a RIFF-style file, padded to an even size.
QByteArray riffChunk(const char* id, const QByteArray& body, quint32 declaredSize)
{
    QByteArray chunk(id, 4);
    appendLe32(chunk, declaredSize);
    chunk += body;
    if (chunk.size() % 2 != 0)
        chunk += '\0';
    return chunk;
}

QByteArray riffChunk(const char* id, const QByteArray& body)
{
    return riffChunk(id, body, quint32(body.size()));
}

//! A list of tags whose one entry, of a kind libsndfile does not know, claims nearly 4 GB.
QByteArray brokenTagList()
{
    QByteArray body("INFOIXYZ");
    appendLe32(body, 0xFFFFFFF7u);
    return riffChunk("LIST", body + QByteArray(8, 'x'));
}

QByteArray monoFormat()
{
    QByteArray chunk;
    appendFormatChunk(chunk, 1, 1, 8000, 16);
    return chunk;
}

QByteArray riffFile(const QByteArray& chunks)
{
    QByteArray bytes("RIFF");
    appendLe32(bytes, quint32(4 + chunks.size()));
    return bytes + "WAVE" + chunks;
}

//! An RF64 file whose sizes are all in its ds64 chunk.
QByteArray rf64File(const QByteArray& chunksBeforeData, const QByteArray& samples)
{
    QByteArray ds64;
    appendLe64(ds64, quint64(4 + 36 + chunksBeforeData.size() + 8 + samples.size()));
    appendLe64(ds64, quint64(samples.size()));
    appendLe64(ds64, quint64(samples.size() / 2));
    appendLe32(ds64, 0);
    QByteArray bytes("RF64\xff\xff\xff\xffWAVE", 12);
    return bytes + riffChunk("ds64", ds64) + chunksBeforeData + riffChunk("data", samples, 0xFFFFFFFFu);
}

} // namespace

// libsndfile reads the chunks it knows, lists of tags among them, and one whose entry claims
// nearly 4 GB kept it busy for good: chunks that hold nothing the sound is read by are not its to
// parse, wherever they are, and the sound plays in full.
void WaveDecoderTest::skipsChunksItDoesNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("frames");

    QByteArray samples;
    for (int i = 0; i < 400; ++i)
        appendLe16(samples, quint16(i * 50));
    const QByteArray data = riffChunk("data", samples);
    QTest::newRow("RIFF, broken tags after the data")
        << riffFile(monoFormat() + data + brokenTagList()) << qint64(400);
    QTest::newRow("RIFF, broken tags before the data")
        << riffFile(monoFormat() + brokenTagList() + data) << qint64(400);
    QTest::newRow("RIFF, broken tags before the format")
        << riffFile(brokenTagList() + monoFormat() + data) << qint64(400);
    QTest::newRow("RF64, broken tags before the data")
        << rf64File(monoFormat() + brokenTagList(), samples) << qint64(400);
    // libsndfile walks an RF64 file by the ds64 sizes and this file's walk by its data chunk's
    // own, which claims more than the file holds: the tags are data here, and a chunk to it.
    QByteArray tagsInData = rf64File(monoFormat(), samples + brokenTagList());
    const qsizetype dataSizeField = tagsInData.indexOf("data\xff\xff\xff\xff") + 4;
    tagsInData.replace(dataSizeField, 4, QByteArray("\x00\x00\x10\x00", 4));
    tagsInData.replace(12 + 8 + 8, 8, QByteArray("\x20\x03\0\0\0\0\0\0", 8));
    QTest::newRow("RF64, data claiming more than the file, then broken tags")
        << tagsInData << qint64((samples.size() + brokenTagList().size()) / 2);
    QTest::newRow("RIFF, odd-sized chunks before the data")
        << riffFile(riffChunk("bext", "abc") + monoFormat() + riffChunk("LIST", "INFO") +
                    riffChunk("zzzz", "q") + data)
        << qint64(400);
    // Wave64 names its chunks by GUID; the tags come before the format here.
    static const char listGuid[] = "LIST\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
    QByteArray wave64 = wave64File(1, 1, 8000, 2, 16, {}, quint64(samples.size()), samples);
    QByteArray listChunk(listGuid, 16);
    appendLe64(listChunk, 24 + 16);
    listChunk += QByteArray("INFOIXYZ\xf7\xff\xff\xffxxxx", 16);
    wave64.insert(40, listChunk);
    QTest::newRow("Wave64, broken tags before the format") << wave64 << qint64(400);
}

void WaveDecoderTest::skipsChunksItDoesNotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, frames);

    TestDir dir;
    const QString path = dir.createFile(QStringLiteral("tagged.wav"), bytes);
    QElapsedTimer timer;
    timer.start();
    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    QCOMPARE(decoder.frames(), std::int64_t(frames));
    const std::vector<float> all = decodeAll(decoder, 64);
    QVERIFY(!decoder.failed());
    QCOMPARE(std::int64_t(all.size()), std::int64_t(frames));
    for (std::size_t i = 0; i < 400; ++i)
        QCOMPARE(all[i], float(qint16(quint16(i * 50))) / 32768.0f);
    QVERIFY2(timer.elapsed() < PromptMs, qPrintable(QString::number(timer.elapsed())));
}

// Sizes past 32 bits come from the RF64 header: no wrap-around, no refusal.
void WaveDecoderTest::readsRf64PastFourGigabytes()
{
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    const std::int64_t dataBytes = std::int64_t(4600) * 1024 * 1024;
    writeSparseWave(path, dataBytes, 48000, 2, 4800, 440);

    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    QCOMPARE(decoder.format() & SF_FORMAT_TYPEMASK, int(SF_FORMAT_RF64));
    QCOMPARE(decoder.frames(), dataBytes / 4);
    std::vector<float> block(2 * 4800);
    QCOMPARE(decoder.read(block.data(), 4800), std::int64_t(4800));
    const float expected =
        float(std::lround(0.5 * std::sin(2 * M_PI * 440 * 10 / 48000.0) * 32767) / 32768.0);
    QCOMPARE(block[20], expected);
    QCOMPARE(block[21], expected);
}

void WaveDecoderTest::unfinishedRiffRunsToTheEnd_data()
{
    QTest::addColumn<quint32>("dataSize");
    QTest::newRow("all ones") << quint32(0xFFFFFFFFu);
    QTest::newRow("zero") << quint32(0);
}

// A recorder that never came back to write the sizes: the data runs to the end of the file's
// bytes, past 4 GiB too (the file is sparse, so it takes no room).
void WaveDecoderTest::unfinishedRiffRunsToTheEnd()
{
    QFETCH(quint32, dataSize);
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("unfinished.wav"));
    QByteArray bytes = waveHeader(1, 2, 44100, 16, dataSize);
    const qint64 headerSize = bytes.size();
    for (int i = 0; i < 100; ++i) {
        appendLe16(bytes, quint16(qint16(i * 100)));
        appendLe16(bytes, quint16(qint16(-i * 100)));
    }
    const std::int64_t dataBytes = std::int64_t(5) * 1024 * 1024 * 1024;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    if (!file.resize(headerSize + dataBytes))
        QSKIP("the temporary directory's file system cannot hold a 5 GiB sparse file");
    file.close();

    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    // 30 434.86 s at 44.1 kHz, stereo 16-bit.
    QCOMPARE(decoder.frames(), dataBytes / 4);
    QCOMPARE(decoder.channels(), 2);
    QCOMPARE(decoder.sampleRate(), 44100);
    std::vector<float> block(2 * 100);
    QCOMPARE(decoder.read(block.data(), 100), std::int64_t(100));
    QCOMPARE(block[2 * 99], float(9900) / 32768.0f);
    QCOMPARE(block[2 * 99 + 1], float(-9900) / 32768.0f);
}

void WaveDecoderTest::nonFiniteSamplesPlayAsSilence_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<float>("past32Bits"); // what 1e300 plays as
    // 32-bit floats cannot hold 1e300: the file holds an infinity.
    QTest::newRow("float 32") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 0.0f;
    QTest::newRow("float 64") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 1.0f;
    QTest::newRow("float 32, Wave64") << (SF_FORMAT_W64 | SF_FORMAT_FLOAT) << 0.0f;
    QTest::newRow("float 64, Wave64") << (SF_FORMAT_W64 | SF_FORMAT_DOUBLE) << 1.0f;
}

// NaN and the infinities carry no sound: silence. Finite values past full scale (a damaged file's
// 1e38, a hot mix's 1.5) are clipped at full scale, as any output would; nothing past it reaches a player.
void WaveDecoderTest::nonFiniteSamplesPlayAsSilence()
{
    QFETCH(int, format);
    QFETCH(float, past32Bits);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> written{0.25, nan, -0.5, inf, -inf, 1e38, -1e38, 1.5, -1.0, 1e300, 0.75};
    const std::vector<float> expected{0.25f, 0, -0.5f, 0, 0, 1, -1, 1, -1, past32Bits, 0.75f};
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.wav"));
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    // Many of each, as a damaged file holds them: across several reads.
    std::vector<double> samples;
    for (int i = 0; i < 1000; ++i)
        samples.insert(samples.end(), written.begin(), written.end());
    QCOMPARE(sf_write_double(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
    sf_close(file);

    WaveDecoder decoder;
    QVERIFY(decoder.open(path));
    const std::vector<float> decoded = decodeAll(decoder, 333);
    QCOMPARE(decoded.size(), samples.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != expected[i % expected.size()])
            QFAIL(qPrintable(QStringLiteral("sample %1 (%2 written) decoded as %3")
                                 .arg(i)
                                 .arg(samples[i])
                                 .arg(double(decoded[i]))));
    }
}

void WaveDecoderTest::reopensAnotherFile()
{
    TestDir dir;
    const QString first = dir.filePath(QStringLiteral("a.wav"));
    const QString second = dir.filePath(QStringLiteral("b.wav"));
    writeTone(first, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 100, 440);
    writeTone(second, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 30, 440);

    WaveDecoder decoder;
    QVERIFY(decoder.open(first));
    QVERIFY(decoder.open(second));
    QCOMPARE(decoder.channels(), 1);
    QCOMPARE(decoder.sampleRate(), 8000);
    QCOMPARE(decodeAll(decoder, 7).size(), std::size_t(30));
    QVERIFY(!decoder.open(dir.filePath(QStringLiteral("none.wav"))));
    QVERIFY(!decoder.isOpen());
}

CHIMLARK_CORE_TEST_MAIN(WaveDecoderTest)
#include "wavedecodertest.moc"
