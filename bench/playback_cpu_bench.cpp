// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// CPU while playing a long file: the real sound service against paplay of the same file, on the
// private PulseAudio server of scripts/with-pulse.sh (bench/run-sound-bench.sh starts it).
//
// The CPU time is user + system time, to the microsecond: this process's (getrusage) over the
// play() call, paplay's (wait4) over its whole run. Both also as a steady rate, from one second
// after the start to the end, which leaves out each one's start-up; paplay's from its
// /proc/PID/schedstat, read at one second and from its zombie before it is reaped.
// The wake-ups are the context switches of the same spans (getrusage, wait4), per second played:
// each is a thread that slept and was woken, the most of what a player spends beside decoding.
// A single pair's ratio moves by a third from run to run on a shared machine: the two are played
// in turn, several pairs, each pair in the other order from the last, and the median ratio given.

#include "media/mediamodule.h"
#include "services/beepservice.h"
#include "services/soundservice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rate = 48000;
constexpr int Channels = 2;

struct CountingBeep : chimlark::BeepService
{
    void beep() override { ++count; }
    int count = 0;
};

//! 24-bit stereo: a tone that wanders in pitch, so that nothing in the chain can skip it as silence.
bool writeLongFile(const QString& path, int seconds)
{
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = Channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> block(std::size_t(Rate) * Channels);
    double phase = 0;
    bool ok = true;
    for (int second = 0; second < seconds && ok; ++second) {
        for (int i = 0; i < Rate; ++i) {
            const double frequency = 330 + 110 * std::sin(2 * M_PI * (second * Rate + i) / (7.0 * Rate));
            phase += 2 * M_PI * frequency / Rate;
            const auto value = float(0.4 * std::sin(phase));
            block[std::size_t(i) * 2] = value;
            block[std::size_t(i) * 2 + 1] = -value;
        }
        ok = sf_writef_float(file, block.data(), Rate) == Rate;
    }
    sf_close(file);
    return ok;
}

double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

//! This process's user + system time so far, all its threads', in seconds.
double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

long switches(const rusage& usage)
{
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

//! This process's context switches so far, all its threads'.
long selfSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return switches(usage);
}

//! The time a single-threaded process has run so far, in seconds; negative when it cannot be read.
double schedCpuSeconds(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.isEmpty() ? -1 : fields[0].toDouble() / 1e9;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures
{
    double wall = 0;
    double cpu = 0;
    double steadyWall = 0; //!< from one second after the start
    double steadyCpu = 0;
    long wakeups = 0;

    double percent() const { return wall > 0 ? 100 * cpu / wall : 0; }
    double steadyPercent() const { return steadyWall > 0 ? 100 * steadyCpu / steadyWall : 0; }
    double wakeupsPerSecond() const { return wall > 0 ? double(wakeups) / wall : 0; }
};

Figures playWithService(chimlark::SoundService& sound, const QString& path)
{
    Figures figures;
    double cpuAtOne = 0;
    Clock::time_point atOne;
    QTimer::singleShot(1000, [&] {
        atOne = Clock::now();
        cpuAtOne = selfCpuSeconds();
    });
    const double cpuBefore = selfCpuSeconds();
    const long switchesBefore = selfSwitches();
    const auto start = Clock::now();
    sound.play(path);
    figures.wall = secondsSince(start);
    const double cpuAfter = selfCpuSeconds();
    figures.wakeups = selfSwitches() - switchesBefore;
    figures.cpu = cpuAfter - cpuBefore;
    figures.steadyWall = secondsSince(atOne);
    figures.steadyCpu = cpuAfter - cpuAtOne;
    return figures;
}

Figures playWithPaplay(const QString& sink, const QString& path)
{
    Figures figures;
    const QByteArray sinkName = sink.toLocal8Bit();
    const QByteArray file = QFile::encodeName(path);
    std::vector<char*> argv = {const_cast<char*>("paplay"), const_cast<char*>("-d"),
                               const_cast<char*>(sinkName.constData()), const_cast<char*>(file.constData()),
                               nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0)
        return figures;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto atOne = Clock::now();
    const double cpuAtOne = schedCpuSeconds(pid);
    siginfo_t info{};
    // Waits for the end without reaping, so that its /proc entry still holds its times.
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    figures.wall = secondsSince(start);
    const double cpuAtEnd = schedCpuSeconds(pid);
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    figures.cpu = cpuSeconds(usage);
    figures.wakeups = switches(usage);
    figures.steadyWall = secondsSince(atOne);
    figures.steadyCpu = cpuAtEnd - cpuAtOne;
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print(const char* name, const Figures& figures)
{
    std::printf("  %-16s %5.1f s played, %6.3f s CPU = %5.2f%% of a core; steady %5.2f%%; %5.1f wake-ups/s\n",
                name, figures.wall, figures.cpu, figures.percent(), figures.steadyPercent(),
                figures.wakeupsPerSecond());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString sink = qEnvironmentVariable("CHIMLARK_TEST_SINK");
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || sink.isEmpty()) {
        std::fprintf(stderr,
                     "run me through bench/run-sound-bench.sh (needs the private PulseAudio server)\n");
        return 1;
    }
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/chimlark-cpu-bench-XXXXXX"));
    const QString path = directory.filePath(QStringLiteral("long.wav"));
    if (!writeLongFile(path, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    CountingBeep beep;
    const std::unique_ptr<chimlark::SoundService> soundService = chimlark_media_module()->makeSound(beep);
    chimlark::SoundService& sound = *soundService;
    // A first play loads the player's libraries and connects to the server, as in a program that has
    // played.
    const QString warmUp = directory.filePath(QStringLiteral("short.wav"));
    writeLongFile(warmUp, 1);
    sound.play(warmUp);

    std::printf("CPU while playing a %d s file (24-bit stereo, 48 kHz), null sink %s, %d pairs:\n", seconds,
                qPrintable(sink), pairs);
    std::vector<double> whole;
    std::vector<double> steady;
    for (int pair = 0; pair < pairs; ++pair) {
        Figures service;
        Figures paplay;
        if (pair % 2 == 0) {
            service = playWithService(sound, path);
            paplay = playWithPaplay(sink, path);
        } else {
            paplay = playWithPaplay(sink, path);
            service = playWithService(sound, path);
        }
        std::printf(" pair %d:\n", pair + 1);
        print("sound service", service);
        print("paplay", paplay);
        if (paplay.cpu > 0 && paplay.steadyCpu > 0) {
            whole.push_back(service.cpu / paplay.cpu);
            steady.push_back(service.steadyPercent() / paplay.steadyPercent());
            std::printf("  ratio service / paplay: %.2f whole, %.2f steady\n", whole.back(), steady.back());
        }
    }
    if (!whole.empty())
        std::printf("median ratio service / paplay: %.2f whole, %.2f steady\n", median(whole),
                    median(steady));
    if (beep.count > 0)
        std::printf("warning: the service beeped %d times (a file it could not play)\n", beep.count);
    return 0;
}
