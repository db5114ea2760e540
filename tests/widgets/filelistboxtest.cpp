// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filelistbox.h"

#include "core/platformerror.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"
#include "widgetdriving.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

using namespace chimlark;
using chimlark::test::TestDir;

namespace {

//! Counts how often the view measures or draws an entry.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The counters go up before the call passes on to the base class, so what the view lays out
    // and draws is the same as with a plain QStyledItemDelegate.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++sizeHints;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++paints;
        QStyledItemDelegate::paint(painter, option, index);
    }

    // Mutable because sizeHint() and paint() are const in the base class. The counts are not
    // reset, so a later reading includes everything since the delegate was made.
    mutable int sizeHints = 0;
    mutable int paints = 0;
};

// Reads the entries through ListCount() and List(), the list box's own answers, and not through
// the model, so a test comparing this checks what a window would be told.
QStringList names(const FileListBox& list)
{
    QStringList result;
    for (int i = 0; i < list.ListCount(); ++i)
        result.append(list.List(i));
    return result;
}

// Reads the selection model and not ListIndex(), so a test can hold the two against each other. An
// empty result means that nothing is shown as selected, whatever ListIndex() says.
QList<int> selectedRows(const FileListBox& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

//! QListView set up as the list box was while it placed every row itself: the view whose geometry,
//! keys and pixels the list box's arithmetic must reproduce.
class ReferenceList : public QListView
{
public:
    ReferenceList()
    {
        // These settings decide row heights, what a key may select and whether the view takes the
        // focus. If they drift from those of the list box, the comparisons fail for reasons that
        // have nothing to do with its arithmetic.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::StrongFocus);
    }
    using QListView::horizontalOffset;
    using QListView::moveCursor;
    using QListView::verticalOffset;
    using QListView::viewportSizeHint;
    using QListView::visualRegionForSelection;
};

// The scroll offsets, moveCursor() and the selection region are protected in Qt's views. Both
// views republish the same five functions, so the tests can put one question to each and compare
// the answers.
class OpenFileListBox : public FileListBox
{
public:
    using Action = CursorAction;
    // CursorAction is a protected enum of QAbstractItemView, so its values can be named only from
    // inside a subclass. The alias and this list let the test class, which is not a view, walk
    // through the ten cursor moves.
    static QList<Action> actions()
    {
        return {MoveUp,  MoveDown,   MoveLeft,     MoveRight, MoveHome,
                MoveEnd, MovePageUp, MovePageDown, MoveNext,  MovePrevious};
    }

    using FileListBox::horizontalOffset;
    using FileListBox::moveCursor;
    using FileListBox::verticalOffset;
    using FileListBox::viewportSizeHint;
    using FileListBox::visualRegionForSelection;
};

//! The list box and the reference over the same model and selection, side by side.
struct SideBySide
{
    // Declared before the reference because members are destroyed in reverse order: the reference
    // borrows this list's model and selection model, and so goes first.
    OpenFileListBox list;
    ReferenceList reference;
    //! The active window while neither view has the focus.
    QWidget elsewhere;
};

// Item views put off layout and painting by posting events, and handling those can post more.
// Three rounds let such a chain run out before geometry or pixels are read.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The range and page step show how many rows a view thinks it has and shows; visibility matters as
// well, since a bar takes room from the viewport. A QCOMPARE that fails here leaves this helper
// only: the caller runs on, and the test is merely marked as failed.
void compareBar(const QScrollBar* bar, const QScrollBar* expected)
{
    QCOMPARE(bar->minimum(), expected->minimum());
    QCOMPARE(bar->maximum(), expected->maximum());
    QCOMPARE(bar->pageStep(), expected->pageStep());
    QCOMPARE(bar->singleStep(), expected->singleStep());
    QCOMPARE(bar->value(), expected->value());
    QCOMPARE(bar->isVisible(), expected->isVisible());
}

//! Everything the two views show and answer with the list scrolled to this row.
void compareScrolledTo(SideBySide& views, int top)
{
    OpenFileListBox& list = views.list;
    ReferenceList& reference = views.reference;
    // This has to come before setValue(): a bar cuts the value to its range, and until the pending
    // layout has run that range still belongs to the old row count.
    settle(); // both have laid out what changed
    list.verticalScrollBar()->setValue(top);
    reference.verticalScrollBar()->setValue(top);
    settle();
    compareBar(list.verticalScrollBar(), reference.verticalScrollBar());
    compareBar(list.horizontalScrollBar(), reference.horizontalScrollBar());
    QCOMPARE(list.viewport()->geometry(), reference.viewport()->geometry());
    QCOMPARE(list.verticalOffset(), reference.verticalOffset());
    QCOMPARE(list.horizontalOffset(), reference.horizontalOffset());
    QCOMPARE(list.viewportSizeHint(), reference.viewportSizeHint());

    const QAbstractItemModel* model = list.model();
    const int rows = model->rowCount();
    // The first two and last two rows are probed wherever the list stands, as rows out of view
    // need right rectangles too. Numbers outside the model are let through on purpose: with top 0
    // the loop below starts at -2, index() gives an invalid index, and both views must answer
    // alike for it.
    QList<int> probed{0, 1, rows - 2, rows - 1};
    for (int row = top - 2; row < top + 30; ++row)
        probed.append(row);
    for (int row : std::as_const(probed)) {
        const QModelIndex index = model->index(row, 0);
        QCOMPARE(list.visualRect(index), reference.visualRect(index));
    }
    const QSize viewport = list.viewport()->size();
    // The columns take in the left edge, the middle, the last pixel and points just outside on
    // either side; the rows run from two pixels above the viewport to two below. Each pixel of
    // height is tried, because an error of one at a row boundary shows nowhere else.
    for (int x : {0, 3, viewport.width() / 2, viewport.width() - 1, viewport.width() + 2, -1}) {
        for (int y = -2; y <= viewport.height() + 2; ++y) {
            const QPoint point(x, y);
            // Compared by hand so that a failure can name the point and both rows. An invalid
            // index has row -1, which is how a point on no entry appears in the message.
            if (list.indexAt(point) != reference.indexAt(point))
                QFAIL(qPrintable(QStringLiteral("at %1,%2: row %3, the reference finds %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(list.indexAt(point).row())
                                     .arg(reference.indexAt(point).row())));
        }
    }
    QCOMPARE(list.visualRegionForSelection(list.selectionModel()->selection()),
             reference.visualRegionForSelection(reference.selectionModel()->selection()));
    // grab() renders the whole widget, so frame, scroll bars, elided text and selection colours
    // must match to the pixel. That holds only while both views are in the same active or inactive
    // state.
    QCOMPARE(list.grab().toImage(), reference.grab().toImage());
}

} // namespace

class FileListBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Runs first, before any other pattern has been matched in this process.
    void setPathReloadsAndSelectsNothing();
    void setPathFailureLeavesList_data();
    void setPathFailureLeavesList();
    void setListIndex_data();
    void setListIndex();
    void invalidListIndexChangesNothing_data();
    void invalidListIndexChangesNothing();
    void refreshRereadsAndSelectsNothing();
    void listOutsideRangeIsEmpty();
    void mouseClickRaisesClick();
    void controlClickKeepsSelection();
    void doubleClickRaisesDblClick();
    void keyboardMovesRaiseClick_data();
    void keyboardMovesRaiseClick();
    void tabbingInSelectsNothing();
    void largeDirectory_data();
    void largeDirectory();
    void geometryAsListView_data();
    void geometryAsListView();
    void keysAndScrollingAsListView_data();
    void keysAndScrollingAsListView();
    void insertAboveKeepsSelectionShown_data();
    void insertAboveKeepsSelectionShown();
    void dragCarriesEntry();

private:
    void showList();
    void listShapes();
    //! count entries take1.wav ... (and a last one wider than the list), shown in both views.
    std::unique_ptr<SideBySide> sideBySide(int count, bool longLast, QSize size);

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<FileListBox> m_list;
};

// Qt Test calls this before each test function and again for each data row, so no row sees files
// or a selection left by another. The pattern is set here, which is why the tests need only set a
// path.
void FileListBoxTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_list = std::make_unique<FileListBox>();
    m_list->setPattern(QStringLiteral("*.wav"));
}

// The list goes first, while the directory it shows is still there.
void FileListBoxTest::cleanup()
{
    m_list.reset();
    m_dir.reset();
}

// The fixed size matters to the tests that use it: a handful of entries leaves empty space below
// them, while 200 entries have to scroll. The window must be active before keys are sent to the
// list.
void FileListBoxTest::showList()
{
    m_list->resize(240, 320);
    m_list->show();
    m_list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_list.get()));
}

void FileListBoxTest::setPathReloadsAndSelectsNothing()
{
    m_dir->createWave(QStringLiteral("one/a.wav"));
    m_dir->createWave(QStringLiteral("one/b.wav"));
    m_dir->createWave(QStringLiteral("two/c.wav"));
    m_list->setPath(m_dir->filePath(QStringLiteral("one")));
    m_list->setListIndex(1);

    // The spies are made after the first setPath() and setListIndex(), so what those raise is not
    // counted.
    QSignalSpy pathChanges(m_list.get(), &FileListBox::PathChange);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);
    // A trailing separator and a detour are the same directory.
    m_list->setPath(m_dir->filePath(QStringLiteral("one/../two/")));
    // The path is kept in a tidied form: "one/../two/" reads back as "two" under the test
    // directory, without the detour or the separator at the end.
    QCOMPARE(m_list->Path(), m_dir->filePath(QStringLiteral("two")));
    QCOMPARE(names(*m_list), QStringList{QStringLiteral("c.wav")});
    QCOMPARE(m_list->ListIndex(), -1);
    QVERIFY(selectedRows(*m_list).isEmpty());
    QCOMPARE(pathChanges.count(), 1);
    QCOMPARE(clicks.count(), 0);

    // Writing the same path reads the directory again and still raises the event.
    m_list->setListIndex(0);
    // The new b.wav sorts ahead of c.wav, which was selected at row 0. A list that held on to the
    // row number would now have b.wav selected, and one that held on to the name would be at row
    // 1; the checks below want -1.
    m_dir->createWave(QStringLiteral("two/b.wav"));
    m_list->setPath(m_list->Path());
    QCOMPARE(names(*m_list), (QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")}));
    QCOMPARE(m_list->ListIndex(), -1);
    QVERIFY(selectedRows(*m_list).isEmpty());
    QCOMPARE(pathChanges.count(), 2);
}

void FileListBoxTest::setPathFailureLeavesList_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("unprivileged");

    // The third case is a directory that exists but cannot be listed; it depends on file
    // permissions, which a superuser is not held to. The flag marks the row that needs reduced
    // rights.
    QTest::newRow("missing") << QStringLiteral("missing") << false;
    QTest::newRow("a file") << QStringLiteral("here/a.wav") << false;
    QTest::newRow("unreadable") << QStringLiteral("locked") << true;
}

// A failed setPath() must leave path, entries, selection and events as they were. That means the
// new directory has to be read successfully before the old state is given up, and the three
// targets fail in different ways to check it.
void FileListBoxTest::setPathFailureLeavesList()
{
    QFETCH(QString, target);
    QFETCH(bool, unprivileged);
    // The test directory itself is opened to other accounts, so that the failure comes from
    // "locked" and not from a parent that cannot be entered.
    chimlark::test::setMode(m_dir->path(), 0755);
    m_dir->createWave(QStringLiteral("here/a.wav"));
    m_dir->createWave(QStringLiteral("here/b.wav"));
    m_dir->createWave(QStringLiteral("locked/c.wav"));
    // Mode 0311 has no read bit for anyone: names inside can be reached, but the directory cannot
    // be listed.
    chimlark::test::setMode(m_dir->filePath(QStringLiteral("locked")), 0311);
    const QString here = m_dir->filePath(QStringLiteral("here"));
    m_list->setPath(here);
    m_list->setListIndex(1);

    QSignalSpy pathChanges(m_list.get(), &FileListBox::PathChange);
    const QString path = m_dir->filePath(target);
    // Held around the one call that must fail and dropped straight after it, so the setup before
    // and the checks and cleanup afterwards run with the usual rights.
    std::unique_ptr<chimlark::test::Unprivileged> nobody;
    if (unprivileged)
        nobody = std::make_unique<chimlark::test::Unprivileged>();
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_list->setPath(path));
    nobody.reset();
    QCOMPARE(m_list->Path(), here);
    QCOMPARE(names(*m_list), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    QCOMPARE(m_list->ListIndex(), 1);
    QCOMPARE(selectedRows(*m_list), QList<int>{1});
    QCOMPARE(pathChanges.count(), 0);
}

void FileListBoxTest::setListIndex_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("clicks");

    // The columns are the entry selected beforehand, the index then written and the number of
    // Click events that writing it must raise. Writing an entry's index raises one, and writing -1
    // raises none, even when it takes a selection away: from 1 to -1 the count stays 0.
    QTest::newRow("first") << -1 << 0 << 1;
    QTest::newRow("last") << 0 << 2 << 1;
    // The window's Click handler must run again even when the entry was already selected.
    QTest::newRow("already selected") << 1 << 1 << 1;
    QTest::newRow("none") << 1 << -1 << 0;
    QTest::newRow("none, already none") << -1 << -1 << 0;
}

void FileListBoxTest::setListIndex()
{
    QFETCH(int, before);
    QFETCH(int, index);
    QFETCH(int, clicks);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        m_dir->createWave(QString::fromUtf8(name));
    m_list->setPath(m_dir->path());
    // With -1 nothing is written, so those rows start from the state setPath() leaves behind.
    if (before >= 0)
        m_list->setListIndex(before);

    QSignalSpy clickSpy(m_list.get(), &FileListBox::Click);
    // Starts at -2, which is neither an entry nor "none", so a handler that did not run cannot be
    // mistaken for one that saw -1.
    int indexInClick = -2;
    connect(m_list.get(), &FileListBox::Click, this, [&] { indexInClick = m_list->ListIndex(); });
    m_list->setListIndex(index);
    QCOMPARE(m_list->ListIndex(), index);
    QCOMPARE(clickSpy.count(), clicks);
    if (clicks > 0)
        QCOMPARE(indexInClick, index); // the handler sees the new selection
    QCOMPARE(selectedRows(*m_list), index >= 0 ? QList<int>{index} : QList<int>{});
}

void FileListBoxTest::invalidListIndexChangesNothing_data()
{
    QTest::addColumn<int>("index");
    // With three files the valid values are -1 to 2, so -2 and 3 are the nearest wrong ones on
    // either side.
    QTest::newRow("-2") << -2;
    QTest::newRow("ListCount") << 3;
    QTest::newRow("far past the end") << 32767;
    QTest::newRow("most negative") << -32768;
}

void FileListBoxTest::invalidListIndexChangesNothing()
{
    QFETCH(int, index);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        m_dir->createWave(QString::fromUtf8(name));
    m_list->setPath(m_dir->path());
    m_list->setListIndex(1);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);

    // Written out by hand instead of with QVERIFY_THROWS_EXCEPTION because the error's message is
    // checked too. QFAIL returns from the test, so a call that does not throw cannot slip through
    // to the checks below.
    try {
        m_list->setListIndex(index);
        QFAIL("no error");
    } catch (const PlatformError& error) {
        QVERIFY(!error.message().isEmpty());
    }
    QCOMPARE(m_list->ListIndex(), 1);
    QCOMPARE(selectedRows(*m_list), QList<int>{1});
    QCOMPARE(clicks.count(), 0);

    // An empty list takes -1 only.
    m_list->setPath(m_dir->createDirectory(QStringLiteral("empty")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_list->setListIndex(0));
    m_list->setListIndex(-1);
    QCOMPARE(m_list->ListIndex(), -1);
}

void FileListBoxTest::refreshRereadsAndSelectsNothing()
{
    m_dir->createWave(QStringLiteral("a.wav"));
    m_dir->createWave(QStringLiteral("b.wav"));
    m_list->setPath(m_dir->path());
    // Row 1 is b.wav here. After the refresh b.wav is at row 0 and c.wav at row 1, so keeping
    // either the row or the name would show up as an index other than -1.
    m_list->setListIndex(1);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);
    QSignalSpy pathChanges(m_list.get(), &FileListBox::PathChange);

    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("a.wav"))));
    m_dir->createWave(QStringLiteral("c.wav"));
    m_list->Refresh();
    QCOMPARE(names(*m_list), (QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")}));
    QCOMPARE(m_list->ListIndex(), -1);
    QVERIFY(selectedRows(*m_list).isEmpty());
    QCOMPARE(clicks.count(), 0);
    // Reading the directory again is not a change of path: setPath() with the same path raises
    // PathChange, and Refresh() does not.
    QCOMPARE(pathChanges.count(), 0);
    QCOMPARE(m_list->Path(), m_dir->path());
}

void FileListBoxTest::listOutsideRangeIsEmpty()
{
    m_dir->createWave(QStringLiteral("sub/a.wav"));
    m_list->setPath(m_dir->filePath(QStringLiteral("sub")));
    QCOMPARE(m_list->List(0), QStringLiteral("a.wav")); // the bare name, no directory
    // One past the end and -1 give an empty string and do not throw, unlike setListIndex(), which
    // refuses 1 here and takes -1 as "none".
    QCOMPARE(m_list->List(1), QString());
    QCOMPARE(m_list->List(-1), QString());
}

// Clicks go to the viewport, the child widget that receives the mouse in Qt's item views, at the
// centre of a row's rectangle. Three rows do not fill a list 320 high, so a point five pixels
// above the bottom lies on no entry.
void FileListBoxTest::mouseClickRaisesClick()
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        m_dir->createWave(QString::fromUtf8(name));
    m_list->setPath(m_dir->path());
    showList();
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);

    const QPoint second = m_list->visualRect(m_list->model()->index(1, 0)).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(m_list->ListIndex(), 1);
    QCOMPARE(selectedRows(*m_list), QList<int>{1});

    // The entry that is already current: still a click.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(m_list->ListIndex(), 1);

    const QPoint third = m_list->visualRect(m_list->model()->index(2, 0)).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(m_list->ListIndex(), 2);

    // Below the last entry: no entry, no click.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(10, m_list->viewport()->height() - 5));
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(m_list->ListIndex(), 2);
}

// A list box always has its ListIndex entry selected: a Ctrl+click on it must not leave the list
// showing no selection while ListIndex still names the entry.
void FileListBoxTest::controlClickKeepsSelection()
{
    m_dir->createWave(QStringLiteral("a.wav"));
    m_dir->createWave(QStringLiteral("b.wav"));
    m_list->setPath(m_dir->path());
    showList();
    m_list->setListIndex(0);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);

    const QPoint first = m_list->visualRect(m_list->model()->index(0, 0)).center();
    // In a plain single-selection view, Ctrl with a click or with Space on the selected entry
    // takes the selection away while the entry stays current. Those are the two ways in which
    // ListIndex and the visible selection could part.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    QCOMPARE(m_list->ListIndex(), 0);
    QCOMPARE(selectedRows(*m_list), QList<int>{0});
    m_list->setFocus();
    QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(m_list->ListIndex(), 0);
    QCOMPARE(selectedRows(*m_list), QList<int>{0});

    // Ctrl+Down moves the current entry: that entry is the selection.
    QTest::keyClick(m_list.get(), Qt::Key_Down, Qt::ControlModifier);
    // An empty selection reads as -1 here, so the check fails if ListIndex still names an entry
    // that is not shown as selected. It asks for agreement, not for a certain row.
    QCOMPARE(m_list->ListIndex(), selectedRows(*m_list).value(0, -1));
    QVERIFY(clicks.count() >= 1);
}

void FileListBoxTest::doubleClickRaisesDblClick()
{
    m_dir->createWave(QStringLiteral("a.wav"));
    m_dir->createWave(QStringLiteral("b.wav"));
    m_list->setPath(m_dir->path());
    showList();
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);
    QSignalSpy doubleClicks(m_list.get(), &FileListBox::DblClick);
    // ListIndex is read inside the handler because that is when a window acts on the entry: the
    // selection must already be in place when DblClick is raised. The -2 shows that no handler
    // ran.
    int indexInDoubleClick = -2;
    connect(m_list.get(), &FileListBox::DblClick, this, [&] { indexInDoubleClick = m_list->ListIndex(); });

    const QPoint second = m_list->visualRect(m_list->model()->index(1, 0)).center();
    test::doubleClick(*m_list->viewport(), second);
    QCOMPARE(doubleClicks.count(), 1);
    // The exact number of Click events is left open: a double click is made of several presses,
    // and one Click is all this test relies on.
    QVERIFY(clicks.count() >= 1);
    QCOMPARE(indexInDoubleClick, 1);

    test::doubleClick(*m_list->viewport(), QPoint(10, m_list->viewport()->height() - 5));
    QCOMPARE(doubleClicks.count(), 1);
}

void FileListBoxTest::keyboardMovesRaiseClick_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // A start of -1 selects nothing first. The other expected rows assume the 20 entries take0.wav
    // to take19.wav, so End lands on row 19.
    QTest::newRow("Down from nothing") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("Down") << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 19;
    QTest::newRow("Home") << 7 << int(Qt::Key_Home) << 0;
    // How far a page goes depends on the row height, and so on font and style. The -2 sends the
    // test to a looser check: from row 0 it must get beyond row 1, which a single step down would
    // not.
    QTest::newRow("PageDown") << 0 << int(Qt::Key_PageDown) << -2; // somewhere further down
}

void FileListBoxTest::keyboardMovesRaiseClick()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    for (int i = 0; i < 20; ++i)
        m_dir->createWave(QStringLiteral("take%1.wav").arg(i));
    m_list->setPath(m_dir->path());
    showList();
    m_list->setFocus();
    if (start >= 0)
        m_list->setListIndex(start);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);

    QTest::keyClick(m_list.get(), Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
    if (expected >= 0)
        QCOMPARE(m_list->ListIndex(), expected);
    else
        QVERIFY(m_list->ListIndex() > start + 1);
    QCOMPARE(selectedRows(*m_list), QList<int>{m_list->ListIndex()});
}

// Giving the list the focus is not a choice of file: the window would otherwise treat the first
// entry as selected while the list shows no selection.
void FileListBoxTest::tabbingInSelectsNothing()
{
    m_dir->createWave(QStringLiteral("a.wav"));
    m_dir->createWave(QStringLiteral("b.wav"));
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("x"), &window);
    auto* list = new FileListBox(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(list);
    list->setPattern(QStringLiteral("*.wav"));
    list->setPath(m_dir->path());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QSignalSpy clicks(list, &FileListBox::Click);

    QTest::keyClick(button, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(list->ListIndex(), -1);
    QVERIFY(selectedRows(*list).isEmpty());

    // The first key move then selects the first entry.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->ListIndex(), 0);
    QCOMPARE(clicks.count(), 1);
}

// The shapes are shared by the geometry and key tests. They cover a list with no need to scroll,
// one that scrolls, a name that calls for the horizontal bar, and heights that cut the last row.
// With longLast the wide name comes on top of count, so the last shape has two entries.
void FileListBoxTest::listShapes()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("longLast");
    QTest::addColumn<QSize>("size");

    QTest::newRow("five entries") << 5 << false << QSize(240, 320);
    QTest::newRow("three hundred") << 300 << false << QSize(240, 320);
    QTest::newRow("a last name wider than the list") << 300 << true << QSize(240, 320);
    QTest::newRow("a viewport not a whole number of rows") << 300 << false << QSize(200, 107);
    QTest::newRow("a row and a bit") << 300 << false << QSize(200, 45);
    QTest::newRow("one wide entry") << 1 << true << QSize(240, 100);
}

// Fills the test directory, shows it in the list box and then lends that list's model and
// selection model to the reference, so both views have the same rows and the same current entry.
// It returns with neither view active, the state in which their pixels can be compared.
std::unique_ptr<SideBySide> FileListBoxTest::sideBySide(int count, bool longLast, QSize size)
{
    const QByteArray base = QFile::encodeName(m_dir->path());
    QList<QByteArray> names;
    for (int i = 1; i <= count; ++i)
        names.append("take" + QByteArray::number(i) + ".wav");
    // "zz" sorts behind "take", so the wide entry is the last row, and a hundred letters are wider
    // than the lists used here.
    if (longLast)
        names.append("zz take " + QByteArray(100, 'w') + ".wav");
    for (const QByteArray& name : std::as_const(names))
        close(open((base + '/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    auto views = std::make_unique<SideBySide>();
    views->list.setPattern(QStringLiteral("*.wav"));
    views->list.setPath(m_dir->path());
    views->reference.setModel(views->list.model());
    // This has to follow setModel(), which gives a view a new selection model of its own. Sharing
    // it means that setListIndex() on the list box also moves the reference.
    views->reference.setSelectionModel(views->list.selectionModel());
    for (QWidget* view : {static_cast<QWidget*>(&views->list), static_cast<QWidget*>(&views->reference)}) {
        view->resize(size);
        view->show();
        // QVERIFY cannot be used here: it leaves with a plain return, and this function returns a
        // pointer. Going on without a shown window would compare views that were not laid out.
        if (!QTest::qWaitForWindowExposed(view))
            qFatal("the list was not shown");
    }
    views->elsewhere.show();
    views->elsewhere.activateWindow();
    if (!QTest::qWaitForWindowActive(&views->elsewhere))
        qFatal("no window took the focus");
    settle();
    return views;
}

// What the view shows and where it finds rows, against QListView over the same rows: at the top,
// in the middle and at the end, with an entry selected, with the focus, and after entries came and
// went under it.
void FileListBoxTest::geometryAsListView_data()
{
    listShapes();
}

void FileListBoxTest::geometryAsListView()
{
    QFETCH(int, count);
    QFETCH(bool, longLast);
    QFETCH(QSize, size);
    const std::unique_ptr<SideBySide> views = sideBySide(count, longLast, size);
    OpenFileListBox& list = views->list;
    const int rows = list.ListCount();
    // Values are cut to the bar's range, so asking for rows, one past the last entry, checks that
    // both views stop at the same place. In a list too short to scroll, the different tops come
    // down to 0.
    const QList<int> tops{0, 1, rows / 2, list.verticalScrollBar()->maximum(), rows};
    for (int top : tops) {
        compareScrolledTo(*views, top);
        if (QTest::currentTestFailed())
            return;
    }
    list.setListIndex(rows / 2);
    for (int top : tops) {
        compareScrolledTo(*views, top);
        if (QTest::currentTestFailed())
            return;
    }

    // With the focus: the current entry's focus frame.
    for (QWidget* view : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&views->reference)}) {
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        view->setFocus();
    }
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    settle();
    // Only one view can have the focus at a time, so the list's picture is kept until the
    // reference has been focused in its turn.
    const QImage focused = list.grab().toImage();
    views->reference.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&views->reference));
    views->reference.setFocus();
    settle();
    QCOMPARE(focused, views->reference.grab().toImage());
    // Takes the focus from both views again: the comparisons below grab them one after the other,
    // and an active view is drawn differently from an inactive one.
    views->elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&views->elsewhere));

    // An entry in at the top, one out at the end: the bars and the rows follow.
    m_dir->createFile(QStringLiteral("take0.wav"));
    // The list has not been told yet, so List(rows - 1) still names the removed file and can be
    // used for the report below. With 300 entries, take0.wav comes in at row 0 and take300.wav
    // goes, which leaves the count at 300 with each remaining row one further down.
    QVERIFY(QFile::remove(m_dir->filePath(list.List(rows - 1))));
    QVERIFY(list.followChanges({"take0.wav", QFile::encodeName(list.List(rows - 1))}));
    QCOMPARE(list.ListCount(), rows);
    compareScrolledTo(*views, list.verticalScrollBar()->value());
    if (QTest::currentTestFailed())
        return;
    m_dir->createFile(QStringLiteral("zzz.wav"));
    QVERIFY(list.followChanges({"zzz.wav"}));
    // The bar's maximum is read before compareScrolledTo() does its own settling, so the added row
    // must already be laid out for that maximum to count it.
    settle();
    compareScrolledTo(*views, list.verticalScrollBar()->maximum());
}

// Where each key takes the current entry, and where each kind of scroll to an entry leaves the
// list, against QListView.
void FileListBoxTest::keysAndScrollingAsListView_data()
{
    listShapes();
}

void FileListBoxTest::keysAndScrollingAsListView()
{
    QFETCH(int, count);
    QFETCH(bool, longLast);
    QFETCH(QSize, size);
    const std::unique_ptr<SideBySide> views = sideBySide(count, longLast, size);
    OpenFileListBox& list = views->list;
    ReferenceList& reference = views->reference;
    const QAbstractItemModel* model = list.model();
    const int rows = list.ListCount();
    const QList<int> probed{0, 1, 2, rows / 2, rows - 3, rows - 2, rows - 1};

    using Action = OpenFileListBox::Action;
    const QList<Action> actions = OpenFileListBox::actions();
    // Asked before an entry has been made current, because a first key press has to start
    // somewhere, and the two views must choose the same place.
    for (Action action : actions)
        QCOMPARE(list.moveCursor(action, {}), reference.moveCursor(action, {})); // nothing current
    for (int row : probed) {
        // Short lists give numbers outside the model: with two entries, rows - 3 is -1. Repeated
        // rows do no harm.
        if (row < 0 || row >= rows)
            continue;
        // NoUpdate moves the current entry without selecting it, and moveCursor() starts from the
        // current entry. One call serves both views, since the selection model is shared.
        list.selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
        settle();
        for (Action action : actions) {
            const QModelIndex moved = list.moveCursor(action, {});
            const QModelIndex expected = reference.moveCursor(action, {});
            QVERIFY2(moved == expected,
                     qPrintable(QStringLiteral("from row %1, action %2: row %3, the reference %4")
                                    .arg(row)
                                    .arg(int(action))
                                    .arg(moved.row())
                                    .arg(expected.row())));
        }
    }

    const QList<QAbstractItemView::ScrollHint> hints{
        QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtTop,
        QAbstractItemView::PositionAtBottom, QAbstractItemView::PositionAtCenter};
    // Starting at the top, in the middle and at the end puts the target row above, inside and
    // below the shown rows, and a scroll hint is worked out differently in these cases. Both bars
    // go back to the start before each hint, as the previous one has moved them.
    for (int start : {0, rows / 2, rows}) {
        for (int row : probed) {
            if (row < 0 || row >= rows)
                continue;
            for (QAbstractItemView::ScrollHint hint : hints) {
                list.verticalScrollBar()->setValue(start);
                reference.verticalScrollBar()->setValue(start);
                list.scrollTo(model->index(row, 0), hint);
                reference.scrollTo(model->index(row, 0), hint);
                QVERIFY2(list.verticalScrollBar()->value() == reference.verticalScrollBar()->value(),
                         qPrintable(QStringLiteral("from %1 to row %2, hint %3: at %4, the reference at %5")
                                        .arg(start)
                                        .arg(row)
                                        .arg(int(hint))
                                        .arg(list.verticalScrollBar()->value())
                                        .arg(reference.verticalScrollBar()->value())));
            }
        }
    }

    // The keys themselves, pressed in each view from the same entry and the same scroll.
    for (int key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Home,
                    Qt::Key_Down, Qt::Key_PageDown}) {
        // Each key carries on from where the one before ended, so PageDown is tried from several
        // positions. Entry and scroll are noted before the inner loop because the first view's key
        // press changes the shared current entry.
        const int from = list.currentIndex().row();
        const int top = list.verticalScrollBar()->value();
        QList<std::pair<int, int>> reached;
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(&list), static_cast<QAbstractItemView*>(&reference)}) {
            list.selectionModel()->setCurrentIndex(model->index(from, 0),
                                                   QItemSelectionModel::ClearAndSelect);
            // Set after the current entry, because making an entry current can itself scroll a
            // view to it.
            list.verticalScrollBar()->setValue(top);
            reference.verticalScrollBar()->setValue(top);
            view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(view));
            view->setFocus();
            QTest::keyClick(view, Qt::Key(key));
            settle();
            reached.append({view->currentIndex().row(), view->verticalScrollBar()->value()});
        }
        QCOMPARE(reached.first(), reached.last());
    }
}
// 100 000 entries: every name is there, and the view neither measures nor draws them one by one.
void FileListBoxTest::largeDirectory_data()
{
    QTest::addColumn<int>("count");
    // Both counts are held to the same fixed limits, so work that grew with the number of entries
    // would fail here without any timing.
    QTest::newRow("placed at once") << 100000;
    // Half as many again: nothing the view does grows with the count.
    QTest::newRow("150 001 entries") << 150001;
}

void FileListBoxTest::largeDirectory()
{
    QFETCH(int, count);
    const QString big = m_dir->createDirectory(QStringLiteral("big"));
    const QByteArray base = QFile::encodeName(big);
    for (int i = 1; i <= count; ++i) {
        const QByteArray name = base + "/f" + QByteArray::number(i) + ".wav";
        const int fd = open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        close(fd);
    }
    // The delegate is in place and the list is shown before the path is set, so measuring done
    // while loading is counted. A view does not own its delegate; the parent given here is what
    // deletes it.
    auto* delegate = new CountingDelegate(m_list.get());
    m_list->setItemDelegate(delegate);
    showList();

    m_list->setPath(big);
    QCoreApplication::processEvents();
    QCOMPARE(m_list->ListCount(), count);
    QCOMPARE(m_list->List(0), QStringLiteral("f1.wav"));
    // Numbers in names are ordered by value: plain text order would put f10.wav second, and the
    // last row would not be the highest number.
    QCOMPARE(m_list->List(1), QStringLiteral("f2.wav"));
    QCOMPARE(m_list->List(count - 1), QStringLiteral("f%1.wav").arg(count));
    QVERIFY2(delegate->sizeHints < 100, qPrintable(QString::number(delegate->sizeHints)));
    QVERIFY2(delegate->paints < 100, qPrintable(QString::number(delegate->paints)));

    // The last entry can be reached and is scrolled into view.
    m_list->setListIndex(count - 1);
    QCoreApplication::processEvents();
    const QRect last = m_list->visualRect(m_list->model()->index(count - 1, 0));
    QVERIFY(m_list->viewport()->rect().intersects(last));
    // The count runs on from loading, so fewer than 200 covers both the load and the jump from the
    // first rows to the last.
    QVERIFY2(delegate->sizeHints < 200, qPrintable(QString::number(delegate->sizeHints)));
}

// An entry that comes in above the selected one moves it down a row; the list keeps the rows it
// scrolled to, unless the selected entry would leave the view, which then follows it.
void FileListBoxTest::insertAboveKeepsSelectionShown_data()
{
    QTest::addColumn<int>("upFromLastShown");
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<int>("movedDown");

    // In the first row, entry 146 is selected, three above the last whole row. It becomes 147, the
    // bar stays and the entry is drawn one row lower. In the second, entry 149 becomes 150 and
    // would drop out of view, so the bar moves by one and the entry stays at the same height.
    QTest::newRow("selected in the middle") << 3 << 0 << 1;
    QTest::newRow("selected on the last whole row") << 0 << 1 << 0;
}

void FileListBoxTest::insertAboveKeepsSelectionShown()
{
    QFETCH(int, upFromLastShown);
    QFETCH(int, scrolled);
    QFETCH(int, movedDown);
    const QByteArray base = QFile::encodeName(m_dir->path());
    for (int i = 1; i <= 200; ++i)
        close(open((base + "/take" + QByteArray::number(i) + ".wav").constData(),
                   O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    m_list->setPath(m_dir->path());
    showList();
    // Row 149 scrolled into view from the top is the last row shown whole.
    m_list->setListIndex(149);
    // The call before this one has set the scroll position. This row is at or above that last one
    // and already in view, so selecting it is meant to leave the bar alone.
    m_list->setListIndex(149 - upFromLastShown);
    QCoreApplication::processEvents();
    const int selected = m_list->ListIndex();
    const QString name = m_list->List(selected);
    const int top = m_list->verticalScrollBar()->value();
    const QRect before = m_list->visualRect(m_list->model()->index(selected, 0));
    QVERIFY(m_list->viewport()->rect().contains(before));
    const int rowHeight = before.height();

    m_dir->createFile(QStringLiteral("take0.wav"));
    // The file is created first and then reported by name. The list is told of the change here and
    // does not have to notice it, so the test does not wait on notifications.
    QVERIFY(m_list->followChanges({"take0.wav"}));
    QCoreApplication::processEvents();
    QCOMPARE(m_list->ListIndex(), selected + 1);
    QCOMPARE(m_list->List(m_list->ListIndex()), name);
    QCOMPARE(selectedRows(*m_list), QList<int>{selected + 1});
    QCOMPARE(m_list->verticalScrollBar()->value(), top + scrolled);
    const QRect after = m_list->visualRect(m_list->model()->index(selected + 1, 0));
    // The bar and the drawn row must add up: one step of the bar is one row, so scrolled plus
    // movedDown is 1 in both cases.
    QCOMPARE(after, before.translated(0, movedDown * rowHeight));
    QVERIFY(m_list->viewport()->rect().contains(after));
    // Asks the other way round, from a point to a row, so that drawing and hit testing cannot
    // disagree after the insertion.
    QCOMPARE(m_list->indexAt(after.center()).row(), selected + 1);
}

// An entry dragged out carries its file, with the image of its row held where it was pressed.
void FileListBoxTest::dragCarriesEntry()
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        m_dir->createWave(QString::fromUtf8(name));
    m_list->setPath(m_dir->path());
    showList();
    const QRect second = m_list->visualRect(m_list->model()->index(1, 0));
    const QPoint pressed = second.center();

    // The drag object may be deleted once the drag has ended, and a QPointer then turns null
    // instead of dangling. What the checks need is copied out while it still exists.
    QPointer<QDrag> drag;
    bool seen = false;
    QList<QUrl> urls;
    QSize image;
    QPoint hotSpot;
    // Finds the drag among the list's child objects and copies its contents once; later calls
    // change nothing. It does nothing until a drag exists, so it can be called at any moment.
    const auto look = [&] {
        if (!drag)
            drag = m_list->findChild<QDrag*>();
        if (!drag || seen)
            return;
        seen = true;
        urls = drag->mimeData()->urls();
        image = drag->pixmap().deviceIndependentSize().toSize();
        hotSpot = drag->hotSpot();
    };
    // The drag runs its own loop until it is dropped or given up.
    QTimer during;
    // The mouse move that starts the drag may not return until the drag is over, so the test reads
    // and ends it from this timer. Escape is pressed only after the contents have been copied, and
    // again on later ticks until the loop has ended.
    connect(&during, &QTimer::timeout, this, [&] {
        look();
        if (seen)
            QTest::keyClick(m_list.get(), Qt::Key_Escape);
    });
    during.start(0);
    QTest::mousePress(m_list->viewport(), Qt::LeftButton, {}, pressed);
    QTest::mouseMove(m_list->viewport(), pressed + QPoint(1, 0));
    // A view starts a drag only once the pointer has gone further than startDragDistance() from
    // the press. Three times that distance is well past it.
    QTest::mouseMove(m_list->viewport(), pressed + QPoint(1, 3 * QApplication::startDragDistance()));
    // Covers a drag that did not run a loop of its own, in which case the timer had no chance to
    // fire.
    look();
    during.stop();
    QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, {}, pressed);

    QVERIFY(seen);
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls.first().toLocalFile(), m_dir->filePath(QStringLiteral("b.wav")));
    // The pixmap's size is taken in device-independent pixels, so the comparison with the row's
    // rectangle also holds on a scaled screen.
    QCOMPARE(image, second.size());
    // The hot spot is the press measured from the row's corner. For a row at (0, 17) that is 200
    // by 17, the centre is (99, 25) and the hot spot (99, 8), which keeps the image under the
    // pointer as the row was.
    QCOMPARE(hotSpot, pressed - second.topLeft());
}

CHIMLARK_TEST_MAIN(FileListBoxTest)
#include "filelistboxtest.moc"
