// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// The program's windows on a real X server with a window manager, and its sounds on a real sound
// server: what the offscreen tests cannot see. Run by scripts/with-desktop.sh under a sound server.
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "desktopsupport.h"
#include "main_window/frmchimlark32.h"
#include "media/pulsesoundservice.h"
#include "media/trash.h"
#include "media/wavefacts.h"
#include "media/widgetbeepservice.h"
#include "system/inisettingsstore.h"
#include "system/posixfileservice.h"
#include "system/systemvolumeservice.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"
#include "widgets/widgetservices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

#include <csignal>
#include <unistd.h>

using namespace chimlark;
using namespace std::chrono_literals;
using chimlark::test::SinkMonitor;
using chimlark::test::TestDir;
using chimlark::test::XServer;

namespace {

constexpr unsigned keyAltL = 0xffe9, keyW = 0x0077, keyC = 0x0063, keyD = 0x0064, keySpace = 0x0020,
                   keyDown = 0xff54;

const QString Application = QStringLiteral("Chimlark32");
const QString Section = QStringLiteral("StartUp");

//! Message boxes would wait for a user; these cases never expect one.
class NoMessages : public MessageBoxService
{
public:
    Answer ShowMessage(const QString& prompt, Style, const QString&) override
    {
        qWarning("unexpected message: %s", qPrintable(prompt));
        return Ok;
    }
};

//! One run of the program: the real services over the settings in config/.
struct Run
{
    Run(const TestDir& dir, WidgetBeepService& beep)
        : settings(dir.filePath(QStringLiteral("config"))), sound(beep),
          window({settings, files, trash, sound, help, messages, beep, pointer, volumes, facts},
                 {dir.filePath(QStringLiteral("app")), QString()})
    {}

    IniSettingsStore settings;
    PosixFileService files;
    GioTrash trash;
    PulseSoundService sound;
    BrowserHelpService help;
    NoMessages messages;
    WidgetPointerService pointer;
    SystemVolumeService volumes;
    WaveFileFacts facts;
    frmChimlark32 window;
};

//! The outer rectangle once the window manager has framed the window and stopped moving it.
QRect settledOuterRect(XServer& x, QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return {};
    QRect last;
    int steady = 0;
    for (int i = 0; i < 300 && steady < 10; ++i) {
        QTest::qWait(10);
        const QRect now = x.outerRect(window.winId()).value_or(QRect());
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}

//! Whether the sink hears something past the offset within three seconds; the event loop runs
//! meanwhile, as the program needs it to.
bool heardSince(const SinkMonitor& monitor, qint64 from)
{
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (monitor.waitForSound(from, 0ms))
            return true;
        QTest::qWait(5);
    }
    return false;
}

QPoint centreFor(QRect screen, QSize outer)
{
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

//! Empty when the outer rectangle is centred on the screen within a pixel, else where it is.
QString offCentreBy(QRect screen, QRect outer)
{
    const QPoint centre = centreFor(screen, outer.size());
    if (std::abs(outer.x() - centre.x()) <= 1 && std::abs(outer.y() - centre.y()) <= 1)
        return {};
    return QStringLiteral("at %1,%2, centre %3,%4")
        .arg(outer.x())
        .arg(outer.y())
        .arg(centre.x())
        .arg(centre.y());
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowFrameFollowsRules();
    void savedPositionStaysRunAfterRun();
    void dialogsFrameFollowsRules_data();
    void dialogsFrameFollowsRules();
    void warningSoundPastTheEnd();
    void warningSoundForUnplayableFile();
    void playsAFile();
    void startedWithAFolderPlaysItsFirstFile();
    void theProgramWarnsAndTrashesThroughItsModule();
    void endedBySignalAsByTheCloseBox_data();
    void endedBySignalAsByTheCloseBox();

private:
    //! Starts the program itself on the folder, with this test's settings and trash.
    void startProgram(QProcess& program, const QString& folder);
    std::unique_ptr<Run> start();
    void startIn(const QString& folder);

    XServer m_x;
    SinkMonitor m_monitor;
    std::unique_ptr<WidgetBeepService> m_beep;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Run> m_run;
};

void DesktopTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_x.isOpen(), "no X server");
    m_beep = std::make_unique<WidgetBeepService>();
}

void DesktopTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_dir->createDirectory(QStringLiteral("app"));
    m_dir->createDirectory(QStringLiteral("config"));
}

void DesktopTest::cleanup()
{
    m_run.reset();
    m_dir.reset();
}

std::unique_ptr<Run> DesktopTest::start()
{
    auto run = std::make_unique<Run>(*m_dir, *m_beep);
    run->window.Load();
    run->window.show();
    return run;
}

void DesktopTest::startIn(const QString& folder)
{
    IniSettingsStore(m_dir->filePath(QStringLiteral("config")))
        .save(Application, Section, QStringLiteral("InitDirectory"),
              m_dir->filePath(folder) + QLatin1Char('/'));
    m_run = start();
    QVERIFY(QTest::qWaitForWindowActive(&m_run->window, 5000));
}

void DesktopTest::mainWindowFrameFollowsRules()
{
    m_run = start();
    frmChimlark32& w = m_run->window;
    const QRect outer = settledOuterRect(m_x, w);
    QVERIFY(!outer.isEmpty());
    const double W = w.fontUnits().width;
    const double H = w.fontUnits().height;
    QVERIFY(W > 0 && H > 0);
    const QSize rule(
        twips::toPixels(twips::Left(w.fraWaveDirectory()) + twips::Width(w.fraWaveDirectory()) + W),
        twips::toPixels(twips::Top(w.lblCopyRight()) + twips::Height(w.lblCopyRight()) + 2 * H));
    QCOMPARE(outer.size(), rule);
    // The window manager framed it: the frame is larger than the client area.
    QVERIFY(outer.height() > w.height());
    // The first run is centred by the outer size.
    const QString offCentre = offCentreBy(m_x.screenRect(), outer);
    QVERIFY2(offCentre.isEmpty(), qPrintable(offCentre));
}

void DesktopTest::savedPositionStaysRunAfterRun()
{
    // 2400 and 1200 twips at 96 DPI.
    const QPoint saved(160, 80);
    IniSettingsStore settings(m_dir->filePath(QStringLiteral("config")));
    settings.save(Application, Section, QStringLiteral("FormLocationLeft"), QStringLiteral("2400"));
    settings.save(Application, Section, QStringLiteral("FormLocationTop"), QStringLiteral("1200"));
    for (int run = 1; run <= 4; ++run) {
        m_run = start();
        const QRect outer = settledOuterRect(m_x, m_run->window);
        QVERIFY2(outer.topLeft() == saved,
                 qPrintable(QStringLiteral("run %1 at %2,%3").arg(run).arg(outer.x()).arg(outer.y())));
        m_run->window.close();
        m_run.reset();
    }
    QCOMPARE(settings.read(Application, Section, QStringLiteral("FormLocationLeft")), QStringLiteral("2400"));
    QCOMPARE(settings.read(Application, Section, QStringLiteral("FormLocationTop")), QStringLiteral("1200"));
}

void DesktopTest::dialogsFrameFollowsRules_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("rename") << QStringLiteral("rename");
    QTest::newRow("copy directory") << QStringLiteral("copy");
}

void DesktopTest::dialogsFrameFollowsRules()
{
    QFETCH(QString, dialog);
    m_dir->createWave(QStringLiteral("music/a.wav"), 0.05, 0);
    startIn(QStringLiteral("music"));
    Run& run = *m_run;
    const double W = run.window.fontUnits().width;
    const double H = run.window.fontUnits().height;
    std::unique_ptr<QDialog> box;
    QSize rule;
    if (dialog == QLatin1String("rename")) {
        auto* rename = new frmFileRename(m_dir->filePath(QStringLiteral("music")), QStringLiteral("a.wav"),
                                         run.window.fontUnits(),
                                         {run.settings, run.files, run.trash, run.sound, run.help,
                                          run.messages, *m_beep, run.pointer, run.volumes, run.facts},
                                         &run.window);
        box.reset(rename);
        rule = QSize(
            twips::toPixels(twips::Left(rename->fraOldFileName()) + twips::Width(rename->fraOldFileName()) +
                            W),
            twips::toPixels(twips::Top(rename->cmdCancel()) + twips::Height(rename->cmdCancel()) + 2 * H));
    } else {
        auto* copy = new frmCopyDirectory(run.window.txtCopyDirectory(), run.window.fontUnits(),
                                          {run.settings, run.files, run.trash, run.sound, run.help,
                                           run.messages, *m_beep, run.pointer, run.volumes, run.facts},
                                          &run.window);
        box.reset(copy);
        rule = QSize(twips::toPixels(twips::Left(copy->cmdCancel()) + twips::Width(copy->cmdCancel()) + W),
                     twips::toPixels(twips::Top(copy->txtCopyDirectory()) +
                                     twips::Height(copy->txtCopyDirectory()) + 1.5 * H));
    }
    box->show();
    const QRect outer = settledOuterRect(m_x, *box);
    QCOMPARE(outer.size(), rule);
    const QString offCentre = offCentreBy(m_x.screenRect(), outer);
    QVERIFY2(offCentre.isEmpty(), qPrintable(offCentre));
    box->reject();
}

void DesktopTest::warningSoundPastTheEnd()
{
    QVERIFY(m_monitor.isOpen());
    // Silent files: whatever the sink hears is the warning sound.
    m_dir->createWave(QStringLiteral("music/a.wav"), 0.05, 0);
    startIn(QStringLiteral("music"));
    SpinButton& spin = m_run->window.spnWave();
    spin.setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(spin.hasFocus(), 2000);
    const qint64 from = m_monitor.end();
    m_x.tap(keyDown);
    QVERIFY2(heardSince(m_monitor, from), "no warning sound reached the sink");
}

void DesktopTest::warningSoundForUnplayableFile()
{
    QVERIFY(m_monitor.isOpen());
    m_dir->createFile(QStringLiteral("music/broken.wav"), QByteArray("RIFF\x04\0\0\0WAVEjunk", 16));
    startIn(QStringLiteral("music"));
    QVERIFY(m_run->window.cmdWave().isEnabled());
    const qint64 from = m_monitor.end();
    m_x.tap(keyW, {keyAltL});
    QVERIFY2(heardSince(m_monitor, from), "no warning sound reached the sink");
}

void DesktopTest::playsAFile()
{
    QVERIFY(m_monitor.isOpen());
    m_dir->createWave(QStringLiteral("music/tone.wav"), 0.3, 440, 48000);
    startIn(QStringLiteral("music"));
    const qint64 from = m_monitor.end();
    m_x.tap(keyW, {keyAltL});
    QVERIFY2(heardSince(m_monitor, from), "the file did not reach the sink");
}

// "Open with Chimlark32" from a file manager: the program itself, given a folder, shows it and
// plays its first file at the first Alt+W.
void DesktopTest::startedWithAFolderPlaysItsFirstFile()
{
    QVERIFY(m_monitor.isOpen());
    const QString folder = QStringLiteral("録音 1");
    m_dir->createWave(folder + QStringLiteral("/a tone.wav"), 0.3, 440, 48000);
    m_dir->createWave(folder + QStringLiteral("/b.wav"), 0.3, 0, 48000);
    QProcess program;
    startProgram(program, folder);
    const qint64 from = m_monitor.end();
    // The key reaches the program once its window has the focus: until then it goes nowhere.
    bool heard = false;
    for (int attempt = 0; attempt < 30 && !heard; ++attempt) {
        m_x.tap(keyW, {keyAltL});
        heard = m_monitor.waitForSound(from, 300ms).has_value();
    }
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    QVERIFY2(heard, "the folder's first file did not reach the sink");
}

// The trash and the warning sound of the program itself, which come from the module it opens once
// its window is up: the delete button moves the selected file to the trash, and the next one, which
// cannot be played, beeps at the sink. Alt+D is shared with the folder frame, so each press moves
// the focus between the two, and Space clicks the button once it has it; keys sent before the
// window has the focus go nowhere.
void DesktopTest::theProgramWarnsAndTrashesThroughItsModule()
{
    QVERIFY(m_monitor.isOpen());
    const QByteArray broken("RIFF\x04\0\0\0WAVEjunk", 16);
    m_dir->createFile(QStringLiteral("takes/a broken.wav"), broken);
    m_dir->createFile(QStringLiteral("takes/b broken.wav"), broken);
    QProcess program;
    startProgram(program, QStringLiteral("takes"));
    bool trashed = false;
    for (int attempt = 0; attempt < 30 && !trashed; ++attempt) {
        m_x.tap(keyD, {keyAltL});
        m_x.tap(keySpace);
        QTest::qWait(500);
        trashed = !m_dir->exists(QStringLiteral("takes/a broken.wav"));
    }
    bool heard = false;
    if (trashed) {
        const qint64 from = m_monitor.end();
        m_x.tap(keyW, {keyAltL});
        heard = heardSince(m_monitor, from);
    }
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    QVERIFY2(trashed, "the delete button did not take the file");
    QVERIFY(m_dir->exists(QStringLiteral("data/Trash/files/a broken.wav")));
    QVERIFY(m_dir->exists(QStringLiteral("data/Trash/info/a broken.wav.trashinfo")));
    QVERIFY(m_dir->exists(QStringLiteral("takes/b broken.wav")));
    QVERIFY2(heard, "no warning sound reached the sink");
}

namespace {

//! Whether the process holds a file open under the directory (a copy's file, named or not).
bool holdsFileUnder(qint64 pid, const QString& directory)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).startsWith(directory + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

void DesktopTest::endedBySignalAsByTheCloseBox_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("midCopy");

    QTest::newRow("SIGTERM during a copy") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP during a copy") << int(SIGHUP) << true;
    QTest::newRow("SIGINT at rest") << int(SIGINT) << false;
}

// A logout sends SIGTERM and SIGHUP: the copy under way is cancelled and leaves nothing in the
// destination, the settings are saved, and the program ends as its close box ends it. The source
// is large, so the copy lasts long enough to be caught at it: written through, as a sparse file's
// holes are copied at once.
void DesktopTest::endedBySignalAsByTheCloseBox()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, midCopy);
    const QString source = m_dir->createFile(QStringLiteral("takes/a long take.wav"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 2048; ++i)
            QCOMPARE(file.write(block), block.size());
    }
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    IniSettingsStore settings(m_dir->filePath(QStringLiteral("config")));
    settings.save(Application, Section, QStringLiteral("CopyDirectory"), copies);
    QProcess program;
    startProgram(program, QStringLiteral("takes"));

    bool copying = !midCopy;
    for (int attempt = 0; attempt < 30 && !copying; ++attempt) {
        m_x.tap(keyC, {keyAltL});
        for (int wait = 0; wait < 100 && !copying; ++wait) {
            copying = holdsFileUnder(program.processId(), copies);
            if (!copying)
                QTest::qWait(5);
        }
    }
    if (!midCopy)
        QTest::qWait(1000); // at rest: the window is up and idle
    ::kill(pid_t(program.processId()), signalNumber);
    const bool ended = program.waitForFinished(30000);
    if (!ended)
        program.kill();

    QVERIFY2(copying, "the copy did not start");
    QVERIFY2(ended, "the program did not end");
    QCOMPARE(QDir(copies).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Saved as at a close: the position is written only then.
    QVERIFY(!settings.read(Application, Section, QStringLiteral("FormLocationTop")).isEmpty());
    QCOMPARE(settings.read(Application, Section, QStringLiteral("CopyDirectory")), copies);
    QCOMPARE(settings.read(Application, Section, QStringLiteral("InitDirectory")),
             m_dir->filePath(QStringLiteral("takes")));
}

void DesktopTest::startProgram(QProcess& program, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(CHIMLARK_PROGRAM), {m_dir->filePath(folder)});
    QVERIFY(program.waitForStarted(5000));
}

CHIMLARK_TEST_MAIN(DesktopTest)
#include "desktoptest.moc"
