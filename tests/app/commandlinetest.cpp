// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/commandline.h"

#include "core/filenames.h"
#include "mainwindowfixture.h"
#include "testmain.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

//! Starts the program itself where no display can be reached, on the X11 platform.
void startWithoutADisplay(QProcess& program, const QStringList& arguments)
{
    // A copy of the caller's environment, so that only the display settings differ from an
    // ordinary start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces whatever platform the test run itself uses: under one that needs no display, such
    // as offscreen, the tests would prove nothing about a missing one.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CHIMLARK_PROGRAM), arguments);
}

//! Whether the process has its own handler for SIGTERM yet, as /proc tells.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that cannot be read counts as not ready, so a caller that polls simply asks again.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The mask is hexadecimal, with signal n at bit n - 1. SIGTERM is 15 on Linux, so a mask
        // of 4000 shifted right by 14 gives 1. The 7 skips the label "SigCgt:", and trimming drops
        // the tab after it.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1U;
    }
    return false;
}

//! Whether the process has opened its media module, which it does once its window has painted.
bool hasPainted(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // A loaded library is listed in maps by its path, so its file name is enough to find it. An
    // unreadable file means not yet.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libchimlark32-media.so");
}

} // namespace

//! The command line: what each argument asks for, and the window opened with it.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each row of its
    // data, so no row sees files or settings left by another.
    void init();
    void cleanup();

    // Qt Test pairs a function with its rows by name: the _data slot fills the table for the slot
    // without the suffix. Renaming one without the other leaves the test without its rows.
    void argumentsAskFor_data();
    void argumentsAskFor();
    void theWindowOpensTheRequestForThisRunOnly_data();
    void theWindowOpensTheRequestForThisRunOnly();
    void helpAndVersionAnswerOnStandardOutput_data();
    void helpAndVersionAnswerOnStandardOutput();
    void theLauncherOpensOnlyTheLibraryWhereItLies();
    void misuseAnswersWithoutADisplay_data();
    void misuseAnswersWithoutADisplay();
    void aPathThatCannotBeOpenedIsShownOnceTheWindowIsUp();
    void aPathThatCannotBeOpenedIsToldInTheProgramsLanguage_data();
    void aPathThatCannotBeOpenedIsToldInTheProgramsLanguage();
    void aPathThatCannotBeOpenedKeepsTheSavedFolder();
    void theProgramKeepsTheSavedFolderPastAPathThatCannotBeOpened();
    void noDisplayIsToldInOneLine_data();
    void noDisplayIsToldInOneLine();

private:
    std::unique_ptr<MainWindowFixture> m_f;
    QByteArray m_root; // the temporary folder, as bytes
};

void CommandLineTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    // Kept as bytes because the names appended to it below include some that are not valid UTF-8.
    m_root = encodeFileName(m_f->dir.path());
    // Made with the system call, so the bytes reach the disk as written here. The last folder
    // stays empty, which lets cleanup remove it with rmdir.
    for (const QByteArray& folder :
         {QByteArray("/music"), QByteArray("/my \xe9\x9f\xb3 files"), QByteArray("/b\xff")})
        QCOMPARE(::mkdir(m_root + folder, 0755), 0);
    // Two plain names, so that a test can tell the first file of a folder from one asked for by
    // name, then one with spaces and Japanese, and one that is not UTF-8.
    for (const QByteArray& file : {QByteArray("/music/a.wav"), QByteArray("/music/b.wav"),
                                   QByteArray("/my \xe9\x9f\xb3 files/\xe6\x9c\x9d \xe3\x81\xae.wav"),
                                   QByteArray("/music/\xff\xfe.wav")}) {
        const QByteArray bytes = waveBytes(0.05, 440, 8000);
        const int fd = ::open(m_root + file, O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
}

void CommandLineTest::cleanup()
{
    // The temporary folder cannot remove names that are not UTF-8 itself.
    ::unlink(m_root + "/music/\xff\xfe.wav");
    ::rmdir(m_root + "/b\xff");
    // Last, since the fixture owns the temporary folder: a name still inside that it cannot remove
    // would leave the folder behind.
    m_f.reset();
}

void CommandLineTest::argumentsAskFor_data()
{
    QTest::addColumn<QByteArrayList>("arguments"); // "@" stands for the temporary folder
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("directory"); // empty: no request
    QTest::addColumn<QByteArray>("fileName");
    // Tells only whether there is a message; its words are checked by the tests further down.
    QTest::addColumn<bool>("message");

    const auto run = int(CommandLine::Run);
    QTest::newRow("nothing") << QByteArrayList{} << run << QByteArray() << QByteArray() << false;
    QTest::newRow("folder") << QByteArrayList{"@/music"} << run << QByteArray("@/music") << QByteArray()
                            << false;
    // The slash must not survive into the directory, which is expected to be the same as in the
    // row above.
    QTest::newRow("folder with a trailing slash")
        << QByteArrayList{"@/music/"} << run << QByteArray("@/music") << QByteArray() << false;
    // A file is split into its folder and its name. Naming b.wav shows that the choice is carried
    // along, since a.wav would come first anyway.
    QTest::newRow("file") << QByteArrayList{"@/music/b.wav"} << run << QByteArray("@/music")
                          << QByteArray("b.wav") << false;
    QTest::newRow("spaces and Japanese")
        << QByteArrayList{"@/my \xe9\x9f\xb3 files/\xe6\x9c\x9d \xe3\x81\xae.wav"} << run
        << QByteArray("@/my \xe9\x9f\xb3 files") << QByteArray("\xe6\x9c\x9d \xe3\x81\xae.wav") << false;
    QTest::newRow("file not UTF-8") << QByteArrayList{"@/music/\xff\xfe.wav"} << run << QByteArray("@/music")
                                    << QByteArray("\xff\xfe.wav") << false;
    QTest::newRow("folder not UTF-8")
        << QByteArrayList{"@/b\xff"} << run << QByteArray("@/b\xff") << QByteArray() << false;
    // Not misuse: the action stays Run, so the window still opens, but there is a message and no
    // request.
    QTest::newRow("missing path") << QByteArrayList{"@/gone.wav"} << run << QByteArray() << QByteArray()
                                  << true;
    QTest::newRow("a file named like an option, after --")
        << QByteArrayList{"--", "@/music/a.wav"} << run << QByteArray("@/music") << QByteArray("a.wav")
        << false;
    // After "--" nothing is read as an option, so "--help" is looked up as a relative path, and
    // none of that name is expected in the working directory.
    QTest::newRow("help after -- is a path")
        << QByteArrayList{"--", "--help"} << run << QByteArray() << QByteArray() << true;
    QTest::newRow("help") << QByteArrayList{"--help"} << int(CommandLine::Help) << QByteArray()
                          << QByteArray() << false;
    // The option comes after a valid path and still decides the action; the path leaves no request
    // behind.
    QTest::newRow("help wins over a path") << QByteArrayList{"@/music", "--help"} << int(CommandLine::Help)
                                           << QByteArray() << QByteArray() << false;
    QTest::newRow("version") << QByteArrayList{"--version"} << int(CommandLine::Version) << QByteArray()
                             << QByteArray() << false;
    QTest::newRow("unknown option") << QByteArrayList{"--loud"} << int(CommandLine::Misuse) << QByteArray()
                                    << QByteArray() << true;
    // Both paths exist, so it is their number that is refused.
    QTest::newRow("two paths") << QByteArrayList{"@/music", "@/music/a.wav"} << int(CommandLine::Misuse)
                               << QByteArray() << QByteArray() << true;
}

void CommandLineTest::argumentsAskFor()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, action);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, fileName);
    QFETCH(bool, message);

    // Replaced as bytes: "@/b\xff" becomes the temporary folder followed by "/b\xff", with the
    // last byte untouched.
    for (QByteArray& argument : arguments)
        argument.replace("@", m_root);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(!line.message.isEmpty(), message);
    // These rows end here, since there is no request to look into.
    if (directory.isEmpty()) {
        QVERIFY(!line.request);
        return;
    }
    QVERIFY(line.request);
    // Turned back into bytes before comparing, so a name that is not UTF-8 must survive the way
    // into a QString and out again unchanged.
    QCOMPARE(encodeFileName(line.request->directory), directory.replace("@", m_root));
    QCOMPARE(encodeFileName(line.request->fileName), fileName);
}

void CommandLineTest::theWindowOpensTheRequestForThisRunOnly_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("selected");
    // The folder also holds b.wav and a name that is not UTF-8; a.wav is the one expected to be
    // selected on opening.
    QTest::newRow("folder: its first file") << QStringLiteral("music") << QStringLiteral("a.wav");
    QTest::newRow("file: that file") << QStringLiteral("music/b.wav") << QStringLiteral("b.wav");
    QTest::newRow("spaces and Japanese")
        << QStringLiteral("my 音 files/朝 の.wav") << QStringLiteral("朝 の.wav");
}

void CommandLineTest::theWindowOpensTheRequestForThisRunOnly()
{
    QFETCH(QString, argument);
    QFETCH(QString, selected);
    // A folder other than any requested one, so that opening the saved folder by mistake would
    // show in the checks below.
    const QString saved = m_f->dir.createDirectory(QStringLiteral("saved"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), saved);
    m_f->saveSetting(QStringLiteral("CopyDirectory"), QStringLiteral("/copies"));

    const CommandLine line = parseCommandLine({encodeFileName(m_f->dir.filePath(argument))});
    QVERIFY(line.request);
    frmChimlark32& w = m_f->create();
    // Set before Load, because the lists are expected to show the requested folder as soon as Load
    // returns.
    w.setStartRequest(*line.request);
    w.Load();

    QCOMPARE(w.dirWave().Path(), line.request->directory);
    QCOMPARE(w.filWave().Path(), line.request->directory);
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), selected);
    // The window's own index must follow the selection in the list, or the two would speak of
    // different files.
    QCOMPARE(int(w.FileIndex()), w.filWave().ListIndex());
    // The settings were read as ever, and are saved as ever: the folder shown at the end.
    QCOMPARE(w.SavedInitDirectory(), saved);
    // Closing saves the settings. The requested folder now replaces the saved one because it is
    // the folder shown at the end, while the copy folder, which nobody touched, keeps its value.
    w.close();
    QCOMPARE(m_f->savedSetting(QStringLiteral("InitDirectory")), line.request->directory);
    QCOMPARE(m_f->savedSetting(QStringLiteral("CopyDirectory")), QStringLiteral("/copies"));
}

void CommandLineTest::helpAndVersionAnswerOnStandardOutput_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // The expected text comes from the same function the program is expected to print, so a change
    // of wording needs no change here.
    QTest::newRow("help") << QStringLiteral("--help") << helpText();
    QTest::newRow("version") << QStringLiteral("--version") << versionText();
}

// The program itself, with no display at all: these answer before any window is made.
void CommandLineTest::helpAndVersionAnswerOnStandardOutput()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    startWithoutADisplay(program, {option});
    // A program that hangs fails the test after ten seconds instead of blocking the run.
    QVERIFY(program.waitForFinished(10000));
    // Checked before the exit code, which means nothing for a process that crashed.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), expected);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    // The comparison above would also hold if both sides were wrong alike, so the beginning of the
    // expected text is checked on its own.
    QVERIFY(expected.startsWith(option == QStringLiteral("--help") ? QStringLiteral("使い方: chimlark32")
                                                                   : QStringLiteral("Chimlark32 ")));
}

// Started through a link in another folder, from a working directory and with a library search
// path that all hold another library of the same name: the launcher opens the one installed with
// it, found from where the executable really lies.
void CommandLineTest::theLauncherOpensOnlyTheLibraryWhereItLies()
{
    const QByteArray elsewhere = m_root + "/elsewhere";
    // Parents stand before their children, since mkdir makes one level at a time.
    for (const QByteArray& folder : {QByteArray("/elsewhere"), QByteArray("/elsewhere/bin"),
                                     QByteArray("/elsewhere/lib"), QByteArray("/elsewhere/lib/chimlark32")})
        QCOMPARE(::mkdir(m_root + folder, 0755), 0);
    // Lies where a search relative to the link would look: from elsewhere/bin, up one folder and
    // down into lib/chimlark32.
    const QByteArray planted = elsewhere + "/lib/chimlark32/libchimlark32.so";
    const int fd = ::open(planted, O_WRONLY | O_CREAT, 0755);
    QVERIFY(fd >= 0);
    // The 13 bytes of the text without its closing null. The dynamic loader cannot load such a
    // file, so picking it up would spoil the output checked below.
    QCOMPARE(::write(fd, "not a library", 13), ssize_t(13));
    ::close(fd);
    QCOMPARE(::symlink(CHIMLARK_PROGRAM, elsewhere + "/bin/chimlark32"), 0);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    // The dynamic loader searches this path for libraries asked for by bare name, so the launcher
    // has to ask for its own by full path.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), decodeFileName(elsewhere + "/lib/chimlark32"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(decodeFileName(elsewhere + "/bin"));
    program.start(decodeFileName(elsewhere + "/bin/chimlark32"), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(10000));
    // Compared before the exit code, so that a failure shows what the loader complained of.
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), versionText());
}

void CommandLineTest::misuseAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")}
                                    << QStringLiteral("chimlark32: 不明なオプションです: --bogus");
    // The toolkit option takes "fusion" as its value, so that word is neither a path nor misuse,
    // and the complaint names "-x".
    QTest::newRow("after a toolkit option")
        << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-x")}
        << QStringLiteral("chimlark32: 不明なオプションです: -x");
    QTest::newRow("two paths") << QStringList{QStringLiteral("/"), QStringLiteral("/tmp")}
                               << QStringLiteral("chimlark32: 開けるのはフォルダーかファイルひとつだけです");
}

// The program itself, with no display at all: misuse is told on standard error with the usage
// and exit code 2, before the toolkit looks for a display.
void CommandLineTest::misuseAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess program;
    startWithoutADisplay(program, arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Differs from the 1 expected where no display answers, so a script can tell a wrong call from
    // a missing display.
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // The whole stream is compared: the message, a line break and the usage, with nothing from the
    // toolkit around them.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), message + QLatin1Char('\n') + helpText());
}

// Started from a file manager nobody reads standard error: the window tells it too, in a box of
// its own once it shows, with the system's words.
void CommandLineTest::aPathThatCannotBeOpenedIsShownOnceTheWindowIsUp()
{
    const QString gone = m_f->dir.filePath(QStringLiteral("gone/folder"));
    const CommandLine line = parseCommandLine({encodeFileName(gone)});
    QVERIFY(!line.request);
    // The failure must hold both what was asked for and why it failed, because the box has no
    // other text.
    QVERIFY(line.openFailure.contains(gone));
    QVERIFY(line.openFailure.contains(QStringLiteral("そのようなファイルやフォルダーはありません")));

    frmChimlark32& w = m_f->create();
    startWindowAsAsked(w, line);
    bool visibleWhenShown = false;
    // Noted at the moment the message is asked for. Looking at the window only afterwards could
    // not tell whether the box came before it was visible.
    m_f->fakes->messages.onShow = [&](const ShownMessage&) { visibleWhenShown = w.isVisible(); };
    w.Load();
    // Loading alone must stay silent, since the window is not on the screen yet.
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    w.show();
    // Waits with the event loop running, because the message may come some time after show
    // returns. If none comes, the test ends here, before first() is called on an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->fakes->messages.shown.size(), 1, 2000);
    const ShownMessage& shown = m_f->fakes->messages.shown.first();
    QCOMPARE(shown.prompt, line.openFailure);
    QCOMPARE(int(shown.style), 48);
    QCOMPARE(shown.title, QStringLiteral("Chimlark32"));
    QVERIFY(visibleWhenShown);
    // Once only: showing the window again says nothing more.
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Lets anything queued by the second show run first, so that a repeated message would be
    // counted below.
    QCoreApplication::processEvents();
    QCOMPARE(m_f->fakes->messages.shown.size(), 1);
}

void CommandLineTest::aPathThatCannotBeOpenedIsToldInTheProgramsLanguage_data()
{
    QTest::addColumn<QByteArrayList>("arguments"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("why");
    const QString missing = QStringLiteral("そのようなファイルやフォルダーはありません");
    QTest::newRow("missing file") << QByteArrayList{"@/gone.wav"} << QStringLiteral("@/gone.wav") << missing;
    QTest::newRow("an option's name after --")
        << QByteArrayList{"--", "--help"} << QStringLiteral("--help") << missing;
    // The path goes on below a.wav, which is a file, so the system reports something other than a
    // missing entry.
    QTest::newRow("a file taken for a folder")
        << QByteArrayList{"@/music/a.wav/b.wav"} << QStringLiteral("@/music/a.wav/b.wav")
        << QStringLiteral("途中にフォルダーでないものがあります");
    // The link itself is made by the test function, in each row's fresh folder.
    QTest::newRow("a link to itself") << QByteArrayList{"@/loop/a.wav"} << QStringLiteral("@/loop/a.wav")
                                      << QStringLiteral("シンボリックリンクが多すぎます");
    // 300 letters and ".wav" make 304 bytes, above the 255 that Linux file systems commonly allow
    // for one name.
    const QByteArray longName = QByteArray(300, 'a') + ".wav";
    QTest::newRow("a name too long") << QByteArrayList{"@/" + longName}
                                     << QStringLiteral("@/") + QString::fromLatin1(longName)
                                     << QStringLiteral("名前が長すぎます");
}

// The words on standard error and in the box are the program's, not the system's English.
void CommandLineTest::aPathThatCannotBeOpenedIsToldInTheProgramsLanguage()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, path);
    QFETCH(QString, why);
    // The target is relative to the link's own folder, so "loop" leads back to itself and
    // following it never ends.
    QCOMPARE(::symlink("loop", m_root + "/loop"), 0);
    for (QByteArray& argument : arguments)
        argument.replace("@", m_root);
    path.replace(QLatin1Char('@'), m_f->dir.path());
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), int(CommandLine::Run));
    QVERIFY(!line.request);
    // One line for a terminal, with the program's name in front. The box text below leaves the
    // name out and puts the reason on a line of its own.
    QCOMPARE(line.message, QStringLiteral("chimlark32: ") + path + QStringLiteral(": ") + why);
    QCOMPARE(line.openFailure, path + QLatin1Char('\n') + why);
}

// The path was for this run only: failing, it leaves the folder the settings hold shown and saved.
void CommandLineTest::aPathThatCannotBeOpenedKeepsTheSavedFolder()
{
    // This folder exists and holds files, so the selection of a.wav below shows that it was really
    // read, not just named.
    const QString saved = m_f->dir.filePath(QStringLiteral("music"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), saved);
    const CommandLine line = parseCommandLine({encodeFileName(m_f->dir.filePath(QStringLiteral("gone")))});

    frmChimlark32& w = m_f->create();
    // Passes on a command line without a request, which must leave the choice of folder to the
    // settings.
    startWindowAsAsked(w, line);
    w.Load();
    QCOMPARE(w.dirWave().Path(), saved);
    QCOMPARE(w.filWave().Path(), saved);
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), QStringLiteral("a.wav"));
    // Closing writes the settings, so this is where a failed path could replace the saved folder.
    w.close();
    QCOMPARE(m_f->savedSetting(QStringLiteral("InitDirectory")), saved);
}

// The program itself, offscreen, ended as a logout ends it once its window is up.
void CommandLineTest::theProgramKeepsTheSavedFolderPastAPathThatCannotBeOpened()
{
    const QString saved = m_f->dir.filePath(QStringLiteral("music"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), saved);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Points the program at the fixture's settings, where the folder was saved above and is read
    // again at the end, and away from those of whoever runs the tests.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_f->dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CHIMLARK_PROGRAM), {QStringLiteral("/no/such/path")});
    // The process id is 0 until the program has started, and the checks below build their /proc
    // paths from it.
    QVERIFY(program.waitForStarted());
    // Both are needed: without its own handler the signal would kill the program at once, and
    // before the window has painted there would be no running window to end.
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(program.processId()) && hasPainted(program.processId()),
                             20000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    // A process killed by the signal itself would count as crashed, so a normal exit shows that
    // the program handled it and ended on its own.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_f->savedSetting(QStringLiteral("InitDirectory")), saved);
    // Only the beginning is compared; the reason that follows has its own test above.
    QVERIFY(program.readAllStandardError().startsWith("chimlark32: /no/such/path: "));
}

void CommandLineTest::noDisplayIsToldInOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("display");  // DISPLAY; empty: unset
    QTest::addColumn<QString>("before");   // what standard error holds before the line
    const QString gone = QStringLiteral("chimlark32: %1: そのようなファイルやフォルダーはありません\n");
    QTest::newRow("plain start") << QStringList{} << QString() << QString() << QString();
    QTest::newRow("X11 chosen") << QStringList{} << QStringLiteral("xcb") << QString() << QString();
    // The variable is set but no server is expected to answer there, so the program has to try the
    // connection and not merely look for the variable.
    QTest::newRow("an X server that is not there")
        << QStringList{} << QString() << QStringLiteral(":64999") << QString();
    // Two lines are expected here: the path's failure first, then the missing display.
    QTest::newRow("a path that is not there") << QStringList{QStringLiteral("/no/such/path")} << QString()
                                              << QString() << gone.arg(QStringLiteral("/no/such/path"));
    QTest::newRow("help after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << QString()
                                   << QString() << gone.arg(QStringLiteral("--help"));
}

// The program itself: where no display answers, it says so in its own words and ends with 1,
// where the toolkit would abort.
void CommandLineTest::noDisplayIsToldInOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, before);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever the desktop running the tests has set is removed first, so that the row alone
    // decides what the program finds.
    for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("XDG_SESSION_TYPE")})
        environment.remove(name);
    // An empty column leaves the variable unset, which is not the same as setting it to an empty
    // value.
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_f->dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CHIMLARK_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // Compared in full, so a line of the toolkit's own before or after the program's would fail
    // the test.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             before + QStringLiteral("chimlark32: ディスプレイに接続できないため、ウィンドウを開けません") +
                 QLatin1Char('\n'));
    // The test saves no setting itself, so a file here would have been written by a program that
    // never opened its window.
    QVERIFY(!QFile::exists(m_f->settingsFile()));
}

// The include after this line brings in the meta-object code, which a Q_OBJECT class defined in a
// .cpp file needs in order to link.
CHIMLARK_TEST_MAIN(CommandLineTest)
#include "commandlinetest.moc"
