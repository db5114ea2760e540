// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Time to first sound and memory while streaming, for the real sound service against a fresh
// paplay of the same file, on the private PulseAudio server of scripts/with-pulse.sh
// (bench/run-sound-bench.sh starts it).
//
// "First sound" is the moment the first non-silent sample of the file shows in the null sink's
// monitor recording (CHIMLARK_TEST_MONITOR, polled every half millisecond), counted from the play
// call, or from the start of paplay. Both go through the same sink and the same recording, whose
// own latency (about 10 ms blocks) is in both figures alike.

#include "media/mediamodule.h"
#include "services/beepservice.h"
#include "services/soundservice.h"
#include "wavebytes.h"
#include "widgets/backgroundwork.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rate = 48000;
constexpr int Channels = 2;
constexpr int Runs = 5;

struct CountingBeep : chimlark::BeepService
{
    void beep() override { ++count; }
    int count = 0;
};

//! 16-bit stereo PCM whose header announces dataBytes: one second of 440 Hz, then a hole in the
//! file (silence that takes no disk).
bool writeWave(const QString& path, quint32 dataBytes)
{
    QByteArray bytes = chimlark::test::waveHeader(1, Channels, Rate, 16, dataBytes);
    const qint64 headerSize = bytes.size();
    const quint32 toneFrames = std::min<quint32>(Rate, dataBytes / (Channels * 2));
    for (quint32 i = 0; i < toneFrames; ++i) {
        const auto value = qint16(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 440 * i / Rate)));
        for (int channel = 0; channel < Channels; ++channel)
            chimlark::test::appendLe16(bytes, quint16(value));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.resize(headerSize + dataBytes);
}

qint64 fileSize(const QByteArray& path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 ? status.st_size : 0;
}

//! Watches the monitor recording, from where it is when armed, for the first non-silent sample.
class FirstSoundWatch
{
public:
    explicit FirstSoundWatch(QByteArray path) : m_path(std::move(path)) {}
    ~FirstSoundWatch() { disarm(); }

    void arm()
    {
        disarm();
        m_found = false;
        m_offset = fileSize(m_path) / 4 * 4;
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }

    //! When the first sound arrived, waiting for it up to timeout.
    std::optional<Clock::time_point> wait(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (!m_found && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        disarm();
        if (!m_found)
            return std::nullopt;
        return m_when;
    }

    bool found() const { return m_found; }

private:
    void disarm()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    void run()
    {
        FILE* file = std::fopen(m_path.constData(), "rb");
        if (file == nullptr)
            return;
        std::fseek(file, long(m_offset), SEEK_SET);
        std::vector<qint16> samples(4096);
        while (!m_stop && !m_found) {
            const std::size_t count = std::fread(samples.data(), sizeof(qint16), samples.size(), file);
            const auto now = Clock::now();
            for (std::size_t i = 0; i < count; ++i) {
                if (std::abs(samples[i]) > 200) {
                    m_when = now;
                    m_found = true;
                    break;
                }
            }
            if (count < samples.size()) {
                std::clearerr(file);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        std::fclose(file);
    }

    QByteArray m_path;
    qint64 m_offset = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_found{false};
    Clock::time_point m_when;
};

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

//! Stops the playing service after a while, with the key a user would press.
void escapeAfter(int milliseconds, QObject* target)
{
    QTimer::singleShot(milliseconds, target, [target] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    });
}

std::optional<double> serviceFirstSound(chimlark::SoundService& sound, FirstSoundWatch& watch,
                                        const QString& path, QObject* target, int stopAfterMs)
{
    watch.arm();
    if (stopAfterMs > 0)
        escapeAfter(stopAfterMs, target);
    const auto start = Clock::now();
    {
        const chimlark::JobScope job([&sound] { sound.stop(); });
        sound.play(path);
    }
    const auto when = watch.wait(std::chrono::milliseconds(100));
    if (!when)
        return std::nullopt;
    return ms(*when - start);
}

std::optional<double> paplayFirstSound(FirstSoundWatch& watch, const QString& sink, const QString& path)
{
    watch.arm();
    QProcess paplay;
    const auto start = Clock::now();
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, path});
    const auto when = watch.wait(std::chrono::milliseconds(3000));
    paplay.terminate();
    paplay.waitForFinished(3000);
    if (!when)
        return std::nullopt;
    return ms(*when - start);
}

QString summary(std::vector<double> values)
{
    if (values.empty())
        return QStringLiteral("no sound");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.front(), 5, 'f', 1)
        .arg(values[values.size() / 2], 5, 'f', 1)
        .arg(values.back(), 5, 'f', 1);
}

//! The process's resident memory (VmRSS) or its peak (VmHWM), in kB.
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

//! Resets VmHWM to the current resident size.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

double mb(qint64 kb)
{
    return kb / 1024.0;
}

void pause(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString sink = qEnvironmentVariable("CHIMLARK_TEST_SINK");
    const QByteArray monitor = qgetenv("CHIMLARK_TEST_MONITOR");
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || sink.isEmpty() || monitor.isEmpty()) {
        std::fprintf(stderr,
                     "run me through bench/run-sound-bench.sh (needs the private PulseAudio server)\n");
        return 1;
    }

    QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/chimlark-sound-bench-XXXXXX"));
    const QString second = directory.filePath(QStringLiteral("one-second.wav"));
    const QString large = directory.filePath(QStringLiteral("two-gigabytes.wav"));
    const quint32 largeBytes = 2000000000u; // 2 GB, 2 h 53 min at 48 kHz, 16-bit stereo
    if (!writeWave(second, Rate * Channels * 2) || !writeWave(large, largeBytes)) {
        std::fprintf(stderr, "cannot write the test files in %s\n", qPrintable(directory.path()));
        return 1;
    }

    CountingBeep beep;
    const std::unique_ptr<chimlark::SoundService> soundService = chimlark_media_module()->makeSound(beep);
    chimlark::SoundService& sound = *soundService;
    QObject target;
    FirstSoundWatch watch(monitor);
    const qint64 coldKb = statusKb("VmRSS:");

    // One play first, so that Qt Multimedia and the server connection are loaded, as they are in
    // a program that has played once.
    sound.play(second);
    pause(300);
    const qint64 restKb = statusKb("VmRSS:");

    std::vector<double> serviceSecond, paplaySecond, serviceLarge, paplayLarge, returnAfter;
    for (int run = 0; run < Runs; ++run) {
        const auto start = Clock::now();
        if (const auto first = serviceFirstSound(sound, watch, second, &target, 0)) {
            serviceSecond.push_back(*first);
            returnAfter.push_back(ms(Clock::now() - start) - *first - 1000.0);
        }
        pause(300);
        if (const auto first = paplayFirstSound(watch, sink, second))
            paplaySecond.push_back(*first);
        pause(300);
        if (const auto first = serviceFirstSound(sound, watch, large, &target, 400))
            serviceLarge.push_back(*first);
        pause(300);
        if (const auto first = paplayFirstSound(watch, sink, large))
            paplayLarge.push_back(*first);
        pause(300);
    }

    // Memory while streaming the large file for four seconds, sampled every 20 ms.
    qint64 playingKb = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { playingKb = std::max(playingKb, statusKb("VmRSS:")); });
    const bool peakReset = resetPeak();
    sampler.start(20);
    escapeAfter(4000, &target);
    sound.play(large);
    sampler.stop();
    const qint64 peakKb = statusKb("VmHWM:");

    std::printf("Sound service benchmark: null sink %s, %d runs each, min / median / max\n", qPrintable(sink),
                Runs);
    std::printf("first sound, ms after the call (the sound service) or the start of paplay:\n");
    std::printf("  1 s file:   service %s    paplay %s\n", qPrintable(summary(serviceSecond)),
                qPrintable(summary(paplaySecond)));
    std::printf("  2 GB file:  service %s    paplay %s\n", qPrintable(summary(serviceLarge)),
                qPrintable(summary(paplayLarge)));
    std::printf("1 s file: the call returned %s ms after the sound's end was due (first sound + 1000 ms)\n",
                qPrintable(summary(returnAfter)));
    std::printf("memory (resident): %.1f MB at start, %.1f MB at rest after one play\n", mb(coldKb),
                mb(restKb));
    std::printf("  playing the 2 GB file for 4 s: highest sampled %.1f MB (%+.1f MB)", mb(playingKb),
                mb(playingKb - restKb));
    if (peakReset)
        std::printf(", peak (VmHWM) %.1f MB (%+.1f MB)", mb(peakKb), mb(peakKb - restKb));
    std::printf("\n");
    if (beep.count > 0)
        std::printf("warning: the service beeped %d times (a file it could not play)\n", beep.count);
    return 0;
}
