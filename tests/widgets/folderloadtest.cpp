// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/directoryscan.h"
#include "core/platformerror.h"
#include "services/volumeservice.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"
#include "widgets/backgroundwork.h"
#include "widgets/dirlistbox.h"
#include "widgets/filelistbox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using chimlark::test::TestDir;
using chimlark::test::Unprivileged;

namespace chimlark {

namespace {

// Tests that a directory list and a file list can read a folder of many thousands of files while
// the window stays live, and that they show the right entries whether the read succeeds or fails.
// The big folder is made once, before the tests, and shared, so a test that deletes a file from it
// or takes away its permissions puts that back. One test sends input from a timer during the read,
// one makes the read fail, and two change the working directory, which belongs to the whole
// process and is set back too. The volume service offers a single root drive, so the machine's
// real drives play no part.
class OneDrive : public VolumeService
{
public:
    QStringList drives() override { return {QStringLiteral("/")}; }
    bool isAvailable(const QString&) override { return true; }
};

//! A folder big enough to be read on the worker thread: WAVE names and as many others.
void fill(const QString& folder, int count)
{
    // The names are joined as bytes in the file system's encoding, ready for open(). The files
    // stay empty, since the lists need just their names.
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        for (const char* name : {"take%1.wav", "note%1.txt"}) {
            const QByteArray path = base + QString::fromLatin1(name).arg(i).toLatin1();
            const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            close(fd);
        }
    }
}

} // namespace

class FolderLoadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bigFolderLoadsWithInputDiscarded();
    void unreadableBigFolderFailsAndRestores();
    void listsReadNothingWhenMade();
    void unreadableWorkingDirectory();

private:
    TestDir m_dir;
    QString m_big;
    // The number of WAVE names; fill() adds as many text files, so the folder holds 40000 files
    // and a subfolder, and the "*.wav" pattern must leave exactly half of the files.
    static constexpr int Count = 20000;
};

void FolderLoadTest::initTestCase()
{
    m_big = m_dir.createDirectory(QStringLiteral("big"));
    m_dir.createDirectory(QStringLiteral("big/sub"));
    fill(m_big, Count);
    // The tests below mean nothing if the folder counts as small and is read directly, so this
    // stops the run early when Count is too low.
    QVERIFY(!isSmallDirectory(m_big));
}

void FolderLoadTest::bigFolderLoadsWithInputDiscarded()
{
    OneDrive volumes;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* dirs = new DirListBox(volumes);
    auto* files = new FileListBox;
    files->setPattern(QStringLiteral("*.wav"));
    auto* button = new QPushButton(QStringLiteral("x"));
    for (QWidget* w :
         {static_cast<QWidget*>(dirs), static_cast<QWidget*>(files), static_cast<QWidget*>(button)})
        layout->addWidget(w);
    dirs->shareScansWith(files);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    files->setFocus();

    int loads = 0;
    // The file list follows the directory list through this handler, so one setPath() fills both,
    // and loads shows how often the change was announced.
    QObject::connect(dirs, &DirListBox::Change, files, [&] {
        ++loads;
        files->setPath(dirs->Path());
    });
    QSignalSpy clicks(button, &QPushButton::clicked);
    QSignalSpy fileClicks(files, &FileListBox::Click);

    // Input and timers arrive while the folder is read.
    int ticksWhileLoading = 0;
    // Starts true and is and-ed at each tick, so a single tick without the wait cursor turns it
    // false for good. It would also stay true with no tick at all, which is why ticksWhileLoading
    // is checked first.
    bool waitCursorShown = true;
    QTimer input;
    input.setInterval(1);
    // Ticks outside a load are skipped: a click sent then would rightly reach the button and spoil
    // the counts expected to be 0.
    QObject::connect(&input, &QTimer::timeout, [&] {
        if (!isLoadingDirectory())
            return;
        ++ticksWhileLoading;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursorShown = waitCursorShown && cursor && cursor->shape() == Qt::WaitCursor;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(files, Qt::Key_Down);
    });
    input.start();
    dirs->setPath(m_big);
    input.stop();

    // All there when the write returns, one read for both lists, nothing let through.
    QCOMPARE(files->ListCount(), Count);
    QCOMPARE(files->List(0), QStringLiteral("take0.wav"));
    // The numbers in the names are ordered by value: the last is take19999.wav, where a plain
    // character sort would end with take9999.wav.
    QCOMPARE(files->List(Count - 1), QStringLiteral("take%1.wav").arg(Count - 1));
    QCOMPARE(dirs->entries().last(), m_big + QStringLiteral("/sub"));
    QCOMPARE(loads, 1);
    QVERIFY2(ticksWhileLoading > 0, "the load did not run on a worker thread");
    QVERIFY(waitCursorShown);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Input that was held back rather than discarded would be delivered here, before the counts
    // are compared.
    QCoreApplication::processEvents();
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(fileClicks.count(), 0);
    // The Down keys sent during the load would have selected a row; -1 means that none is
    // selected.
    QCOMPARE(files->ListIndex(), -1);

    // The re-read after a delete: the same contract.
    QVERIFY(QFile::remove(m_big + QStringLiteral("/take0.wav")));
    files->Refresh();
    QCOMPARE(files->ListCount(), Count - 1);
    QCOMPARE(files->List(0), QStringLiteral("take1.wav"));
    // Puts the deleted file back, so the shared folder again holds Count WAVE names for the next
    // test.
    QVERIFY(QFile(m_big + QStringLiteral("/take0.wav")).open(QIODevice::WriteOnly));
}

void FolderLoadTest::unreadableBigFolderFailsAndRestores()
{
    FileListBox files;
    files.setPattern(QStringLiteral("*.wav"));
    const QString small = m_dir.createDirectory(QStringLiteral("small"));
    m_dir.createFile(QStringLiteral("small/a.wav"));
    // A successful load first, so that there is a path and a list of one file to fall back to.
    files.setPath(small);
    QVERIFY(chmod(QFile::encodeName(m_big).constData(), 0) == 0);
    {
        // Mode 0 does not keep root from reading a folder, so the read is made inside this scope.
        Unprivileged nobody;
        QVERIFY_THROWS_EXCEPTION(PlatformError, files.setPath(m_big));
    }
    // Comes before the comparisons, because a failed one leaves the function and the folder would
    // stay unreadable.
    QVERIFY(chmod(QFile::encodeName(m_big).constData(), 0755) == 0);
    QCOMPARE(files.Path(), small);
    QCOMPARE(files.ListCount(), 1);
    // The failed load must undo its own state as well: no wait cursor left over, and no load still
    // marked as running.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!isLoadingDirectory());
}

void FolderLoadTest::listsReadNothingWhenMade()
{
    // What the working directory holds when the lists are made is not what they show.
    const QString work = m_dir.createDirectory(QStringLiteral("work"));
    m_dir.createDirectory(QStringLiteral("work/before"));
    m_dir.createFile(QStringLiteral("work/before.wav"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    OneDrive volumes;
    DirListBox dirs(volumes);
    FileListBox files;
    files.setPattern(QStringLiteral("*.wav"));
    // Both changes come after the lists are made: a list that looked up its path late would show
    // the wrong folder, and one that read its entries early would still show the "before" names.
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(QFile::rename(work + QStringLiteral("/before.wav"), work + QStringLiteral("/after.wav")));
    QVERIFY(QDir(work).rename(QStringLiteral("before"), QStringLiteral("after")));

    // Read when first needed: where the start-up failed, the lists show where they stood.
    QCOMPARE(files.Path(), work);
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.List(0), QStringLiteral("after.wav"));
    QCOMPARE(dirs.entries().last(), work + QStringLiteral("/after"));
}

void FolderLoadTest::unreadableWorkingDirectory()
{
    // A working directory that is gone cannot be read: the lists are made all the same.
    const QString gone = m_dir.createDirectory(QStringLiteral("gone"));
    const QString open = m_dir.createDirectory(QStringLiteral("open"));
    m_dir.createFile(QStringLiteral("open/y.wav"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(gone));
    // A process may stand in a directory that has been removed; reading it then fails, which is
    // the state the lists are made in.
    QVERIFY(rmdir(QFile::encodeName(gone).constData()) == 0);
    OneDrive volumes;
    DirListBox dirs(volumes);
    FileListBox files;
    files.setPattern(QStringLiteral("*.wav"));
    dirs.shareScansWith(&files);
    QObject::connect(&dirs, &DirListBox::Change, &files, [&] { files.setPath(dirs.Path()); });
    // The lists must recover from the unreadable start: the new path is read, and Change passes it
    // on to the file list.
    dirs.setPath(open);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.List(0), QStringLiteral("y.wav"));
}

} // namespace chimlark

CHIMLARK_TEST_MAIN(chimlark::FolderLoadTest)
#include "folderloadtest.moc"
