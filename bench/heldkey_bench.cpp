// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Stepping through short files with the keyboard, through the running main window on a real X
// server, timed at the null sink's monitor recording (CHIMLARK_TEST_MONITOR):
// - the gap a held Down key leaves between one file's end and the next one's start, in a folder of
//   0.05 s files and in one of 0.5 s files, the key typed through XTest and repeating at the rates
//   keyboards are set to (every 27 to 40 ms), a round of each length per rate;
// - the presses lost at a 0.05 s file's end: single presses of Down made 10 to 40 ms after the
//   file was heard to end, each of which should play the next file.
// "Heard" is where the sound is in the recording, timed by the sink's own clock (frame n at an
// origin plus n / rate), which takes out the recording's latency and the lateness of its blocks
// alike. What is heard is given to the play call it followed, so that a sound the server breaks in
// two (PipeWire holds back a tail shorter than its period until the drain) still counts as one.
// Besides the gap, for each length: from the heard end to the call's return, when a press is taken
// again, from the press taken to the sound heard, and from the press taken to the return. The next
// press taken is the first after the return, so at one rate the gap is a whole number of repeats
// less the file's length: every 30 ms, after a 0.05 s file ~10 ms if the call returns within 60 ms
// of the press taken, else ~40 ms. Beside each measured gap is what that arithmetic gives from the
// measured press-to-return, and what it gives a call that returns the instant its file ends: the
// part of the gap no program can take away. At these rates the latter is longer after a 0.05 s
// file than after a 0.5 s one (every 40 ms: 30 ms against 20 ms).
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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
constexpr double shortMs = 50;
constexpr double longMs = 500;
constexpr std::array<std::chrono::milliseconds, 5> repeatIntervals{27ms, 30ms, 33ms, 36ms, 40ms};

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

//! The monitor recording read as it grows, its frames timed by the sink's own clock: the sink
//! renders them at its rate, so frame n is heard at origin + n / rate. The origin is the earliest
//! that the reads of the last few seconds allow (a frame is never read before it is rendered).
//! Timing each frame from the read that holds it instead (its block's last frame "now") is off by
//! as much as a block is handed on late, which a recorder at 200 ms latency does by tens of ms.
class Recording
{
public:
    explicit Recording(const QString& path) : m_file(path) {}

    bool open()
    {
        return m_file.open(QIODevice::ReadOnly) && m_file.seek(m_file.size() / frameBytes * frameBytes);
    }

    //! Reads what arrived, and the sounds in it.
    void poll()
    {
        m_pending += m_file.readAll();
        const auto now = Clock::now();
        const qsizetype whole = m_pending.size() / frameBytes;
        const auto* samples = reinterpret_cast<const qint16*>(m_pending.constData());
        for (qsizetype i = 0; i < whole; ++i, ++m_frames) {
            const bool loud =
                std::abs(int(samples[2 * i])) > 1500 || std::abs(int(samples[2 * i + 1])) > 1500;
            if (loud) {
                if (!m_inSound) {
                    m_inSound = true;
                    m_starts.push_back(m_frames);
                }
                m_lastLoud = m_frames;
            } else if (m_inSound && m_frames - m_lastLoud > quietFrames) {
                // A sine crosses zero every millisecond or so; four quiet ones end the sound.
                m_inSound = false;
                m_ends.push_back(m_lastLoud);
            }
        }
        m_pending.remove(0, whole * frameBytes);
        if (whole > 0) {
            m_readUpTo = now;
            m_origins.push_back({now, now - duration(m_frames)});
            while (now - m_origins.front().read > 3s)
                m_origins.pop_front();
        }
    }

    void clear()
    {
        m_starts.clear();
        m_ends.clear();
    }

    std::vector<Clock::time_point> starts() const { return timesOf(m_starts); }
    std::vector<Clock::time_point> ends() const { return timesOf(m_ends); }
    bool inSound() const { return m_inSound; }
    //! Up to when the sink's sound has been read: a recorder at a long latency is handed it in
    //! blocks of up to its latency, well after it was played.
    Clock::time_point readUpTo() const { return m_readUpTo; }

private:
    static constexpr std::int64_t quietFrames = 4 * rate / 1000;

    static Clock::duration duration(std::int64_t frames)
    {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(frames * 1000000000LL / rate));
    }

    std::vector<Clock::time_point> timesOf(const std::vector<std::int64_t>& frames) const
    {
        Clock::time_point origin = Clock::time_point::max();
        for (const Origin& o : m_origins)
            origin = std::min(origin, o.origin);
        std::vector<Clock::time_point> times;
        times.reserve(frames.size());
        for (const std::int64_t frame : frames)
            times.push_back(origin + duration(frame));
        return times;
    }

    struct Origin
    {
        Clock::time_point read;
        Clock::time_point origin;
    };

    QFile m_file;
    QByteArray m_pending;
    std::int64_t m_frames = 0;
    bool m_inSound = false;
    std::int64_t m_lastLoud = 0;
    Clock::time_point m_readUpTo{};
    std::deque<Origin> m_origins;
    std::vector<std::int64_t> m_starts;
    std::vector<std::int64_t> m_ends;
};

//! The real sound service, with the times each play call began and returned.
class TimedSound : public SoundService
{
public:
    explicit TimedSound(SoundService& sound) : m_sound(sound) {}

    void play(const QString& path) override
    {
        calls.push_back({Clock::now(), {}});
        m_sound.play(path);
        calls.back().returned = Clock::now();
    }
    void stop() override { m_sound.stop(); }

    struct Call
    {
        Clock::time_point began;
        Clock::time_point returned;
    };
    std::vector<Call> calls;

private:
    SoundService& m_sound;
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void summarise(const char* name, std::vector<double> values, const char* unit = "gaps")
{
    if (values.empty()) {
        std::printf("  %-34s no values\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double value : values)
        sum += value;
    std::printf("  %-34s median %6.1f ms  mean %6.1f  min %6.1f  max %6.1f  (%zu %s)\n", name, median(values),
                sum / double(values.size()), values.front(), values.back(), values.size(), unit);
}

struct HeldKey
{
    std::vector<double> gaps;          //!< from one file's heard end to the next one's heard start
    std::vector<double> endToReturn;   //!< from a file's heard end to its call's return
    std::vector<double> pressToSound;  //!< from the press that started a file to its heard start
    std::vector<double> pressToReturn; //!< from the press that started a file to its call's return
    double repeat = 0;                 //!< the mean time between presses
};

//! The gap the repeats alone leave after a file of `lengthMs` whose call returns `returnMs` after
//! the press that started it: the next press taken is the first after the return.
double repeatsGap(double returnMs, double lengthMs, double repeatMs)
{
    return repeatMs * (std::floor(returnMs / repeatMs) + 1) - lengthMs;
}

//! Holds Down (a press every `repeatInterval`, from another thread) while `sounds` files play.
HeldKey holdKey(test::XServer& x, Recording& recording, TimedSound& sound, int sounds,
                std::chrono::milliseconds repeatInterval)
{
    recording.clear();
    sound.calls.clear();
    std::mutex tapsMutex;
    std::vector<Clock::time_point> taps;
    std::atomic<bool> holding{true};
    // On a fixed grid, as a keyboard repeats: sleeping the interval after each press would add the
    // press's own time and the timer's lateness to every repeat.
    std::thread repeater([&] {
        for (auto next = Clock::now(); holding; next += repeatInterval) {
            std::this_thread::sleep_until(next);
            {
                const std::lock_guard lock(tapsMutex);
                taps.push_back(Clock::now());
            }
            x.tap(keyDown);
        }
    });
    runUntil(
        recording, [&] { return int(sound.calls.size()) > sounds && !recording.inSound(); }, 60s);
    holding = false;
    repeater.join();
    runUntil(
        recording, [&] { return !recording.inSound(); }, 3s);
    // Until the last call has returned and the recording has caught up with it.
    const auto caughtUp = Clock::now() + 200ms;
    runUntil(
        recording, [&] { return Clock::now() >= caughtUp; }, 1s);

    // What each call made heard: the sounds that start while it runs. The null sink hands the
    // recording each block as it renders it, some way ahead of its time, so that a sound can seem
    // to start a few milliseconds before its call began. A sound ending well after its call
    // returned was timed wrongly: that call is left out.
    struct Heard
    {
        std::optional<Clock::time_point> start;
        std::optional<Clock::time_point> end;
        bool valid = true;
    };
    const auto& calls = sound.calls;
    std::vector<Heard> heard(calls.size());
    const auto& starts = recording.starts();
    const auto& ends = recording.ends();
    for (std::size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
        const auto call = std::find_if(calls.begin(), calls.end(), [&](const TimedSound::Call& c) {
            return c.began - 10ms <= starts[i] && starts[i] <= c.returned;
        });
        if (call == calls.end())
            continue;
        Heard& of = heard[std::size_t(call - calls.begin())];
        if (!of.start)
            of.start = starts[i];
        of.end = ends[i];
        of.valid = of.valid && ends[i] <= call->returned + 20ms;
    }
    HeldKey result;
    if (taps.size() > 1)
        result.repeat = ms(taps.back() - taps.front()) / double(taps.size() - 1);
    // The last call may have been cut short by the key's release; the first press is not timed.
    const std::size_t timed = std::min<std::size_t>(calls.size() - 1, std::size_t(sounds));
    for (std::size_t i = 0; i < timed; ++i) {
        if (!heard[i].start || !heard[i].valid)
            continue;
        result.endToReturn.push_back(ms(calls[i].returned - *heard[i].end));
        const auto press = std::upper_bound(taps.begin(), taps.end(), calls[i].began);
        if (i > 0 && press != taps.begin()) {
            result.pressToSound.push_back(ms(*heard[i].start - *std::prev(press)));
            result.pressToReturn.push_back(ms(calls[i].returned - *std::prev(press)));
        }
        if (i + 1 < timed && heard[i + 1].start && heard[i + 1].valid)
            result.gaps.push_back(ms(*heard[i + 1].start - *heard[i].end));
    }
    return result;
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
        writeTone(home.filePath(QStringLiteral("music/a%1.wav").arg(i, 3, 10, QLatin1Char('0'))),
                  shortMs / 1000, i % 2 ? 660 : 440);
    for (int i = 0; i < longFiles; ++i)
        writeTone(home.filePath(QStringLiteral("music/b%1.wav").arg(i, 3, 10, QLatin1Char('0'))),
                  longMs / 1000, i % 2 ? 660 : 440);

    IniSettingsStore settings(home.filePath(QStringLiteral("config")));
    settings.save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"), QStringLiteral("InitDirectory"),
                  home.filePath(QStringLiteral("music/")));
    PosixFileService files;
    chimlark::GioTrash trash;
    const std::unique_ptr<BeepService> beepService = chimlark_media_module()->makeBeep();
    BeepService& beep = *beepService;
    const std::unique_ptr<SoundService> realSound = chimlark_media_module()->makeSound(beep);
    TimedSound sound(*realSound);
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
    // Whether a lost press came while its file's call still ran (the server not yet done with
    // the file), and how long after the return a taken one came.
    std::vector<double> lostBeforeReturn;
    std::vector<double> takenAfterReturn;
    int trials = 0;
    for (int round = 0; round < perDelay; ++round) {
        for (std::size_t d = 0; d < delays.size(); ++d) {
            // The last round's sound read to its end first: read later, its end would be taken
            // for this round's, and the press made at once, while this round's file still plays.
            const auto settled = Clock::now();
            runUntil(
                recording, [&] { return recording.readUpTo() >= settled && !recording.inSound(); }, 2s);
            recording.clear();
            sound.calls.clear();
            x.tap(keyDown);
            // The press comes a little after the sound's last end; a sound that starts again
            // before it is the same file, broken by the server.
            bool ended = false;
            Clock::time_point pressAt;
            while (runUntil(
                recording, [&] { return !recording.inSound() && !recording.ends().empty(); }, 2s)) {
                pressAt = recording.ends().back() + std::chrono::milliseconds(delays[d]);
                const std::size_t heard = recording.starts().size();
                runUntil(
                    recording, [&] { return Clock::now() >= pressAt || recording.starts().size() > heard; },
                    1s);
                if (recording.starts().size() == heard) {
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                std::fprintf(stderr, "a press played nothing\n");
                continue;
            }
            const auto pressed = Clock::now();
            x.tap(keyDown);
            ++trials;
            // Taken if it started the next file's play.
            if (!runUntil(
                    recording, [&] { return sound.calls.size() >= 2; }, 600ms)) {
                ++lost[d];
                if (!sound.calls.empty())
                    lostBeforeReturn.push_back(ms(sound.calls.front().returned - pressed));
            } else {
                takenAfterReturn.push_back(ms(pressed - sound.calls.front().returned));
            }
            runUntil(
                recording,
                [&] {
                    return sound.calls.size() < 2 ||
                           (sound.calls.back().returned >= sound.calls.back().began && !recording.inSound());
                },
                1s);
            QTest::qWait(150);
        }
    }

    std::printf("Held Down key and presses at a file's end, at the sink (%s):\n",
                qPrintable(qEnvironmentVariable("CHIMLARK_SOUND_SERVER", QStringLiteral("sound server"))));
    HeldKey shortFile;
    HeldKey longFile;
    const auto pool = [](HeldKey& into, const HeldKey& from) {
        for (const auto times :
             {&HeldKey::gaps, &HeldKey::endToReturn, &HeldKey::pressToSound, &HeldKey::pressToReturn})
            (into.*times).insert((into.*times).end(), (from.*times).begin(), (from.*times).end());
    };
    // What the repeats alone give at each rate, per length: from the measured press-to-return, and
    // from a return the instant the file ends.
    std::array<std::vector<double>, 2> fromReturn;
    std::array<std::vector<double>, 2> fromEnd;
    for (const auto interval : repeatIntervals) {
        select(0);
        const HeldKey shortRound = holdKey(x, recording, sound, 40, interval);
        select(shortFiles);
        const HeldKey longRound = holdKey(x, recording, sound, longFiles - 2, interval);
        std::printf("  a press every %2lld ms (%.2f ms apart): median gap after a 0.05 s file %5.1f ms, "
                    "after a 0.5 s file %5.1f ms\n",
                    static_cast<long long>(interval.count()), shortRound.repeat, median(shortRound.gaps),
                    median(longRound.gaps));
        const double shortReturn = median(shortRound.pressToReturn);
        const double longReturn = median(longRound.pressToReturn);
        fromReturn[0].push_back(repeatsGap(shortReturn, shortMs, shortRound.repeat));
        fromReturn[1].push_back(repeatsGap(longReturn, longMs, longRound.repeat));
        fromEnd[0].push_back(repeatsGap(shortMs, shortMs, shortRound.repeat));
        fromEnd[1].push_back(repeatsGap(longMs, longMs, longRound.repeat));
        std::printf("    press to return %5.1f / %5.1f ms; the repeats alone give %4.1f / %4.1f ms from "
                    "that, %4.1f / %4.1f ms from the file's end\n",
                    shortReturn, longReturn, fromReturn[0].back(), fromReturn[1].back(), fromEnd[0].back(),
                    fromEnd[1].back());
        pool(shortFile, shortRound);
        pool(longFile, longRound);
    }
    std::printf("  all rates:\n");
    summarise("gap after a 0.05 s file", shortFile.gaps);
    summarise("gap after a 0.5 s file", longFile.gaps);
    summarise("0.05 s: heard end to return", shortFile.endToReturn, "files");
    summarise("0.5 s: heard end to return", longFile.endToReturn, "files");
    summarise("0.05 s: press taken to heard", shortFile.pressToSound, "files");
    summarise("0.5 s: press taken to heard", longFile.pressToSound, "files");
    summarise("0.05 s: press taken to return", shortFile.pressToReturn, "files");
    summarise("0.5 s: press taken to return", longFile.pressToReturn, "files");
    summarise("repeats alone from that, 0.05 s", fromReturn[0], "rates");
    summarise("repeats alone from that, 0.5 s", fromReturn[1], "rates");
    summarise("repeats alone from the end, 0.05 s", fromEnd[0], "rates");
    summarise("repeats alone from the end, 0.5 s", fromEnd[1], "rates");
    int lostTotal = 0;
    std::printf("  presses after a 0.05 s file's end, lost:");
    for (std::size_t d = 0; d < delays.size(); ++d) {
        std::printf("  %d ms: %d/%d", delays[d], lost[d], perDelay);
        lostTotal += lost[d];
    }
    std::printf("  (total %d of %d)\n", lostTotal, trials);
    summarise("lost: press to the call's return", lostBeforeReturn, "presses");
    summarise("taken: the call's return to press", takenAfterReturn, "presses");
    window.close();
    return 0;
}
