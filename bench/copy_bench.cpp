// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// A big copy through the real file service against `cp` followed by `sync` of the copy, on the
// same disk in the same run; then the longest event-loop stall while the real main window's copy
// command copies the same file with its progress window.
//
//   copy_bench [directory] [megabytes] [pairs]
//
// The directory (default: the current one) must hold three times the file; otherwise the
// benchmark says so and skips.

#include "core/applicationinfo.h"
#include "fakeservices.h"
#include "main_window/frmchimlark32.h"
#include "media/giotrash.h"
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    test::prepareEnvironment(home.path());
    QApplication app(argc, argv);

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 2048;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 3;
    const qint64 bytes = megabytes * 1024 * 1024;

    struct statvfs volume;
    if (::statvfs(QFile::encodeName(base).constData(), &volume) != 0) {
        std::printf("cannot read the free space of %s\n", qPrintable(base));
        return 1;
    }
    const quint64 available = quint64(volume.f_bavail) * volume.f_frsize;
    if (available < quint64(bytes) * 3 + 512ull * 1024 * 1024) {
        std::printf("skipped: %s has %llu MB free, the benchmark needs %lld MB\n", qPrintable(base),
                    available / (1024 * 1024), megabytes * 3 + 512);
        return 0;
    }

    QTemporaryDir work(base + QStringLiteral("/copy_bench-XXXXXX"));
    const QString source = work.filePath(QStringLiteral("wave/take.wav"));
    const QString destinationDirectory = work.filePath(QStringLiteral("dest"));
    QDir().mkpath(work.filePath(QStringLiteral("wave")));
    QDir().mkpath(destinationDirectory);
    const QString destination = destinationDirectory + QStringLiteral("/take.wav");
    if (!writeSource(QFile::encodeName(source), bytes)) {
        std::printf("cannot write the %lld MB source\n", megabytes);
        return 1;
    }
    ::sync();

    std::printf("%lld MB copy in %s, %d pairs (service, cp + sync), source in the page cache\n", megabytes,
                qPrintable(base), pairs);
    PosixFileService files(chimlark::moveToTrashWithGio);
    PosixFileService loopFiles(chimlark::moveToTrashWithGio, false);
    std::vector<double> service;
    std::vector<double> loop;
    std::vector<double> reference;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        // Alternate which goes first, so that neither always finds the other's writeback.
        double serviceTime = 0;
        double referenceTime = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (pair % 2 == 0)) {
                const auto start = Clock::now();
                files.copy(source, destination);
                serviceTime = secondsSince(start);
            } else {
                const auto start = Clock::now();
                // Run directly, not through a shell: the folder given may hold any characters.
                if (QProcess::execute(QStringLiteral("cp"), {source, destination}) != 0 ||
                    QProcess::execute(QStringLiteral("sync"), {destination}) != 0) {
                    std::printf("cp failed\n");
                    return 1;
                }
                referenceTime = secondsSince(start);
            }
            removeAndFlush(destination);
        }
        // For comparison: the read/write loop the service falls back to.
        const auto loopStart = Clock::now();
        loopFiles.copy(source, destination);
        loop.push_back(secondsSince(loopStart));
        removeAndFlush(destination);
        service.push_back(serviceTime);
        reference.push_back(referenceTime);
        ratios.push_back(serviceTime / referenceTime);
        std::printf("  pair %d: service %.2f s, cp + sync %.2f s, ratio %.2f (read/write loop %.2f s)\n",
                    pair + 1, serviceTime, referenceTime, serviceTime / referenceTime, loop.back());
    }
    std::printf(
        "median: service %.2f s, cp + sync %.2f s, ratio %.2f (goal at most 1.2); read/write loop %.2f s\n",
        median(service), median(reference), median(ratios), median(loop));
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
    std::printf(
        "copy command: %.2f s, %d timer ticks, longest event-loop stall %.1f ms (goal at most 50 ms)%s\n",
        copyTime, ticks, longestGap, logged ? "" : ", NOT LOGGED");
    std::fflush(stdout);
    removeAndFlush(destination);
    return logged ? 0 : 1;
}
