// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Big folders through the real main window (offscreen):
//
//   bigfolder_bench memory [N...]     RSS and peak RSS (VmRSS, VmHWM) of a fresh process that starts
//                                     with an N-entry folder saved (N *.wav + N others), its list
//                                     shown, over the same with a one-file folder; default
//                                     100000 1000000.
//   bigfolder_bench follow [N] [s]    CPU of the process (from /proc/self/stat) while a second process
//                                     adds and removes *.wav files in an N-entry folder (default
//                                     200000) at 10 changes a second for s seconds (default 30), and
//                                     the delay from each change to its row.
//   bigfolder_bench make DIR N        makes DIR with N *.wav + N others, as the folders above.
//   bigfolder_bench large DIR         loads the folder DIR (however it was made): the time, the
//                                     longest event-loop stall, RSS over the one-file folder.
//   bigfolder_bench shown [N]         the longest event-loop stall while the list takes and lays out
//                                     N names (default 10000000) read beforehand: the GUI thread's
//                                     part of a very big folder, without a disk that holds one.
//
// The N-entry folders are those of folder_bench, made once in $CHIMLARK_BENCH_DIR (default
// /tmp/chimlark-folder-bench), with the names created in a shuffled order.

#include "benchfolder.h"
#include "core/naturalorder.h"
#include "main_window/frmchimlark32.h"
#include "media/mediamodule.h"
#include "media/trash.h"
#include "media/wavefacts.h"
#include "services/beepservice.h"
#include "services/soundservice.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace chimlark::bench;

std::string folderOf(int count)
{
    const std::string folder = benchRoot() + "/n" + std::to_string(count);
    mkdir(benchRoot().c_str(), 0755);
    ensureFolder(folder, count);
    return folder;
}

std::string oneFileFolder()
{
    const std::string folder = benchRoot() + "/one";
    mkdir(benchRoot().c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    close(open((folder + "/take1.wav").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return folder;
}

//! kB of a line of /proc/self/status.
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key) + 1);
    }
    return -1;
}

//! Clock ticks of CPU the whole process (every thread) has used.
long long cpuTicks()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::size_t at = text.rfind(')') + 2;
    long long utime = 0, stime = 0;
    for (int field = 3; field <= 15; ++field) {
        const std::size_t end = text.find(' ', at);
        if (field == 14)
            utime = std::atoll(text.c_str() + at);
        if (field == 15)
            stime = std::atoll(text.c_str() + at);
        at = end + 1;
    }
    return utime + stime;
}

//! The longest gap between two runs of a 1 ms timer while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

//! The real main window with the real services, started with a folder saved, as a user's start.
struct Program
{
    explicit Program(const QString& folder)
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                      QStringLiteral("InitDirectory"), folder);
        window.Load();
        window.show();
    }
    QTemporaryDir config;
    chimlark::IniSettingsStore settings{config.path()};
    chimlark::PosixFileService files;
    chimlark::GioTrash trash;
    const std::unique_ptr<chimlark::BeepService> beepService = chimlark_media_module()->makeBeep();
    chimlark::BeepService& beep = *beepService;
    const std::unique_ptr<chimlark::SoundService> soundService = chimlark_media_module()->makeSound(beep);
    chimlark::SoundService& sound = *soundService;
    chimlark::BrowserHelpService help;
    chimlark::WidgetMessageBoxService messages;
    chimlark::WidgetPointerService pointer;
    chimlark::SystemVolumeService volumes;
    chimlark::WaveFileFacts facts;
    chimlark::frmChimlark32 window{
        {settings, files, trash, sound, help, messages, beep, pointer, volumes, facts}};
};

//! Lets the start-up's deferred work (the watch, the paints, freeing) finish.
void settle(int milliseconds)
{
    // The event loop waits as the program's does: a loop polling for events would count its own CPU.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int memoryChild(const char* folder)
{
    Program program(QString::fromUtf8(folder));
    settle(1500);
    std::printf("%d %ld %ld\n", program.window.filWave().ListCount(), statusKb("VmRSS:"), statusKb("VmHWM:"));
    std::fflush(stdout);
    return 0;
}

struct ChildFigures
{
    int listed = -1;
    long rss = 0;
    long hwm = 0;
};

ChildFigures runMemoryChild(const char* self, const std::string& folder)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(self), const_cast<char*>("memory-child"),
                            const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildFigures figures;
    std::sscanf(text.c_str(), "%d %ld %ld", &figures.listed, &figures.rss, &figures.hwm);
    return figures;
}

int memory(const char* self, std::vector<int> counts)
{
    if (counts.empty())
        counts = {100000, 1000000};
    const std::string one = oneFileFolder();
    std::printf("%9s %8s %12s %12s %12s %12s %10s\n", "entries", "listed", "RSS MB", "over one", "peak MB",
                "peak over", "B/entry");
    for (const int count : counts) {
        const std::string folder = folderOf(count);
        // Paired: the one-file folder right before, so both see the same machine.
        for (int run = 0; run < 3; ++run) {
            const ChildFigures base = runMemoryChild(self, one);
            const ChildFigures big = runMemoryChild(self, folder);
            const double over = double(big.rss - base.rss) / 1024;
            const double peakOver = double(big.hwm - base.hwm) / 1024;
            std::printf("%9d %8d %12.1f %12.1f %12.1f %12.1f %10.1f\n", count, big.listed, big.rss / 1024.0,
                        over, big.hwm / 1024.0, peakOver, double(big.hwm - base.hwm) * 1024 / count);
            std::fflush(stdout);
        }
    }
    return 0;
}

//! The files the second process adds and removes: change 2i adds file i, change 2i + 1 removes
//! file i - Lag (so that each change is seen on its own, not undone within one gathering).
constexpr int Lag = 5;

std::string followName(const std::string& folder, int i)
{
    return folder + "/zz_follow_" + std::to_string(i) + ".wav";
}

//! The second process, at 10 changes a second. Each change's time goes into the shared page, in
//! nanoseconds of the monotonic clock.
void writer(const std::string& folder, std::atomic<long long>* times, int changes)
{
    for (int k = 0; k < changes; ++k) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        if (k % 2 == 0)
            close(open(followName(folder, k / 2).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        else if (k / 2 >= Lag)
            unlink(followName(folder, k / 2 - Lag).c_str());
        times[k] =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        std::this_thread::sleep_until(due);
    }
}

int follow(int count, int seconds)
{
    const std::string folder = folderOf(count);
    const int changes = seconds * 10;
    auto* times =
        static_cast<std::atomic<long long>*>(mmap(nullptr, sizeof(long long) * size_t(changes),
                                                  PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    for (int k = 0; k < changes; ++k)
        times[k] = 0;

    Program program(QString::fromStdString(folder));
    settle(2000);
    chimlark::FileListBox& list = program.window.filWave();
    std::printf("listed %d, following %d changes over %d s\n", list.ListCount(), changes, seconds);
    std::vector<double> delays;
    int resets = 0;
    QAbstractItemModel* model = list.model();
    const auto nowNs = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    };
    const auto delayOf = [&](int row, bool added) {
        const QString name = list.List(row);
        if (!name.startsWith(QStringLiteral("zz_follow_")))
            return;
        const int i = name.mid(10).section(QLatin1Char('.'), 0, 0).toInt();
        const int k = added ? 2 * i : 2 * (i + Lag) + 1;
        if (k < changes && times[k] > 0)
            delays.push_back(double(nowNs() - times[k]) / 1e6);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            delayOf(row, true);
    });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             delayOf(row, false);
                     });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const pid_t pid = fork();
    if (pid == 0) {
        writer(folder, times, changes);
        _exit(0);
    }
    const long long ticksBefore = cpuTicks();
    const Clock::time_point start = Clock::now();
    settle(seconds * 1000 + 600);
    const double wall = msSince(start) / 1000;
    const long long ticks = cpuTicks() - ticksBefore;
    waitpid(pid, nullptr, 0);
    std::sort(delays.begin(), delays.end());
    const double cpu = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / wall;
    const int expected = changes - Lag;
    std::printf("CPU %.2f%% of one core over %.1f s; %zu of %d changes seen, full reads %d\n", cpu, wall,
                delays.size(), expected, resets);
    if (!delays.empty()) {
        // The gathering makes the delays fall in two groups, a gathering's first change and the
        // later ones: the median may land in either, the mean says where they lie together.
        const double mean = std::accumulate(delays.begin(), delays.end(), 0.0) / double(delays.size());
        std::printf("change to row: median %.1f ms, mean %.1f ms, 95th %.1f ms, longest %.1f ms\n",
                    delays[delays.size() / 2], mean, delays[delays.size() * 95 / 100], delays.back());
    }
    for (int i = 0; i < changes / 2; ++i)
        unlink(followName(folder, i).c_str());
    return 0;
}

int large(const char* self, const char* folder)
{
    const ChildFigures base = runMemoryChild(self, oneFileFolder());
    QTemporaryDir config;
    Program program(QStringLiteral("/"));
    settle(500);
    StallMeter stall;
    stall.start();
    const Clock::time_point start = Clock::now();
    program.window.dirWave().setPath(QString::fromUtf8(folder));
    program.window.filWave().viewport()->repaint();
    const double loaded = msSince(start);
    settle(1000);
    const long rss = statusKb("VmRSS:");
    const long hwm = statusKb("VmHWM:");
    const int listed = program.window.filWave().ListCount();
    std::printf("listed %d in %.0f ms; longest stall %.1f ms; RSS over the one-file start %.1f MB (%.1f B an "
                "entry), peak %.1f MB (%.1f B an entry)\n",
                listed, loaded, stall.longest(), double(rss - base.rss) / 1024,
                double(rss - base.rss) * 1024 / listed, double(hwm - base.hwm) / 1024,
                double(hwm - base.hwm) * 1024 / listed);
    return 0;
}

int shown(int count)
{
    const QString folder = QString::fromStdString(oneFileFolder());
    Program program(folder);
    settle(500);
    chimlark::NameList names;
    for (int i = 0; i < count; ++i) {
        const std::string name = waveName(i);
        names.append(name.data(), qsizetype(name.size()));
    }
    chimlark::sortNatural(names);
    chimlark::FileListBox& list = program.window.filWave();
    StallMeter stall;
    stall.start();
    const Clock::time_point start = Clock::now();
    list.offerListing(folder, list.Pattern(), std::move(names));
    list.setPath(folder);
    list.viewport()->repaint();
    const double shownMs = msSince(start);
    // Whatever the list puts off to the event loop runs meanwhile.
    settle(std::max(2000, count / 1000));
    std::printf("listed %d, shown in %.0f ms; longest stall %.1f ms\n", list.ListCount(), shownMs,
                stall.longest());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc > 3) {
        ensureFolder(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (mode != "memory" && mode != "follow" && mode != "large" && mode != "shown" &&
        mode != "memory-child") {
        std::fprintf(stderr,
                     "usage: %s memory [N...] | follow [N] [seconds] | make DIR N | large DIR | shown [N]\n",
                     argv[0]);
        return 2;
    }
    if (mode == "memory") {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i)
            counts.push_back(std::atoi(argv[i]));
        return memory(argv[0], counts);
    }
    QApplication app(argc, argv);
    if (mode == "memory-child")
        return memoryChild(argv[2]);
    if (mode == "follow")
        return follow(argc > 2 ? std::atoi(argv[2]) : 200000, argc > 3 ? std::atoi(argv[3]) : 30);
    if (mode == "shown")
        return shown(argc > 2 ? std::atoi(argv[2]) : 10000000);
    return large(argv[0], argv[2]);
}
