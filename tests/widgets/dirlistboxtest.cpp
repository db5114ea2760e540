// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "widgets/dirlistbox.h"

#include "core/platformerror.h"
#include "fakeservices.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"
#include "widgetdriving.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace chimlark;
using chimlark::test::FakeVolumes;
using chimlark::test::TestDir;
using chimlark::test::Unprivileged;

namespace {

//! The path and its ancestors, from the root down.
QStringList ancestors(const QString& path)
{
    // Climbs from the path to the root, putting each directory in front of those already found.
    // For /t/a/b the chain is /, /t, /t/a, /t/a/b. The path has to exist: cdUp() stays where it is
    // when it fails, and the loop ends only at the root.
    QStringList chain;
    QDir dir(path);
    for (;;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot())
            break;
        dir.cdUp();
    }
    return chain;
}

// One row of the tree. The depth counts the items above it, so a top-level item has depth 0.
struct Entry
{
    QString text;
    int depth;
};

// The iterator visits a parent before its children, so the rows come out from top to bottom as a
// fully opened tree shows them.
QList<Entry> shownEntries(DirListBox& list)
{
    QList<Entry> entries;
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* parent = (*it)->parent(); parent; parent = parent->parent())
            ++depth;
        entries.append({(*it)->text(0), depth});
    }
    return entries;
}

// Finds the item by position: the index of the path in entries() is the number of steps the tree
// iterator takes. This holds only while entries() lists paths in the tree's own order, parents
// first. A path that is not listed gives null.
QTreeWidgetItem* itemFor(DirListBox& list, const QString& path)
{
    const QStringList paths = list.entries();
    const qsizetype index = paths.indexOf(path);
    if (index < 0)
        return nullptr;
    QTreeWidgetItemIterator it(&list);
    it += int(index);
    return *it;
}

} // namespace

// Runs a DirListBox against real directories and a fake set of drives, and checks its path, its
// entries and its Change signal after writes and activations. Qt Test calls init() before and
// cleanup() after each test function and each data row, so a case starts with a new tree, new
// volumes and a new list. Cases that count signals bring the list to a known path first and attach
// the spy afterwards, so that the count covers only the step under test.
class DirListBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsAncestorsAndSubdirectories();
    void rootShowsItsSubdirectories();
    void activation_data();
    void activation();
    void activatingUnreadableEntryStays();
    void changeOnlyWhenPathChanges();
    void setPathFailureLeavesList_data();
    void setPathFailureLeavesList();
    void setPathToDrive_data();
    void setPathToDrive();
    void setPathToDriveFailures_data();
    void setPathToDriveFailures();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    void showList();

    std::unique_ptr<TestDir> m_dir;
    // The list goes on consulting these volumes after it is made: setPathToDriveFailures() marks a
    // drive unavailable later and expects the list to notice. Declared before m_list, they are
    // destroyed after it.
    FakeVolumes m_volumes;
    std::unique_ptr<DirListBox> m_list;
    // The working directory belongs to the whole process and setPathToDrive() changes it, so it is
    // kept here for cleanup() to put back.
    QString m_workingDirectory;
};

void DirListBoxTest::init()
{
    m_workingDirectory = QDir::currentPath();
    m_dir = std::make_unique<TestDir>();
    // Mode 0755 lets every user list and enter the test directory, so that a refusal in the
    // unreadable cases comes from the directory under test and not from one above it.
    chimlark::test::setMode(m_dir->path(), 0755);
    // The names are picked for the rules they test: y10 and y2 for numeric order, .hidden for what
    // is left out, and a beside A, which must stay two directories, so the file system has to tell
    // case apart.
    for (const char* directory : {"a/b/x", "a/b/y10", "a/b/y2", "a/b/.hidden", "a/c", "A/w", "A/deep/er",
                                  "A/N/sub", "B/x", "locked/inner"})
        m_dir->createDirectory(QString::fromUtf8(directory));
    m_dir->createWave(QStringLiteral("a/b/f.wav"));
    m_dir->createFile(QStringLiteral("a/b/notes"));
    // 0311 takes away reading but keeps search permission: the directory can be entered but not
    // listed. Root is not held back by these bits, which is why the tests that need the refusal
    // run that step under Unprivileged.
    chimlark::test::setMode(path(QStringLiteral("locked")), 0311);
    m_volumes = FakeVolumes();
    // A/N lies inside A, so a path below it has two drive roots above it besides /, and the nested
    // drive cases can tell which of them is taken.
    m_volumes.roots = QStringList{QStringLiteral("/"), path(QStringLiteral("A")), path(QStringLiteral("B")),
                                  path(QStringLiteral("A/N"))};
    m_list = std::make_unique<DirListBox>(m_volumes);
}

void DirListBoxTest::cleanup()
{
    // The order matters: the list goes before the directories it shows, the process leaves the
    // test tree before the tree is removed, and "locked" becomes readable again so that its
    // contents can be found and deleted.
    m_list.reset();
    QDir::setCurrent(m_workingDirectory);
    chimlark::test::setMode(path(QStringLiteral("locked")), 0755);
    m_dir.reset();
}

void DirListBoxTest::showList()
{
    m_list->resize(400, 700);
    m_list->show();
    m_list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_list.get()));
}

void DirListBoxTest::showsAncestorsAndSubdirectories()
{
    const QString b = path(QStringLiteral("a/b"));
    m_list->setPath(b);
    QCOMPARE(m_list->Path(), b);

    const QStringList chain = ancestors(b);
    const QStringList subdirectories{b + QStringLiteral("/x"), b + QStringLiteral("/y2"),
                                     b + QStringLiteral("/y10")};
    QCOMPARE(m_list->entries(), chain + subdirectories);
    // The root by its designation, each level one step in, the subdirectories one step further.
    const QList<Entry> entries = shownEntries(*m_list);
    // With the test directory at /tmp/t the chain is /, tmp, t, a, b: five entries at depths 0 to
    // 4. The three subdirectories follow at depth 5, which makes eight. The hidden directory and
    // the two files in a/b add nothing.
    QCOMPARE(entries.size(), chain.size() + 3);
    QCOMPARE(entries.first().text, QStringLiteral("/"));
    for (int i = 0; i < chain.size(); ++i)
        QCOMPARE(entries.at(i).depth, i);
    QCOMPARE(entries.at(chain.size() - 1).text, QStringLiteral("b"));
    QCOMPARE(entries.at(chain.size()).text, QStringLiteral("x"));
    QCOMPARE(entries.at(chain.size() + 1).text, QStringLiteral("y2"));
    QCOMPARE(entries.at(chain.size() + 2).text, QStringLiteral("y10"));
    for (int i = chain.size(); i < entries.size(); ++i)
        QCOMPARE(entries.at(i).depth, chain.size());
    // The highlighted entry is the path itself.
    QCOMPARE(m_list->currentItem(), itemFor(*m_list, b));
}

void DirListBoxTest::rootShowsItsSubdirectories()
{
    m_list->setPath(QStringLiteral("/"));
    QCOMPARE(m_list->Path(), QStringLiteral("/"));
    const QStringList entries = m_list->entries();
    QCOMPARE(entries.first(), QStringLiteral("/"));
    QVERIFY(entries.contains(QStringLiteral("/tmp")) || entries.contains(QStringLiteral("/usr")));
    for (const QString& entry : entries.mid(1)) {
        // mid(1) drops the leading slash, so /.x is tested as .x. The single slash required next
        // means the entry lies directly below the root: /usr has one, /usr/bin has two.
        QVERIFY2(!entry.mid(1).startsWith(QLatin1Char('.')), qPrintable(entry));
        QCOMPARE(entry.count(QLatin1Char('/')), 1);
    }
}

void DirListBoxTest::activation_data()
{
    QTest::addColumn<QString>("entry"); // relative to the test directory
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("changes");

    QTest::newRow("double-click a subdirectory") << QStringLiteral("a/b/y2") << false << 1;
    QTest::newRow("double-click an ancestor") << QStringLiteral("a") << false << 1;
    // Opening the directory already shown is the one row without a Change.
    QTest::newRow("double-click the path itself") << QStringLiteral("a/b") << false << 0;
    QTest::newRow("Enter on a subdirectory") << QStringLiteral("a/b/y10") << true << 1;
    QTest::newRow("Enter on an ancestor") << QStringLiteral("a") << true << 1;
}

void DirListBoxTest::activation()
{
    QFETCH(QString, entry);
    QFETCH(bool, byKey);
    QFETCH(int, changes);
    m_list->setPath(path(QStringLiteral("a/b")));
    showList();
    QSignalSpy changeSpy(m_list.get(), &DirListBox::Change);
    QString pathInChange;
    // Reads the path while the signal is being delivered: a handler must already see the new
    // directory, not the one being left.
    connect(m_list.get(), &DirListBox::Change, this, [&] { pathInChange = m_list->Path(); });

    QTreeWidgetItem* item = itemFor(*m_list, path(entry));
    QVERIFY(item);
    if (byKey) {
        // Walk there with the arrow keys, as a user would.
        m_list->setFocus();
        // The number of key presses is the distance between the two entries. From a/b to a/b/y10
        // it is three times Down, over x and y2; to a it is once Up.
        const int from = int(m_list->entries().indexOf(m_list->Path()));
        const int to = int(m_list->entries().indexOf(path(entry)));
        for (int i = from; i != to; i += to > from ? 1 : -1)
            QTest::keyClick(m_list.get(), to > from ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(m_list->currentItem(), item);
        QCOMPARE(m_list->Path(), path(QStringLiteral("a/b"))); // moving is not opening
        QTest::keyClick(m_list.get(), Qt::Key_Return);
    } else {
        // visualItemRect() answers in viewport coordinates, so the item is scrolled into view
        // first for the click to land on it.
        m_list->scrollToItem(item);
        test::doubleClick(*m_list->viewport(), m_list->visualItemRect(item).center());
    }
    QCOMPARE(m_list->Path(), path(entry));
    QCOMPARE(changeSpy.count(), changes);
    if (changes > 0)
        QCOMPARE(pathInChange, path(entry));
    QCOMPARE(m_list->entries().mid(0, ancestors(path(entry)).size()), ancestors(path(entry)));
}

void DirListBoxTest::activatingUnreadableEntryStays()
{
    m_list->setPath(m_dir->path());
    showList();
    QSignalSpy changes(m_list.get(), &DirListBox::Change);
    QTreeWidgetItem* item = itemFor(*m_list, path(QStringLiteral("locked")));
    QVERIFY(item);
    {
        // The lowered rights cover the double-click alone. Nothing here catches an exception, so
        // the list has to deal with the unreadable directory itself and keep what it shows.
        Unprivileged nobody;
        test::doubleClick(*m_list->viewport(), m_list->visualItemRect(item).center());
    }
    QCOMPARE(m_list->Path(), m_dir->path());
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_list->entries().contains(path(QStringLiteral("locked"))));
}

void DirListBoxTest::changeOnlyWhenPathChanges()
{
    const QString b = path(QStringLiteral("a/b"));
    m_list->setPath(b);
    QSignalSpy changes(m_list.get(), &DirListBox::Change);

    // The same directory, written another way: no change, but the list is read again.
    m_dir->createDirectory(QStringLiteral("a/b/z"));
    // Both spellings lead to a/b. Finding z afterwards shows that the directory was read again
    // although the path stayed equal and no signal was raised.
    m_list->setPath(b + QStringLiteral("/"));
    m_list->setPath(path(QStringLiteral("a/c/../b")));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(m_list->Path(), b);
    QVERIFY(m_list->entries().contains(b + QStringLiteral("/z")));

    m_list->setPath(path(QStringLiteral("a/c")));
    QCOMPARE(changes.count(), 1);
    m_list->setPath(b);
    QCOMPARE(changes.count(), 2);
}

void DirListBoxTest::setPathFailureLeavesList_data()
{
    QTest::addColumn<QString>("target"); // relative to the test directory
    QTest::addColumn<bool>("unprivileged");

    QTest::newRow("missing") << QStringLiteral("a/missing") << false;
    QTest::newRow("a file") << QStringLiteral("a/b/f.wav") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("unreadable") << QStringLiteral("locked") << true;
}

void DirListBoxTest::setPathFailureLeavesList()
{
    QFETCH(QString, target);
    QFETCH(bool, unprivileged);
    const QString b = path(QStringLiteral("a/b"));
    m_list->setPath(b);
    const QStringList before = m_list->entries();
    QSignalSpy changes(m_list.get(), &DirListBox::Change);

    try {
        // Held by pointer because only one row needs it. When setPath() throws, unwinding destroys
        // it before the handler runs, so the checks below have the usual rights again.
        std::unique_ptr<Unprivileged> nobody;
        if (unprivileged)
            nobody = std::make_unique<Unprivileged>();
        // An empty target is passed on as an empty path and not joined to the test directory,
        // which would name something that exists.
        m_list->setPath(target.isEmpty() ? QString() : path(target));
        QFAIL("no error");
    } catch (const PlatformError& error) {
        QVERIFY(!error.message().isEmpty());
    }
    QCOMPARE(m_list->Path(), b);
    QCOMPARE(m_list->entries(), before);
    QCOMPARE(changes.count(), 0);
}

// The drive's current directory: the last directory shown on it in this run, else the working
// directory when it is on that drive, else the drive's root.
void DirListBoxTest::setPathToDrive_data()
{
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("expected");

    const QString A = QStringLiteral("A");
    const QString N = QStringLiteral("A/N");
    const QString deep = QStringLiteral("A/deep/er");
    const QString w = QStringLiteral("A/w");
    const QString bx = QStringLiteral("B/x");
    const QString nsub = QStringLiteral("A/N/sub");
    // The directory "a", which setPathToDrive() shows last in every row, is on the drive /, so it
    // does not count as a directory shown on A, B or A/N.
    QTest::newRow("nothing shown: the root") << QString() << QStringList{} << A << A;
    QTest::newRow("working directory on the drive") << w << QStringList{} << A << w;
    QTest::newRow("working directory on another drive") << bx << QStringList{} << A << A;
    QTest::newRow("last shown") << QString() << QStringList{deep, bx} << A << deep;
    QTest::newRow("last of several") << QString() << QStringList{w, deep, bx} << A << deep;
    QTest::newRow("last shown before working directory") << w << QStringList{deep, bx} << A << deep;
    QTest::newRow("the other drive's own") << QString() << QStringList{deep, bx} << QStringLiteral("B") << bx;
    // A volume mounted inside another keeps its own current directory.
    QTest::newRow("nested drive's directory is not the outer's")
        << QString() << QStringList{nsub, bx} << A << A;
    QTest::newRow("nested drive") << QString() << QStringList{nsub, bx} << N << nsub;
    // The nested root is the longer match for A/N/sub, so this working directory belongs to A/N,
    // and A falls back to its own root.
    QTest::newRow("working directory on the nested drive") << nsub << QStringList{} << A << A;
}

void DirListBoxTest::setPathToDrive()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QStringList, shown);
    QFETCH(QString, drive);
    QFETCH(QString, expected);
    if (!workingDirectory.isEmpty())
        QVERIFY(QDir::setCurrent(path(workingDirectory)));
    // Made anew once the working directory is set, so that the list of init(), made under the
    // former one, has no part in the result.
    m_list = std::make_unique<DirListBox>(m_volumes);
    for (const QString& directory : shown)
        m_list->setPath(path(directory));
    // Moves off the expected directory and onto the drive /. The next call is then exactly one
    // change, and what was last shown on the drive asked for stays as it was.
    m_list->setPath(path(QStringLiteral("a")));
    QSignalSpy changes(m_list.get(), &DirListBox::Change);

    m_list->setPathToDrive(path(drive));
    QCOMPARE(m_list->Path(), path(expected));
    QCOMPARE(changes.count(), 1);

    // Once more: the drive's current directory is now the one shown, and nothing changes.
    m_list->setPathToDrive(path(drive));
    QCOMPARE(m_list->Path(), path(expected));
    QCOMPARE(changes.count(), 1);
}

void DirListBoxTest::setPathToDriveFailures_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("prepare");

    QTest::newRow("unavailable") << QStringLiteral("B") << QStringLiteral("unavailable");
    QTest::newRow("not a drive") << QStringLiteral("a") << QString();
    QTest::newRow("empty") << QString() << QString();
    // The drive is there but its current directory cannot be read.
    QTest::newRow("unreadable current directory") << QStringLiteral("A") << QStringLiteral("unreadable");
}

void DirListBoxTest::setPathToDriveFailures()
{
    QFETCH(QString, drive);
    QFETCH(QString, prepare);
    const QString root = drive.isEmpty() ? QString() : path(drive);
    if (prepare == QStringLiteral("unavailable"))
        m_volumes.unavailable.append(root);
    if (prepare == QStringLiteral("unreadable")) {
        // Showing A/deep/er makes it the current directory of A. Only then does it lose its read
        // permission, so that setPathToDrive() is led to a directory it cannot list.
        m_list->setPath(path(QStringLiteral("A/deep/er")));
        chimlark::test::setMode(path(QStringLiteral("A/deep/er")), 0311);
    }
    const QString b = path(QStringLiteral("a/b"));
    // Gives the list a good state on another drive, which the failing call must leave untouched.
    m_list->setPath(b);
    const QStringList before = m_list->entries();
    QSignalSpy changes(m_list.get(), &DirListBox::Change);

    try {
        Unprivileged nobody;
        m_list->setPathToDrive(root);
        QFAIL("no error");
    } catch (const PlatformError& error) {
        QVERIFY(!error.message().isEmpty());
    }
    QCOMPARE(m_list->Path(), b);
    QCOMPARE(m_list->entries(), before);
    QCOMPARE(changes.count(), 0);
    // Makes the directory readable again so that the tree can be removed; in the other rows the
    // mode just stays open.
    chimlark::test::setMode(path(QStringLiteral("A/deep/er")), 0755);
}

CHIMLARK_TEST_MAIN(DirListBoxTest)
#include "dirlistboxtest.moc"
