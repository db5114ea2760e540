// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Stepping through short files with the keyboard, through the running main window on a real X
// server, timed at the null sink's monitor recording (CHIMLARK_TEST_MONITOR):
// - the gap a held Down key leaves between one file's end and the next one's start, in a folder of
//   0.05 s files and in one of 0.5 s files (the key repeats every 30 ms, typed through XTest);
// - the presses lost at a 0.05 s file's end: single presses of Down made 10 to 40 ms after the
//   file was heard to end, each of which should play the next file.
// "Heard" is where the sound is in the recording; the recording's own latency is taken out by
// timing each sample from where the recording's end was at the moment it was read.
// bench/run-key-bench.sh runs it on a private X server with a window manager, under PulseAudio and
// under PipeWire.
#include "desktopsupport.h"
#include "main_window/frmchimlark32.h"
#include "media/giotrash.h"
#include "media/qtsoundservice.h"
#include "media/widgetbeepservice.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace chimlark;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned keyDown = 0xff54;
constexpr int rate = 48000;
constexpr int frameBytes = 4;
constexpr int shortFiles = 150;
constexpr int longFiles = 14;
constexpr auto repeatInterval = 30ms;

void writeTone(const QString& path, double seconds, double frequency)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const auto frames = std::size_t(std::lround(seconds * rate));
    std::vector<short> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            short(16000 * std::sin(2 * M_PI * frequency * double(i) / rate));
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

//! The monitor recording read as it grows, each frame timed from the moment it was read (the
//! recording's end is "now" when it is read).
class Recording
{
public:
    explicit Recording(const QString& path) : m_file(path) {}

    bool open()
    {
        return m_file.open(QIODevice::ReadOnly) && m_file.seek(m_file.size() / frameBytes * frameBytes);
    }

    //! Reads what arrived; returns the times of the first and last loud frames seen in it, if any.
    void poll()
    {
        m_pending += m_file.readAll();
        const auto now = Clock::now();
        const qsizetype whole = m_pending.size() / frameBytes;
        const auto* samples = reinterpret_cast<const qint16*>(m_pending.constData());
        for (qsizetype i = 0; i < whole; ++i) {
            const bool loud =
                std::abs(int(samples[2 * i])) > 1500 || std::abs(int(samples[2 * i + 1])) > 1500;
            const auto at = now - std::chrono::microseconds((whole - 1 - i) * 1000000LL / rate);
            if (loud) {
                if (!m_inSound) {
                    m_inSound = true;
                    m_starts.push_back(at);
                }
                m_lastLoud = at;
            } else if (m_inSound && at - m_lastLoud > 4ms) {
                // A sine crosses zero every millisecond or so; four quiet ones end the sound.
                m_inSound = false;
                m_ends.push_back(m_lastLoud);
            }
        }
        m_pending.remove(0, whole * frameBytes);
    }

    void clear()
    {
        m_starts.clear();
        m_ends.clear();
    }

    const std::vector<Clock::time_point>& starts() const { return m_starts; }
    const std::vector<Clock::time_point>& ends() const { return m_ends; }
    bool inSound() const { return m_inSound; }

private:
    QFile m_file;
    QByteArray m_pending;
    bool m_inSound = false;
    Clock::time_point m_lastLoud{};
    std::vector<Clock::time_point> m_starts;
    std::vector<Clock::time_point> m_ends;
};

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

//! Runs the event loop (and polls the recording) until the condition holds or the time is up.
bool runUntil(Recording& recording, const std::function<bool()>& done, Clock::duration timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        recording.poll();
        if (done())
            return true;
        std::this_thread::sleep_for(200us);
    }
    return false;
}

void summarise(const char* name, std::vector<double> values)
{
    if (values.empty()) {
        std::printf("  %-34s no values\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double value : values)
        sum += value;
    std::printf("  %-34s median %6.1f ms  mean %6.1f  min %6.1f  max %6.1f  (%zu gaps)\n", name,
                values[values.size() / 2], sum / double(values.size()), values.front(), values.back(),
                values.size());
}

//! Holds Down (a press every repeatInterval, from another thread) while `files` sounds play, and
//! returns the gaps between one sound's end and the next one's start.
std::vector<double> heldKeyGaps(test::XServer& x, Recording& recording, int sounds)
{
    recording.clear();
    std::atomic<bool> holding{true};
    std::thread repeater([&] {
        while (holding) {
            x.tap(keyDown);
            std::this_thread::sleep_for(repeatInterval);
        }
    });
    runUntil(
        recording, [&] { return int(recording.ends().size()) >= sounds; }, 60s);
    holding = false;
    repeater.join();
    runUntil(
        recording, [&] { return !recording.inSound(); }, 3s);
    std::vector<double> gaps;
    // The first start answers the first press; from then on each start follows an end.
    const auto& starts = recording.starts();
    const auto& ends = recording.ends();
    for (std::size_t i = 1; i < starts.size() && i - 1 < ends.size() && int(i) < sounds; ++i)
        gaps.push_back(ms(starts[i] - ends[i - 1]));
    return gaps;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    test::XServer x;
    const QString monitorPath = qEnvironmentVariable("CHIMLARK_TEST_MONITOR");
    Recording recording(monitorPath);
    if (!x.isOpen() || monitorPath.isEmpty() || !recording.open()) {
        std::fprintf(stderr, "needs DISPLAY and CHIMLARK_TEST_MONITOR (bench/run-key-bench.sh)\n");
        return 1;
    }
    QDir(home.path()).mkpath(QStringLiteral("music"));
    QDir(home.path()).mkpath(QStringLiteral("app"));
    // The short files first, then the long ones: one folder, one window.
    for (int i = 0; i < shortFiles; ++i)
        writeTone(home.filePath(QStringLiteral("music/a%1.wav").arg(i, 3, 10, QLatin1Char('0'))), 0.05,
                  i % 2 ? 660 : 440);
    for (int i = 0; i < longFiles; ++i)
        writeTone(home.filePath(QStringLiteral("music/b%1.wav").arg(i, 3, 10, QLatin1Char('0'))), 0.5,
                  i % 2 ? 660 : 440);

    IniSettingsStore settings(home.filePath(QStringLiteral("config")));
    settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("InitDirectory"),
                  home.filePath(QStringLiteral("music/")));
    PosixFileService files(chimlark::moveToTrashWithGio);
    WidgetBeepService beep;
    QtSoundService sound(beep);
    BrowserHelpService help;
    WidgetMessageBoxService messages;
    WidgetPointerService pointer;
    SystemVolumeService volumes;
    frmChimlark32 window({settings, files, sound, help, messages, beep, pointer, volumes},
                         {home.filePath(QStringLiteral("app")), QString()});
    window.Load();
    window.show();
    if (!QTest::qWaitForWindowActive(&window, 5000)) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }
    const auto select = [&](int index) {
        window.filWave().setListIndex(index);
        window.spnWave().setFocus(Qt::OtherFocusReason);
        QTest::qWait(400);
        recording.poll();
    };

    // Presses at a short file's end: play one file, then press again a little after its end.
    select(0);
    const std::vector<int> delays = {10, 20, 30, 40};
    constexpr int perDelay = 8;
    std::vector<int> lost(delays.size(), 0);
    int trials = 0;
    for (int round = 0; round < perDelay; ++round) {
        for (std::size_t d = 0; d < delays.size(); ++d) {
            recording.clear();
            x.tap(keyDown);
            if (!runUntil(
                    recording, [&] { return !recording.ends().empty(); }, 2s)) {
                std::fprintf(stderr, "a press played nothing\n");
                continue;
            }
            const auto pressAt = recording.ends().front() + std::chrono::milliseconds(delays[d]);
            runUntil(
                recording, [&] { return Clock::now() >= pressAt; }, 1s);
            x.tap(keyDown);
            ++trials;
            if (!runUntil(
                    recording, [&] { return recording.starts().size() >= 2; }, 600ms))
                ++lost[d];
            runUntil(
                recording, [&] { return !recording.inSound() && recording.ends().size() >= 2; }, 1s);
            QTest::qWait(150);
        }
    }

    select(0);
    const std::vector<double> shortGaps = heldKeyGaps(x, recording, 40);
    select(shortFiles);
    const std::vector<double> longGaps = heldKeyGaps(x, recording, longFiles - 2);

    std::printf("Held Down key (a press every %lld ms) and presses at a file's end, at the sink (%s):\n",
                static_cast<long long>(repeatInterval.count()),
                qPrintable(qEnvironmentVariable("CHIMLARK_SOUND_SERVER", QStringLiteral("sound server"))));
    summarise("gap after a 0.05 s file", shortGaps);
    summarise("gap after a 0.5 s file", longGaps);
    int lostTotal = 0;
    std::printf("  presses after a 0.05 s file's end, lost:");
    for (std::size_t d = 0; d < delays.size(); ++d) {
        std::printf("  %d ms: %d/%d", delays[d], lost[d], perDelay);
        lostTotal += lost[d];
    }
    std::printf("  (total %d of %d)\n", lostTotal, trials);
    window.close();
    return 0;
}
