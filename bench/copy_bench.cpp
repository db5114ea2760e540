// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// A big copy through the real file service against `cp --reflink=never` and `cp --reflink=auto`,
// each followed by `sync` of the copy, on the same disk in the same run, the three in turn; the
// kernel's copy and the read/write loop forced, for how the service chose; a sparse source's copy
// and the room it takes; then the longest event-loop stall while the real main window's copy
// command copies the big file with its progress window.
//
//   copy_bench [directory] [megabytes] [rounds] [label]
//
// The directory (default: the current one) must hold twice the file and a gigabyte; otherwise the
// benchmark says so and skips. bench/run-copy-bench.sh runs it on each kind of disk.

#include "core/applicationinfo.h"
#include "fakeservices.h"
#include "main_window/frmchimlark32.h"
#include "services/settingsstore.h"
#include "system/posixfileservice.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/textbox.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace chimlark;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Data that no file system can compress or share: each block differs.
bool writeSource(const QByteArray& path, qint64 bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<quint64> block(1024 * 1024);
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 done = 0; done < bytes;) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const size_t size = size_t(std::min<qint64>(bytes - done, qint64(block.size() * sizeof(quint64))));
        if (::write(fd, block.data(), size) != ssize_t(size)) {
            ::close(fd);
            return false;
        }
        done += qint64(size);
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

void removeAndFlush(const QString& path)
{
    QFile::remove(path);
    ::sync();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

//! Runs cp with the given reflink choice, then syncs the copy, as a user would to be sure of it.
bool copyWithCp(const QString& reflink, const QString& source, const QString& destination)
{
    // Run directly, not through a shell: the folder given may hold any characters.
    return QProcess::execute(QStringLiteral("cp"),
                             {QStringLiteral("--reflink=") + reflink, source, destination}) == 0 &&
           QProcess::execute(QStringLiteral("sync"), {destination}) == 0;
}

qint64 allocatedBytes(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    test::prepareEnvironment(home.path());
    QApplication app(argc, argv);

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 2048;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string label = argc > 4 ? argv[4] : qPrintable(base);
    const qint64 bytes = megabytes * 1024 * 1024;
    constexpr qint64 sparseBytes = qint64(1024) * 1024 * 1024;

    struct statvfs volume;
    if (::statvfs(QFile::encodeName(base).constData(), &volume) != 0) {
        std::printf("[%s] cannot read the free space of %s\n", label.c_str(), qPrintable(base));
        return 1;
    }
    const quint64 available = quint64(volume.f_bavail) * volume.f_frsize;
    const quint64 needed = quint64(bytes) * 2 + quint64(sparseBytes) + 256ull * 1024 * 1024;
    if (available < needed) {
        std::printf("[%s] skipped: %s has %llu MB free, the benchmark needs %llu MB\n", label.c_str(),
                    qPrintable(base), available / (1024 * 1024), needed / (1024 * 1024));
        return 0;
    }

    QTemporaryDir work(base + QStringLiteral("/copy_bench-XXXXXX"));
    const QString source = work.filePath(QStringLiteral("wave/take.wav"));
    const QString destinationDirectory = work.filePath(QStringLiteral("dest"));
    QDir().mkpath(work.filePath(QStringLiteral("wave")));
    QDir().mkpath(destinationDirectory);
    const QString destination = destinationDirectory + QStringLiteral("/take.wav");
    if (!writeSource(QFile::encodeName(source), bytes)) {
        std::printf("[%s] cannot write the %lld MB source\n", label.c_str(), megabytes);
        return 1;
    }
    ::sync();

    std::printf(
        "[%s] %lld MB copy, %d rounds (service, cp --reflink=never + sync, cp --reflink=auto + sync, in "
        "turn), source in the page cache\n",
        label.c_str(), megabytes, pairs);
    PosixFileService files;
    PosixFileService kernelFiles(PosixFileService::CopyMethod::Kernel);
    PosixFileService loopFiles(PosixFileService::CopyMethod::ReadWrite);
    // Untimed: a fresh volume's first big write sets up what later ones find ready, and the copy
    // after a big file's removal pays for the blocks it freed (on loop ext4, 4 s against 1.3 s).
    if (!copyWithCp(QStringLiteral("never"), source, destination)) {
        std::printf("[%s] cp failed\n", label.c_str());
        return 1;
    }
    removeAndFlush(destination);
    files.copy(source, destination);
    removeAndFlush(destination);
    std::vector<double> service;
    std::vector<double> never;
    std::vector<double> automatic;
    std::vector<double> ratios;
    std::vector<double> kernel;
    std::vector<double> loop;
    for (int pair = 0; pair < pairs; ++pair) {
        // Each goes first once in three rounds, so that none always finds the others' writeback.
        double times[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (turn + pair) % 3;
            const auto start = Clock::now();
            if (which == 0) {
                files.copy(source, destination);
            } else if (!copyWithCp(which == 1 ? QStringLiteral("never") : QStringLiteral("auto"), source,
                                   destination)) {
                std::printf("[%s] cp failed\n", label.c_str());
                return 1;
            }
            times[which] = secondsSince(start);
            removeAndFlush(destination);
        }
        // For comparison: the two ways the service may take, forced.
        auto start = Clock::now();
        kernelFiles.copy(source, destination);
        kernel.push_back(secondsSince(start));
        removeAndFlush(destination);
        start = Clock::now();
        loopFiles.copy(source, destination);
        loop.push_back(secondsSince(start));
        removeAndFlush(destination);
        service.push_back(times[0]);
        never.push_back(times[1]);
        automatic.push_back(times[2]);
        ratios.push_back(times[0] / std::min(times[1], times[2]));
        std::printf(
            "[%s]   round %d: service %.3f s, cp never %.3f s, cp auto %.3f s, ratio to the faster %.2f "
            "(kernel copy %.3f s, read/write loop %.3f s)\n",
            label.c_str(), pair + 1, times[0], times[1], times[2], ratios.back(), kernel.back(), loop.back());
    }
    // The faster cp is the one whose median is lower. Taking each round's faster of the two would
    // set the service against the luckier of two draws: where all three copy alike, that alone
    // puts the ratio a few percent above 1.
    const double fasterCp = std::min(median(never), median(automatic));
    std::printf(
        "[%s] median: service %.3f s, cp never %.3f s, cp auto %.3f s; ratio to the faster cp %.2f (goal "
        "at most 1.0); against each round's faster: median %.2f, worst %.2f; kernel copy %.3f s, "
        "read/write loop %.3f s\n",
        label.c_str(), median(service), median(never), median(automatic), median(service) / fasterCp,
        median(ratios), *std::max_element(ratios.begin(), ratios.end()), median(kernel), median(loop));
    std::fflush(stdout);

    // Holes: a 1 GiB file holding 1 MiB of sound at its start, the rest never written.
    {
        const QString sparse = work.filePath(QStringLiteral("wave/sparse.wav"));
        const QString sparseCopy = destinationDirectory + QStringLiteral("/sparse.wav");
        if (!writeSource(QFile::encodeName(sparse), 1024 * 1024) ||
            ::truncate(QFile::encodeName(sparse).constData(), off_t(sparseBytes)) != 0) {
            std::printf("[%s] cannot write the sparse source\n", label.c_str());
            return 1;
        }
        ::sync();
        const auto start = Clock::now();
        files.copy(sparse, sparseCopy);
        const double seconds = secondsSince(start);
        const qint64 sourceRoom = allocatedBytes(sparse);
        const qint64 copyRoom = allocatedBytes(sparseCopy);
        const bool volumeHasHoles = sourceRoom < sparseBytes / 2;
        std::printf("[%s] sparse 1 GiB source taking %.1f MB: copy takes %.1f MB, %.3f s, %s\n",
                    label.c_str(), double(sourceRoom) / 1e6, double(copyRoom) / 1e6, seconds,
                    !volumeHasHoles                            ? "the volume keeps no holes"
                    : copyRoom <= sourceRoom + 1024 * 1024 * 4 ? "holes kept"
                                                               : "HOLES LOST");
        removeAndFlush(sparseCopy);
        QFile::remove(sparse);
    }
    std::fflush(stdout);

    // The real window and command, the progress window showing after its half second.
    test::FakeServiceSet fakes(work.filePath(QStringLiteral("config")));
    fakes.settings->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                         QStringLiteral("InitDirectory"), work.filePath(QStringLiteral("wave")));
    fakes.settings->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                         QStringLiteral("CopyDirectory"), destinationDirectory);
    ApplicationInfo application{work.path(), work.filePath(QStringLiteral("Chimlark32.html"))};
    frmChimlark32 window(fakes.services(), application);
    window.Load();
    window.show();
    QCoreApplication::processEvents();

    double longestGap = 0;
    int ticks = 0;
    auto last = Clock::now();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++ticks;
    });
    double copyTime = 0;
    QTimer::singleShot(0, [&] {
        last = Clock::now();
        timer.start(1);
        const auto start = Clock::now();
        window.cmdCopy().click();
        copyTime = secondsSince(start);
        // The command's own end counts too: the gap up to the first tick after it.
        QTimer::singleShot(20, &app, &QCoreApplication::quit);
    });
    app.exec();
    timer.stop();
    const bool logged = window.txtMessage().Text().contains(QStringLiteral("take.wav"));
    std::printf("[%s] copy command: %.2f s, %d timer ticks, longest event-loop stall %.1f ms (goal at most "
                "50 ms)%s\n",
                label.c_str(), copyTime, ticks, longestGap, logged ? "" : ", NOT LOGGED");
    std::fflush(stdout);
    removeAndFlush(destination);
    return logged ? 0 : 1;
}
