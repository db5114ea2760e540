// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "testmain.h"
#include "testscreen.h"
#include "unprivileged.h"
#include "widgetdriving.h"
#include "widgets/commandbutton.h"
#include "widgets/designtable.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"
#include "widgets/twips.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Snapshot of the controls whose state depends on the selected wave file. The values are copies,
// so a test has to call enablingOf again after a change of path or selection. cmdExit, cmdHelp and
// cmdBrowse are left out because they stay usable without a wave.
struct Enabling
{
    bool wave, spin, copy, del, rename;
};

Enabling enablingOf(const frmChimlark32& w)
{
    // The values are matched to the fields by position, and all are bool, so a swapped pair would
    // compile and make the checks speak of the wrong control.
    return {w.cmdWave().isEnabled(), w.spnWave().isEnabled(), w.cmdCopy().isEnabled(),
            w.cmdDelete().isEnabled(), w.cmdRename().isEnabled()};
}

// Laid out in the installed face's units (240 x 255 twips) the window is 544 x 417 outside, its
// height following the credits label's own: on the test screen (800 - 544) / 2 = 128 and
// (800 - 417) / 2 = 191.5, rounded half up.
const QRect CentredMainWindow(128, 192, 544, 417);

//! Where the window is centred on the screen the test runs on: the offscreen test screen, or the
//! private X server's 1280 x 1024, where (1280 - 544) / 2 = 368 and (1024 - 417) / 2 = 303.5.
QRect centredHere()
{
    // The whole geometry is compared, not just the size, so a screen that does not start at the
    // origin falls through to the test screen check. The height gives 303.5, which becomes 304.
    if (QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1280, 1024))
        return {368, 304, 544, 417};
    verifyTestScreen();
    return CentredMainWindow;
}

} // namespace

// Drives the real main window against fake volumes, messages, sound and help. Each test builds its
// own MainWindowFixture, writes directories and saved settings first, and only then brings up the
// window, because the settings are read while it loads. start() does this in one go; create()
// followed by Load() is used where something has to happen in between. Slots ending in _data
// supply the rows that the slot of the same name fetches with QFETCH.
class StartUpTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRunShowsTheProgramsDirectoryCentred();
    void savedSettingsAreRestored();
    void shutdownSavesTheFourSettings_data();
    void shutdownSavesTheFourSettings();
    void unusableSavedPositionCentresTheWindow_data();
    void unusableSavedPositionCentresTheWindow();
    void removedSavedDirectoryShowsTheDrivesCurrentDirectory();
    void savedDirectoryHoldingANulIsNotFound();
    void unavailableSavedDriveLeavesTheListsWhereTheyStood();
    void unreadableDriveDirectoryShowsTheDriveMessageAndGoesOn();
    void driveMessageAtStartUpKeepsTheWindowsPlace_data();
    void driveMessageAtStartUpKeepsTheWindowsPlace();
    void directoryWithoutWavesDisablesTheCommands();
    void copyDestinationEqualToTheDirectoryKeepsCopyDisabled();
    void pathChangeAndSelectionFollowTheEnablingTable();
    void driveChangeFailureShowsTheDriveMessage();
    void enterAfterStartUpPressesExit();
    void enterOutsideAButtonPressesPlay_data();
    void enterOutsideAButtonPressesPlay();
    void escapePressesRenameWhereverTheFocusIs();
    void frameAccessKeysMoveTheFocusOn();
    void helpOpensTopic1000();
    void windowHasTheDesignTimeLook();
    void corruptOrUnreadableSettingsStillStart_data();
    void corruptOrUnreadableSettingsStillStart();
    void namesInAnyScriptAreListed();
    void copyDestinationKeepsTheCaretAtTheEnd();
};

void StartUpTest::firstRunShowsTheProgramsDirectoryCentred()
{
    MainWindowFixture f;
    // The files are created in reverse order and with different extension case, so finding a.WAV
    // at index 0 shows both that the list is sorted and that the pattern ignores case.
    f.dir.createWave(QStringLiteral("app/b.wav"));
    f.dir.createWave(QStringLiteral("app/a.WAV"));
    frmChimlark32& w = f.start();

    QCOMPARE(w.dirWave().Path(), f.application.path);
    QCOMPARE(w.filWave().Path(), f.application.path);
    QCOMPARE(w.filWave().ListCount(), 2);
    QCOMPARE(w.filWave().ListIndex(), 0);
    QCOMPARE(w.filWave().List(0), QStringLiteral("a.WAV"));
    QCOMPARE(w.FileIndex(), 0);
    QCOMPARE(w.txtCopyDirectory().Text(), QString());
    verifyTestScreen();
    QCOMPARE(w.frameGeometry(), CentredMainWindow);
    // Copying is enabled although the destination is still empty: it only has to differ from the
    // directory shown.
    const Enabling e = enablingOf(w);
    QVERIFY(e.wave && e.spin && e.copy && e.del && e.rename);
    QVERIFY(f.fakes->messages.shown.isEmpty());
}

void StartUpTest::savedSettingsAreRestored()
{
    MainWindowFixture f;
    const QString music = f.dir.createDirectory(QStringLiteral("music"));
    f.dir.createWave(QStringLiteral("music/take1.wav"));
    // Top and left are stored as text in twips, under separate keys, and go into the point below
    // in the opposite order.
    f.saveSetting(QStringLiteral("FormLocationTop"), QStringLiteral("1500"));
    f.saveSetting(QStringLiteral("FormLocationLeft"), QStringLiteral("750"));
    f.saveSetting(QStringLiteral("InitDirectory"), music);
    f.saveSetting(QStringLiteral("CopyDirectory"), QStringLiteral("/somewhere/keep"));
    frmChimlark32& w = f.start();

    QCOMPARE(w.SavedTop(), QStringLiteral("1500"));
    // Left is the x coordinate: 750 / 15 = 50, and top gives 1500 / 15 = 100.
    QCOMPARE(w.frameGeometry().topLeft(), QPoint(50, 100)); // 15 twips a pixel
    QCOMPARE(w.dirWave().Path(), music);
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), QStringLiteral("take1.wav"));
    QCOMPARE(w.txtCopyDirectory().Text(), QStringLiteral("/somewhere/keep"));
}

// Both ways of ending the program must save the same settings and report the unloading once.
void StartUpTest::shutdownSavesTheFourSettings_data()
{
    QTest::addColumn<bool>("fromExitButton");
    QTest::newRow("exit button") << true;
    QTest::newRow("close box") << false;
}

void StartUpTest::shutdownSavesTheFourSettings()
{
    QFETCH(bool, fromExitButton);
    MainWindowFixture f;
    // Japanese names in the directory, the file and the destination make the round trip through
    // the settings depend on correct text encoding as well.
    const QString dir = f.dir.createDirectory(QStringLiteral("場所/サンプル"));
    f.dir.createWave(QStringLiteral("場所/サンプル/音.wav"));
    {
        // The reference is confined to this block because the window it refers to is destroyed
        // further down, before the second start.
        frmChimlark32& w = f.start();
        w.dirWave().setPath(dir);
        w.txtCopyDirectory().setText(QStringLiteral("/dest/残す"));
        w.move(90, 45);
        // The spy has to be connected before the window closes, or the signal would be missed. A
        // count of 1 also rules out a second unloading when the exit button closes the window.
        QSignalSpy unloaded(&w, &frmChimlark32::Unloaded);
        if (fromExitButton)
            w.cmdExit().click();
        else
            QVERIFY(w.close());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(!w.isVisible());
    }
    // move(90, 45) takes x first, so the top comes from 45 (675 twips) and the left from 90 (1350
    // twips).
    QCOMPARE(f.savedSetting(QStringLiteral("FormLocationTop")), QString::number(45 * 15));
    QCOMPARE(f.savedSetting(QStringLiteral("FormLocationLeft")), QString::number(90 * 15));
    QCOMPARE(f.savedSetting(QStringLiteral("InitDirectory")), dir);
    QCOMPARE(f.savedSetting(QStringLiteral("CopyDirectory")), QStringLiteral("/dest/残す"));

    // The next start restores them.
    f.window.reset();
    // The same fixture is used again, so this window reads the settings file that the first one
    // wrote.
    frmChimlark32& next = f.start();
    QCOMPARE(next.frameGeometry().topLeft(), QPoint(90, 45));
    QCOMPARE(next.dirWave().Path(), dir);
    QCOMPARE(next.filWave().List(0), QStringLiteral("音.wav"));
    QCOMPARE(next.txtCopyDirectory().Text(), QStringLiteral("/dest/残す"));
}

// One bad coordinate is enough to discard the pair: each of the first three rows leaves the other
// coordinate usable.
void StartUpTest::unusableSavedPositionCentresTheWindow_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("100");
    QTest::newRow("left empty") << QStringLiteral("100") << QString();
    QTest::newRow("infinite") << QStringLiteral("inf") << QStringLiteral("100");
    // 1000000 / 15 is about 66666 pixels, far to the right of an 800 pixel wide screen. The next
    // row does the same upwards: -90000 / 15 = -6000.
    QTest::newRow("monitor gone, right") << QStringLiteral("150") << QStringLiteral("1000000");
    QTest::newRow("monitor gone, above") << QStringLiteral("-90000") << QStringLiteral("150");
}

void StartUpTest::unusableSavedPositionCentresTheWindow()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    MainWindowFixture f;
    f.saveSetting(QStringLiteral("FormLocationTop"), top);
    f.saveSetting(QStringLiteral("FormLocationLeft"), left);
    frmChimlark32& w = f.start();
    // The expected rectangle is worked out for one particular screen, so the screen is checked
    // before the comparison means anything.
    verifyTestScreen();
    QCOMPARE(w.frameGeometry(), CentredMainWindow);
}

void StartUpTest::removedSavedDirectoryShowsTheDrivesCurrentDirectory()
{
    MainWindowFixture f;
    const QString driveA = f.dir.createDirectory(QStringLiteral("driveA"));
    const QString driveB = f.dir.createDirectory(QStringLiteral("driveB"));
    // The saved path lies under "/" as well as under driveB, so the test also shows that the more
    // specific root is chosen. driveA is there as a root that does not match.
    f.fakes->volumes.roots = {QStringLiteral("/"), driveA, driveB};
    f.saveSetting(QStringLiteral("InitDirectory"), driveB + QStringLiteral("/gone"));
    frmChimlark32& w = f.start();

    QCOMPARE(w.drvWave().Drive(), driveB);
    QCOMPARE(w.dirWave().Path(), driveB); // the drive's current directory: its root, never visited
    // A directory that has gone is not an error to the user: the window falls back to the drive
    // without a message.
    QVERIFY(f.fakes->messages.shown.isEmpty());
}

// The system would see the path only up to the NUL, a directory the user never chose.
void StartUpTest::savedDirectoryHoldingANulIsNotFound()
{
    MainWindowFixture f;
    const QString driveA = f.dir.createDirectory(QStringLiteral("driveA"));
    const QString driveB = f.dir.createDirectory(QStringLiteral("driveB"));
    // rec has to exist: if the path were cut at the NUL, this directory would be found and shown,
    // and the test would fail.
    f.dir.createDirectory(QStringLiteral("driveB/rec"));
    f.fakes->volumes.roots = {QStringLiteral("/"), driveA, driveB};
    // The NUL is added as a QChar of its own, so that it becomes part of the string instead of
    // ending a literal.
    f.saveSetting(QStringLiteral("InitDirectory"),
                  driveB + QStringLiteral("/rec") + QChar(u'\0') + QStringLiteral("/x"));
    frmChimlark32& w = f.start();

    // The drive is still recognised from the start of the path, even though the path as a whole
    // counts as missing.
    QCOMPARE(w.drvWave().Drive(), driveB);
    QCOMPARE(w.dirWave().Path(), driveB);
    QVERIFY(f.fakes->messages.shown.isEmpty());
}

void StartUpTest::unavailableSavedDriveLeavesTheListsWhereTheyStood()
{
    MainWindowFixture f;
    const QString card = f.dir.createDirectory(QStringLiteral("card"));
    f.dir.createDirectory(QStringLiteral("card/rec"));
    f.fakes->volumes.roots = {QStringLiteral("/"), card};
    // The directory does exist on disk. Only the fake volume list says the drive cannot be used,
    // which sets this case apart from a removed directory.
    f.fakes->volumes.unavailable = {card};
    f.saveSetting(QStringLiteral("InitDirectory"), card + QStringLiteral("/rec"));
    // The window is created without being loaded, so that the directory shown before Load can be
    // recorded and compared with the one after it.
    frmChimlark32& w = f.create();
    const QString before = w.dirWave().Path();
    w.Load();
    QCOMPARE(w.dirWave().Path(), before);
    QCOMPARE(w.drvWave().Drive(), QStringLiteral("/"));
    // At start-up an unavailable drive is passed over silently, whereas the same failure after the
    // user picks the drive shows a message.
    QVERIFY(f.fakes->messages.shown.isEmpty());
    // Nothing was selected: the commands of the start-up stay off, cmdRename keeps its state.
    QCOMPARE(w.filWave().ListIndex(), -1);
    QVERIFY(!w.cmdWave().isEnabled());
    QVERIFY(!w.cmdCopy().isEnabled());
}

// The saved drive can be selected but its current directory cannot be read: the drive list's own
// handler reports it, and the start-up then goes on to the saved directory.
void StartUpTest::unreadableDriveDirectoryShowsTheDriveMessageAndGoesOn()
{
    MainWindowFixture f;
    const QString card = f.dir.createDirectory(QStringLiteral("card"));
    const QString rec = f.dir.createDirectory(QStringLiteral("card/rec"));
    f.dir.createWave(QStringLiteral("card/rec/take1.wav"));
    f.fakes->volumes.roots = {QStringLiteral("/"), card};
    f.saveSetting(QStringLiteral("InitDirectory"), rec);
    // Load runs under another identity below, which must be able to reach the settings file and
    // the program's directory. Without these modes the test would fail on access to them and not
    // on the card.
    for (const QString& path : {f.dir.path(), f.dir.filePath(QStringLiteral("config")),
                                f.dir.filePath(QStringLiteral("config/Chimlark32")), f.application.path})
        setMode(path, 0755);
    setMode(f.settingsFile(), 0644);
    setMode(card, 0111); // the unprivileged identity may pass through it but not list it
    frmChimlark32& w = f.create();
    {
        // The identity is dropped only for this block, since the mode of card is changed back
        // after it ends.
        Unprivileged nobody;
        w.Load();
    }
    // This comes before the first check because a failing QCOMPARE returns from the test at once
    // and would leave the directory unlistable.
    setMode(card, 0755);
    QCOMPARE(f.fakes->messages.shown.size(), 1);
    QVERIFY(f.fakes->messages.shown.first().prompt.startsWith(
        QStringLiteral("ドライブの選択でエラーが発生しました\r")));
    QCOMPARE(f.fakes->messages.shown.first().style, MessageBoxService::OkCancelExclamation);
    QCOMPARE(w.drvWave().Drive(), card);
    // Listing card fails, but rec below it can still be opened, since execute permission alone is
    // enough to pass through a directory.
    QCOMPARE(w.dirWave().Path(), rec);
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), QStringLiteral("take1.wav"));
}

// Each row gives the expected frame in pixels and the same corner in twips as it should be found
// in the settings after closing.
void StartUpTest::driveMessageAtStartUpKeepsTheWindowsPlace_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("savedLeft");
    QTest::addColumn<QString>("savedTop");
    // 15 twips a pixel: 3000 and 1500 twips are 200 and 100 px.
    QTest::newRow("saved position") << true << QRect(200, 100, 544, 417) << QStringLiteral("3000")
                                    << QStringLiteral("1500");
    // The centre depends on the screen in use. On the 1280 x 1024 screen the saved values become
    // 368 * 15 = 5520 and 304 * 15 = 4560; on the test screen they are 1920 and 2880.
    const QRect centred = centredHere();
    QTest::newRow("no saved position: centred")
        << false << centred << QString::number(centred.x() * 15) << QString::number(centred.y() * 15);
}

// The window is placed before the drive message of the start-up; a message box's event loop
// meanwhile does not move it, and the next run finds the same place saved.
void StartUpTest::driveMessageAtStartUpKeepsTheWindowsPlace()
{
    QFETCH(bool, saved);
    QFETCH(QRect, expected);
    QFETCH(QString, savedLeft);
    QFETCH(QString, savedTop);
    MainWindowFixture f;
    const QString card = f.dir.createDirectory(QStringLiteral("card"));
    const QString rec = f.dir.createDirectory(QStringLiteral("card/rec"));
    f.fakes->volumes.roots = {QStringLiteral("/"), card};
    f.saveSetting(QStringLiteral("InitDirectory"), rec);
    // In the other row neither key is written, which makes the window centre itself.
    if (saved) {
        f.saveSetting(QStringLiteral("FormLocationTop"), QStringLiteral("1500"));
        f.saveSetting(QStringLiteral("FormLocationLeft"), QStringLiteral("3000"));
    }
    for (const QString& path : {f.dir.path(), f.dir.filePath(QStringLiteral("config")),
                                f.dir.filePath(QStringLiteral("config/Chimlark32")), f.application.path})
        setMode(path, 0755);
    setMode(f.settingsFile(), 0644);
    setMode(card, 0111);
    // The box waits for its answer in an event loop of its own, as a real one does.
    f.fakes->messages.onShow = [](const ShownMessage&) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Chimlark32"), QStringLiteral("…"));
        // The timer is started before exec because exec blocks until the box is closed. With the
        // box as its context, the timer cannot fire on a box that has been destroyed.
        QTimer::singleShot(100, &box, &QMessageBox::accept);
        box.exec();
    };
    frmChimlark32& w = f.create();
    QPoint placed;
    {
        Unprivileged nobody;
        w.Load();
        // Taken after the message has come and gone but before the window is shown, so the later
        // comparisons detect a move caused by showing or closing it.
        placed = twips::outerGeometry(w).topLeft();
    }
    setMode(card, 0755);
    QCOMPARE(f.fakes->messages.shown.size(), 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A window system may apply the position some time after the window is exposed, so the
    // comparison is repeated for up to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), placed, 2000);
    QCOMPARE(QRect(placed, w.frameGeometry().size()), expected);
    QVERIFY(w.close());
    // Closing is what saves the position, so a shift at this point would send the window somewhere
    // else on the next run.
    QCOMPARE(w.frameGeometry().topLeft(), placed);
    QCOMPARE(f.savedSetting(QStringLiteral("FormLocationLeft")), savedLeft);
    QCOMPARE(f.savedSetting(QStringLiteral("FormLocationTop")), savedTop);
}

void StartUpTest::directoryWithoutWavesDisablesTheCommands()
{
    MainWindowFixture f;
    // The directory is not really empty: it holds a file of another type and a wave whose name
    // starts with a dot, and neither may be listed.
    f.dir.createFile(QStringLiteral("empty/readme.txt"));
    f.dir.createWave(QStringLiteral("empty/.hidden.wav"));
    f.saveSetting(QStringLiteral("InitDirectory"), f.dir.filePath(QStringLiteral("empty")));
    frmChimlark32& w = f.start();

    QCOMPARE(w.filWave().ListCount(), 0);
    const Enabling e = enablingOf(w);
    QVERIFY(!e.wave && !e.spin && !e.copy && !e.del && !e.rename);
    // These three do not need a selected file, and without them the user could not leave, get help
    // or look for another directory.
    QVERIFY(w.cmdExit().isEnabled());
    QVERIFY(w.cmdHelp().isEnabled());
    QVERIFY(w.cmdBrowse().isEnabled());
}

void StartUpTest::copyDestinationEqualToTheDirectoryKeepsCopyDisabled()
{
    MainWindowFixture f;
    const QString music = f.dir.createDirectory(QStringLiteral("music"));
    f.dir.createWave(QStringLiteral("music/a.wav"));
    f.saveSetting(QStringLiteral("InitDirectory"), music);
    f.saveSetting(QStringLiteral("CopyDirectory"), music);
    frmChimlark32& w = f.start();
    // A wave is selected and can be played, so the equal destination is the only thing left that
    // keeps copying off.
    QCOMPARE(w.filWave().ListIndex(), 0);
    QVERIFY(w.cmdWave().isEnabled());
    QVERIFY(!w.cmdCopy().isEnabled());

    // Exact comparison: another spelling of the directory counts as different.
    w.txtCopyDirectory().setText(music + QLatin1Char('/'));
    // Index 0 is already selected; setting it again makes the selection handling run with the new
    // destination.
    w.filWave().setListIndex(0);
    QVERIFY(w.cmdCopy().isEnabled());
}

void StartUpTest::pathChangeAndSelectionFollowTheEnablingTable()
{
    MainWindowFixture f;
    const QString full = f.dir.createDirectory(QStringLiteral("full"));
    f.dir.createWave(QStringLiteral("full/1.wav"));
    f.dir.createWave(QStringLiteral("full/2.wav"));
    const QString none = f.dir.createDirectory(QStringLiteral("none"));
    f.saveSetting(QStringLiteral("InitDirectory"), full);
    frmChimlark32& w = f.start();

    w.filWave().setListIndex(1);
    QCOMPARE(w.FileIndex(), 1);
    Enabling e = enablingOf(w);
    QVERIFY(e.wave && e.spin && e.copy && e.del && e.rename);

    // Path change with nothing selected: everything off, cmdRename included.
    w.dirWave().setPath(none);
    QCOMPARE(w.filWave().Path(), none);
    e = enablingOf(w);
    QVERIFY(!e.wave && !e.spin && !e.copy && !e.del && !e.rename);
    QCOMPARE(w.FileIndex(), 1); // untouched when nothing is selected

    w.dirWave().setPath(full);
    // Returning to a directory with waves selects nothing, unlike the start-up, so the commands
    // stay off until an entry is chosen.
    QCOMPARE(w.filWave().ListIndex(), -1);
    e = enablingOf(w);
    QVERIFY(!e.wave && !e.rename);
    // A user's click on an entry is a selection.
    const QRect second = w.filWave().visualRect(w.filWave().model()->index(1, 0));
    // Item views receive mouse events on their viewport, and visualRect uses the viewport's
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(w.filWave().viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w.filWave().ListIndex(), 1);
    QCOMPARE(w.FileIndex(), 1);
    e = enablingOf(w);
    QVERIFY(e.wave && e.spin && e.copy && e.del && e.rename);
}

void StartUpTest::driveChangeFailureShowsTheDriveMessage()
{
    MainWindowFixture f;
    const QString card = f.dir.createDirectory(QStringLiteral("card"));
    const QString music = f.dir.createDirectory(QStringLiteral("music"));
    f.fakes->volumes.roots = {QStringLiteral("/"), card};
    f.saveSetting(QStringLiteral("InitDirectory"), music);
    frmChimlark32& w = f.start();
    QCOMPARE(w.dirWave().Path(), music);

    // The card goes away after the list was read; the user picks it.
    f.fakes->volumes.unavailable = {card};
    // The entry is looked up by its data, the drive's root, so the test does not depend on the
    // text displayed. Changing the index stands in for the user's choice.
    w.drvWave().setCurrentIndex(w.drvWave().findData(card));

    QCOMPARE(f.fakes->messages.shown.size(), 1);
    const ShownMessage& m = f.fakes->messages.shown.first();
    QVERIFY2(m.prompt.startsWith(QStringLiteral("ドライブの選択でエラーが発生しました\r")),
             qPrintable(m.prompt));
    // Something must follow the fixed first line, so that the message also carries details of the
    // failure.
    QVERIFY(m.prompt.size() > QStringLiteral("ドライブの選択でエラーが発生しました\r").size());
    QCOMPARE(m.style, MessageBoxService::OkCancelExclamation);
    QCOMPARE(m.title, QStringLiteral("Chimlark：ドライブ選択のエラー"));
    // The two lists may disagree after a failure: the drive list keeps the user's choice while the
    // directory list stays where it was.
    QCOMPARE(w.drvWave().Drive(), card);
    QCOMPARE(w.dirWave().Path(), music);
}

void StartUpTest::enterAfterStartUpPressesExit()
{
    MainWindowFixture f;
    f.dir.createWave(QStringLiteral("app/a.wav"));
    frmChimlark32& w = f.start();
    // The exit button has the focus after start-up, and a focused button takes Enter for itself.
    // That is why the window unloads here and nothing is played.
    QCOMPARE(QApplication::focusWidget(), &w.cmdExit());
    QSignalSpy unloaded(&w, &frmChimlark32::Unloaded);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(f.fakes->sound.played.isEmpty());
}

// The rows hold object names because the controls do not exist until the window is started;
// controlNamed finds them afterwards.
void StartUpTest::enterOutsideAButtonPressesPlay_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("file list") << QStringLiteral("filWave");
    QTest::newRow("copy destination") << QStringLiteral("txtCopyDirectory");
    QTest::newRow("log") << QStringLiteral("txtMessage");
    QTest::newRow("drive list") << QStringLiteral("drvWave");
    QTest::newRow("spin control") << QStringLiteral("spnWave");
}

void StartUpTest::enterOutsideAButtonPressesPlay()
{
    QFETCH(QString, focus);
    MainWindowFixture f;
    const QString wave = f.dir.createWave(QStringLiteral("app/a.wav"));
    frmChimlark32& w = f.start();
    QWidget* target = &controlNamed(w, focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);
    // Comparing the whole list shows that the file was played exactly once and with its full path.
    QCOMPARE(f.fakes->sound.played, QStringList{wave});
    QVERIFY(w.isVisible());
    // The focus stays where it was, even though the play button was disabled meanwhile.
    QCOMPARE(QApplication::focusWidget(), target);
}

void StartUpTest::escapePressesRenameWhereverTheFocusIs()
{
    MainWindowFixture f;
    f.dir.createWave(QStringLiteral("app/a.wav"));
    frmChimlark32& w = f.start();
    QSignalSpy renamed(&w.cmdRename(), &QPushButton::clicked);
    // The casts give the elements one common type, without which the braced list could not be
    // deduced.
    for (QWidget* target : {static_cast<QWidget*>(&w.cmdExit()), static_cast<QWidget*>(&w.txtCopyDirectory()),
                            static_cast<QWidget*>(&w.filWave())}) {
        target->setFocus();
        // The rename dialog opens modally: close it as soon as it shows.
        whenModalOpens([](QWidget& dialog) { dialog.close(); });
        // The key press opens the modal dialog and does not return until it is closed, so the
        // closing has to be arranged beforehand.
        QTest::keyClick(target, Qt::Key_Escape);
    }
    QCOMPARE(renamed.count(), 3);
    QVERIFY(w.isVisible());

    // A disabled cmdRename is not pressed.
    w.dirWave().setPath(f.dir.createDirectory(QStringLiteral("none")));
    QVERIFY(!w.cmdRename().isEnabled());
    QTest::keyClick(&w.txtCopyDirectory(), Qt::Key_Escape);
    QCOMPARE(renamed.count(), 3);
}

void StartUpTest::frameAccessKeysMoveTheFocusOn()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start(); // empty directory: cmdDelete, which shares the D key, is disabled
    QVERIFY(!w.cmdDelete().isEnabled());
    QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
    // A frame cannot hold the focus itself, so its access key passes it on to a control that can.
    QCOMPARE(QApplication::focusWidget(), &w.txtCopyDirectory());
    QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), &w.dirWave());
}

void StartUpTest::helpOpensTopic1000()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    w.cmdHelp().click();
    QCOMPARE(f.fakes->help.requests.size(), 1);
    const HelpRequest& r = f.fakes->help.requests.first();
    // The owner is compared by address: the request must come from this very window.
    QCOMPARE(r.owner, &w);
    QCOMPARE(r.helpFile, f.application.helpFile);
    QCOMPARE(r.command, 1);
    QCOMPARE(r.topic, 1000);
}

void StartUpTest::windowHasTheDesignTimeLook()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    // The captions are checked word for word by the caption test's table.
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.lblCopyRight().text().contains(QStringLiteral("Chimlark32")));
    QVERIFY(w.lblCopyRight().text().contains(QStringLiteral(CHIMLARK_VERSION)));
    QVERIFY(!w.lblCheckFontSize().isVisible());
    // This is the family asked for, not the one the system finally draws with, so the check does
    // not need the font to be installed.
    QCOMPARE(w.cmdExit().font().families().first(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(w.cmdExit().font().pointSizeF(), 9.75);

    // Tab order: cmdExit, dirWave, drvWave, filWave, cmdWave, cmdHelp, cmdCopy, txtCopyDirectory,
    // cmdDelete, txtMessage, spnWave, cmdBrowse, cmdRename.
    const QList<QWidget*> order{&w.cmdExit(),   &w.dirWave(),    &w.drvWave(), &w.filWave(),
                                &w.cmdWave(),   &w.cmdHelp(),    &w.cmdCopy(), &w.txtCopyDirectory(),
                                &w.cmdDelete(), &w.txtMessage(), &w.spnWave(), &w.cmdBrowse(),
                                &w.cmdRename()};
    // Thirteen controls give twelve pairs. The step from the last control back to the first is not
    // checked.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order.at(i)->nextInFocusChain();
        // The focus chain also contains frames, labels and inner parts of controls. They are
        // skipped until the next control from the list that accepts the focus.
        while (next->focusPolicy() == Qt::NoFocus || !order.contains(next))
            next = next->nextInFocusChain();
        QCOMPARE(next, order.at(i + 1));
    }
}

void StartUpTest::corruptOrUnreadableSettingsStillStart_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("garbage") << QByteArray("\x00\xff[[[StartUp\nFormLocationTop=\"unterminated\n\x01", 60)
                             << false;
    // @Variant is the notation QSettings uses for serialised values, so this entry is not the
    // plain text expected for a coordinate.
    QTest::newRow("wrong types") << QByteArray("[StartUp]\nFormLocationTop=@Variant(\\0\\0\\0\\x7f)\n")
                                 << false;
    // The contents are well formed on purpose. If the file were read after all, the window would
    // show "/" instead of the program's directory and the test would fail.
    QTest::newRow("unreadable") << QByteArray("[StartUp]\nInitDirectory=/\n") << true;
}

void StartUpTest::corruptOrUnreadableSettingsStillStart()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, unreadable);
    MainWindowFixture f;
    f.dir.createWave(QStringLiteral("app/a.wav"));
    f.dir.createFile(QStringLiteral("config/Chimlark32/Chimlark32.conf"), contents);
    for (const QString& path : {f.dir.path(), f.dir.filePath(QStringLiteral("config")),
                                f.dir.filePath(QStringLiteral("config/Chimlark32")), f.application.path})
        setMode(path, 0755);
    // Mode 0 denies reading to everyone but root, while the damaged files must stay readable so
    // that their contents are actually parsed.
    setMode(f.settingsFile(), unreadable ? 0 : 0644);
    frmChimlark32& w = f.create();
    {
        // As root the file would be read anyway.
        Unprivileged nobody;
        w.Load();
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // What the user sees is a first run: the program's directory, no destination, centred.
    QVERIFY(f.fakes->messages.shown.isEmpty());
    QCOMPARE(w.dirWave().Path(), f.application.path);
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), QStringLiteral("a.wav"));
    QCOMPARE(w.txtCopyDirectory().Text(), QString());
    verifyTestScreen();
    QCOMPARE(w.frameGeometry(), CentredMainWindow);
    QVERIFY(w.close());
}

void StartUpTest::namesInAnyScriptAreListed()
{
    MainWindowFixture f;
    // The names cover Japanese with a space, an accented letter with an upper-case extension, a
    // character that takes two UTF-16 units, and numbers of different length.
    const QStringList names{QStringLiteral("テイク 2.wav"), QStringLiteral("café.WAV"),
                            QStringLiteral("🎵 drum.wav"), QStringLiteral("take10.wav"),
                            QStringLiteral("take2.wav")};
    for (const QString& name : names)
        f.dir.createWave(QStringLiteral("app/") + name);
    frmChimlark32& w = f.start();
    QStringList listed;
    for (int i = 0; i < w.filWave().ListCount(); ++i)
        listed.append(w.filWave().List(i));
    QCOMPARE(listed.size(), names.size());
    // Compared character by character, "take10" would come first because 1 sorts before 2, so this
    // requires numbers to be ordered by value. A missing take2.wav would give -1 and pass here;
    // the loop below catches that.
    QVERIFY(listed.indexOf(QStringLiteral("take2.wav")) < listed.indexOf(QStringLiteral("take10.wav")));
    for (const QString& name : names)
        QVERIFY2(listed.contains(name), qPrintable(name));
}

void StartUpTest::copyDestinationKeepsTheCaretAtTheEnd()
{
    MainWindowFixture f;
    frmChimlark32& w = f.start();
    w.txtCopyDirectory().setText(QStringLiteral("/home/user/keep"));
    QCOMPARE(w.txtCopyDirectory().SelStart(), int(QStringLiteral("/home/user/keep").size()));
    w.txtCopyDirectory().setFocus();
    // Position 2 lies between the h and the o, so the typed x gives "/hxome". An ordinary line
    // edit would then leave the caret at 3; here it must jump to the end, at 16.
    w.txtCopyDirectory().setCursorPosition(2);
    QTest::keyClick(&w.txtCopyDirectory(), Qt::Key_X);
    QCOMPARE(w.txtCopyDirectory().Text(), QStringLiteral("/hxome/user/keep"));
    QCOMPARE(w.txtCopyDirectory().SelStart(), int(w.txtCopyDirectory().Text().size()));
}

CHIMLARK_TEST_MAIN(StartUpTest)
#include "startuptest.moc"
