// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// CPU while playing a long file: the real sound service against paplay of the same file, on the
// private PulseAudio server of scripts/with-pulse.sh (bench/run-sound-bench.sh starts it).
//
// The CPU time is user + system time from /proc/PID/stat: this process's over the play() call,
// paplay's over its whole run (read from its zombie, before it is reaped). Both also as a steady
// rate, from one second after the start to the end, which leaves out each one's start-up.

#include "media/qtsoundservice.h"
#include "services/beepservice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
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

//! User + system time of a process so far, in seconds; negative when it cannot be read.
double cpuSeconds(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The command name is in parentheses and may hold spaces: the fields count from its end.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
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

    double percent() const { return wall > 0 ? 100 * cpu / wall : 0; }
    double steadyPercent() const { return steadyWall > 0 ? 100 * steadyCpu / steadyWall : 0; }
};

Figures playWithService(chimlark::QtSoundService& sound, const QString& path)
{
    Figures figures;
    const pid_t self = getpid();
    double cpuAtOne = 0;
    Clock::time_point atOne;
    QTimer::singleShot(1000, [&] {
        atOne = Clock::now();
        cpuAtOne = cpuSeconds(self);
    });
    const double cpuBefore = cpuSeconds(self);
    const auto start = Clock::now();
    sound.play(path);
    figures.wall = secondsSince(start);
    const double cpuAfter = cpuSeconds(self);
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
    const double cpuAtOne = cpuSeconds(pid);
    siginfo_t info{};
    // Waits for the end without reaping, so that its /proc entry still holds its times.
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    figures.wall = secondsSince(start);
    const double cpuAtEnd = cpuSeconds(pid);
    waitpid(pid, nullptr, 0);
    figures.cpu = cpuAtEnd;
    figures.steadyWall = secondsSince(atOne);
    figures.steadyCpu = cpuAtEnd - cpuAtOne;
    return figures;
}

void print(const char* name, const Figures& figures)
{
    std::printf("  %-16s %5.1f s played, %6.3f s CPU = %5.2f%% of a core; steady %5.2f%%\n", name,
                figures.wall, figures.cpu, figures.percent(), figures.steadyPercent());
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

    QTemporaryDir directory(QDir::tempPath() + QStringLiteral("/chimlark-cpu-bench-XXXXXX"));
    const QString path = directory.filePath(QStringLiteral("long.wav"));
    if (!writeLongFile(path, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    CountingBeep beep;
    chimlark::QtSoundService sound(beep);
    // A first play loads Qt Multimedia and connects to the server, as in a program that has played.
    const QString warmUp = directory.filePath(QStringLiteral("short.wav"));
    writeLongFile(warmUp, 1);
    sound.play(warmUp);

    const Figures service = playWithService(sound, path);
    const Figures paplay = playWithPaplay(sink, path);

    std::printf("CPU while playing a %d s file (24-bit stereo, 48 kHz), null sink %s:\n", seconds,
                qPrintable(sink));
    print("QtSoundService", service);
    print("paplay", paplay);
    if (paplay.cpu > 0 && paplay.steadyCpu > 0)
        std::printf("  ratio QtSoundService / paplay: %.2f whole, %.2f steady\n", service.cpu / paplay.cpu,
                    service.steadyPercent() / paplay.steadyPercent());
    if (beep.count > 0)
        std::printf("warning: the service beeped %d times (a file it could not play)\n", beep.count);
    return 0;
}
