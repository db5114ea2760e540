// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "fakeservices.h"
#include "media/pulsesoundservice.h"
#include "soundfiles.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/backgroundwork.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <sys/stat.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! What the null sink played, as recorded from its monitor for the whole run by one parec
//! (scripts/with-pulse.sh): raw s16le, 48000 Hz, 2 channels, appended as it is played.
class MonitorCapture
{
public:
    static constexpr int rate = 48000;
    static constexpr int frameBytes = 4;

    explicit MonitorCapture(QString path) : m_path(std::move(path))
    {
        if (isValid())
            m_watch = std::thread([this] { watch(); });
    }

    ~MonitorCapture()
    {
        m_quit = true;
        if (m_watch.joinable())
            m_watch.join();
    }

    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    bool isValid() const { return !m_path.isEmpty() && QFileInfo::exists(m_path); }

    //! The end of the recording so far, in bytes.
    qint64 size() const
    {
        struct stat status = {};
        if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
            return 0;
        return status.st_size / frameBytes * frameBytes;
    }

    //! Where the recording is now, in bytes: what the sink plays this moment will be recorded
    //! there. The recorder hands its blocks over a fifth of a second late, so the size of the
    //! recording is no clock; but the sink plays without pause, and the size as each block arrives
    //! tells the recording's start, with the block's delivery as the only error.
    qint64 position() const
    {
        const qint64 startUs = m_startUs.load();
        if (startUs == std::numeric_limits<qint64>::max())
            return size();
        const qint64 at = (nowUs() - startUs) * rate / 1000000 * frameBytes;
        return std::max(size(), at / frameBytes * frameBytes);
    }

    //! Waits until the recording holds what was played up to the position.
    bool waitFor(qint64 position) const
    {
        return QTest::qWaitFor([&] { return size() >= position; }, 3000);
    }

    //! What was recorded between two positions, both channels mixed, in [-1, 1).
    std::vector<float> samples(qint64 from, qint64 to) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
            return {};
        const QByteArray bytes = file.read(to - from);
        std::vector<float> mixed(std::size_t(bytes.size() / frameBytes));
        for (std::size_t i = 0; i < mixed.size(); ++i) {
            const auto* frame = reinterpret_cast<const uchar*>(bytes.constData()) + i * frameBytes;
            const auto left = qint16(frame[0] | (frame[1] << 8));
            const auto right = qint16(frame[2] | (frame[3] << 8));
            mixed[i] = float((left + right) / 65536.0);
        }
        return mixed;
    }

    //! What was recorded between two positions, channel by channel, in [-1, 1).
    std::vector<std::array<float, 2>> frames(qint64 from, qint64 to) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
            return {};
        const QByteArray bytes = file.read(to - from);
        std::vector<std::array<float, 2>> frames(std::size_t(bytes.size() / frameBytes));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto* frame = reinterpret_cast<const uchar*>(bytes.constData()) + i * frameBytes;
            frames[i][0] = float(qint16(frame[0] | (frame[1] << 8)) / 32768.0);
            frames[i][1] = float(qint16(frame[2] | (frame[3] << 8)) / 32768.0);
        }
        return frames;
    }

    //! Seconds of recording in a number of bytes, and back.
    static double seconds(qint64 bytes) { return double(bytes) / (rate * frameBytes); }
    static qint64 bytes(double seconds) { return qint64(seconds * rate) * frameBytes; }

private:
    static qint64 nowUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void watch()
    {
        qint64 last = -1;
        while (!m_quit) {
            const qint64 bytes = size();
            if (bytes != last) {
                last = bytes;
                const qint64 start = nowUs() - bytes / frameBytes * 1000000 / rate;
                if (start < m_startUs.load())
                    m_startUs = start;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    QString m_path;
    std::atomic<qint64> m_startUs{std::numeric_limits<qint64>::max()};
    std::atomic<bool> m_quit{false};
    std::thread m_watch;
};

//! The sound found in a recording: where it starts and ends (seconds from the recording's start),
//! its frequency from its zero crossings, and its loudest sample.
struct Sound
{
    bool found = false;
    double start = 0;
    double end = 0;
    double frequency = 0;
    double peak = 0;

    double length() const { return end - start; }
};

Sound findSound(const std::vector<float>& samples, double threshold = 0.05)
{
    Sound sound;
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sound.peak = std::max(sound.peak, double(std::abs(samples[i])));
        if (std::abs(samples[i]) >= threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= samples.size())
        return sound;
    sound.found = true;
    sound.start = double(first) / MonitorCapture::rate;
    sound.end = double(last + 1) / MonitorCapture::rate;
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    if (last > first)
        sound.frequency = crossings / 2.0 / (double(last - first) / MonitorCapture::rate);
    return sound;
}

QString describe(const Sound& sound)
{
    return QStringLiteral("sound %1: %2 s to %3 s, %4 Hz, peak %5")
        .arg(sound.found ? QStringLiteral("found") : QStringLiteral("not found"))
        .arg(sound.start, 0, 'f', 3)
        .arg(sound.end, 0, 'f', 3)
        .arg(sound.frequency, 0, 'f', 1)
        .arg(sound.peak, 0, 'f', 3);
}

//! Runs the call and tells whether it waited in an event loop: a timer due at once, started just
//! before, has fired. A call that refuses a file at once never does.
bool waitedInLoop(const std::function<void()>& call)
{
    bool fired = false;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, [&fired] { fired = true; });
    due.start(0);
    call();
    return fired;
}

//! A stereo file whose left channel is a sine and whose right one the matching cosine, at the
//! monitor's rate: the pair's magnitude (its envelope) is the amplitude at every single frame, so
//! that a gap, a step or a fade shows frame by frame. The pitch sweeps upwards, so that a block
//! played twice or skipped cannot line up with the source again.
std::vector<std::array<float, 2>> writeQuadratureSweep(const QString& path, double seconds,
                                                       double amplitude = 0.5,
                                                       int sampleRate = MonitorCapture::rate)
{
    const auto count = std::size_t(std::llround(seconds * sampleRate));
    std::vector<std::array<float, 2>> frames(count);
    std::vector<float> interleaved(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double phase = 2 * M_PI * (300 * t + 200 * t * t);
        frames[i] = {float(amplitude * std::sin(phase)), float(amplitude * std::cos(phase))};
        interleaved[2 * i] = frames[i][0];
        interleaved[2 * i + 1] = frames[i][1];
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr || sf_writef_float(file, interleaved.data(), sf_count_t(count)) != sf_count_t(count))
        qFatal("cannot write %s", qPrintable(path));
    sf_close(file);
    return frames;
}

float envelope(const std::array<float, 2>& frame)
{
    return std::hypot(frame[0], frame[1]);
}

//! The first frame from `from` on whose envelope reaches the level; the size when there is none.
std::size_t firstAtLeast(const std::vector<std::array<float, 2>>& frames, float level, std::size_t from = 0)
{
    for (std::size_t i = from; i < frames.size(); ++i) {
        if (envelope(frames[i]) >= level)
            return i;
    }
    return frames.size();
}

//! One call of play() with the recording around it.
struct Take
{
    qint64 before = 0;   //!< recording position at the call
    qint64 returned = 0; //!< at its return
    qint64 after = 0;    //!< a moment later, once the tail has arrived
    qint64 elapsedMs = 0;
    std::vector<float> samples; //!< from before to after
};

//! A small window with a button, a text box and a shortcut, to aim input at during play.
class InputTarget : public QWidget
{
public:
    InputTarget()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("OK"), this);
        edit = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(edit);
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        connect(shortcut, &QShortcut::activated, this, [this] { ++shortcuts; });
        resize(200, 100);
    }

    QPushButton* button;
    QLineEdit* edit;
    int clicks = 0;
    int shortcuts = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QWidget::paintEvent(event);
    }
};

//! One play in a row of them: the file's rate, channels, length and tone, and how long after the
//! last call's return (and the recording's tail) it is made.
struct Step
{
    int sampleRate;
    int channels;
    double seconds;
    double frequency;
    int pauseMs = 0;
};
using Steps = QList<Step>;

} // namespace

Q_DECLARE_METATYPE(Steps)

class SoundServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsWholeSound_data();
    void playsWholeSound();
    void oneFrameIsHeardAndEnds();
    void returnsOnceTheEndIsHeard_data();
    void returnsOnceTheEndIsHeard();
    void longFilePlaysEverySample();
    void measuresThroughServerSilences_data();
    void measuresThroughServerSilences();
    void heardWholeAndUnbroken_data();
    void heardWholeAndUnbroken();
    void stepsPlayEachWhole_data();
    void stepsPlayEachWhole();
    void escapeFadesOut_data();
    void escapeFadesOut();
    void escapeStopsAtOnce_data();
    void escapeStopsAtOnce();
    void escapeAfterTheLastWrite_data();
    void escapeAfterTheLastWrite();
    void discardsInputWhilePlaying();
    void ignoresNestedPlay();
    void unplayableBeepsAtOnce_data();
    void unplayableBeepsAtOnce();
    void generatedCorpusPlaysOrIsRefused_data();
    void generatedCorpusPlaysOrIsRefused();
    void corpusPlaysOrIsRefused_data();
    void corpusPlaysOrIsRefused();
    void noServerBeepsAtOnce();
    void noServerChild();
    void vanishedServerBeeps();

private:
    bool haveServer() const { return !qEnvironmentVariableIsEmpty("PULSE_SERVER") && m_capture.isValid(); }
    Take play(const QString& path);

    MonitorCapture m_capture{qEnvironmentVariable("CHIMLARK_TEST_MONITOR")};
    FakeBeep m_beep;
    std::unique_ptr<PulseSoundService> m_sound;
    std::unique_ptr<TestDir> m_dir;
    qint64 m_lastReturned = 0;
};

void SoundServiceTest::initTestCase()
{
    if (!qEnvironmentVariableIsEmpty("CHIMLARK_SOUND_CHILD"))
        return;
    if (!haveServer())
        qWarning("no private PulseAudio server (run under scripts/with-pulse.sh): the tests that play skip");
    // A few of the recorder's blocks tell where the recording stands.
    else if (!m_capture.waitFor(m_capture.size() + MonitorCapture::bytes(0.6)))
        qWarning("the recording stalled");
}

void SoundServiceTest::init()
{
    m_beep.count = 0;
    m_lastReturned = 0;
    m_sound = std::make_unique<PulseSoundService>(m_beep);
    m_dir = std::make_unique<TestDir>();
}

void SoundServiceTest::cleanup()
{
    m_sound.reset();
    m_dir.reset();
}

Take SoundServiceTest::play(const QString& path)
{
    Take take;
    // The sink renders ahead of its time, so a little earlier, but never into the last take.
    take.before = std::max(m_lastReturned, m_capture.position() - MonitorCapture::bytes(0.06));
    QElapsedTimer timer;
    timer.start();
    {
        // As the window plays it: a job, which Escape stops.
        const JobScope job([this] { m_sound->stop(); });
        m_sound->play(path);
    }
    take.elapsedMs = timer.elapsed();
    take.returned = m_capture.position();
    m_lastReturned = take.returned;
    // The recording trails what is played by its own latency: wait for a tail after the return.
    take.after = take.returned + MonitorCapture::bytes(0.15);
    if (!m_capture.waitFor(take.after))
        qWarning("the recording stalled");
    take.samples = m_capture.samples(take.before, take.after);
    return take;
}

void SoundServiceTest::playsWholeSound_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("fileName");

    const QString plain = QStringLiteral("tone.wav");
    QTest::newRow("PCM 16 bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0.3 << 440.0 << plain;
    QTest::newRow("PCM 8 bit stereo")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 22050 << 2 << 0.3 << 880.0 << plain;
    QTest::newRow("PCM 24 bit 96 kHz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 96000 << 2 << 0.3 << 440.0 << plain;
    QTest::newRow("PCM 32 bit 3 ch") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 48000 << 3 << 0.3 << 880.0
                                     << plain;
    QTest::newRow("float 32") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 2 << 0.3 << 440.0 << plain;
    QTest::newRow("float 64") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << 44100 << 1 << 0.3 << 880.0 << plain;
    QTest::newRow("extensible") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24) << 44100 << 2 << 0.3 << 440.0
                                << plain;
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 2 << 0.3 << 880.0
                               << plain;
    // Mono: libsndfile fills the last block of stereo MS ADPCM with stale samples, not silence.
    QTest::newRow("MS ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 22050 << 1 << 0.3 << 440.0 << plain;
    QTest::newRow("u-law 8 kHz") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1 << 0.3 << 440.0 << plain;
    QTest::newRow("A-law 8 kHz") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 8000 << 1 << 0.3 << 880.0 << plain;
    QTest::newRow("RF64") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 44100 << 2 << 0.3 << 880.0 << plain;
    QTest::newRow("Unicode file name") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0.3 << 880.0
                                       << QStringLiteral("音声テスト ß é 🎵.wav");
    // Shorter than the sink's own buffer: it only starts once that buffer is full.
    QTest::newRow("30 ms") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 0.03 << 880.0 << plain;
}

// The file's own tone is heard from its start to its end, and the call returns as it ends.
void SoundServiceTest::playsWholeSound()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(int, format);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    QFETCH(double, frequency);
    QFETCH(QString, fileName);

    const QString path = m_dir->filePath(fileName);
    writeTone(path, format, sampleRate, channels, std::llround(seconds * sampleRate), frequency);

    const Take take = play(path);
    const Sound sound = findSound(take.samples);
    QCOMPARE(m_beep.count, 0);
    QVERIFY2(sound.found, qPrintable(describe(sound)));
    QVERIFY2(std::abs(sound.frequency - frequency) < frequency * 0.03, qPrintable(describe(sound)));
    QVERIFY2(std::abs(sound.length() - seconds) < 0.03, qPrintable(describe(sound)));
    // Returned once the end had been played (the recording trails by its own latency, ~10 ms),
    // and not long after.
    const double returnedAt = MonitorCapture::seconds(take.returned - take.before);
    QVERIFY2(sound.end <= returnedAt + 0.01,
             qPrintable(describe(sound) + QStringLiteral(", returned at %1 s").arg(returnedAt)));
}

void SoundServiceTest::oneFrameIsHeardAndEnds()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    const QString path = m_dir->filePath(QStringLiteral("click.wav"));
    SF_INFO info{};
    info.samplerate = MonitorCapture::rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    const float frame[2] = {0.8f, 0.8f};
    QCOMPARE(sf_writef_float(file, frame, 1), sf_count_t(1));
    sf_close(file);

    const Take take = play(path);
    const Sound sound = findSound(take.samples, 0.4);
    QCOMPARE(m_beep.count, 0);
    QVERIFY2(sound.found, qPrintable(describe(sound)));
    QVERIFY2(sound.length() < 0.002, qPrintable(describe(sound)));
}

void SoundServiceTest::returnsOnceTheEndIsHeard_data()
{
    QTest::addColumn<double>("seconds");
    // Shorter than the sink's pre-buffer: these were padded with silence, and the call returned
    // only once the padding had played too.
    QTest::newRow("10 ms") << 0.01;
    QTest::newRow("50 ms") << 0.05;
    QTest::newRow("80 ms") << 0.08;
    QTest::newRow("150 ms") << 0.15;
    QTest::newRow("500 ms") << 0.5;
}

// The call returns after the file's last sample has been played, every time, and the sound is
// whole. How soon after is measured by the benchmarks (bench/).
void SoundServiceTest::returnsOnceTheEndIsHeard()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(double, seconds);
    const QString path = m_dir->filePath(QStringLiteral("tone.wav"));
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, MonitorCapture::rate, 2,
              std::llround(seconds * MonitorCapture::rate), 440);

    QString takes;
    for (int round = 0; round < 3; ++round) {
        const Take take = play(path);
        const Sound sound = findSound(take.samples);
        QCOMPARE(m_beep.count, 0);
        QVERIFY2(sound.found && std::abs(sound.length() - seconds) < 0.01, qPrintable(describe(sound)));
        const double returnedAt = MonitorCapture::seconds(take.returned - take.before);
        takes += QStringLiteral(" %1: %2, returned at %3 s;").arg(round).arg(describe(sound)).arg(returnedAt);
        QVERIFY2(sound.end <= returnedAt + 0.01, qPrintable(takes));
    }
}

// A file many buffers long reaches the sink frame for frame: no gap between two top-ups, nothing
// played twice or skipped, nothing added at the end.
void SoundServiceTest::longFilePlaysEverySample()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    const QString path = m_dir->filePath(QStringLiteral("sweep.wav"));
    const std::vector<std::array<float, 2>> source = writeQuadratureSweep(path, 1.3);

    const Take take = play(path);
    QCOMPARE(m_beep.count, 0);
    const std::vector<std::array<float, 2>> heard = m_capture.frames(take.before, take.after);
    const std::size_t start = firstAtLeast(heard, 0.25f);
    QVERIFY2(start < heard.size(), "nothing heard");
    QVERIFY2(heard.size() - start >= source.size(), "the recording holds less than the file");
    double worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const double error = std::abs(double(heard[start + i][channel]) - source[i][channel]);
            if (error > worst) {
                worst = error;
                worstAt = i;
            }
        }
    }
    QVERIFY2(worst < 0.01,
             qPrintable(
                 QStringLiteral("frame %1 of %2 differs by %3").arg(worstAt).arg(source.size()).arg(worst)));
    // After the file's end, silence.
    const std::size_t after = firstAtLeast(heard, 0.01f, start + source.size());
    QVERIFY2(after == heard.size(),
             qPrintable(QStringLiteral("sound %1 frames after the end").arg(after - start)));
}

// The measure the rows below rest on: PipeWire at times plays a cycle of silence inside a sound or
// in its place. Left out, the silences cost the sound no pitch, and no length beyond what they took
// the place of.
void SoundServiceTest::measuresThroughServerSilences_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QList<double>>("silences"); // where each 5.3 ms silence starts, in seconds
    QTest::addColumn<bool>("lost");              // the silence played in place of the sound

    QTest::newRow("none") << 660.0 << QList<double>{} << false;
    QTest::newRow("one") << 660.0 << QList<double>{0.0201} << false;
    QTest::newRow("two") << 660.0 << QList<double>{0.0113, 0.0347} << false;
    QTest::newRow("two, at 440 Hz") << 440.0 << QList<double>{0.0102, 0.0311} << false;
    QTest::newRow("before the last 2 ms") << 660.0 << QList<double>{0.048} << false;
    QTest::newRow("two, in place of the sound") << 660.0 << QList<double>{0.0113, 0.0347} << true;
}

void SoundServiceTest::measuresThroughServerSilences()
{
    QFETCH(double, frequency);
    QFETCH(QList<double>, silences);
    QFETCH(bool, lost);
    constexpr int rate = MonitorCapture::rate;
    constexpr double seconds = 0.05;
    constexpr auto cycle = std::size_t(rate * 256 / 48000);
    // 10 ms of silence either side, as a recording has.
    const auto lead = std::size_t(rate / 100);
    std::vector<float> samples(lead);
    const auto frames = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        // The sound goes on after a silence where it stopped, or where it would have been by then.
        for (const double start : silences) {
            if (i == std::size_t(start * rate)) {
                samples.insert(samples.end(), cycle, 0.0f);
                if (lost)
                    i += cycle;
            }
        }
        samples.push_back(float(0.5 * std::sin(2 * M_PI * frequency * double(i) / rate)));
    }
    const double heard = lost ? seconds - double(silences.size() * cycle) / rate : seconds;
    samples.insert(samples.end(), lead, 0.0f);

    const Sounding sounding = measureSounding(samples, rate);
    const QString what = QStringLiteral("%1 s at %2 Hz, %3 gaps")
                             .arg(sounding.seconds)
                             .arg(sounding.frequency)
                             .arg(sounding.gaps);
    QVERIFY2(std::abs(sounding.frequency - frequency) < frequency * 0.005, qPrintable(what));
    QVERIFY2(std::abs(sounding.seconds - heard) < 0.001, qPrintable(what));
    QCOMPARE(sounding.gaps, silences.size());
}

void SoundServiceTest::heardWholeAndUnbroken_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const int pcm24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    const int pcm32 = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    const int pcm8 = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    const int float32 = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    QTest::newRow("0.05 s, 16 bit, 48 kHz") << pcm16 << 48000 << 2 << 0.05;
    QTest::newRow("0.05 s, float, 44.1 kHz mono") << float32 << 44100 << 1 << 0.05;
    QTest::newRow("0.1 s, 24 bit, 48 kHz mono") << pcm24 << 48000 << 1 << 0.1;
    QTest::newRow("0.1 s, 16 bit, 44.1 kHz") << pcm16 << 44100 << 2 << 0.1;
    // The stream's queue holds 0.43 s: all of the file in the first write, and just more.
    QTest::newRow("0.43 s, 16 bit, 48 kHz") << pcm16 << 48000 << 2 << 0.43;
    QTest::newRow("0.45 s, 24 bit, 44.1 kHz") << pcm24 << 44100 << 2 << 0.45;
    QTest::newRow("0.5 s, float, 48 kHz") << float32 << 48000 << 2 << 0.5;
    QTest::newRow("0.5 s, 8 bit, 44.1 kHz mono") << pcm8 << 44100 << 1 << 0.5;
    // A request larger than one of the server's buffers is written in several.
    QTest::newRow("1.2 s, 24 bit, 96 kHz, 6 channels") << pcm24 << 96000 << 6 << 1.2;
    QTest::newRow("1.2 s, 32 bit, 48 kHz") << pcm32 << 48000 << 2 << 1.2;
    QTest::newRow("1.2 s, 16 bit, 44.1 kHz") << pcm16 << 44100 << 2 << 1.2;
    QTest::newRow("3 s, 16 bit, 48 kHz") << pcm16 << 48000 << 2 << 3.0;
    QTest::newRow("3 s, float, 44.1 kHz") << float32 << 44100 << 2 << 3.0;
}

// What is heard is the file: as long as it within 2 ms, with no silence of a millisecond or more
// inside, whatever its length, rate and encoding, on either server. (Under PipeWire a last part
// shorter than the server's cycle once came a cycle late, after a cycle of silence.)
void SoundServiceTest::heardWholeAndUnbroken()
{
    if (!haveServer())
        QSKIP("needs the private sound server");
    QFETCH(int, format);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    const QString path = m_dir->filePath(QStringLiteral("tone.wav"));
    writeTone(path, format, sampleRate, channels, std::llround(seconds * sampleRate), 440);

    const Take take = play(path);
    QCOMPARE(m_beep.count, 0);
    const Sound sound = findSound(take.samples);
    const Sounding sounding = measureSounding(take.samples, MonitorCapture::rate);
    const QString what = QStringLiteral("%1; sounding %2 s, %3 gaps")
                             .arg(describe(sound))
                             .arg(sounding.seconds, 0, 'f', 4)
                             .arg(sounding.gaps);
    QVERIFY2(sound.found, qPrintable(what));
    QVERIFY2(std::abs(sound.length() - seconds) < 0.002, qPrintable(what));
    QCOMPARE(sounding.gaps, 0);
}

void SoundServiceTest::stepsPlayEachWhole_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::newRow("the same kind each time")
        << Steps{{48000, 2, 0.05, 440}, {48000, 2, 0.05, 660}, {48000, 2, 0.05, 440},
                 {48000, 2, 0.05, 660}, {48000, 2, 0.05, 440}, {48000, 2, 0.05, 660}};
    QTest::newRow("another rate each time")
        << Steps{{48000, 2, 0.1, 440}, {44100, 2, 0.1, 440}, {48000, 2, 0.1, 660}, {44100, 2, 0.1, 660}};
    QTest::newRow("other channels each time")
        << Steps{{48000, 1, 0.1, 440}, {48000, 2, 0.1, 660}, {48000, 1, 0.1, 440}, {48000, 2, 0.1, 660}};
    QTest::newRow("a long file between short ones")
        << Steps{{48000, 2, 0.05, 440}, {48000, 2, 1.2, 660}, {48000, 2, 0.05, 440}, {48000, 2, 0.05, 660}};
    QTest::newRow("after a pause of over a second")
        << Steps{{48000, 2, 0.1, 440}, {48000, 2, 0.1, 660, 1300}, {48000, 2, 0.1, 440}};
}

// Stepping through files plays each one whole, at its own pitch, and each call returns once its
// sound has ended, whatever kind of file came before and however soon.
void SoundServiceTest::stepsPlayEachWhole()
{
    if (!haveServer())
        QSKIP("needs the private sound server");
    QFETCH(Steps, steps);
    QString takes;
    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const QString path = m_dir->filePath(QStringLiteral("step%1.wav").arg(i));
        writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, step.sampleRate, step.channels,
                  std::llround(step.seconds * step.sampleRate), step.frequency);
        if (step.pauseMs > 0)
            QTest::qWait(step.pauseMs);
        const Take take = play(path);
        const Sound sound = findSound(take.samples);
        const double returnedAt = MonitorCapture::seconds(take.returned - take.before);
        takes += QStringLiteral(" %1: %2, returned at %3 s;").arg(i).arg(describe(sound)).arg(returnedAt);
        QCOMPARE(m_beep.count, 0);
        const Sounding sounding = measureSounding(take.samples, MonitorCapture::rate);
        takes += QStringLiteral(" sounding %1 s at %2 Hz;").arg(sounding.seconds).arg(sounding.frequency);
        QVERIFY2(sound.found, qPrintable(takes));
        QVERIFY2(std::abs(sounding.frequency - step.frequency) < step.frequency * 0.03, qPrintable(takes));
        takes += QStringLiteral(" %1 gaps;").arg(sounding.gaps);
        // Neither cut short nor stretched, and no gap of over a few milliseconds beyond the
        // server's own. PipeWire now and then loses some 5 ms of a sound, whatever came before it.
        const double forgiven = serverSilence(sounding);
        QVERIFY2(sounding.seconds + forgiven > step.seconds - 0.008 &&
                     sounding.seconds < step.seconds + 0.004,
                 qPrintable(takes));
        QVERIFY2(sound.length() < step.seconds + 0.015 + forgiven, qPrintable(takes));
        QVERIFY2(sound.end - returnedAt < 0.03, qPrintable(takes));
    }
}

void SoundServiceTest::escapeFadesOut_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::newRow("48 kHz") << 48000;
    QTest::newRow("44.1 kHz") << 44100;
}

// Escape lowers the sound to silence over a few milliseconds: the sound's envelope is steady, so
// no frame may step by more than the fade's own slope, nor the fade be split by a silence; the
// fall from full to silent is short.
void SoundServiceTest::escapeFadesOut()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(int, sampleRate);
    InputTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    const QString path = m_dir->filePath(QStringLiteral("long.wav"));
    writeQuadratureSweep(path, 3, 0.5, sampleRate);
    QTimer::singleShot(300, &target, [&] { QTest::keyClick(target.windowHandle(), Qt::Key_Escape); });

    const Take take = play(path);
    QCOMPARE(m_beep.count, 0);
    // Returned before the file would have ended.
    QVERIFY2(take.elapsedMs < 3000, qPrintable(QString::number(take.elapsedMs)));
    const std::vector<std::array<float, 2>> heard = m_capture.frames(take.before, take.after);
    const std::size_t start = firstAtLeast(heard, 0.25f);
    QVERIFY2(start < heard.size(), "nothing heard");
    // The last frame at full amplitude, and the first silent one after it.
    std::size_t lastFull = start;
    for (std::size_t i = start; i < heard.size(); ++i) {
        if (envelope(heard[i]) >= 0.45f)
            lastFull = i;
    }
    std::size_t silent = lastFull;
    while (silent < heard.size() && envelope(heard[silent]) >= 0.005f)
        ++silent;
    QVERIFY2(silent < heard.size(), "the sound did not stop");
    const double heardFor = double(lastFull - start) / MonitorCapture::rate;
    QVERIFY2(heardFor > 0.2 && heardFor < 0.7, qPrintable(QString::number(heardFor)));
    double steepest = 0;
    for (std::size_t i = lastFull; i <= silent; ++i)
        steepest = std::max(steepest, double(envelope(heard[i - 1]) - envelope(heard[i])));
    const double fadeMs = 1000.0 * double(silent - lastFull) / MonitorCapture::rate;
    QVERIFY2(steepest < 0.05, qPrintable(QStringLiteral("a step of %1 in one frame").arg(steepest)));
    QVERIFY2(fadeMs >= 1 && fadeMs < 20, qPrintable(QStringLiteral("faded over %1 ms").arg(fadeMs)));
    // And nothing after it.
    QVERIFY2(firstAtLeast(heard, 0.01f, silent) == heard.size(), "sound after the fade");
}

void SoundServiceTest::escapeStopsAtOnce_data()
{
    QTest::addColumn<bool>("throughWindow");
    QTest::newRow("key sent to a widget") << false;
    QTest::newRow("key from the window system") << true;
}

// Escape ends the sound where it is, and the call returns at once; nothing more is heard.
void SoundServiceTest::escapeStopsAtOnce()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(bool, throughWindow);

    InputTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    const QString path = m_dir->filePath(QStringLiteral("long.wav"));
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3 * 44100, 440);

    QTimer::singleShot(300, &target, [&] {
        if (throughWindow)
            QTest::keyClick(target.windowHandle(), Qt::Key_Escape);
        else
            QTest::keyClick(target.edit, Qt::Key_Escape);
    });
    const Take take = play(path);
    const Sound sound = findSound(take.samples);
    QCOMPARE(m_beep.count, 0);
    QVERIFY2(take.elapsedMs < 3000, qPrintable(QString::number(take.elapsedMs)));
    QVERIFY2(sound.found && sound.length() > 0.2 && sound.length() < 0.5, qPrintable(describe(sound)));
    // Silence from just after the return on.
    const qint64 quietFrom = take.returned + MonitorCapture::bytes(0.03);
    const qint64 quietTo = quietFrom + MonitorCapture::bytes(0.2);
    QVERIFY(m_capture.waitFor(quietTo));
    const Sound tail = findSound(m_capture.samples(quietFrom, quietTo), 0.01);
    QVERIFY2(!tail.found, qPrintable(describe(tail)));
}

void SoundServiceTest::escapeAfterTheLastWrite_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("escapeMs");
    // All of it written in the first request, and the drain asked for at once.
    QTest::newRow("0.24 s, all written at once") << 0.24 << 150;
    // Written as it played, the last of it a quarter of a second before its end.
    QTest::newRow("1 s, its last written as it played") << 1.0 << 900;
}

// Escape once the whole file is written and its drain asked for: the fade ends the sound before
// the file's own end, and the call returns then, not at the deadline of a play the server never
// reports as ended.
void SoundServiceTest::escapeAfterTheLastWrite()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(double, seconds);
    QFETCH(int, escapeMs);
    InputTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    const QString path = m_dir->filePath(QStringLiteral("short.wav"));
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, std::int64_t(std::lround(seconds * 48000)),
              440);
    QTimer::singleShot(escapeMs, &target, [&] { QTest::keyClick(target.windowHandle(), Qt::Key_Escape); });
    const Take take = play(path);
    QCOMPARE(m_beep.count, 0);
    const Sound sound = findSound(take.samples);
    QVERIFY2(sound.found && sound.length() < seconds - 0.005, qPrintable(describe(sound)));
    // The deadline is the file's length and three seconds more.
    QVERIFY2(take.elapsedMs < std::lround(seconds * 1000) + 1500,
             qPrintable(QString::number(take.elapsedMs)));
}

// During play the window repaints and its timers run, but clicks, keys and shortcuts are lost:
// they act neither then nor once the sound has ended. Afterwards input works again.
void SoundServiceTest::discardsInputWhilePlaying()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    InputTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.edit->setFocus();
    const QString path = m_dir->filePath(QStringLiteral("tone.wav"));
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100 / 2, 440);

    const int paintsBefore = target.paints;
    int paintsDuring = 0;
    QTimer::singleShot(50, &target, [&] { target.update(); });
    QTimer::singleShot(100, &target, [&] {
        paintsDuring = target.paints;
        QTest::mouseClick(target.button, Qt::LeftButton);
        QTest::mouseClick(target.windowHandle(), Qt::LeftButton, {}, target.button->geometry().center());
        QTest::keyClicks(target.edit, QStringLiteral("abc"));
        QTest::keyClick(target.windowHandle(), Qt::Key_X);
        QTest::keyClick(&target, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(target.edit, Qt::Key_Return);
        QTest::keyClick(target.button, Qt::Key_Space);
    });
    const Take take = play(path);
    QCoreApplication::processEvents();

    QVERIFY2(paintsDuring > paintsBefore, "no repaint while playing");
    QVERIFY2(findSound(take.samples).length() > 0.45, qPrintable(describe(findSound(take.samples))));
    QCOMPARE(target.clicks, 0);
    QCOMPARE(target.edit->text(), QString());
    QCOMPARE(target.shortcuts, 0);

    QTest::mouseClick(target.button, Qt::LeftButton);
    QTest::keyClicks(target.edit, QStringLiteral("abc"));
    QTest::keyClick(&target, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(target.clicks, 1);
    QCOMPARE(target.edit->text(), QStringLiteral("abc"));
    QCOMPARE(target.shortcuts, 1);
}

// A call made while a sound plays (a timer's, say) must not start a second sink over the first.
void SoundServiceTest::ignoresNestedPlay()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    const QString outer = m_dir->filePath(QStringLiteral("outer.wav"));
    const QString inner = m_dir->filePath(QStringLiteral("inner.wav"));
    writeTone(outer, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100 * 3 / 10, 440);
    writeTone(inner, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100 * 3 / 10, 880);
    qint64 innerMs = -1;
    QTimer::singleShot(100, [&] {
        QElapsedTimer timer;
        timer.start();
        m_sound->play(inner);
        innerMs = timer.elapsed();
    });
    const Take take = play(outer);
    const Sound sound = findSound(take.samples);
    QVERIFY(innerMs >= 0);
    QVERIFY2(innerMs < 50, qPrintable(QString::number(innerMs)));
    QCOMPARE(m_beep.count, 0);
    QVERIFY2(std::abs(sound.frequency - 440) < 440 * 0.03 && std::abs(sound.length() - 0.3) < 0.03,
             qPrintable(describe(sound)));
}

void SoundServiceTest::unplayableBeepsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needsOutput");
    QTest::addColumn<int>("beeps");

    QTest::newRow("missing file") << QStringLiteral("missing") << false << 1;
    QTest::newRow("empty file") << QStringLiteral("empty") << false << 1;
    QTest::newRow("text named .wav") << QStringLiteral("text") << false << 1;
    QTest::newRow("directory named .wav") << QStringLiteral("directory") << false << 1;
    QTest::newRow("FIFO named x.wav") << QStringLiteral("fifo") << false << 1;
    QTest::newRow("link to a FIFO") << QStringLiteral("fifo link") << false << 1;
    QTest::newRow("no channels") << QStringLiteral("no channels") << false << 1;
    QTest::newRow("40 channels") << QStringLiteral("40 channels") << true << 1;
    QTest::newRow("2 GHz") << QStringLiteral("2 GHz") << true << 1;
    // A well-formed file without samples: nothing to hear, nothing wrong.
    QTest::newRow("no samples") << QStringLiteral("no samples") << true << 0;
}

void SoundServiceTest::unplayableBeepsAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(bool, needsOutput);
    QFETCH(int, beeps);
    if (needsOutput && !haveServer())
        QSKIP("needs the private PulseAudio server");

    QString path = m_dir->filePath(QStringLiteral("x.wav"));
    std::unique_ptr<FifoWatchdog> watchdog;
    if (kind == QLatin1String("empty")) {
        m_dir->createFile(QStringLiteral("x.wav"), {});
    } else if (kind == QLatin1String("text")) {
        m_dir->createFile(QStringLiteral("x.wav"), "not a sound at all\n");
    } else if (kind == QLatin1String("directory")) {
        m_dir->createDirectory(QStringLiteral("x.wav"));
    } else if (kind == QLatin1String("fifo") || kind == QLatin1String("fifo link")) {
        const QString fifo =
            m_dir->filePath(kind == QLatin1String("fifo") ? QStringLiteral("x.wav") : QStringLiteral("fifo"));
        QVERIFY(makeFifo(fifo));
        if (fifo != path)
            QVERIFY(QFile::link(fifo, path));
        watchdog = std::make_unique<FifoWatchdog>(fifo);
    } else if (kind == QLatin1String("no channels")) {
        m_dir->createFile(QStringLiteral("x.wav"), waveHeader(1, 0, 44100, 16, 400) + QByteArray(400, '\0'));
    } else if (kind == QLatin1String("40 channels")) {
        m_dir->createFile(QStringLiteral("x.wav"),
                          waveHeader(1, 40, 44100, 16, 8000) + QByteArray(8000, '\0'));
    } else if (kind == QLatin1String("2 GHz")) {
        m_dir->createFile(QStringLiteral("x.wav"),
                          waveHeader(1, 1, 2000000000, 16, 8000) + QByteArray(8000, '\0'));
    } else if (kind == QLatin1String("no samples")) {
        m_dir->createFile(QStringLiteral("x.wav"), waveHeader(1, 1, 44100, 16, 0));
    }

    // At once: the call never waits for the sound server.
    const bool waited = waitedInLoop([&] { m_sound->play(path); });
    QCOMPARE(m_beep.count, beeps);
    QVERIFY(!waited);
}

void SoundServiceTest::generatedCorpusPlaysOrIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    const std::vector<CorpusFile> files = readGeneratedCorpus();
    if (files.empty())
        QTest::newRow("no manifest") << QString() << QString();
    // Real time: a few of the valid layouts, and a sample of the damaged ones. The decoder's own
    // test reads every file.
    const QStringList played = {QStringLiteral("valid/pcm16-stereo.wav"),
                                QStringLiteral("valid/ima-stereo.wav"),
                                QStringLiteral("valid/rifx-pcm16.wav"),
                                QStringLiteral("valid/wave64-float32.wav"), QStringLiteral("valid/ulaw.wav")};
    int damaged = 0;
    for (const CorpusFile& file : files) {
        const bool take = file.kind == QLatin1String("unsupported") || played.contains(file.name) ||
                          (file.kind == QLatin1String("damaged") && damaged++ % 25 == 0);
        if (take)
            QTest::newRow(qPrintable(file.name)) << file.path << file.kind;
    }
}

// A valid layout plays through the real service; an encoding that is not decoded beeps at once
// (a 220-byte Wave64 file once played for 30 days); a damaged file plays no longer than its bytes.
void SoundServiceTest::generatedCorpusPlaysOrIsRefused()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(QString, path);
    QFETCH(QString, kind);
    if (path.isEmpty())
        QFAIL("the generated corpus is missing: " CHIMLARK_GENERATED_CORPUS);

    QElapsedTimer timer;
    timer.start();
    const bool waited = waitedInLoop([&] { m_sound->play(path); });
    const qint64 elapsed = timer.elapsed();
    if (kind == QLatin1String("valid"))
        QCOMPARE(m_beep.count, 0);
    if (kind == QLatin1String("unsupported"))
        QCOMPARE(m_beep.count, 1);
    QVERIFY(m_beep.count <= 1);
    if (m_beep.count == 1)
        QVERIFY(!waited);
    else
        // Every file of the corpus holds well under a second of sound at 8000 Hz.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
}

void SoundServiceTest::corpusPlaysOrIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("mustPlay");
    const QString root = qEnvironmentVariable("CHIMLARK_CORPUS");
    // One row whatever happens: a data function without rows aborts the whole test.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        QTest::newRow("no shared corpus") << QString() << false;
        return;
    }
    // The sounds of go-audio/ last seconds: the decoder's own test reads them to the end.
    for (const QString& folder :
         {QStringLiteral("valid"), QStringLiteral("invalid"), QStringLiteral("unsupported")}) {
        QDirIterator it(root + QStringLiteral("/wavefile/") + folder, {QStringLiteral("*.wav")}, QDir::Files);
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        paths.sort();
        for (const QString& path : paths)
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + QFileInfo(path).fileName()))
                << path << (folder == QLatin1String("valid"));
    }
}

// Each well-formed file of the corpus plays; each other one plays or is refused at once.
void SoundServiceTest::corpusPlaysOrIsRefused()
{
    if (!haveServer())
        QSKIP("needs the private PulseAudio server");
    QFETCH(QString, path);
    QFETCH(bool, mustPlay);
    if (path.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no shared corpus at \"%1\" (CHIMLARK_CORPUS)")
                             .arg(qEnvironmentVariable("CHIMLARK_CORPUS"))));

    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    const double seconds = file != nullptr && info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    if (file != nullptr)
        sf_close(file);

    QElapsedTimer timer;
    timer.start();
    const bool waited = waitedInLoop([&] { m_sound->play(path); });
    const qint64 elapsed = timer.elapsed();
    if (mustPlay)
        QCOMPARE(m_beep.count, 0);
    QVERIFY(m_beep.count <= 1);
    if (m_beep.count == 1)
        QVERIFY(!waited);
    else
        QVERIFY2(elapsed < seconds * 1000 + 1000, qPrintable(QString::number(elapsed)));
}

// Without a sound server the call returns at once with the warning sound. Played in a child
// process, whose first connection meets a server that is not there.
void SoundServiceTest::noServerBeepsAtOnce()
{
    if (!qEnvironmentVariableIsEmpty("CHIMLARK_SOUND_CHILD"))
        QSKIP("run by the parent");
    const QString path = m_dir->createWave(QStringLiteral("tone.wav"), 0.5, 440, 8000);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CHIMLARK_SOUND_CHILD"), path);
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + m_dir->filePath(QStringLiteral("no-server")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->createDirectory(QStringLiteral("run")));
    environment.insert(QStringLiteral("PULSE_COOKIE"), m_dir->filePath(QStringLiteral("no-cookie")));
    environment.remove(QStringLiteral("CHIMLARK_TEST_MONITOR"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noServerChild")});
    QVERIFY(child.waitForFinished(20000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("PASS   : SoundServiceTest::noServerChild()")),
             qPrintable(output));
}

void SoundServiceTest::noServerChild()
{
    const QString path = qEnvironmentVariable("CHIMLARK_SOUND_CHILD");
    if (path.isEmpty())
        QSKIP("only run by noServerBeepsAtOnce, in a process of its own");
    const bool waited = waitedInLoop([&] { m_sound->play(path); });
    QCOMPARE(m_beep.count, 1);
    QVERIFY(!waited);
}

// A server that goes away mid-play ends the call with the warning sound, long before the file would
// have ended. A PulseAudio server of the test's own, killed 0.3 s into a 3 s file.
void SoundServiceTest::vanishedServerBeeps()
{
    if (!qEnvironmentVariableIsEmpty("CHIMLARK_SOUND_CHILD"))
        QSKIP("run by the parent");
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("needs pulseaudio");
    const QString socket = m_dir->filePath(QStringLiteral("native"));
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->createDirectory(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->createDirectory(QStringLiteral("run")));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                  QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=0"),
                  QStringLiteral("-L"), QStringLiteral("module-null-sink"), QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    QVERIFY(server.waitForStarted());
    const QString address = QStringLiteral("unix:") + socket;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return QProcess::execute(QStringLiteral("pactl"),
                                     {QStringLiteral("-s"), address, QStringLiteral("info")}) == 0;
        },
        10000));
    const QByteArray before = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", address.toLocal8Bit());
    PulseSoundService sound(m_beep);
    if (before.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", before);
    const QString path = m_dir->createWave(QStringLiteral("tone.wav"), 3, 440, 48000);
    QTimer::singleShot(300, &server, [&server] { server.kill(); });
    QElapsedTimer timer;
    timer.start();
    sound.play(path);
    const qint64 elapsed = timer.elapsed();
    server.waitForFinished();
    QCOMPARE(m_beep.count, 1);
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

CHIMLARK_TEST_MAIN(SoundServiceTest)
#include "soundservicetest.moc"
