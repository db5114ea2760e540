// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "commandfixture.h"
#include "commands/frmfilerename.h"
#include "core/platformerror.h"
#include "dialogtest.h"
#include "fakeservices.h"
#include "testdir.h"
#include "testmain.h"
#include "testscreen.h"
#include "widgets/commandbutton.h"
#include "widgets/fonts.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/textbox.h"

#include <QAccessible>
#include <QDir>

#include <sys/stat.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Opens the rename dialog on wave/take1.wav, types a name, presses a button or key, and checks the
// widgets, the messages, the dialog's result and the files on disk. init() provides the owner
// window and the file; the tests call open() themselves, so that one can prepare the disk
// beforehand. newFileName() tells the outcome: the typed name after a successful rename, and still
// the old name after a refusal, a failure or a cancel.
const QString ExtensionPrompt = QStringLiteral("拡張子が「．ＷＡＶ」になっていません");

// The obstacle that renameFailures() puts in the way. They arise at different moments: the
// existing name before the dialog opens, the missing directory after the name was typed, the
// read-only directory just around the click.
enum class Failure
{
    ExistingName,
    MissingDirectory,
    ReadOnlyDirectory
};

} // namespace

// Lets the enum be a column of test data for addColumn and QFETCH. The macro has to stand at
// global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Failure)

class FileRenameDialogTest : public DialogTest
{
    Q_OBJECT

private slots:
    void init()
    {
        openOwner();
        // The content identifies the file: later checks read "take one" to see that this very file
        // kept its name or got the new one.
        dir->createFile(QStringLiteral("wave/take1.wav"), "take one");
    }
    // The dialog was built with a pointer to the owner window, so it has to go first, while the
    // owner still exists.
    void cleanup()
    {
        dialog.reset();
        closeOwner();
    }

    void windowAndControls()
    {
        open();
        verifyDialogWindow(*dialog);
        // The toolkit's default size, not the owner's, in the main window's face whatever the locale.
        QCOMPARE(dialog->font(), defaultGothicFont());
        // Size and families are also checked on their own, so that the test does not rest on
        // defaultGothicFont() alone.
        QCOMPARE(dialog->font().pointSizeF(), QApplication::font().pointSizeF());
        QCOMPARE(dialog->font().families(), gothicFamilies());
        QCOMPARE(dialog->txtNewFileName().font(), defaultGothicFont());

        // Captions and places are checked against the hand-worked tables of the caption and
        // layout tests.
        // Centred by its outer size, frame included: with no font units, the design-time 513 x 246
        // and the offscreen frame of 2 px a side make 517 x 250, so (800 - 517) / 2 = 141.5
        // rounds to 142 and (800 - 250) / 2 = 275.
        verifyTestScreen();
        QCOMPARE(dialog->frameGeometry(), QRect(142, 275, 517, 250));
    }

    // What assistive technology reads for the controls a caption does not name, word for word.
    void assistiveNamesAndDescriptions_data()
    {
        // The first column is the object name by which the test finds the widget, so renaming the
        // control means changing it here too.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("txtNewFileName")
            << QStringLiteral("txtNewFileName") << QStringLiteral("新しいファイル名")
            << QStringLiteral("拡張子が .WAV の名前にします");
    }

    void assistiveNamesAndDescriptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        open();
        auto* widget = dialog->findChild<QWidget*>(control);
        QVERIFY(widget);
        // Asks through the accessibility interface, so the texts are compared as a screen reader
        // would receive them.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->text(QAccessible::Description), description);
    }

    // Sends Tab to whichever widget has the focus at that moment, so the walk follows the real
    // chain: text, Cancel, Rename and back to the text.
    void tabOrderRunsTextCancelRename()
    {
        open();
        QCOMPARE(QApplication::focusWidget(), &dialog->txtNewFileName());
        // Enable the rename button so that it can take the focus in turn.
        commitText(dialog->txtNewFileName(), QStringLiteral("take2.wav"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &dialog->cmdCancel());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &dialog->cmdRename());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &dialog->txtNewFileName());
    }

    // The text starts out equal to the old name, so there is nothing to rename yet and the button
    // is disabled.
    void opensWithTheOldNameAndRenameDisabled()
    {
        open();
        QCOMPARE(dialog->lblOldFileName().Caption(), QStringLiteral("take1.wav"));
        QCOMPARE(dialog->txtNewFileName().Text(), QStringLiteral("take1.wav"));
        QVERIFY(!dialog->cmdRename().isEnabled());
        QCOMPARE(QApplication::focusWidget(), &dialog->txtNewFileName());
    }

    // The button depends just on whether the text differs from the old name, compared exactly:
    // Take1.wav and take1.WAV count as different. Even an empty text enables it, as the extension
    // is not judged until the click.
    void renameEnabling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("old name") << QStringLiteral("take1.wav") << false;
        QTest::newRow("letter case only") << QStringLiteral("Take1.wav") << true;
        QTest::newRow("extension case only") << QStringLiteral("take1.WAV") << true;
        QTest::newRow("other name") << QStringLiteral("take2.wav") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("trailing space") << QStringLiteral("take1.wav ") << true;
    }
    void renameEnabling()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        open();
        // Enables the button first, so the row with the old name proves that it is switched off
        // again and not merely that it was never switched on.
        commitText(dialog->txtNewFileName(), QStringLiteral("something else.wav"));
        QVERIFY(dialog->cmdRename().isEnabled());
        if (typed.isEmpty())
            dialog->txtNewFileName().clear();
        else
            commitText(dialog->txtNewFileName(), typed);
        QCOMPARE(dialog->cmdRename().isEnabled(), enabled);
    }

    // A name passes if its last four characters are a dot and the plain letters WAV in either
    // case. So ".wav" alone passes, while "song.wave", the three characters "WAV" and a name with
    // a space at the end do not.
    void extensionTest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("song.wave") << QStringLiteral("song.wave") << false;
        QTest::newRow("song") << QStringLiteral("song") << false;
        QTest::newRow("Song.Wav") << QStringLiteral("Song.Wav") << true;
        QTest::newRow("mixed case") << QStringLiteral("x.wAv") << true;
        QTest::newRow("only the extension") << QStringLiteral(".wav") << true;
        QTest::newRow("shorter than four") << QStringLiteral("WAV") << false;
        // The message itself writes the extension in full-width letters, but a name typed that way
        // is refused.
        QTest::newRow("full-width extension") << QStringLiteral("song．ＷＡＶ") << false;
        QTest::newRow("full-width lower case") << QStringLiteral("song．ｗａｖ") << false;
        QTest::newRow("one full-width letter") << QStringLiteral("song.ＷAV") << false;
        // U+0410 looks like a Latin A but is another character, so comparing by appearance would
        // mislead here.
        QTest::newRow("Cyrillic A") << QStringLiteral("song.W\u0410V") << false;
        QTest::newRow("trailing space") << QStringLiteral("song.WAV ") << false;
        QTest::newRow("no dot") << QStringLiteral("songWAV") << false;
        QTest::newRow("Japanese name") << QStringLiteral("歌.WAV") << true;
    }
    // Refused names leave the dialog open with the extension message and the focus back in the
    // text; accepted ones are renamed and close it.
    void extensionTest()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        open();
        commitText(dialog->txtNewFileName(), typed);
        // Moves the focus off the text, so that finding it there after a refusal proves that the
        // dialog put it back.
        dialog->cmdRename().setFocus();
        dialog->cmdRename().click();
        const QString wave = dir->filePath(QStringLiteral("wave"));
        if (accepted) {
            QVERIFY(fakes->messages.shown.isEmpty());
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(dialog->newFileName(), typed);
            QCOMPARE(dir->contents(QStringLiteral("wave/") + typed), QByteArray("take one"));
        } else {
            QCOMPARE(fakes->messages.shown.size(), 1);
            QCOMPARE(fakes->messages.shown.first().prompt, ExtensionPrompt);
            QCOMPARE(fakes->messages.shown.first().style, MessageBoxService::OkStop);
            QCOMPARE(fakes->messages.shown.first().title, QStringLiteral("Chimlark32"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(QApplication::focusWidget(), &dialog->txtNewFileName());
            QCOMPARE(dialog->newFileName(), QStringLiteral("take1.wav"));
            // Hidden files are listed as well, so a stray file whose name begins with a dot would
            // also be noticed.
            QCOMPARE(QDir(wave).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("take1.wav")});
        }
    }

    void renameFailures_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("systemText");
        QTest::newRow("name exists") << Failure::ExistingName << systemErrorText(EEXIST);
        QTest::newRow("directory gone") << Failure::MissingDirectory << systemErrorText(ENOENT);
        QTest::newRow("directory read-only") << Failure::ReadOnlyDirectory << systemErrorText(EACCES);
    }
    // The system's reason follows "cannot rename"; the dialog stays open on the typed name and
    // nothing on disk changes.
    void renameFailures()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, systemText);
        const QString wave = dir->filePath(QStringLiteral("wave"));
        if (failure == Failure::ExistingName)
            dir->createFile(QStringLiteral("wave/take2.WAV"), "take two");
        open();
        // The extension is a valid one, so the click gets past that test and reaches the rename
        // itself.
        commitText(dialog->txtNewFileName(), QStringLiteral("take2.WAV"));
        dialog->cmdRename().setFocus();
        switch (failure) {
        case Failure::ExistingName:
            dialog->cmdRename().click();
            break;
        case Failure::MissingDirectory:
            // Removed just now, with the dialog already open, so that the rename is what finds the
            // directory missing.
            QVERIFY(QDir(wave).removeRecursively());
            dialog->cmdRename().click();
            break;
        case Failure::ReadOnlyDirectory:
            // Other users must be able to pass through the parent directory, or the attempt would
            // fail before it reached wave.
            chmod(QFile::encodeName(dir->path()).constData(), 0755);
            // 0555 allows entering and listing but not changing entries, and a rename changes
            // entries; hence EACCES.
            chmod(QFile::encodeName(wave).constData(), 0555);
            // Root is not held back by mode bits, so the click has to run without privileges for
            // the rename to be refused.
            runWithoutPrivileges([this] { dialog->cmdRename().click(); });
            // Gives the write permission back, so that the directory can be emptied when the test
            // is over.
            chmod(QFile::encodeName(wave).constData(), 0755);
            break;
        }
        QCOMPARE(fakes->messages.shown.size(), 1);
        QCOMPARE(fakes->messages.shown.first().prompt, QStringLiteral("改名出来ません\n\r") + systemText);
        QCOMPARE(fakes->messages.shown.first().style, MessageBoxService::OkStop);
        QCOMPARE(fakes->messages.shown.first().title, QStringLiteral("Chimlark32"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::focusWidget(), &dialog->txtNewFileName());
        QCOMPARE(dialog->txtNewFileName().Text(), QStringLiteral("take2.WAV"));
        QCOMPARE(dialog->newFileName(), QStringLiteral("take1.wav"));
        // With the directory gone there is no old file left to read.
        if (failure != Failure::MissingDirectory)
            QCOMPARE(dir->contents(QStringLiteral("wave/take1.wav")), QByteArray("take one"));
        // A rename onto an existing name must not replace that file: take2.WAV still holds its own
        // content.
        if (failure == Failure::ExistingName)
            QCOMPARE(dir->contents(QStringLiteral("wave/take2.WAV")), QByteArray("take two"));
        else
            QVERIFY(!dir->exists(QStringLiteral("wave/take2.WAV")));
    }

    // stillOpen and renamed are separate columns because the dialog can also close without
    // renaming, as on Escape.
    void keys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("focusOnCancel");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("Enter renames")
            << QStringLiteral("take2.wav") << false << int(Qt::Key_Return) << false << true;
        // Qt reports the keypad's Enter as a key of its own, different from Return, so both need a
        // row.
        QTest::newRow("keypad Enter renames")
            << QStringLiteral("take2.wav") << false << int(Qt::Key_Enter) << false << true;
        // Rename is disabled while the text equals the old name, so Enter has no button to press
        // and the dialog stays open.
        QTest::newRow("Enter on the old name does nothing")
            << QStringLiteral("take1.wav") << false << int(Qt::Key_Return) << true << false;
        QTest::newRow("Enter on Cancel cancels")
            << QStringLiteral("take2.wav") << true << int(Qt::Key_Return) << false << false;
        QTest::newRow("Escape cancels")
            << QStringLiteral("take2.wav") << false << int(Qt::Key_Escape) << false << false;
    }
    void keys()
    {
        QFETCH(QString, typed);
        QFETCH(bool, focusOnCancel);
        QFETCH(int, key);
        QFETCH(bool, stillOpen);
        QFETCH(bool, renamed);
        open();
        commitText(dialog->txtNewFileName(), typed);
        if (focusOnCancel)
            dialog->cmdCancel().setFocus();
        // The key goes to the widget with the focus: the text by default, or Cancel, which then
        // takes Enter for itself instead of leaving it to Rename.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dialog->isVisible(), stillOpen);
        QCOMPARE(dir->exists(QStringLiteral("wave/take2.wav")), renamed);
        QCOMPARE(dialog->newFileName(), renamed ? typed : QStringLiteral("take1.wav"));
        // The result is compared just for a closed dialog; one that is still open has not been
        // given its outcome yet.
        if (!stillOpen)
            QCOMPARE(dialog->result(), renamed ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(fakes->messages.shown.isEmpty());
    }

    // Closing the window by its frame must count as a cancel even though a valid new name has been
    // typed.
    void closeBoxCancels()
    {
        open();
        commitText(dialog->txtNewFileName(), QStringLiteral("take2.wav"));
        QVERIFY(dialog->close());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(dir->exists(QStringLiteral("wave/take1.wav")));
        QCOMPARE(dialog->newFileName(), QStringLiteral("take1.wav"));
    }

private:
    // Builds the dialog for take1.wav and shows it. The directory is handed over with its closing
    // slash and apart from the name. The empty FontUnits mean that no units were measured, which
    // gives the design-time size that windowAndControls() expects.
    void open()
    {
        dialog = std::make_unique<frmFileRename>(dir->filePath(QStringLiteral("wave")) + QStringLiteral("/"),
                                                 QStringLiteral("take1.wav"), FontUnits{}, fakes->services(),
                                                 owner.get());
        // The window must be active, since QApplication::focusWidget() reports just the focus of
        // the active window and many checks here depend on it.
        showActive(*dialog);
    }

    // Empty until open() is called, and emptied again by cleanup().
    std::unique_ptr<frmFileRename> dialog;
};

CHIMLARK_TEST_MAIN(FileRenameDialogTest)
#include "filerenamedialogtest.moc"
