// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// A directory change through the real main window, against a bare readdir + fnmatch of the same
// folder in the same run, at 1k, 10k, 100k and 1M `*.wav` names plus as many others; the re-read
// after a delete the same way; and the longest time the event loop went without running a 1 ms
// timer during those loads.
//
// The folders are made once, in $CHIMLARK_BENCH_DIR (default /tmp/chimlark-folder-bench), with the
// names created in a shuffled order so that readdir returns them unsorted. Runs offscreen.
// Optional argument: the largest size to run (default 1000000).

#include "benchfolder.h"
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
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace chimlark::bench;

//! The anchor: what any program must do to know the folder's WAVE files.
int bareScan(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        std::exit(1);
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (fnmatch("*.wav", entry->d_name, FNM_CASEFOLD) != 0)
            continue;
        if (entry->d_type == DT_REG)
            ++count;
    }
    closedir(dir);
    return count;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

//! The longest gap between two runs of a 1 ms timer while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop()
    {
        // The work left after the load returned counts until the timer runs again.
        const int ticks = m_ticks;
        while (m_ticks == ticks)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
    int m_ticks = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QApplication app(argc, argv);

    const std::string root = benchRoot();
    mkdir(root.c_str(), 0755);
    const std::string empty = root + "/empty";
    mkdir(empty.c_str(), 0755);

    chimlark::IniSettingsStore settings(config.path());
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
    chimlark::frmChimlark32 window(
        {settings, files, trash, sound, help, messages, beep, pointer, volumes, facts});
    window.setStartRequest({.directory = QString::fromStdString(empty), .fileName = {}});
    window.Load();
    window.show();
    QCoreApplication::processEvents();

    std::printf("%9s %10s %10s %6s %12s %6s %10s %10s\n", "entries", "bare ms", "change ms", "ratio",
                "re-read ms", "ratio", "stall ms", "stall rr");
    StallMeter stall;
    for (int count = 1000; count <= largest; count *= 10) {
        const std::string folder = root + "/n" + std::to_string(count);
        ensureFolder(folder, count);
        const QString path = QString::fromStdString(folder);
        const int runs = count >= 1000000 ? 3 : 7;
        std::vector<double> bare, change, reread, bareAfterDelete;
        double longestChange = 0, longestReread = 0;
        bareScan(folder); // warm the cache
        for (int run = 0; run < runs; ++run) {
            window.dirWave().setPath(QString::fromStdString(empty));
            QCoreApplication::processEvents();

            Clock::time_point start = Clock::now();
            const int expected = bareScan(folder);
            bare.push_back(msSince(start));

            stall.start();
            start = Clock::now();
            window.dirWave().setPath(path);
            window.filWave().viewport()->repaint();
            change.push_back(msSince(start));
            // What the change left for later (the folder watch, the other widgets' paints) is done
            // before the next figure, so that it is not counted there.
            QCoreApplication::processEvents();
            longestChange = std::max(longestChange, stall.stop());
            if (window.filWave().ListCount() != expected) {
                std::fprintf(stderr, "listed %d of %d\n", window.filWave().ListCount(), expected);
                return 1;
            }

            // A delete: one file goes, then the list is read again.
            const std::string victim = folder + "/" + waveName(run);
            unlink(victim.c_str());
            start = Clock::now();
            bareScan(folder);
            bareAfterDelete.push_back(msSince(start));
            stall.start();
            start = Clock::now();
            window.filWave().Refresh();
            window.filWave().viewport()->repaint();
            reread.push_back(msSince(start));
            QCoreApplication::processEvents();
            longestReread = std::max(longestReread, stall.stop());
            close(open(victim.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
        const double b = median(bare), c = median(change), ba = median(bareAfterDelete), r = median(reread);
        std::printf("%9d %10.2f %10.2f %6.2f %12.2f %6.2f %10.1f %10.1f\n", count, b, c, c / b, r, r / ba,
                    longestChange, longestReread);
        std::fflush(stdout);
    }
    return 0;
}
