// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Key to first sound: a key typed through the X server (XTest) into the running main window, until
// the first loud sample of the file reaches the null sink's monitor recording
// (CHIMLARK_TEST_MONITOR, polled every half millisecond). The keys: Alt+W (the play button's access
// key), Enter on the file list (the Default button) and Down on the spin control (the next file).
// For comparison, a fresh paplay of the same file, timed the same way in the same run.
// bench/run-key-bench.sh runs it on a private X server with a window manager, under PulseAudio and
// under PipeWire.
#include "desktopsupport.h"
#include "main_window/frmchimlark32.h"
#include "media/mediamodule.h"
#include "media/trash.h"
#include "media/wavefacts.h"
#include "services/beepservice.h"
#include "services/soundservice.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace chimlark;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int repetitions = 15;
constexpr unsigned keyAltL = 0xffe9, keyW = 0x0077, keyReturn = 0xff0d, keyDown = 0xff54;

void writeTone(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    std::vector<short> samples(48000 / 5 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] = short(16000 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

//! Milliseconds from the start until the sink hears something, with the event loop running.
double timeToSound(const test::SinkMonitor& monitor, const std::function<void()>& start)
{
    const qint64 from = monitor.end();
    std::atomic<bool> done{false};
    Clock::time_point heard{};
    bool found = false;
    std::thread poller([&] {
        found = monitor.waitForSound(from, 3s).has_value();
        heard = Clock::now();
        done = true;
    });
    const Clock::time_point begin = Clock::now();
    start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    poller.join();
    return found ? std::chrono::duration<double, std::milli>(heard - begin).count() : NAN;
}

void report(const char* name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto failed = std::count_if(times.begin(), times.end(), [](double t) { return std::isnan(t); });
    times.erase(std::remove_if(times.begin(), times.end(), [](double t) { return std::isnan(t); }),
                times.end());
    if (times.empty()) {
        std::printf("%-24s no sound\n", name);
        return;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-24s median %6.1f ms  min %6.1f  max %6.1f  (%zu runs, %ld silent)\n", name,
                times[times.size() / 2], times.front(), times.back(), times.size(), long(failed));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    test::XServer x;
    test::SinkMonitor monitor;
    if (!x.isOpen() || !monitor.isOpen()) {
        std::fprintf(stderr, "needs DISPLAY and CHIMLARK_TEST_MONITOR (bench/run-key-bench.sh)\n");
        return 1;
    }
    QDir(home.path()).mkpath(QStringLiteral("music"));
    QDir(home.path()).mkpath(QStringLiteral("app"));
    // Enough files for every Down of the run to land on a next one.
    for (int i = 0; i < repetitions + 2; ++i)
        writeTone(home.filePath(QStringLiteral("music/%1.wav").arg(i, 2, 10, QLatin1Char('0'))));
    const QString sample = home.filePath(QStringLiteral("music/00.wav"));

    IniSettingsStore settings(home.filePath(QStringLiteral("config")));
    settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("InitDirectory"),
                  home.filePath(QStringLiteral("music/")));
    PosixFileService files;
    chimlark::GioTrash trash;
    const std::unique_ptr<BeepService> beepService = chimlark_media_module()->makeBeep();
    BeepService& beep = *beepService;
    const std::unique_ptr<SoundService> soundService = chimlark_media_module()->makeSound(beep);
    SoundService& sound = *soundService;
    BrowserHelpService help;
    WidgetMessageBoxService messages;
    WidgetPointerService pointer;
    SystemVolumeService volumes;
    WaveFileFacts facts;
    frmChimlark32 window({settings, files, trash, sound, help, messages, beep, pointer, volumes, facts},
                         {home.filePath(QStringLiteral("app")), QString()});
    window.Load();
    window.show();
    if (!QTest::qWaitForWindowActive(&window, 5000)) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }

    const auto settle = [] { QTest::qWait(400); };
    std::vector<double> altW, enter, down, paplay;
    for (int i = 0; i < repetitions; ++i) {
        window.filWave().setFocus(Qt::OtherFocusReason);
        settle();
        altW.push_back(timeToSound(monitor, [&] { x.tap(keyW, {keyAltL}); }));
        settle();
        enter.push_back(timeToSound(monitor, [&] { x.tap(keyReturn); }));
        window.spnWave().setFocus(Qt::OtherFocusReason);
        settle();
        down.push_back(timeToSound(monitor, [&] { x.tap(keyDown); }));
        settle();
        QProcess player;
        paplay.push_back(timeToSound(monitor, [&] { player.start(QStringLiteral("paplay"), {sample}); }));
        player.waitForFinished(3000);
    }
    std::printf("Key to first sound at the sink (%s), %d runs each:\n",
                qPrintable(qEnvironmentVariable("CHIMLARK_SOUND_SERVER", QStringLiteral("sound server"))),
                repetitions);
    report("Alt+W (play button)", altW);
    report("Enter (file list)", enter);
    report("Down (spin control)", down);
    report("paplay, fresh process", paplay);
    window.close();
    return 0;
}
