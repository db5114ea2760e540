// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// What a listener hears of the player, against paplay on the same server, from the null sink's
// monitor recording (heardsound.h), each figure beside its goal:
//   heard   tones of 0.05 to 3 s at 44.1 and 48 kHz in many formats, stepped through with Down on
//           the spin control: silences of 1 ms or more inside, heard length minus the file's;
//   escape  Escape in a 3 s tone of the shipped program: key to silence, and the fade's length and
//           largest one-sample step against the tone's own largest;
//   press   Alt+W to first sound against a fresh paplay in the same state: the first press after
//           start, after 8 s of silence, after another program's sound, in a run of presses;
//   load    40 plays of a 0.5 s tone in the shipped program under stress-ng on every core, and 40
//           paplays of it: plays with a silence inside;
//   held    Down held (a press every 30 ms) through 30 files of 0.3 s, each at its own pitch:
//           every file whole and in order, and the gaps between them against a paplay loop.
// The window of heard and held is the program's main window in this process, with the sound
// service of the media module (whichever player the build holds); escape, press and load start the
// shipped program. Keys go through the X server (XTest). bench/run-player-bench.sh runs every part
// under PulseAudio and PipeWire, with the recorder at 200 ms and at 10 ms. Arguments: the parts to
// run (all by default).
#include "desktopsupport.h"
#include "heardsound.h"
#include "main_window/frmchimlark32.h"
#include "media/mediamodule.h"
#include "media/wavefacts.h"
#include "services/beepservice.h"
#include "services/soundservice.h"
#include "services/trash.h"
#include "shippedprogram.h"
#include "soundfiles.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "widgets/spinbutton.h"
#include "widgets/widgetservices.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using namespace chimlark;
using namespace chimlark::bench;
using namespace std::chrono_literals;

namespace {

// Each part writes its tones, notes the recorder's frame count, causes a play by key or by paplay,
// and then finds in the recording what came after that frame. One recorder serves all parts, so a
// play must have gone quiet before the next begins, or its tail would be taken for the next play's
// sound. Sound is placed by frame number and keys by clock time; msFrom and frameAt of the
// recorder join the two. The main function opens the X connection and the recorder, hands them on
// in a Bench and runs the parts one after another. Verdicts are printed text and do not change the
// exit code.
constexpr unsigned keyAltL = 0xffe9, keyW = 0x0077, keyDown = 0xff54, keyEscape = 0xff1b;
// Frame counts are turned into milliseconds with this rate, which is the recording's and not the
// played file's.
constexpr int sinkRate = HeardSound::rate;

// Holds references to objects of main, so it must not outlive them. The folder is the path of
// main's temporary directory, under which the parts make their tones and home folders.
struct Bench
{
    test::XServer& x;
    HeardSound& heard;
    QString folder;
};

void header(const char* title, const char* goal)
{
    // Flushed at once, since a part can run for minutes and output to a pipe or file would
    // otherwise sit in the buffer.
    std::printf("\n== %s\n   goal: %s\n", title, goal);
    std::fflush(stdout);
}

//! The settings that start the program (or a window) in the folder.
void startIn(const QString& config, const QString& folder)
{
    // Both callers write this before the window or the program is started. The folder is stored
    // with a slash at its end.
    IniSettingsStore(config).save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                                  QStringLiteral("InitDirectory"), folder + QLatin1Char('/'));
}

//! The main window of this process over a folder, with the module's services.
class InProcessWindow
{
public:
    // The sound service is made from the beep service, so m_beep has to be declared ahead of
    // m_sound: members are initialised in the order of declaration, whatever the order written
    // here. The config folder is made before startIn saves into it, and the window comes last,
    // when the settings are in place.
    InProcessWindow(const QString& home, const QString& folder)
        : m_settings(home + QStringLiteral("/config")), m_trash(chimlark_media_module()->makeTrash()),
          m_beep(chimlark_media_module()->makeBeep()), m_sound(chimlark_media_module()->makeSound(*m_beep))
    {
        QDir(home).mkpath(QStringLiteral("config"));
        QDir(home).mkpath(QStringLiteral("app"));
        startIn(home + QStringLiteral("/config"), folder);
        m_window =
            std::make_unique<frmChimlark32>(Services{m_settings, m_files, *m_trash, *m_sound, m_help,
                                                     m_messages, *m_beep, m_pointer, m_volumes, m_facts},
                                            ApplicationInfo{home + QStringLiteral("/app"), QString()});
        m_window->Load();
        m_window->show();
    }
    // Closes the window while all the services are still there; the members are destroyed after
    // this body has run.
    ~InProcessWindow() { m_window->close(); }
    InProcessWindow(const InProcessWindow&) = delete;
    InProcessWindow& operator=(const InProcessWindow&) = delete;

    // XTest keys go to whatever window has the focus, so a caller must give up when this returns
    // false: its presses would land elsewhere.
    bool ready() { return QTest::qWaitForWindowActive(m_window.get(), 5000); }
    frmChimlark32& window() { return *m_window; }

private:
    IniSettingsStore m_settings;
    PosixFileService m_files;
    std::unique_ptr<Trash> m_trash;
    std::unique_ptr<BeepService> m_beep;
    std::unique_ptr<SoundService> m_sound;
    BrowserHelpService m_help;
    WidgetMessageBoxService m_messages;
    WidgetPointerService m_pointer;
    SystemVolumeService m_volumes;
    WaveFileFacts m_facts;
    // Declared last and so destroyed first, before the services it was built with.
    std::unique_ptr<frmChimlark32> m_window;
};

//! Lets events run until the condition holds (or the time is up).
bool waitWithEvents(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // The condition is tested before the clock, so one that already holds gives true even with no
    // time left. Events must run here because the window under test lives in this thread and would
    // otherwise neither see its keys nor go on with its work. A condition that is always false
    // makes this a plain wait, as heldRows uses it.
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

//! Waits, events running, for a sound after the frame and then quiet; the stretch heard, if any.
std::optional<std::int64_t> waitForSoundToEnd(HeardSound& heard, std::int64_t from,
                                              std::chrono::milliseconds quiet,
                                              std::chrono::milliseconds timeout)
{
    // Frame of the latest sample louder than HeardSound::loud, which is also the result. It stays
    // empty until something is heard, so silence alone never counts as the end of a sound; with no
    // sound the wait runs to its timeout.
    std::optional<std::int64_t> last;
    std::int64_t scanned = from;
    const std::int64_t quietFrames = quiet.count() * sinkRate / 1000;
    waitWithEvents(
        [&] {
            const std::int64_t end = heard.frames();
            // Reads just the frames that arrived since the last pass; scanned then moves up to the
            // end, so no frame is looked at twice however long the sound is.
            const std::vector<std::int16_t> s = heard.samples(scanned, end);
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (std::abs(int(s[i])) > HeardSound::loud)
                    last = scanned + std::int64_t(i);
            }
            scanned = end;
            return last && end - *last > quietFrames;
        },
        timeout);
    // The quiet is tested again because the outcome of the wait was dropped: a sound still going
    // when the time ran out gives no result, the same as no sound at all.
    return last && heard.frames() - *last > quietFrames ? last : std::nullopt;
}

// The end frame is not included, which is why callers pass the last loud frame plus one. A large
// splitMs keeps a broken play together as one stretch with silences inside; heldRows passes 1 to
// get the pieces apart.
std::vector<Stretch> stretchesBetween(const HeardSound& heard, std::int64_t from, std::int64_t to,
                                      double splitMs)
{
    return stretches(heard.samples(from, to), from, splitMs);
}

//! A paplay of the file, started now; its start time.
Clock::time_point startPaplay(QProcess& player, const QString& path)
{
    // Taken before the process is started, so the launch of paplay counts in its latency. The
    // caller owns the QProcess and must keep it until the sound is over, since destroying it kills
    // a running process.
    const auto at = Clock::now();
    player.start(QStringLiteral("paplay"), {path});
    return at;
}

// Blocks without running events until paplay has exited or 30 s have passed.
void playPaplayToEnd(const QString& path)
{
    QProcess player;
    player.start(QStringLiteral("paplay"), {path});
    player.waitForFinished(30000);
}

// ---- heard

struct Format
{
    // The libsndfile container and sample encoding combined in one value, handed as it is to
    // writeTone.
    int format;
    int channels;
    const char* name;
};

const std::vector<Format>& formats()
{
    // Static, so the pointers that heardRows keeps to these entries stay good. WAVEX entries carry
    // the extensible header, with the same kinds of samples as the plain ones.
    static const std::vector<Format> list{
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, "u8 mono"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, "u8 stereo"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, "s16 mono"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, "s16 stereo"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, "s24 mono"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, "s24 stereo"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, "s32 mono"},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, "s32 stereo"},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, "float mono"},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, "float stereo"},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, "ext s16 stereo"},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, "ext s24 stereo"},
        {SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, "ext float stereo"},
    };
    return list;
}

void heardRows(Bench& b, int perCell)
{
    header("heard sound against the file (Down on the spin control, the program's window)",
           "no silence of 1 ms or more inside; heard length within 2 ms of the file's");
    struct File
    {
        double seconds;
        int rate;
        const Format* format;
    };
    const QString folder = b.folder + QStringLiteral("/heard");
    QDir().mkpath(folder);
    std::vector<File> files;
    // Runs on across lengths and rates, so the formats are dealt out in turn instead of starting
    // over in each cell. With 4 per cell there are 5 x 2 x 4 = 40 files: the 13 formats go round
    // three times and the last file gets the first format again.
    int next = 0;
    for (double seconds : {0.05, 0.1, 0.5, 1.2, 3.0}) {
        for (int rate : {44100, 48000}) {
            for (int i = 0; i < perCell; ++i)
                files.push_back({seconds, rate, &formats()[std::size_t(next++) % formats().size()]});
        }
    }
    // The window starts on the first file; each Down plays the next.
    test::writeTone(folder + QStringLiteral("/000.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 480,
                    440);
    // Numbers are padded to three digits so that the order by name is the order of the vector:
    // entry 0 becomes 001.wav, after the 000.wav of the start. The results below are matched to
    // files by that order alone. The length is rounded to whole frames, 0.05 s at 44100 being
    // 2205.
    for (std::size_t i = 0; i < files.size(); ++i)
        test::writeTone(folder + QStringLiteral("/%1.wav").arg(i + 1, 3, 10, QLatin1Char('0')),
                        files[i].format->format, files[i].rate, files[i].format->channels,
                        std::int64_t(std::lround(files[i].seconds * files[i].rate)), 440);

    InProcessWindow window(b.folder + QStringLiteral("/heard-home"), folder);
    if (!window.ready()) {
        std::printf("   the window did not become active\n");
        return;
    }
    // Down steps through the files only while the spin control has the focus.
    window.window().spnWave().setFocus(Qt::OtherFocusReason);
    QTest::qWait(300);
    int withSilence = 0, lost = 0;
    std::vector<double> differences, silenceMs;
    std::printf("   %-6s %-6s %-17s %9s %9s %9s\n", "file", "rate", "format", "heard-ms", "diff-ms",
                "silent");
    for (const File& file : files) {
        // Read before the key is sent, so that the start of the sound cannot fall ahead of the
        // searched range.
        const std::int64_t from = b.heard.frames();
        b.x.tap(keyDown);
        const auto last = waitForSoundToEnd(b.heard, from, 300ms, 10s);
        // A play that was not heard has no length to compare; it is counted apart and the loop
        // goes on with the next file.
        if (!last) {
            ++lost;
            std::printf("   %-6.2f %-6d %-17s no sound\n", file.seconds, file.rate, file.format->name);
            continue;
        }
        // Whatever is heard of one play, however split, is the play's.
        const std::vector<Stretch> parts = stretchesBetween(b.heard, from, *last + 1, 250);
        // There is at least one stretch, because the range ends on a loud sample. If a play broke
        // up by more than the split length, this is its first piece and the missing rest shows as
        // a negative difference.
        const Stretch& s = parts.front();
        // Above zero when more was heard than the file holds: 1203.5 ms heard of a 1.2 s file
        // gives +3.5.
        const double difference = s.lengthMs() - file.seconds * 1000;
        differences.push_back(difference);
        if (s.silences > 0) {
            ++withSilence;
            silenceMs.push_back(s.longestSilenceMs);
        }
        std::printf("   %-6.2f %-6d %-17s %9.1f %+9.2f %6d/%.1f\n", file.seconds, file.rate,
                    file.format->name, s.lengthMs(), difference, s.silences, s.longestSilenceMs);
        std::fflush(stdout);
    }
    std::vector<double> magnitudes(differences.size());
    std::transform(differences.begin(), differences.end(), magnitudes.begin(),
                   [](double d) { return std::abs(d); });
    // Lost plays add nothing to the differences, so the verdict has to ask for them separately.
    // Its limit of 2 ms is on the magnitude, as a sound cut short is as bad as one drawn out.
    std::printf("   => %zu plays: %d with a silence of 1 ms or more inside (longest %.1f ms), %d not heard;\n"
                "      heard minus file: from %+.2f to %+.2f ms, largest magnitude %.2f ms  [%s]\n",
                files.size(), withSilence, silenceMs.empty() ? 0.0 : largest(silenceMs), lost,
                smallest(differences), largest(differences), largest(magnitudes),
                withSilence == 0 && lost == 0 && largest(magnitudes) <= 2 ? "goal met" : "goal NOT met");
}

// ---- the shipped program

class Shipped
{
public:
    // The home path is declared before the program because the program is built from it. The start
    // folder is saved here, ahead of start().
    Shipped(Bench& b, const QString& name, const QString& folder)
        : m_home(b.folder + QLatin1Char('/') + name), m_program(b.x, m_home)
    {
        startIn(m_home + QStringLiteral("/config"), folder);
    }

    //! Started, its window up and the media module given time to load (a user's first press).
    bool start()
    {
        // Does not wait for a window when the program failed to start. The check after the pause
        // catches a program that showed its window and then exited.
        if (!m_program.start() || m_program.waitForMainWindow() == 0)
            return false;
        QTest::qWait(1500);
        return m_program.isRunning();
    }

private:
    QString m_home;
    test::ShippedProgram m_program;
};

//! Alt+W: plays the selected file; when it was pressed.
Clock::time_point pressPlay(test::XServer& x)
{
    // Noted before the key is sent, so the time the key takes through the X server is part of the
    // measured latency.
    const auto at = Clock::now();
    x.tap(keyW, {keyAltL});
    return at;
}

void escapeRows(Bench& b, int presses)
{
    header(
        "Escape in a 3 s tone (the shipped program, Alt+W then Escape)",
        "key to silence median <= 25 ms, longest <= 35 ms; fade 3 to 10 ms, no step beyond the tone's own");
    const QString folder = b.folder + QStringLiteral("/escape");
    QDir().mkpath(folder);
    test::writeTone(folder + QStringLiteral("/tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                    std::int64_t{3} * 48000, 440);
    Shipped program(b, QStringLiteral("escape-home"), folder);
    if (!program.start()) {
        std::printf("   the program did not start\n");
        return;
    }
    // A fixed seed gives the same series of waits on each run. They lie between 400 and 999 ms, so
    // that Escape falls at varied points of the wave and still leaves about two seconds of the 3 s
    // tone unplayed.
    std::mt19937 random(28);
    std::vector<double> toSilence, fades, stepRatios;
    int split = 0;
    std::printf("   %-5s %12s %9s %11s %11s %8s\n", "press", "to-silence", "fade-ms", "step", "tone-step",
                "silence");
    for (int i = 0; i < presses; ++i) {
        const std::int64_t from = b.heard.frames();
        pressPlay(b.x);
        const auto onset = b.heard.waitForSound(from, 5s);
        if (!onset) {
            std::printf("   %-5d no sound\n", i);
            continue;
        }
        // Somewhere in the tone, past its start.
        const auto into = std::chrono::milliseconds(400 + int(random() % 600));
        QTest::qWait(int(into.count()));
        const auto escape = Clock::now();
        b.x.tap(keyEscape);
        // Searched from the onset on, since the last loud frame is wanted. An Escape without
        // effect would let the tone run out and show as some two seconds to silence.
        const auto last = waitForSoundToEnd(b.heard, *onset, 300ms, 6s);
        if (!last) {
            std::printf("   %-5d no end\n", i);
            continue;
        }
        const double keyToSilence = b.heard.msFrom(escape, *last);
        // The tone's own: a stretch of it well before the key.
        const std::int64_t escapeFrame = b.heard.frameAt(escape);
        // Starts 4800 frames after the onset and stops 2400 frames short of the key, which keeps
        // both the attack and the fade out of the reference. The maximum keeps the range at 4800
        // frames or more wherever the key's frame falls.
        const std::vector<std::int16_t> tone =
            b.heard.samples(*onset + 4800, std::max(*onset + 9600, escapeFrame - 2400));
        const double toneStep = largestStep(tone, 0, tone.size());
        int tonePeak = 0;
        for (std::int16_t v : tone)
            tonePeak = std::max(tonePeak, std::abs(int(v)));
        // The fade: from where a period's peak last reached 90% of the tone's, to the end.
        const std::int64_t windowStart = std::max(*onset, *last - sinkRate / 5);
        const std::vector<std::int16_t> end = b.heard.samples(windowStart, *last + 480);
        // Rounded up so that the sliding window spans a whole period of the 440 Hz tone and so
        // contains its peaks: at a rate of 48000 it is 109 + 1 = 110 frames. A shorter window
        // could fall between two peaks and look like a fade.
        const std::int64_t period = sinkRate / 440 + 1;
        std::int64_t fadeStart = 0;
        for (std::int64_t k = 0; k + period <= std::int64_t(end.size()); ++k) {
            int peak = 0;
            for (std::int64_t j = k; j < k + period; ++j)
                peak = std::max(peak, std::abs(int(end[std::size_t(j)])));
            // Later windows overwrite earlier ones, so fadeStart ends up just behind the last
            // window that still reached 90% of the tone's peak. It stays 0 if none did, and the
            // whole range then counts as fade.
            if (peak >= tonePeak * 9 / 10)
                fadeStart = k + period;
        }
        // Takes off the 480 frames added behind the sound. With the last loud frame at index 9600
        // and fadeStart at 9300, 300 frames are left, or 6.25 ms at a rate of 48000.
        const double fadeMs = double(std::int64_t(end.size()) - 480 - fadeStart) * 1000.0 / sinkRate;
        const double step = largestStep(end, 0, end.size());
        // A fade that drops out and comes back shows as a silence inside the last stretch. It is
        // counted in split and fails the goal even when the fade's length is right.
        const std::vector<Stretch> parts = stretches(end, windowStart, 250);
        const double silence = parts.empty() ? 0 : parts.back().longestSilenceMs;
        if (!parts.empty() && parts.back().silences > 0)
            ++split;
        toSilence.push_back(keyToSilence);
        fades.push_back(fadeMs);
        // Above 1 means a jump between two samples larger than the tone itself makes, which is
        // heard as a click.
        stepRatios.push_back(step / toneStep);
        std::printf("   %-5d %9.1f ms %9.1f %11.3f %11.3f %5.1f ms\n", i, keyToSilence, fadeMs, step,
                    toneStep, silence);
        std::fflush(stdout);
        QTest::qWait(300);
    }
    // The measure's own floor: a paplay killed mid-tone has nothing left to fade.
    std::vector<double> killed;
    for (int i = 0; i < presses / 2; ++i) {
        QProcess player;
        const std::int64_t from = b.heard.frames();
        startPaplay(player, folder + QStringLiteral("/tone.wav"));
        const auto onset = b.heard.waitForSound(from, 5s);
        if (!onset)
            continue;
        QTest::qWait(400 + int(random() % 600));
        const auto kill = Clock::now();
        // The process gets no chance to react to a kill, so what is still heard afterwards is
        // sound that had already left it.
        player.kill();
        player.waitForFinished(5000);
        if (const auto last = waitForSoundToEnd(b.heard, *onset, 300ms, 6s))
            killed.push_back(b.heard.msFrom(kill, *last));
    }
    std::printf("   paplay killed mid-tone, kill to silence: median %.1f ms, %.1f to %.1f (%zu kills)\n",
                median(killed), smallest(killed), largest(killed), killed.size());
    // Both limits must hold: a good median does not make up for a single slow press, nor the other
    // way round.
    const bool latencyMet = median(toSilence) <= 25 && largest(toSilence) <= 35;
    const bool fadeMet = smallest(fades) >= 3 && largest(fades) <= 10 && largest(stepRatios) <= 1.0;
    std::printf("   => key to silence: median %.1f ms, shortest %.1f, longest %.1f  [%s]\n",
                median(toSilence), smallest(toSilence), largest(toSilence),
                latencyMet ? "goal met" : "goal NOT met");
    std::printf("   => fade: %.1f to %.1f ms; largest step %.2fx the tone's own; %d of %zu fades with a "
                "silence inside"
                "  [%s]\n",
                smallest(fades), largest(fades), largest(stepRatios), split, fades.size(),
                fadeMet && split == 0 ? "goal met" : "goal NOT met");
}

// ---- press

struct Pair
{
    // Not-a-number stands for a sound that was never heard, the value firstSound gives as well.
    double program = NAN;
    double paplay = NAN;
};

//! Milliseconds from the start to the first sound, then waits for the sound to end.
double firstSound(HeardSound& heard, const std::function<Clock::time_point()>& start)
{
    // The start is passed as a function so that the frame count can be read before it runs.
    // Waiting for the end of the sound leaves quiet for the next measurement; the result is the
    // time to the onset alone.
    const std::int64_t from = heard.frames();
    const auto at = start();
    const auto onset = heard.waitForSound(from, 5s);
    if (!onset)
        return NAN;
    waitForSoundToEnd(heard, *onset, 300ms, 10s);
    return heard.msFrom(at, *onset);
}

void reportPairs(const char* name, const std::vector<Pair>& pairs)
{
    std::vector<double> program, paplay;
    int over = 0;
    for (const Pair& p : pairs) {
        program.push_back(p.program);
        paplay.push_back(p.paplay);
        // Written as a negated comparison so that an unheard sound on either side counts as over,
        // since any comparison with not-a-number is false. With paplay at 30 ms, a program at 32
        // passes and one at 33 does not.
        if (!(p.program <= p.paplay + 2))
            ++over;
    }
    const bool met = over == 0 && median(program) <= median(paplay);
    std::printf("   %-30s program median %6.1f ms (%5.1f to %5.1f)  paplay median %6.1f (%5.1f to %5.1f)  "
                "over paplay+2 ms: %d of %zu  [%s]\n",
                name, median(program), smallest(program), largest(program), median(paplay), smallest(paplay),
                largest(paplay), over, pairs.size(), met ? "goal met" : "goal NOT met");
    std::fflush(stdout);
}

void pressRows(Bench& b, int starts, int pauses, int others, int run)
{
    header("key to first sound against a fresh paplay in the same state (the shipped program, Alt+W)",
           "every press at most paplay + 2 ms, median at most paplay's");
    const QString folder = b.folder + QStringLiteral("/press");
    QDir().mkpath(folder);
    const QString tone = folder + QStringLiteral("/tone.wav");
    test::writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 / 5, 440);
    // Lies outside the folder the program is started in, and differs from the tone in rate, pitch
    // and length.
    const QString other = b.folder + QStringLiteral("/other.wav");
    test::writeTone(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100 / 3, 660);
    const auto paplayNow = [&](const QString& path) {
        // The path is copied into the returned function, which outlives the call that made it. The
        // process is local to one measurement and is waited for before it is destroyed.
        return [&b, path] {
            QProcess player;
            const double ms = firstSound(b.heard, [&] { return startPaplay(player, path); });
            player.waitForFinished(5000);
            return ms;
        };
    };

    std::vector<Pair> first;
    for (int i = 0; i < starts; ++i) {
        // A new process with a home of its own for each round. It is still running while its
        // paplay partner is measured, so both are timed with the program present.
        Shipped program(b, QStringLiteral("press-start-%1").arg(i), folder);
        if (!program.start())
            continue;
        Pair pair;
        pair.program = firstSound(b.heard, [&] { return pressPlay(b.x); });
        pair.paplay = paplayNow(tone)();
        first.push_back(pair);
    }
    reportPairs("first press after start", first);

    Shipped program(b, QStringLiteral("press-home"), folder);
    if (!program.start()) {
        std::printf("   the program did not start\n");
        return;
    }
    // Unreported: it uses up the first press after start, which was measured above, so that the
    // later groups begin with a program that has already played.
    firstSound(b.heard, [&] { return pressPlay(b.x); });
    std::vector<Pair> afterPause;
    for (int i = 0; i < pauses; ++i) {
        Pair pair;
        // The pause is repeated before the paplay as well, because the program's own sound has
        // just ended and would spoil the like-for-like state.
        QTest::qWait(8000);
        pair.program = firstSound(b.heard, [&] { return pressPlay(b.x); });
        QTest::qWait(8000);
        pair.paplay = paplayNow(tone)();
        afterPause.push_back(pair);
    }
    reportPairs("after 8 s of silence", afterPause);

    std::vector<Pair> afterOther;
    for (int i = 0; i < others; ++i) {
        Pair pair;
        // Played again ahead of each side, so that program and paplay both follow the same foreign
        // sound by the same 200 ms.
        playPaplayToEnd(other);
        QTest::qWait(200);
        pair.program = firstSound(b.heard, [&] { return pressPlay(b.x); });
        playPaplayToEnd(other);
        QTest::qWait(200);
        pair.paplay = paplayNow(tone)();
        afterOther.push_back(pair);
    }
    reportPairs("after another program's sound", afterOther);

    // All presses come first and all paplays after them, so each side follows its own kind. Pairs
    // are then joined by position in the run, not by nearness in time.
    std::vector<Pair> inRun(static_cast<std::size_t>(run));
    for (Pair& pair : inRun)
        pair.program = firstSound(b.heard, [&] { return pressPlay(b.x); });
    for (Pair& pair : inRun)
        pair.paplay = paplayNow(tone)();
    reportPairs("in a run of presses", inRun);
}

// ---- load

void loadRows(Bench& b, int plays)
{
    header("0.5 s tone under stress-ng --cpu <every core> (the shipped program, Alt+W; and paplay)",
           "no more plays with a silence inside than paplay's");
    const QString folder = b.folder + QStringLiteral("/load");
    QDir().mkpath(folder);
    const QString tone = folder + QStringLiteral("/tone.wav");
    test::writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 / 2, 440);
    // Started before the load, so that a slow start under stress does not enter into the result.
    Shipped program(b, QStringLiteral("load-home"), folder);
    if (!program.start()) {
        std::printf("   the program did not start\n");
        return;
    }
    QProcess stress;
    // One worker for each core reported. The timeout ends stress-ng by itself should this process
    // go away before stopping it; it also bounds the load, so the plays must fit into those 600 s.
    stress.start(QStringLiteral("stress-ng"),
                 {QStringLiteral("--cpu"), QString::number(std::thread::hardware_concurrency()),
                  QStringLiteral("--timeout"), QStringLiteral("600s"), QStringLiteral("--quiet")});
    if (!stress.waitForStarted(5000)) {
        std::printf("   stress-ng did not start (scripts/install-deps.sh installs it)\n");
        return;
    }
    QTest::qWait(1000);
    // Runs the same count for either player and returns its faults. A play not heard at all adds
    // to them like one with a silence, so that lost plays cannot make a player look better. The
    // start time that the callback returns is not used here.
    const auto count = [&](const std::function<Clock::time_point()>& start, const char* name) {
        int withSilence = 0, lost = 0;
        double longest = 0;
        QStringList where;
        for (int i = 0; i < plays; ++i) {
            const std::int64_t from = b.heard.frames();
            start();
            const auto last = waitForSoundToEnd(b.heard, from, 300ms, 10s);
            if (!last) {
                ++lost;
                continue;
            }
            const std::vector<Stretch> parts = stretchesBetween(b.heard, from, *last + 1, 250);
            if (parts.front().silences > 0) {
                ++withSilence;
                longest = std::max(longest, parts.front().longestSilenceMs);
                where << QString::number(parts.front().firstSilenceAtMs, 'f', 1);
            }
        }
        std::printf("   %-8s %d of %d plays with a silence inside (longest %.1f ms), %d not heard\n", name,
                    withSilence, plays, longest, lost);
        if (!where.isEmpty())
            std::printf("            first silence at (ms into the sound): %s\n",
                        qPrintable(where.join(QStringLiteral(", "))));
        std::fflush(stdout);
        return withSilence + lost;
    };
    const int programFaults = count([&] { return pressPlay(b.x); }, "program");
    const int paplayFaults = count(
        [&] {
            // Blocks until paplay is done. Its sound is found all the same, since the search
            // afterwards begins at the frame noted before the start.
            QProcess player;
            const auto at = startPaplay(player, tone);
            player.waitForFinished(10000);
            return at;
        },
        "paplay");
    // Asked to end first, so that stress-ng can stop its own workers; killed only if it has not
    // gone after 10 s.
    stress.terminate();
    if (!stress.waitForFinished(10000)) {
        stress.kill();
        stress.waitForFinished(5000);
    }
    std::printf("   => program %d, paplay %d  [%s]\n", programFaults, paplayFaults,
                programFaults <= paplayFaults ? "goal met" : "goal NOT met");
}

// ---- held

void heldRows(Bench& b, int count)
{
    header("Down held through 0.3 s files (a press every 30 ms; the program's window), against a paplay loop",
           "every file whole and in order; gaps at most a paplay loop's");
    const QString folder = b.folder + QStringLiteral("/held");
    QDir().mkpath(folder);
    std::vector<QString> paths;
    // File 1 has 330 Hz and file 30 has 1200 Hz. The steps of 30 Hz go with the tolerance of 12
    // used below: as 12 is less than half a step, no measured pitch can match two files.
    const auto frequencyOf = [](int i) { return 300.0 + 30.0 * i; };
    test::writeTone(folder + QStringLiteral("/00.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 480, 440);
    for (int i = 1; i <= count; ++i) {
        paths.push_back(folder + QStringLiteral("/%1.wav").arg(i, 2, 10, QLatin1Char('0')));
        test::writeTone(paths.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 * 3 / 10,
                        frequencyOf(i));
    }
    // Splits the heard into files by pitch: a silence inside a file does not make it two, nor does
    // a tail too short to tell its pitch (a server's last part of a sound, a few milliseconds
    // after it).
    const auto judge = [&](std::int64_t from, std::int64_t to, const char* name) {
        // Split at 1 ms, so a file with a dropout arrives here as several stretches, which the
        // loop below joins again by pitch.
        std::vector<Stretch> parts = stretchesBetween(b.heard, from, to, 1);
        struct Heard
        {
            double frequency;
            double soundingMs;
            std::int64_t first, last;
            int silences;
        };
        std::vector<Heard> files;
        for (const Stretch& part : parts) {
            // Short pieces are joined on nearness, without regard to pitch: 5 ms of sound that
            // begins 20 ms after the last file belongs to it. With no file before it, such a piece
            // becomes an entry of its own.
            const bool tail = part.lengthMs() < 25 && !files.empty() &&
                              double(part.first - files.back().last) * 1000.0 / sinkRate < 60;
            if (!files.empty() && (tail || std::abs(files.back().frequency - part.frequency) < 12)) {
                // Adds up sound only, leaving out the silence between the pieces. Each join counts
                // as a silence inside the file, a joined tail included.
                files.back().soundingMs += part.lengthMs();
                ++files.back().silences;
                files.back().last = part.last;
            } else {
                files.push_back({part.frequency, part.lengthMs(), part.first, part.last, 0});
            }
        }
        int inOrder = 0, whole = 0, withSilence = 0;
        std::vector<double> gaps;
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Compares by position, so a skipped file puts all that follow out of order: without
            // file 5, the fifth heard has 480 Hz where 450 is expected. The bound on i keeps
            // surplus entries from being matched to files that do not exist.
            if (i < std::size_t(count) && std::abs(files[i].frequency - frequencyOf(int(i) + 1)) < 12)
                ++inOrder;
            if (std::abs(files[i].soundingMs - 300) <= 2)
                ++whole;
            if (files[i].silences > 0)
                ++withSilence;
            // Both frames belong to sound, hence the minus one: a file ending at frame 1000 and
            // the next starting at 1049 have 48 silent frames between them.
            if (i > 0)
                gaps.push_back(double(files[i].first - files[i - 1].last - 1) * 1000.0 / sinkRate);
        }
        std::printf("   %-8s %zu files heard, %d in order, %d whole (within 2 ms), %d with a silence inside; "
                    "gaps median %.1f ms, %.1f to %.1f\n",
                    name, files.size(), inOrder, whole, withSilence, median(gaps), smallest(gaps),
                    largest(gaps));
        std::fflush(stdout);
        return std::make_pair(int(files.size()) == count && inOrder == count && whole == count &&
                                  withSilence == 0,
                              largest(gaps));
    };

    // Kept outside the block because the window is closed at the block's end, before the paplay
    // loop is recorded.
    std::pair<bool, double> programFigures;
    {
        InProcessWindow window(b.folder + QStringLiteral("/held-home"), folder);
        if (!window.ready()) {
            std::printf("   the window did not become active\n");
            return;
        }
        window.window().spnWave().setFocus(Qt::OtherFocusReason);
        QTest::qWait(300);
        const std::int64_t from = b.heard.frames();
        // Presses until the last file has been heard to its end.
        const auto end = Clock::now() + std::chrono::milliseconds(count * 300 * 3 + 5000);
        std::optional<std::int64_t> lastEnd;
        while (Clock::now() < end) {
            b.x.tap(keyDown);
            // Gives the window its time to handle the key and play, besides spacing the presses.
            waitWithEvents([] { return false; }, 30ms);
            // Read again from the beginning each time, so that the last stretch is seen at its
            // full length and not just its newest part.
            const std::vector<Stretch> parts = stretchesBetween(b.heard, from, b.heard.frames(), 1);
            if (!parts.empty() && std::abs(parts.back().frequency - frequencyOf(count)) < 12 &&
                parts.back().lengthMs() > 250)
                break;
        }
        lastEnd = waitForSoundToEnd(b.heard, from, 300ms, 5s);
        // If the sound did not come to rest in time, what has been recorded up to now is judged
        // instead.
        programFigures = judge(from, lastEnd.value_or(b.heard.frames()) + 1, "program");
    }
    QTest::qWait(300);
    const std::int64_t from = b.heard.frames();
    // Each paplay is started once the one before has exited, so these gaps include the end of one
    // process and the launch of the next.
    for (const QString& path : paths)
        playPaplayToEnd(path);
    const auto lastEnd = waitForSoundToEnd(b.heard, from, 300ms, 5s);
    const auto paplayFigures = judge(from, lastEnd.value_or(b.heard.frames()) + 1, "paplay");
    // Of paplay's figures only the longest gap is used, as the yardstick; the program must also
    // have played all files whole and in order.
    std::printf("   => longest gap: program %.1f ms, paplay loop %.1f ms  [%s]\n", programFigures.second,
                paplayFigures.second,
                programFigures.first && programFigures.second <= paplayFigures.second ? "goal met"
                                                                                      : "goal NOT met");
}

// The fallback is for a variable that is unset or not a whole number. Zero and negative values are
// passed on as given.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication, which picks its platform when it is built. The window
    // must be an X11 one to receive the keys sent through XTest.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    test::XServer x;
    HeardSound heard(qEnvironmentVariable("CHIMLARK_TEST_MONITOR"));
    // Tested in this order so that the recorder is not started without a monitor to record from.
    if (!x.isOpen() || qEnvironmentVariableIsEmpty("CHIMLARK_TEST_MONITOR") || !heard.start()) {
        std::fprintf(stderr, "needs DISPLAY and CHIMLARK_TEST_MONITOR (bench/run-player-bench.sh)\n");
        return 1;
    }
    // The sink's clock against this process's: settled over the first reads.
    QTest::qWait(1000);
    Bench b{x, heard, folder.path()};
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {QStringLiteral("heard"), QStringLiteral("escape"), QStringLiteral("press"),
                 QStringLiteral("load"), QStringLiteral("held")};
    // Parts run in the order given, and one named twice runs twice.
    for (const QString& part : std::as_const(parts)) {
        if (part == QLatin1String("heard"))
            heardRows(b, envInt("CHIMLARK_BENCH_PER_CELL", 4));
        else if (part == QLatin1String("escape"))
            escapeRows(b, envInt("CHIMLARK_BENCH_ESCAPES", 10));
        else if (part == QLatin1String("press"))
            pressRows(b, envInt("CHIMLARK_BENCH_STARTS", 5), envInt("CHIMLARK_BENCH_PAUSES", 3),
                      envInt("CHIMLARK_BENCH_OTHERS", 5), envInt("CHIMLARK_BENCH_RUN", 10));
        else if (part == QLatin1String("load"))
            loadRows(b, envInt("CHIMLARK_BENCH_LOADED", 40));
        else if (part == QLatin1String("held"))
            heldRows(b, 30);
        else {
            // Found when its turn comes, so the parts named before it have already run and printed
            // their results.
            std::fprintf(stderr, "unknown part %s (heard, escape, press, load, held)\n", qPrintable(part));
            return 2;
        }
    }
    // Says that the parts were run, not that their goals were met.
    return 0;
}
