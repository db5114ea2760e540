// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/filelistbox.h"

#include "core/platformerror.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"
#include "widgetdriving.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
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

    mutable int sizeHints = 0;
    mutable int paints = 0;
};

void symlinkOrDie(const QString& target, const QString& link)
{
    if (symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        qFatal("cannot create the link %s", qPrintable(link));
}

QStringList names(const FileListBox& list)
{
    QStringList result;
    for (int i = 0; i < list.ListCount(); ++i)
        result.append(list.List(i));
    return result;
}

QList<int> selectedRows(const FileListBox& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

} // namespace

class FileListBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Runs first, before any other pattern has been matched in this process.
    void patternDoesNotDependOnHistory();
    void listsWaveFilesOnly();
    void pattern_data();
    void pattern();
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

private:
    void showList();

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<FileListBox> m_list;
};

void FileListBoxTest::init()
{
    m_dir = std::make_unique<TestDir>();
    m_list = std::make_unique<FileListBox>();
    m_list->setPattern(QStringLiteral("*.wav"));
}

void FileListBoxTest::cleanup()
{
    m_list.reset();
    m_dir.reset();
}

void FileListBoxTest::showList()
{
    m_list->resize(240, 320);
    m_list->show();
    m_list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_list.get()));
}

// The compiled form of a pattern must belong to the pattern: an empty pattern once matched every
// name or none, depending on which pattern had been matched before it.
void FileListBoxTest::patternDoesNotDependOnHistory()
{
    const NamePattern empty{QString()};
    const bool before = empty.matches(QStringLiteral("a.wav"));
    QVERIFY(NamePattern(QStringLiteral("t?ke.wav")).matches(QStringLiteral("take.wav")));
    QCOMPARE(empty.matches(QStringLiteral("a.wav")), before);
    QVERIFY(!NamePattern(QStringLiteral("t?ke.wav")).matches(QStringLiteral("a.wav")));
    QVERIFY(NamePattern(QStringLiteral("a.*")).matches(QStringLiteral("A.WAV")));
}

void FileListBoxTest::listsWaveFilesOnly()
{
    const QString wav = m_dir->createDirectory(QStringLiteral("wav"));
    const QStringList listed{
        QStringLiteral("a.wav"),          QStringLiteral("B.WAV"),       QStringLiteral("c.Wav"),
        QStringLiteral("café.wav"),       QStringLiteral("d.wAv"),       QStringLiteral("ro.wav"),
        QStringLiteral("take02.wav"),     QStringLiteral("take2.wav"),   QStringLiteral("take10.wav"),
        QStringLiteral("with space.wav"), QStringLiteral("テイク1.wav"), QStringLiteral("🎵 song.wav")};
    for (const QString& name : listed)
        m_dir->createWave(QStringLiteral("wav/") + name);
    chimlark::test::setMode(m_dir->filePath(QStringLiteral("wav/ro.wav")), 0444);
    m_dir->createFile(QStringLiteral("target.bin"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("target.bin")), wav + QStringLiteral("/link.wav"));
    // Left out: hidden, other extensions, not regular files.
    m_dir->createWave(QStringLiteral("wav/.hidden.wav"));
    m_dir->createFile(QStringLiteral("wav/notes.txt"));
    m_dir->createFile(QStringLiteral("wav/wav"));
    m_dir->createFile(QStringLiteral("wav/x.wave"));
    m_dir->createFile(QStringLiteral("wav/x.wav.txt"));
    m_dir->createDirectory(QStringLiteral("wav/folder.wav"));
    m_dir->createDirectory(QStringLiteral("wav/.config"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("wav/folder.wav")), wav + QStringLiteral("/dirlink.wav"));
    symlinkOrDie(m_dir->filePath(QStringLiteral("nowhere")), wav + QStringLiteral("/dangling.wav"));
    QCOMPARE(mkfifo(QFile::encodeName(wav + QStringLiteral("/pipe.wav")).constData(), 0644), 0);

    m_list->setPath(wav);

    QStringList expected = listed;
    expected.insert(5, QStringLiteral("link.wav"));
    QCOMPARE(names(*m_list), expected);
    QCOMPARE(m_list->ListCount(), expected.size());
    QCOMPARE(m_list->Path(), wav);
}

void FileListBoxTest::pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    const QString take1 = QStringLiteral("take1.wav");
    const QString take2 = QStringLiteral("Take2.WAV");
    const QString take10 = QStringLiteral("take10.wav");
    const QString dotted = QStringLiteral("a.b.wav");
    const QString notes = QStringLiteral("notes.txt");
    const QString readme = QStringLiteral("readme");
    QTest::newRow("*.wav") << QStringLiteral("*.wav") << QStringList{dotted, take1, take2, take10};
    QTest::newRow("*.WAV") << QStringLiteral("*.WAV") << QStringList{dotted, take1, take2, take10};
    QTest::newRow("take?.wav") << QStringLiteral("take?.wav") << QStringList{take1, take2};
    QTest::newRow("*") << QStringLiteral("*") << QStringList{dotted, notes, readme, take1, take2, take10};
    QTest::newRow("*1*") << QStringLiteral("*1*") << QStringList{take1, take10};
    QTest::newRow("exact name") << QStringLiteral("README") << QStringList{readme};
    QTest::newRow("*.txt") << QStringLiteral("*.txt") << QStringList{notes};
    QTest::newRow("nothing") << QStringLiteral("*.mp3") << QStringList{};
}

void FileListBoxTest::pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    for (const char* name : {"take1.wav", "Take2.WAV", "take10.wav", "a.b.wav", "notes.txt", "readme"})
        m_dir->createFile(QString::fromUtf8(name));
    m_list->setPath(m_dir->path());
    m_list->setPattern(pattern);
    QCOMPARE(m_list->Pattern(), pattern);
    QCOMPARE(names(*m_list), expected);

    // A second list with another pattern must not disturb this one.
    FileListBox other;
    other.setPattern(QStringLiteral("?ake*"));
    other.setPath(m_dir->path());
    m_list->Refresh();
    QCOMPARE(names(*m_list), expected);
}

void FileListBoxTest::setPathReloadsAndSelectsNothing()
{
    m_dir->createWave(QStringLiteral("one/a.wav"));
    m_dir->createWave(QStringLiteral("one/b.wav"));
    m_dir->createWave(QStringLiteral("two/c.wav"));
    m_list->setPath(m_dir->filePath(QStringLiteral("one")));
    m_list->setListIndex(1);

    QSignalSpy pathChanges(m_list.get(), &FileListBox::PathChange);
    QSignalSpy clicks(m_list.get(), &FileListBox::Click);
    // A trailing separator and a detour are the same directory.
    m_list->setPath(m_dir->filePath(QStringLiteral("one/../two/")));
    QCOMPARE(m_list->Path(), m_dir->filePath(QStringLiteral("two")));
    QCOMPARE(names(*m_list), QStringList{QStringLiteral("c.wav")});
    QCOMPARE(m_list->ListIndex(), -1);
    QVERIFY(selectedRows(*m_list).isEmpty());
    QCOMPARE(pathChanges.count(), 1);
    QCOMPARE(clicks.count(), 0);

    // Writing the same path reads the directory again and still raises the event.
    m_list->setListIndex(0);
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

    QTest::newRow("missing") << QStringLiteral("missing") << false;
    QTest::newRow("a file") << QStringLiteral("here/a.wav") << false;
    QTest::newRow("unreadable") << QStringLiteral("locked") << true;
}

void FileListBoxTest::setPathFailureLeavesList()
{
    QFETCH(QString, target);
    QFETCH(bool, unprivileged);
    chimlark::test::setMode(m_dir->path(), 0755);
    m_dir->createWave(QStringLiteral("here/a.wav"));
    m_dir->createWave(QStringLiteral("here/b.wav"));
    m_dir->createWave(QStringLiteral("locked/c.wav"));
    chimlark::test::setMode(m_dir->filePath(QStringLiteral("locked")), 0311);
    const QString here = m_dir->filePath(QStringLiteral("here"));
    m_list->setPath(here);
    m_list->setListIndex(1);

    QSignalSpy pathChanges(m_list.get(), &FileListBox::PathChange);
    const QString path = m_dir->filePath(target);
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
    if (before >= 0)
        m_list->setListIndex(before);

    QSignalSpy clickSpy(m_list.get(), &FileListBox::Click);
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
    QCOMPARE(pathChanges.count(), 0);
    QCOMPARE(m_list->Path(), m_dir->path());
}

void FileListBoxTest::listOutsideRangeIsEmpty()
{
    m_dir->createWave(QStringLiteral("sub/a.wav"));
    m_list->setPath(m_dir->filePath(QStringLiteral("sub")));
    QCOMPARE(m_list->List(0), QStringLiteral("a.wav")); // the bare name, no directory
    QCOMPARE(m_list->List(1), QString());
    QCOMPARE(m_list->List(-1), QString());
}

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
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    QCOMPARE(m_list->ListIndex(), 0);
    QCOMPARE(selectedRows(*m_list), QList<int>{0});
    m_list->setFocus();
    QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(m_list->ListIndex(), 0);
    QCOMPARE(selectedRows(*m_list), QList<int>{0});

    // Ctrl+Down moves the current entry: that entry is the selection.
    QTest::keyClick(m_list.get(), Qt::Key_Down, Qt::ControlModifier);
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
    int indexInDoubleClick = -2;
    connect(m_list.get(), &FileListBox::DblClick, this, [&] { indexInDoubleClick = m_list->ListIndex(); });

    const QPoint second = m_list->visualRect(m_list->model()->index(1, 0)).center();
    test::doubleClick(*m_list->viewport(), second);
    QCOMPARE(doubleClicks.count(), 1);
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

    QTest::newRow("Down from nothing") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("Down") << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 19;
    QTest::newRow("Home") << 7 << int(Qt::Key_Home) << 0;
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

// 100 000 entries: every name is there, and the view neither measures nor draws them one by one.
void FileListBoxTest::largeDirectory_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("placed at once") << 100000;
    // Beyond this the view places its rows in slices between repaints.
    QTest::newRow("placed in slices") << 150001;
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
    auto* delegate = new CountingDelegate(m_list.get());
    m_list->setItemDelegate(delegate);
    showList();

    m_list->setPath(big);
    QCoreApplication::processEvents();
    QCOMPARE(m_list->ListCount(), count);
    QCOMPARE(m_list->List(0), QStringLiteral("f1.wav"));
    QCOMPARE(m_list->List(1), QStringLiteral("f2.wav"));
    QCOMPARE(m_list->List(count - 1), QStringLiteral("f%1.wav").arg(count));
    QVERIFY2(delegate->sizeHints < 100, qPrintable(QString::number(delegate->sizeHints)));
    QVERIFY2(delegate->paints < 100, qPrintable(QString::number(delegate->paints)));

    // The last entry can be reached and is scrolled into view.
    m_list->setListIndex(count - 1);
    QCoreApplication::processEvents();
    const QRect last = m_list->visualRect(m_list->model()->index(count - 1, 0));
    QVERIFY(m_list->viewport()->rect().intersects(last));
    QVERIFY2(delegate->sizeHints < 200, qPrintable(QString::number(delegate->sizeHints)));
}

CHIMLARK_TEST_MAIN(FileListBoxTest)
#include "filelistboxtest.moc"
