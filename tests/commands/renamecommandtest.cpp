// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"
#include "commands/frmfilerename.h"
#include "services/messageboxservice.h"
#include "services/pointerservice.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

#include <QDir>
#include <QFileInfo>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Builds the log line a rename is expected to leave. The count is substituted first and the name
// last, so a percent sign inside a name is not taken for a placeholder. For example, 0 and
// beta.WAV give "0 / beta.WAV に改名しました".
QString renameLine(int count, const QString& name)
{
    return QStringLiteral("%1 / %2 に改名しました").arg(count).arg(name);
}

enum class Closing
{
    CancelButton,
    EscapeKey,
    CloseBox
};

} // namespace

// Needed so that QTest can store a Closing value in a data column. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Closing)

class RenameCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so files renamed by one case
    // are not seen by the next. Tests that never call select() work on a.wav, the first entry.
    void init()
    {
        f = std::make_unique<CommandFixture>();
        f->openWaveDirectory({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
    }
    void cleanup() { f.reset(); }

    void renamesReselectsAndLogs()
    {
        f->select(1);
        QString shownName;
        QString directory;
        QString newName;
        // The handler has to be registered before rename() is called, because the dialog is open
        // only while that call runs. Names and directory are copied into locals so they can be
        // compared after it returns.
        f->whenModalOpens([&](QWidget& modal) {
            auto* dialog = qobject_cast<frmFileRename*>(&modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), f->window.get());
            shownName = dialog->lblOldFileName().Caption();
            directory = dialog->directory();
            commitText(dialog->txtNewFileName(), QStringLiteral("beta.WAV"));
            dialog->cmdRename().click();
            newName = dialog->newFileName();
        });
        f->rename();

        // Shows that the handler really ran; the checks inside it would otherwise be skipped
        // unnoticed.
        QCOMPARE(f->modalsSeen(), 1);
        QCOMPARE(shownName, QStringLiteral("b.wav"));
        QCOMPARE(directory, f->wavePath() + QStringLiteral("/"));
        QCOMPARE(newName, QStringLiteral("beta.WAV"));
        QVERIFY(!f->dir.exists(QStringLiteral("wave/b.wav")));
        QCOMPARE(f->waveContents(QStringLiteral("beta.WAV")), contentsFor(QStringLiteral("b.wav")));
        // The index is looked up by name, so the test does not depend on where the list sorts
        // beta.WAV. The list's own selection and FileIndex must both agree with it.
        const int index = int(f->entries().indexOf(QStringLiteral("beta.WAV")));
        QVERIFY(index >= 0);
        QCOMPARE(f->filWave->ListIndex(), index);
        QCOMPARE(f->FileIndex, index);
        // The logged count is 0 because nothing was copied or deleted before the rename.
        QCOMPARE(f->logLines(), QStringList{renameLine(0, QStringLiteral("beta.WAV"))});
        QCOMPARE(f->OperationCount, 0);
        QVERIFY(f->fakes->messages.shown.isEmpty());
    }

    // Letter case counts when the file is found again: a neighbour that differs only in case is
    // not the renamed file.
    void reselectsByExactName()
    {
        // Entry 0 is a.wav, renamed to B.wav while b.wav stays beside it. This needs a file system
        // that tells the two names apart.
        f->select(0);
        f->whenModalOpens([](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), QStringLiteral("B.wav"));
            dialog.cmdRename().click();
        });
        f->rename();
        QVERIFY(f->entries().contains(QStringLiteral("b.wav")));
        // Reads the name at the selected index, so a selection that landed on b.wav would fail
        // here whatever the sort order.
        QCOMPARE(f->filWave->List(f->filWave->ListIndex()), QStringLiteral("B.wav"));
        QCOMPARE(f->waveContents(QStringLiteral("B.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->logLines(), QStringList{renameLine(0, QStringLiteral("B.wav"))});
    }

    // A Japanese name has to survive the text box, the disk, the file list and the log unchanged.
    void typedInAnotherScript()
    {
        const QString name = QStringLiteral("新しい録音・第二版.WAV");
        f->whenModalOpens([&](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), name);
            // Checked before the click, so that text lost in the box can be told from text lost in
            // the rename.
            QCOMPARE(dialog.txtNewFileName().Text(), name);
            dialog.cmdRename().click();
        });
        f->rename();
        QCOMPARE(f->filWave->List(f->filWave->ListIndex()), name);
        QCOMPARE(f->waveContents(name), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->logLines(), QStringList{renameLine(0, name)});
    }

    void closedWithoutRenaming_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::newRow("cancel button") << Closing::CancelButton;
        QTest::newRow("escape") << Closing::EscapeKey;
        QTest::newRow("close box") << Closing::CloseBox;
    }
    // However the dialog is left without a rename, nothing changes and nothing is logged.
    void closedWithoutRenaming()
    {
        QFETCH(Closing, closing);
        // The last entry is chosen so that a selection falling back to the first one would be
        // noticed.
        f->select(2);
        QString newName;
        f->whenModalOpens([&](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            // A new name is typed before leaving, which shows that the typed text is dropped:
            // newFileName() still gives c.wav below.
            commitText(dialog.txtNewFileName(), QStringLiteral("never.WAV"));
            switch (closing) {
            case Closing::CancelButton:
                dialog.cmdCancel().click();
                break;
            case Closing::EscapeKey:
                // The key goes to whichever widget has the focus, as a real key press would.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Closing::CloseBox:
                dialog.close();
                break;
            }
            QVERIFY(!dialog.isVisible());
            newName = dialog.newFileName();
        });
        f->rename();
        QCOMPARE(f->modalsSeen(), 1);
        QCOMPARE(f->entries(),
                 (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")}));
        QVERIFY(!f->dir.exists(QStringLiteral("wave/never.WAV")));
        QCOMPARE(newName, QStringLiteral("c.wav"));
        QCOMPARE(f->filWave->ListIndex(), 2);
        QCOMPARE(f->FileIndex, 2);
        QVERIFY(f->logLines().isEmpty());
    }

    // Renaming a.wav to the existing b.wav is refused: one message appears, the dialog stays open
    // and both files keep their contents. The cancel afterwards closes the dialog so that rename()
    // can return.
    void failedRenameThenCancelLogsNothing()
    {
        f->whenModalOpens([](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), QStringLiteral("b.wav"));
            dialog.cmdRename().click();
            QVERIFY(dialog.isVisible());
            dialog.cmdCancel().click();
        });
        f->rename();
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        QCOMPARE(f->waveContents(QStringLiteral("a.wav")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->waveContents(QStringLiteral("b.wav")), contentsFor(QStringLiteral("b.wav")));
        QCOMPARE(f->filWave->ListIndex(), 0);
        QVERIFY(f->logLines().isEmpty());
    }

    // A relative path moves the file into that directory; no entry holds it afterwards, so the
    // log names it as typed and nothing is selected.
    void nameThatLeavesTheDirectory()
    {
        // Created beside the wave directory, so that "../keep/take1.WAV" resolves to it from
        // there.
        f->dir.createDirectory(QStringLiteral("keep"));
        const QString typed = QStringLiteral("../keep/take1.WAV");
        f->whenModalOpens([&](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), typed);
            dialog.cmdRename().click();
        });
        f->rename();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QCOMPARE(f->dir.contents(QStringLiteral("keep/take1.WAV")), contentsFor(QStringLiteral("a.wav")));
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")}));
        QCOMPARE(f->filWave->ListIndex(), -1);
        // Two entries remain, at indexes 0 and 1, so FileIndex ends one past the last of them
        // while the list itself reports -1.
        QCOMPARE(f->FileIndex, 2);
        QCOMPARE(f->logLines(), QStringList{renameLine(0, typed)});
    }

    // Possible once the last file was deleted, since cmdRename stays enabled.
    void nothingSelectedDoesNothing()
    {
        f->filWave->setListIndex(-1);
        // No dialog is expected. Should one open after all, this closes it and the test fails on
        // the count instead of waiting for input.
        f->whenModalOpens([](QWidget& modal) { modal.close(); });
        f->rename();
        // Gives a dialog opened through the event loop the chance to appear before the count is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(f->modalsSeen(), 0);
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QVERIFY(f->logLines().isEmpty());
        QCOMPARE(f->namesIn(QStringLiteral("wave")).size(), 3);
    }

    // The rename has happened when the directory goes away before the list is read again: the
    // log still records it, and the failure is shown.
    void directoryGoneBeforeTheReread()
    {
        f->whenModalOpens([&](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            // The target lies outside the wave directory, so the renamed file survives the removal
            // below.
            commitText(dialog.txtNewFileName(), QStringLiteral("../moved.WAV"));
            dialog.cmdRename().click();
            // Runs after the rename but before rename() gets control back, so the reread of the
            // list meets a missing directory.
            QVERIFY(QDir(f->wavePath()).removeRecursively());
        });
        f->rename();
        QVERIFY(f->dir.exists(QStringLiteral("moved.WAV")));
        QCOMPARE(f->logLines(), QStringList{renameLine(0, QStringLiteral("../moved.WAV"))});
        QCOMPARE(f->fakes->messages.shown.size(), 1);
        QCOMPARE(f->fakes->messages.shown.first().style, MessageBoxService::OkOnly);
        QVERIFY(!f->fakes->messages.shown.first().prompt.isEmpty());
        // The pointer must be back to its default even though the reread failed.
        QCOMPARE(f->fakes->pointer.changes.last(), PointerService::Default);
    }

    // The count is that of the copies and deletions; a rename neither raises nor overflows it.
    void countIsCarriedNotIncremented()
    {
        // The largest signed 16-bit value, so an increment would show either as an overflow
        // message or as a changed count.
        f->OperationCount = 32767;
        f->whenModalOpens([](QWidget& modal) {
            auto& dialog = static_cast<frmFileRename&>(modal);
            commitText(dialog.txtNewFileName(), QStringLiteral("x.WAV"));
            dialog.cmdRename().click();
        });
        f->rename();
        QVERIFY(f->fakes->messages.shown.isEmpty());
        QCOMPARE(f->OperationCount, 32767);
        QCOMPARE(f->logLines(), QStringList{renameLine(32767, QStringLiteral("x.WAV"))});
    }

private:
    std::unique_ptr<CommandFixture> f;
};

CHIMLARK_TEST_MAIN(RenameCommandTest)
#include "renamecommandtest.moc"
