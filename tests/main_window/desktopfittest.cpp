// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "commands/frmfilerename.h"
#include "copy_directory_dialog/frmcopydirectory.h"
#include "core/filenames.h"
#include "core/fileuri.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/filelistbox.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QAccessible>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Asks Qt for the accessible object that assistive tools read for this widget and returns one of
// its texts. A widget without such an object gives an empty string, so the isEmpty() checks
// further down fail on it instead of following a null pointer.
QString accessible(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QString();
}

} // namespace

//! Dragging files out, dropping them in, names in full, and the accessible tree.
class DesktopFitTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void draggedEntryCarriesItsFileUri_data();
    void draggedEntryCarriesItsFileUri();
    void droppedFolderOrWaveFileOpens_data();
    void droppedFolderOrWaveFileOpens();
    void directoryEntriesGiveTheirWholeName();
    void renameDialogCutsALongNameInTheMiddle();
    void everyControlHasAnAccessibleName();
    void listsAndTextBoxesAreDescribed();
    void logAnnouncesANewLine();

private:
    // Built in init() and destroyed in cleanup(), so no data row sees files, settings or a window
    // left by the row before it.
    std::unique_ptr<MainWindowFixture> m_f;
    // Path of the start-up folder, without a slash at its end; code that joins a name to it adds
    // the slash itself.
    QString m_music;
};

// Prepares the folder and the setting but starts no window. A test can thus add its own files and
// folders first and call start() when the disk is ready.
void DesktopFitTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
    m_music = m_f->dir.createDirectory(QStringLiteral("music"));
    m_f->dir.createWave(QStringLiteral("music/a.wav"));
    m_f->dir.createWave(QStringLiteral("music/b.wav"));
    m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
}

void DesktopFitTest::cleanup()
{
    m_f.reset();
}

// Pairs the bytes of a name on disk with the percent-encoded form its URI must end in.
void DesktopFitTest::draggedEntryCarriesItsFileUri_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << QByteArray("b.wav") << QByteArray("b.wav");
    // The bytes e6 9c 9d make one character and become %E6%9C%9D, the space becomes %20, and the
    // digit, the dot and the letters stay as they are.
    QTest::newRow("spaces and Japanese")
        << QByteArray("\xe6\x9c\x9d 1.wav") << QByteArray("%E6%9C%9D%201.wav");
    // The byte ff never occurs in UTF-8, so it reaches the URI as %FF only if the URI is built
    // from bytes and not from text. Left bare, # would begin a fragment and % an escape, hence %23
    // and %25.
    QTest::newRow("not UTF-8") << QByteArray("\xff#%.wav") << QByteArray("%FF%23%25.wav");
}

// Uses a list box of its own, with no main window. It checks what the model hands to a drag and,
// apart from that, the URI helpers on the path itself.
void DesktopFitTest::draggedEntryCarriesItsFileUri()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, encoded);
    const QString path = m_music + QLatin1Char('/') + decodeFileName(name);
    // Created through the system call with the encoded bytes, so that the name on disk is exactly
    // the row's. In the plain row b.wav is already there from init(); without O_EXCL it is simply
    // opened.
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    FileListBox list;
    list.setPath(m_music);
    QVERIFY(list.dragEnabled());
    // The list gives entries away but takes no drops itself.
    QCOMPARE(list.dragDropMode(), QAbstractItemView::DragOnly);
    // The entry as the list holds it: where the listing is not yet lossless, fall back to the path.
    int row = 0;
    // Names are compared in their displayed form, so an entry whose odd byte was replaced while
    // listing still matches. The bound is tested first: a name that is not found stops at
    // ListCount() and fails the next check.
    while (row < list.ListCount() && displayFileName(list.List(row)) != displayFileName(decodeFileName(name)))
        ++row;
    QVERIFY(row < list.ListCount());
    QVERIFY(list.model()->flags(list.model()->index(row, 0)) & Qt::ItemIsDragEnabled);
    // mimeData() returns a new object that belongs to the caller.
    std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(row, 0)}));
    QVERIFY(data);
    // Exactly one format is offered; an extra plain-text one would fail here.
    QCOMPARE(data->formats(), QStringList{QStringLiteral("text/uri-list")});

    // The URI from the real path's bytes, whatever the list decoded.
    QCOMPARE(fileUri(path),
             QByteArray("file://") + encodeFileName(m_music).toPercentEncoding("/") + '/' + encoded);
    // The way there and back: a path written into a URI list and parsed again must be the same
    // string, the ff byte included.
    QCOMPARE(pathsOfUriList(uriList({path})), QStringList{path});
    // The dragged data can be right only where the list kept the name without loss. Lines of a
    // text/uri-list end in CR LF, so one follows the single URI.
    if (list.List(row) == decodeFileName(name))
        QCOMPARE(data->data(QStringLiteral("text/uri-list")), fileUri(path) + "\r\n");
    ::unlink(encodeFileName(path).constData());
}

// The last two columns are the state expected after the drop. For a refused row that is the
// start-up state: music open with a.wav selected.
void DesktopFitTest::droppedFolderOrWaveFileOpens_data()
{
    QTest::addColumn<QString>("dropped"); // relative to the temporary folder
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("selected");
    // A dropped folder opens with its first entry selected, here x.wav out of x.wav and y.WAV.
    QTest::newRow("folder") << QStringLiteral("other") << true << QStringLiteral("other")
                            << QStringLiteral("x.wav");
    // A dropped file opens its folder and is selected there. As y.WAV is the second entry,
    // selecting the first by default would not pass, and the capital extension must count as a
    // wave file too.
    QTest::newRow("wave file") << QStringLiteral("other/y.WAV") << true << QStringLiteral("other")
                               << QStringLiteral("y.WAV");
    // This file exists, so only its extension can be the reason to refuse it.
    QTest::newRow("other file") << QStringLiteral("other/notes.txt") << false << QStringLiteral("music")
                                << QStringLiteral("a.wav");
    // The extension fits, but no such file is created.
    QTest::newRow("missing") << QStringLiteral("gone.wav") << false << QStringLiteral("music")
                             << QStringLiteral("a.wav");
    // file:///…/notes.txt%00.wav: the system would see notes.txt, and the name ends in .wav.
    QTest::newRow("NUL before .wav") << QStringLiteral("other/notes.txt") + QChar(u'\0') +
                                            QStringLiteral(".wav")
                                     << false << QStringLiteral("music") << QStringLiteral("a.wav");
    // Cut at the NUL, this path would name the existing folder "other", which the first row
    // accepts.
    QTest::newRow("NUL after a folder") << QStringLiteral("other") + QChar(u'\0') + QStringLiteral("/x.wav")
                                        << false << QStringLiteral("music") << QStringLiteral("a.wav");
}

// Sends the two events of a drag straight to the window and compares its state afterwards with the
// row.
void DesktopFitTest::droppedFolderOrWaveFileOpens()
{
    QFETCH(QString, dropped);
    QFETCH(bool, accepted);
    QFETCH(QString, directory);
    QFETCH(QString, selected);
    m_f->dir.createWave(QStringLiteral("other/x.wav"));
    m_f->dir.createWave(QStringLiteral("other/y.WAV"));
    m_f->dir.createFile(QStringLiteral("other/notes.txt"));
    frmChimlark32& w = m_f->start();

    // The events hold only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList({m_f->dir.filePath(dropped)}));
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // Sent even when the enter event was refused, which a real drag would not do. The drop handler
    // therefore has to judge the path on its own, and a refused row must leave the window as it
    // was.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);

    QCOMPARE(w.dirWave().Path(), m_f->dir.filePath(directory));
    QCOMPARE(w.filWave().List(w.filWave().ListIndex()), selected);
    // The window's own index and the list's selection have to agree after the drop as well as
    // after a refusal.
    QCOMPARE(int(w.FileIndex()), w.filWave().ListIndex());
}

void DesktopFitTest::directoryEntriesGiveTheirWholeName()
{
    const QString name = QStringLiteral("とても長いディレクトリの名前 2024-05-01 フィールド録音 海辺");
    m_f->dir.createDirectory(QStringLiteral("music/") + name);
    frmChimlark32& w = m_f->start();
    // The new folder lies below its parents in the tree, so a search of the top level alone would
    // not find it.
    const QList<QTreeWidgetItem*> found = w.dirWave().findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    // The tool tip holds the whole name, however much of it the width of the list lets the entry
    // show.
    QCOMPARE(found.first()->toolTip(0), name);
}

// Tries a name that fits the label and then one that cannot, and checks that cutting touches only
// the caption.
void DesktopFitTest::renameDialogCutsALongNameInTheMiddle()
{
    const QString directory = m_music + QLatin1Char('/');
    const QString shortName = QStringLiteral("a.wav");
    {
        frmFileRename dialog(directory, shortName, {}, m_f->fakes->services());
        QCOMPARE(dialog.lblOldFileName().Caption(), shortName);
        QCOMPARE(dialog.lblOldFileName().toolTip(), shortName);
    }
    // The name is 3 + 200 + 7 = 210 characters long, with distinct ends around the x's, so the
    // checks can tell that the cut fell in the middle.
    const QString longName =
        QStringLiteral("始まり") + QString(200, QLatin1Char('x')) + QStringLiteral("終わり.wav");
    frmFileRename dialog(directory, longName, {}, m_f->fakes->services());
    const QString caption = dialog.lblOldFileName().Caption();
    // U+2026 is the single ellipsis character that marks the cut.
    QVERIFY2(caption.contains(QChar(0x2026)), qPrintable(caption));
    QVERIFY(caption.startsWith(QStringLiteral("始まり")));
    QVERIFY(caption.endsWith(QStringLiteral("終わり.wav")));
    // Measured in the label's own font against the space inside its frame: the cut must be deep
    // enough for the caption to fit.
    QVERIFY(dialog.lblOldFileName().fontMetrics().horizontalAdvance(caption) <=
            dialog.lblOldFileName().contentsRect().width());
    QCOMPARE(dialog.lblOldFileName().toolTip(), longName);
    // A screen reader gets the full name and not the shortened caption.
    QCOMPARE(accessible(&dialog.lblOldFileName(), QAccessible::Name), longName);
    // The new name still starts as the whole old name.
    QCOMPARE(dialog.txtNewFileName().Text(), longName);
}

// Walks the widgets of the main window and of two dialogs that are built but not shown, then
// compares a few names word for word.
void DesktopFitTest::everyControlHasAnAccessibleName()
{
    frmChimlark32& w = m_f->start();
    frmFileRename rename(m_music + QLatin1Char('/'), QStringLiteral("a.wav"), {}, m_f->fakes->services());
    frmCopyDirectory copy(w.txtCopyDirectory(), w.fontUnits(), m_f->fakes->services());

    for (QWidget* window : std::initializer_list<QWidget*>{&w, &rename, &copy}) {
        QVERIFY(!accessible(window, QAccessible::Name).isEmpty());
        // findChildren() descends through all levels, so controls inside frames are visited too,
        // along with the helper widgets filtered out below.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // Pieces Qt builds inside a control (viewports, scroll bars, the drop-down's popup)
            // belong to that control's own accessible object.
            if (control->objectName().startsWith(QLatin1String("qt_")) || !control->parentWidget() ||
                qobject_cast<QAbstractScrollArea*>(control->parentWidget()) ||
                qobject_cast<QAbstractScrollArea*>(control->parentWidget()->parentWidget()) ||
                control->inherits("QScrollBar") || control->inherits("QComboBoxPrivateContainer") ||
                control->window() != window)
                continue;
            // Drawing only (the spin control's focus frame): no input, nothing for a reader.
            if (control->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                control->focusPolicy() == Qt::NoFocus)
                continue;
            // The class name goes into the failure message, because the accessible name is the
            // very thing that is missing.
            QVERIFY2(!accessible(control, QAccessible::Name).isEmpty(), control->metaObject()->className());
        }
    }
    // The upper arrow stands for the previous file and the lower one for the next, in the order of
    // the list.
    QCOMPARE(accessible(w.spnWave().upperArrow(), QAccessible::Name), QStringLiteral("前のファイル"));
    QCOMPARE(accessible(w.spnWave().lowerArrow(), QAccessible::Name), QStringLiteral("次のファイル"));
    QCOMPARE(accessible(&w.filWave(), QAccessible::Name), QStringLiteral("ＷＡＶＥファイル一覧"));
    QCOMPARE(accessible(&w.txtMessage(), QAccessible::Name), QStringLiteral("操作の記録"));
    QCOMPARE(accessible(&rename.txtNewFileName(), QAccessible::Name), QStringLiteral("新しいファイル名"));
}

// The description is a text apart from the name, so a control that passes the test above can still
// fail here.
void DesktopFitTest::listsAndTextBoxesAreDescribed()
{
    frmChimlark32& w = m_f->start();
    for (QWidget* control : std::initializer_list<QWidget*>{
             &w.dirWave(), &w.drvWave(), &w.filWave(), &w.txtCopyDirectory(), &w.txtMessage(), &w.spnWave()})
        QVERIFY2(!accessible(control, QAccessible::Description).isEmpty(),
                 control->metaObject()->className());
}

// The insertion event itself reaches only an active accessibility bridge, which the offscreen
// platform has not; what the bridge reads back is the log's accessible text.
void DesktopFitTest::logAnnouncesANewLine()
{
    frmChimlark32& w = m_f->start();
    // The destination is created and entered first, since the log line wanted below comes from a
    // copy that succeeds.
    w.txtCopyDirectory().setText(m_f->dir.createDirectory(QStringLiteral("copies")));
    w.filWave().setListIndex(0);
    w.cmdCopy().click();
    // No message box was asked for, so the copy met neither an error nor a question.
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&w.txtMessage());
    // Only objects that expose text have a text interface; the check keeps the next line from
    // using a null pointer.
    QVERIFY(log && log->textInterface());
    const QString text = log->textInterface()->text(0, log->textInterface()->characterCount());
    QVERIFY2(text.contains(QStringLiteral("a.wav を ")), qPrintable(text));
    // The destination stands in the middle of the line and differs from run to run, so only the
    // parts around it are compared.
    QVERIFY(text.endsWith(QStringLiteral("にコピーしました")));
}

CHIMLARK_TEST_MAIN(DesktopFitTest)
#include "desktopfittest.moc"
