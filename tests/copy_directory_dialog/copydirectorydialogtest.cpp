// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/platformerror.h"
#include "dialogtest.h"
#include "fakeservices.h"
#include "testdir.h"
#include "testmain.h"
#include "testscreen.h"
#include "widgetdriving.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/fonts.h"
#include "widgets/textbox.h"

#include <QAccessible>
#include <QDir>
#include <QInputMethodEvent>
#include <QTreeWidgetItemIterator>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Works on the text alone and does not ask whether the path exists: /a/b/../c/ becomes /a/c. It
// brings the current directory into the form in which the directory list reports its path.
QString cleaned(const QString& path)
{
    return QDir::cleanPath(path);
}

// The ways to leave the dialog other than OK. Each is one data row of
// closingWithoutOkChangesNothing.
enum class Closing
{
    CancelButton,
    EscapeKey,
    CloseBox
};

} // namespace

// Needed so that a test data column can hold the enum. It must stand outside any namespace and
// before the first use as a column type.
Q_DECLARE_METATYPE(Closing)

class CopyDirectoryDialogTest : public DialogTest
{
    Q_OBJECT

private slots:
    void init()
    {
        // Comes first because the owner window and the test directory are used right below.
        openOwner();
        dir->createDirectory(QStringLiteral("dest/sub"));
        dir->createDirectory(QStringLiteral("other"));
        // The text box plays the main window's destination field. The owner is its parent and
        // deletes it, so the raw pointer is renewed for each test.
        mainText = new TextBox(owner.get());
        mainText->show();
    }
    void cleanup()
    {
        // The dialog is a child of the owner. Closing the owner first could delete it there, and
        // the unique_ptr would then delete it a second time.
        dialog.reset();
        closeOwner();
    }

    void windowAndControls()
    {
        open();
        verifyDialogWindow(*dialog);
        // The buttons use the Gothic face; the other controls keep the toolkit's default size, in
        // the same face whatever the locale.
        for (const CommandButton* button : {&dialog->cmdCancel(), &dialog->cmdOK()}) {
            QCOMPARE(button->font().families(), gothicFamilies());
            QCOMPARE(button->font().pointSizeF(), 9.75);
        }
        QCOMPARE(dialog->txtCopyDirectory().font(), defaultGothicFont());
        QCOMPARE(dialog->dirCopy().font(), defaultGothicFont());
        QCOMPARE(dialog->dirCopy().font().pointSizeF(), QApplication::font().pointSizeF());

        // Captions and places are checked against the hand-worked tables of the caption and
        // layout tests.
        // Centred by its outer size, frame included: with no font units, the design-time 414 x 224
        // and the offscreen frame of 2 px a side make 418 x 228, so (800 - 418) / 2 = 191 and
        // (800 - 228) / 2 = 286.
        verifyTestScreen();
        // The position holds only for the screen size checked just above, and the size only
        // without font units, which is how open() builds the dialog.
        QCOMPARE(dialog->frameGeometry(), QRect(191, 286, 418, 228));
    }

    // What assistive technology reads for the controls a caption does not name, word for word.
    void assistiveNamesAndDescriptions_data()
    {
        // The first column is the object name by which the test finds the control, so these
        // strings must match the names set in the dialog.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("drvCopy") << QStringLiteral("drvCopy") << QStringLiteral("ドライブ")
                                 << QStringLiteral("コピー先のドライブを選びます");
        QTest::newRow("dirCopy") << QStringLiteral("dirCopy") << QStringLiteral("ディレクトリ一覧")
                                 << QStringLiteral(
                                        "ダブルクリックまたは Enter で、そのディレクトリを開きます");
        QTest::newRow("txtCopyDirectory")
            << QStringLiteral("txtCopyDirectory") << QStringLiteral("コピー先のディレクトリ")
            << QStringLiteral("ＯＫで、このディレクトリがコピー先になります");
    }

    void assistiveNamesAndDescriptions()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        open();
        auto* widget = dialog->findChild<QWidget*>(control);
        QVERIFY(widget);
        // The interface is asked rather than the widget's own property, so the test sees what Qt
        // finally reports. Qt owns the interface, and it is not deleted here.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->text(QAccessible::Description), description);
    }

    // Five Tab presses make a full round: directory list, Cancel, OK, text box and back to the
    // drive list. Ending on the starting control proves that the chain closes.
    void opensOnTheDriveListAndTabsInOrder()
    {
        open();
        QCOMPARE(QApplication::focusWidget(), &dialog->drvCopy());
        const QList<QWidget*> order{&dialog->dirCopy(), &dialog->cmdCancel(), &dialog->cmdOK(),
                                    &dialog->txtCopyDirectory(), &dialog->drvCopy()};
        for (QWidget* next : order) {
            // The key goes to whichever widget has the focus now, so each step starts where the
            // last one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void loadsFromTheMainText_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("expectedRelative");
        // The expected path is given only for usable rows. The others leave it empty, since the
        // test then compares with the current directory and the original text.
        QTest::newRow("directory") << QStringLiteral("dest") << true << QStringLiteral("dest");
        QTest::newRow("trailing separator")
            << QStringLiteral("dest/sub/") << true << QStringLiteral("dest/sub");
        QTest::newRow("dot segments")
            << QStringLiteral("dest/sub/../sub/.") << true << QStringLiteral("dest/sub");
        QTest::newRow("missing directory") << QStringLiteral("nowhere/at/all") << false << QString();
        // This path exists but is no directory, which must count as unusable just like a missing
        // one.
        QTest::newRow("a file") << QStringLiteral("dest/file.wav") << false << QString();
    }
    // A usable start text moves the directory list there and takes its form of the path;
    // anything else leaves the list where it starts and the text as the main window had it.
    void loadsFromTheMainText()
    {
        QFETCH(QString, relative);
        QFETCH(bool, usable);
        QFETCH(QString, expectedRelative);
        dir->createFile(QStringLiteral("dest/file.wav"));
        // Joined by hand so that trailing separators and dot segments reach the dialog as written.
        // For dest/sub/../sub/. the dialog must then show dest/sub.
        const QString text = dir->path() + QStringLiteral("/") + relative;
        // Set before open(), because the dialog takes its starting text from this box while it
        // opens.
        mainText->setText(text);
        open();
        if (usable) {
            QCOMPARE(dialog->dirCopy().Path(), dir->filePath(expectedRelative));
            QCOMPARE(dialog->txtCopyDirectory().Text(), dir->filePath(expectedRelative));
        } else {
            QCOMPARE(dialog->dirCopy().Path(), cleaned(QDir::currentPath()));
            QCOMPARE(dialog->txtCopyDirectory().Text(), text);
        }
        // The caret stands at the end whether or not the text was usable. The cast gives both
        // sides of the comparison the same type.
        QCOMPARE(dialog->txtCopyDirectory().SelStart(), int(dialog->txtCopyDirectory().Text().size()));
        // Opening may tidy the path in the dialog, but the main window's text stays as it was,
        // with its trailing separator or dots.
        QCOMPARE(mainText->Text(), text);
        QVERIFY(fakes->messages.shown.isEmpty());
    }

    void emptyDestinationOpensOnTheStartingDirectory()
    {
        open();
        QCOMPARE(dialog->dirCopy().Path(), cleaned(QDir::currentPath()));
        // The list stands on the current directory, yet the text stays empty: the starting
        // directory is not offered as a destination until one is chosen.
        QCOMPARE(dialog->txtCopyDirectory().Text(), QString());
        // Choosing a directory fills the text box with its path.
        dialog->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
        QCOMPARE(dialog->txtCopyDirectory().Text(), dir->filePath(QStringLiteral("other")));
    }

    // Enter on the directory list opens the highlighted directory rather than pressing OK.
    void enterOnTheDirectoryListOpensTheEntry()
    {
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        open();
        DirListBox& list = dialog->dirCopy();
        QTreeWidgetItem* sub = nullptr;
        // Walks the items of the tree at every depth, since sub lies below its parent directories.
        // The iterator yields null at the end.
        for (QTreeWidgetItemIterator it(&list); *it; ++it) {
            if ((*it)->text(0) == QStringLiteral("sub"))
                sub = *it;
        }
        // Stops the test before a null item is made current.
        QVERIFY(sub);
        list.setFocus();
        // This only highlights the entry. The list's path stays at dest until Enter opens it.
        list.setCurrentItem(sub);
        QTest::keyClick(&list, Qt::Key_Return);
        // A dialog still open and a main text still at dest show that Enter did not reach the OK
        // button.
        QVERIFY(dialog->isVisible());
        QCOMPARE(list.Path(), dir->filePath(QStringLiteral("dest/sub")));
        QCOMPARE(dialog->txtCopyDirectory().Text(), dir->filePath(QStringLiteral("dest/sub")));
        QCOMPARE(mainText->Text(), dir->filePath(QStringLiteral("dest")));
    }

    // Load never sets the drive list: a destination on another drive leaves it on its start.
    void loadNeverSetsTheDrive()
    {
        const QString volume = dir->createDirectory(QStringLiteral("vol"));
        dir->createDirectory(QStringLiteral("vol/music"));
        // The roots are set before open(), so the drive list is filled with them. The volume is an
        // ordinary directory inside the test directory.
        fakes->volumes.roots = {QStringLiteral("/"), volume};
        mainText->setText(dir->filePath(QStringLiteral("vol/music")));
        open();
        // The two lists disagree on purpose: the drive list shows the root while the directory
        // list already stands inside the other volume.
        QCOMPARE(dialog->drvCopy().Drive(), QStringLiteral("/"));
        QCOMPARE(dialog->dirCopy().Path(), dir->filePath(QStringLiteral("vol/music")));
    }

    void changingTheDriveMovesTheList()
    {
        const QString volume = dir->createDirectory(QStringLiteral("vol"));
        fakes->volumes.roots = {QStringLiteral("/"), volume};
        open();
        DriveListBox& drives = dialog->drvCopy();
        // The entry is found by the root path stored as its data, not by its visible label. An
        // unknown root would give -1 and select nothing, and the checks below would fail.
        drives.setCurrentIndex(drives.findData(volume));
        QVERIFY(fakes->messages.shown.isEmpty());
        // Changing the drive moves the directory list to the volume's root, and the list's change
        // in turn fills the text box, so both show the same path.
        QCOMPARE(dialog->dirCopy().Path(), volume);
        QCOMPARE(dialog->txtCopyDirectory().Text(), volume);
    }

    // A drive that cannot be used is reported with its reason after a CR; the drive list keeps
    // it while the directory list and the text stay where they were.
    void unavailableDriveShowsTheDriveError()
    {
        const QString volume = dir->createDirectory(QStringLiteral("card"));
        fakes->volumes.roots = {QStringLiteral("/"), volume};
        // The volume stays among the roots, so it can be chosen, and its directory exists. The
        // failure therefore comes only from its being marked unavailable.
        fakes->volumes.unavailable = {volume};
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        open();
        DriveListBox& drives = dialog->drvCopy();
        drives.setCurrentIndex(drives.findData(volume));

        // Makes sure there is exactly one message before first() reads it.
        QCOMPARE(fakes->messages.shown.size(), 1);
        const ShownMessage message = fakes->messages.shown.first();
        // The prompt is the fixed sentence, a carriage return, the reason, a colon with a space,
        // and the path of the volume.
        QCOMPARE(message.prompt,
                 QStringLiteral("ドライブの選択でエラーが発生しました\rデバイスが準備されていません。: ") +
                     volume);
        QCOMPARE(message.style, MessageBoxService::OkCancelExclamation);
        QCOMPARE(message.title, QStringLiteral("Chimlark：ドライブ選択のエラー"));
        // The failed choice is not taken back, so the drive list and the directory list now point
        // to different places.
        QCOMPARE(drives.Drive(), volume);
        QCOMPARE(dialog->dirCopy().Path(), dir->filePath(QStringLiteral("dest")));
        QCOMPARE(dialog->txtCopyDirectory().Text(), dir->filePath(QStringLiteral("dest")));
        QVERIFY(dialog->isVisible());
    }

    // Whatever was typed is handed over as it stands, even a directory that does not exist.
    void okWritesTheTypedTextBackUnchecked()
    {
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        open();
        // The trailing space matters: it must arrive in the main text as well, which shows that
        // the path is not trimmed.
        const QString typed = QStringLiteral("/no/such/place/保存先 ");
        // With everything selected, the committed text replaces the old path instead of being
        // added to it.
        dialog->txtCopyDirectory().selectAll();
        // The text contains Japanese characters, so it is delivered as an input method would
        // commit it and not as single key presses.
        QInputMethodEvent event;
        event.setCommitString(typed);
        QApplication::sendEvent(&dialog->txtCopyDirectory(), &event);
        dialog->cmdOK().click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(mainText->Text(), typed);
    }

    void enterPressesOk()
    {
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        open();
        // Moves the text away from its starting value, so finding other in the main text proves
        // that OK wrote it back.
        dialog->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
        dialog->txtCopyDirectory().setFocus();
        // In the text box Enter goes on to OK, unlike in the directory list, where it opens an
        // entry.
        QTest::keyClick(&dialog->txtCopyDirectory(), Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(mainText->Text(), dir->filePath(QStringLiteral("other")));
    }

    void closingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::newRow("cancel button") << Closing::CancelButton;
        QTest::newRow("escape") << Closing::EscapeKey;
        QTest::newRow("close box") << Closing::CloseBox;
    }
    void closingWithoutOkChangesNothing()
    {
        QFETCH(Closing, closing);
        // The trailing separator makes a second change visible. The dialog shows dest without it,
        // so writing back even the unchanged directory would alter the main text.
        const QString start = dir->filePath(QStringLiteral("dest")) + QStringLiteral("/");
        mainText->setText(start);
        open();
        dialog->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
        switch (closing) {
        case Closing::CancelButton:
            dialog->cmdCancel().click();
            break;
        case Closing::EscapeKey:
            // Sent to the focused control, as a real key press would be, so it has to find its way
            // from there to the dialog.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Closing::CloseBox:
            QVERIFY(dialog->close());
            break;
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(mainText->Text(), start);
    }

    // The caret follows every change to the end of the text, typing in the middle included.
    void caretStaysAtTheEnd()
    {
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        open();
        TextBox& text = dialog->txtCopyDirectory();
        QCOMPARE(text.SelStart(), int(text.Text().size()));
        text.setFocus();
        // One place in, just after the leading slash. Typing x turns /tmp/dest into /xtmp/dest,
        // and the caret must then be at the end instead of at 2.
        text.setCursorPosition(1);
        QTest::keyClick(&text, Qt::Key_X);
        QCOMPARE(text.Text(), QStringLiteral("/x") + dir->filePath(QStringLiteral("dest")).mid(1));
        QCOMPARE(text.SelStart(), int(text.Text().size()));
        // Moved to the front first, so that the caret's position at the end can only come from the
        // change of directory.
        text.setCursorPosition(0);
        dialog->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
        QCOMPARE(text.SelStart(), int(text.Text().size()));
    }

    // The browse button's handler: a modal dialog over the owner, gone once it has closed.
    void showCopyDirectoryDialogRunsModally()
    {
        mainText->setText(dir->filePath(QStringLiteral("dest")));
        // A QPointer turns null when its object is destroyed, so it can be read after the call
        // without touching a deleted dialog.
        QPointer<QWidget> seen;
        // Kept apart from the pointer, which is null both when the dialog was destroyed and when
        // it never opened.
        bool opened = false;
        whenModalOpens(
            [&](QWidget& shown) {
                auto* modal = qobject_cast<frmCopyDirectory*>(&shown);
                QVERIFY(modal);
                opened = true;
                seen = modal;
                QCOMPARE(modal->parentWidget(), owner.get());
                modal->dirCopy().setPath(dir->filePath(QStringLiteral("other")));
                modal->cmdOK().click();
            },
            owner.get());
        // Blocks until the dialog has closed, which is why the handler that presses OK is set up
        // before it.
        showCopyDirectoryDialog(*mainText, {}, fakes->services(), owner.get());
        QVERIFY(opened);
        QVERIFY(seen.isNull());
        QCOMPARE(mainText->Text(), dir->filePath(QStringLiteral("other")));
        // The owner lives on after the call, so a dialog left among its children would pile up
        // with each use of the browse button.
        QVERIFY(owner->findChildren<frmCopyDirectory*>().isEmpty());
    }

private:
    // Tests set the main text and the volumes before calling this, since the dialog takes both up
    // as it opens. Called again, it would replace the previous dialog.
    void open()
    {
        dialog = std::make_unique<frmCopyDirectory>(*mainText, FontUnits{}, fakes->services(), owner.get());
        showActive(*dialog);
    }

    TextBox* mainText = nullptr;
    // Holds the dialog of the tests that use open(). The modal test leaves it empty, because
    // showCopyDirectoryDialog makes its own.
    std::unique_ptr<frmCopyDirectory> dialog;
};

CHIMLARK_TEST_MAIN(CopyDirectoryDialogTest)
#include "copydirectorydialogtest.moc"
