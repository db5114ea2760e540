// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"
#include "commands/frmcopyprogress.h"
#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/applicationinfo.h"
#include "fakeservices.h"
#include "gatedfileservice.h"
#include "main_window/frmchimlark32.h"
#include "services/settingsstore.h"
#include "testdir.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QFile>
#include <QTimer>

#include <chrono>

using namespace chimlark;
using namespace chimlark::test;

// The commands and dialogs as the main window wires them: its buttons and keys, its own
// UpdateCommandsForSelection and FileIndex.
class MainWindowCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each starts from fresh files, services and
    // window. The order matters: the later objects take paths or services from the earlier ones.
    void init()
    {
        dir = std::make_unique<TestDir>();
        fakes = std::make_unique<FakeServiceSet>(dir->filePath(QStringLiteral("config")));
        // The gate takes over the service that fakes held and is then put back in the same slot.
        // Its raw pointer is taken first, because gated is null once it has been moved from. Until
        // a test sets held, copies pass straight through.
        auto gated = std::make_unique<GatedFileService>(std::move(fakes->files));
        gate = gated.get();
        // The slot must hold the gate before services() is called for the window, or the window's
        // copies would bypass it.
        fakes->files = std::move(gated);
        application.path = dir->createDirectory(QStringLiteral("app"));
        application.helpFile = dir->createFile(QStringLiteral("app/Chimlark32.html"), "<html></html>");
        // The contents derive from the name, so a copied file can be traced to its source. The
        // tests rely on the list order a.wav 0, b.wav 1, c.wav 2.
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            dir->createFile(QStringLiteral("wave/") + QLatin1String(name), contentsFor(QLatin1String(name)));
        dir->createDirectory(QStringLiteral("dest"));
        // Both directories are saved before Load, so the window comes up browsing wave with dest
        // as its destination.
        fakes->settings->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                              QStringLiteral("InitDirectory"), dir->filePath(QStringLiteral("wave")));
        fakes->settings->save(QStringLiteral("Chimlark32"), QStringLiteral("StartUp"),
                              QStringLiteral("CopyDirectory"), dir->filePath(QStringLiteral("dest")));
        window = std::make_unique<frmChimlark32>(fakes->services(), application);
        window->Load();
        window->show();
        window->activateWindow();
        // The tests send keys and check the focus widget, which needs an active window. A failure
        // here skips the test that follows.
        QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
        // Tests that select nothing themselves act on a.wav because of this starting selection.
        QCOMPARE(window->filWave().ListIndex(), 0);
    }
    void cleanup()
    {
        // The delay is set through a static function and outlives the window, so a test that set
        // it to 0 would otherwise change the ones after it.
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(500));
        // The window goes first because it uses the services, then the fakes, whose config path
        // lies in the test directory, and the directory last. The gate pointer dangles from here
        // until the next init.
        window.reset();
        fakes.reset();
        dir.reset();
    }

    // The selection comes from init: entry 0 is copied, the count goes from 0 to 1, that count
    // opens the log line, and both the list and FileIndex move to 1.
    void copyButtonCopiesLogsAndMovesOn()
    {
        QTest::mouseClick(&window->cmdCopy(), Qt::LeftButton);
        QCOMPARE(dir->contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(
            window->txtMessage().Text(),
            QStringLiteral("1 / a.wav を %1 にコピーしました").arg(dir->filePath(QStringLiteral("dest"))));
        QCOMPARE(window->OperationCount(), 1);
        QCOMPARE(window->filWave().ListIndex(), 1);
        QCOMPARE(window->FileIndex(), 1);
        // Moving on to b.wav is a selection change too, yet it must not play the file.
        QVERIFY(fakes->sound.played.isEmpty());
    }

    // Escape presses the main window's rename button; in the dialog Enter renames.
    void renameThroughTheKeys()
    {
        window->filWave().setListIndex(1);
        window->filWave().setFocus();
        bool seen = false;
        // This has to be armed before the key press, since the dialog is modal and the key click
        // comes back only after it has closed.
        whenModalOpens(
            [&](QWidget& modal) {
                auto* dialog = qobject_cast<frmFileRename*>(&modal);
                QVERIFY(dialog);
                // A failed check inside the lambda leaves only the lambda. This flag lets the test
                // itself fail when the dialog never opened or was of another type.
                seen = true;
                QCOMPARE(dialog->parentWidget(), window.get());
                commitText(dialog->txtNewFileName(), QStringLiteral("bee.WAV"));
                QTest::keyClick(&dialog->txtNewFileName(), Qt::Key_Return);
            },
            window.get());
        QTest::keyClick(&window->filWave(), Qt::Key_Escape);
        QVERIFY(seen);
        QVERIFY(dir->exists(QStringLiteral("wave/bee.WAV")));
        // The entry is looked up through the current index, so the check holds wherever the new
        // name sorts in the list.
        QCOMPARE(window->filWave().List(window->filWave().ListIndex()), QStringLiteral("bee.WAV"));
        QCOMPARE(window->FileIndex(), window->filWave().ListIndex());
        // A rename is logged but not counted: the line starts with 0, where a copy or a delete
        // would show 1.
        QCOMPARE(window->txtMessage().Text(), QStringLiteral("0 / bee.WAV に改名しました"));
    }

    // After a copy of the last file the delete selects the new last entry without an error.
    void deleteAfterCopyingTheLastFile()
    {
        window->filWave().setListIndex(2);
        QTest::mouseClick(&window->cmdCopy(), Qt::LeftButton);
        // With entries 0 to 2, copying entry 2 moves FileIndex to 3, one past the end. The list
        // still has c.wav selected, and that is what the delete then removes.
        QCOMPARE(window->FileIndex(), 3);
        QTest::mouseClick(&window->cmdDelete(), Qt::LeftButton);
        QVERIFY(fakes->messages.shown.isEmpty());
        QVERIFY(!dir->exists(QStringLiteral("wave/c.wav")));
        // Two entries are left, so FileIndex comes back from 3 to 1, the last valid index.
        QCOMPARE(window->filWave().ListIndex(), 1);
        QCOMPARE(window->FileIndex(), 1);
        QCOMPARE(window->OperationCount(), 2);
    }

    // The browse button's dialog hands the chosen directory back; the command enabling is left
    // for the next selection change.
    void browseButtonSetsTheDestination()
    {
        dir->createDirectory(QStringLiteral("other"));
        // Destination and browsed folder are now the same, the case in which a selection change
        // turns the copy button off. The button is also turned off by hand below, so its state
        // before browsing is certain.
        window->txtCopyDirectory().setText(window->dirWave().Path());
        window->filWave().setListIndex(1);
        window->cmdCopy().setEnabled(false);
        bool seen = false;
        whenModalOpens(
            [&](QWidget& modal) {
                auto* dialog = qobject_cast<frmCopyDirectory*>(&modal);
                QVERIFY(dialog);
                seen = true;
                QCOMPARE(dialog->txtCopyDirectory().Text(), window->dirWave().Path());
                dialog->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
                dialog->cmdOK().click();
            },
            window.get());
        QTest::mouseClick(&window->cmdBrowse(), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(window->txtCopyDirectory().Text(), dir->filePath(QStringLiteral("other")));
        // The new destination differs from the browsed folder, so an update would have turned the
        // button on. Still being off shows that none ran.
        QVERIFY(!window->cmdCopy().isEnabled());
    }

    // Each control the commands turn on or off is the window's own.
    void selectionSetsTheWindowsCommands_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("intoBrowsedFolder");
        QTest::addColumn<bool>("copyOn");
        QTest::addColumn<bool>("othersOn");
        QTest::newRow("nothing selected") << -1 << false << false << false;
        QTest::newRow("an entry") << 1 << false << true << true;
        // Only the copy depends on the destination: copying into the browsed folder would put the
        // file onto itself, while play, delete and rename stay possible.
        QTest::newRow("an entry, the destination the browsed folder") << 2 << true << false << true;
    }
    void selectionSetsTheWindowsCommands()
    {
        QFETCH(int, selected);
        QFETCH(bool, intoBrowsedFolder);
        QFETCH(bool, copyOn);
        QFETCH(bool, othersOn);
        // Clearing the selection raises no Click: the window is told as after a path change.
        window->filWave().setListIndex(-1);
        window->UpdateCommandsForSelection();
        // The destination is set before the entry is selected, because it is the selection change
        // that updates the buttons. Setting the text alone leaves them as they are.
        if (intoBrowsedFolder)
            window->txtCopyDirectory().setText(window->dirWave().Path());
        // Coming from -1, either index is a real change. The row with -1 skips this and checks the
        // state left by the direct call above.
        if (selected >= 0)
            window->filWave().setListIndex(selected);
        QCOMPARE(window->cmdCopy().isEnabled(), copyOn);
        QCOMPARE(window->cmdWave().isEnabled(), othersOn);
        QCOMPARE(window->cmdDelete().isEnabled(), othersOn);
        QCOMPARE(window->cmdRename().isEnabled(), othersOn);
        QCOMPARE(window->spnWave().isEnabled(), othersOn);
        if (selected >= 0)
            QCOMPARE(window->FileIndex(), selected);
    }

    // With the last file deleted the commands that need a file go off in the window.
    void deletingEveryFile()
    {
        // No selection is made between the clicks: after each delete the next file is the selected
        // one, which gives the order a, b, c in the log. A click on a disabled button does
        // nothing, so the button must stay enabled until the list is empty.
        for (int i = 0; i < 3; ++i)
            window->cmdDelete().click();
        QVERIFY(fakes->messages.shown.isEmpty());
        QCOMPARE(window->filWave().ListCount(), 0);
        QCOMPARE(window->OperationCount(), 3);
        QCOMPARE(window->txtMessage().Text(),
                 QStringLiteral(
                     "1 / a.wav を削除しました\r\n2 / b.wav を削除しました\r\n3 / c.wav を削除しました"));
        QVERIFY(!window->cmdWave().isEnabled());
        QVERIFY(!window->cmdCopy().isEnabled());
        QVERIFY(!window->cmdDelete().isEnabled());
    }

    // An empty destination is asked for where it is typed.
    void copyWithoutADestination()
    {
        window->txtCopyDirectory().setText(QString());
        // The message also shows that the button was still enabled, since click() has no effect on
        // a disabled one.
        window->cmdCopy().click();
        // The size is checked first, so first() is never reached on an empty list.
        QCOMPARE(fakes->messages.shown.size(), 1);
        QCOMPARE(fakes->messages.shown.first().prompt,
                 QStringLiteral("コピー先のディレクトリ名を指定して下さい"));
        QCOMPARE(QApplication::focusWidget(), &window->txtCopyDirectory());
        QCOMPARE(window->OperationCount(), 0);
        QVERIFY(window->txtMessage().Text().isEmpty());
    }

    // A command on a file gone from the disk takes its entry out of the window's list at once.
    void commandOnAVanishedFile()
    {
        window->filWave().setListIndex(1);
        // No event is handled in between, so the folder watch cannot drop the entry first.
        QVERIFY(QFile::remove(dir->filePath(QStringLiteral("wave/b.wav"))));
        window->cmdDelete().click();
        QCOMPARE(fakes->messages.shown.size(), 1);
        QCOMPARE(window->filWave().ListCount(), 2);
        QCOMPARE(window->filWave().List(0), QStringLiteral("a.wav"));
        QCOMPARE(window->filWave().List(1), QStringLiteral("c.wav"));
        // The failed delete drops the entry but does not count as an operation.
        QCOMPARE(window->OperationCount(), 0);
    }

    void copyLosesInputArrivingMeanwhile_data()
    {
        QTest::addColumn<int>("showDelay");
        // At 500 ms the input goes out on one of the first 5 ms ticks, well before the window is
        // due. At 0 the tick waits until the window is visible.
        QTest::newRow("before the progress window shows") << 500;
        QTest::newRow("with the progress window showing") << 0;
    }
    // Clicks and keys that arrive while the copy runs are lost: no second copy, no delete, no
    // rename, no typing; the copy completes, is logged once and selects the next file.
    void copyLosesInputArrivingMeanwhile()
    {
        QFETCH(int, showDelay);
        frmCopyProgress::setShowDelay(std::chrono::milliseconds(showDelay));
        // The gate reads this at the copy's first progress report, so it must be set before the
        // click that starts the copy.
        gate->held = true;
        const QString destination = window->txtCopyDirectory().Text();
        bool sent = false;
        bool progressShown = false;
        // The click that starts the copy does not return while the copy runs, so the input has to
        // come from a timer served in the meantime.
        QTimer input;
        QObject::connect(&input, &QTimer::timeout, [&] {
            // Should input get through, no modal dialog may hang the test.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            if (sent || !gate->holding || (showDelay == 0 && !visibleCopyProgress()))
                return;
            // Set before the input is sent, so a tick handled during one of the clicks below
            // cannot send it again.
            sent = true;
            progressShown = visibleCopyProgress() != nullptr;
            QTest::mouseClick(&window->cmdCopy(), Qt::LeftButton);
            QTest::mouseClick(&window->cmdDelete(), Qt::LeftButton);
            QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            QTest::keyClicks(&window->txtCopyDirectory(), QStringLiteral("xyz"));
            // If this got through, the last entry, 2, would be selected. The test expects 1 at the
            // end.
            QTest::keyClick(&window->filWave(), Qt::Key_End);
            // Released only after all the input has been sent, so every click and key falls within
            // the running copy.
            gate->released = true;
        });
        input.start(5);
        QTest::mouseClick(&window->cmdCopy(), Qt::LeftButton);
        // Input that was merely postponed would take effect here. The timer is still running, so
        // it can close a dialog opened that way.
        QCoreApplication::processEvents();
        input.stop();

        QVERIFY(sent);
        // Confirms that the row tested the case it names and that the window did not appear early
        // or late.
        QCOMPARE(progressShown, showDelay == 0);
        QCOMPARE(gate->copies.load(), 1);
        QCOMPARE(window->txtMessage().Text(),
                 QStringLiteral("1 / a.wav を %1 にコピーしました").arg(destination));
        QCOMPARE(dir->contents(QStringLiteral("dest/a.wav")), contentsFor(QStringLiteral("a.wav")));
        QVERIFY(dir->exists(QStringLiteral("wave/a.wav")));
        // A second copy would have taken b.wav, the file selected after the first.
        QVERIFY(!dir->exists(QStringLiteral("dest/b.wav")));
        QCOMPARE(window->txtCopyDirectory().Text(), destination);
        QCOMPARE(window->OperationCount(), 1);
        QCOMPARE(window->filWave().ListIndex(), 1);
        QCOMPARE(window->FileIndex(), 1);
        QVERIFY(fakes->messages.shown.isEmpty());
        QVERIFY(!fakes->pointer.busy());
        QVERIFY(!visibleCopyProgress());
    }

private:
    // Not owned: the gate belongs to fakes->files and is valid from init until the fakes are
    // reset.
    GatedFileService* gate = nullptr;
    // Members are destroyed in reverse order, so the window goes before the fakes and the fakes
    // before the directory, the same order as in cleanup.
    std::unique_ptr<TestDir> dir;
    std::unique_ptr<FakeServiceSet> fakes;
    ApplicationInfo application;
    std::unique_ptr<frmChimlark32> window;
};

CHIMLARK_TEST_MAIN(MainWindowCommandsTest)
#include "mainwindowcommandstest.moc"
