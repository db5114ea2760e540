// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "mainwindowfixture.h"

#include "core/filenames.h"
#include "core/folderwatch.h"
#include "testmain.h"
#include "widgets/commandbutton.h"
#include "widgets/filelistbox.h"
#include "widgets/spinbutton.h"
#include "widgets/textbox.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace chimlark;
using namespace chimlark::test;

namespace {

// Behind the program's back, through the system itself and by bytes, as another program would.
void writeWave(const QString& path)
{
    const QByteArray bytes = waveBytes(0.05, 440, 8000);
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

void removeFile(const QString& path)
{
    QCOMPARE(::unlink(encodeFileName(path).constData()), 0);
}

void renameFile(const QString& from, const QString& to)
{
    QCOMPARE(std::rename(encodeFileName(from).constData(), encodeFileName(to).constData()), 0);
}

QStringList listed(const FileListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names.append(list.List(i));
    return names;
}

constexpr int Settled = 3000; // far beyond any gathering, for a loaded machine

// The windows' watches gather this quickly, so that the tests wait for a gathering, not past it.
constexpr std::chrono::milliseconds Quick{10};

//! Lets every timer due by now run first: a timer started later runs after the ones due earlier.
void runTimersDueNow()
{
    QTimer probe;
    probe.setSingleShot(true);
    QSignalSpy fired(&probe, &QTimer::timeout);
    probe.start(0);
    QVERIFY(fired.wait(Settled));
}

} // namespace

//! The file list as it follows changes made by other programs.
class FollowDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changesBehindTheBackShowInTheList_data();
    void changesBehindTheBackShowInTheList();
    void unchangedFilesLeaveTheListAlone();
    void nothingChangesDuringPlaybackOnlyRightAfter();
    void nothingChangesDuringACommandOnlyRightAfter();
    void f5RereadsAtOnce();
    void failedCommandOnAGoneFileDropsTheGhost_data();
    void failedCommandOnAGoneFileDropsTheGhost();
    void aFolderNamedInBytesIsWatched();
    void aFullReadCoversTheChangesBeforeIt_data();
    void aFullReadCoversTheChangesBeforeIt();
    void namesInBytesFollowTheDisk();
    void aFolderThatCannotBeWatchedStillWorks();
    void anOverflowReadsTheWholeFolder();
    void aFolderMovedAwayIsReadAgainAndWatched();

private:
    frmChimlark32& startWith(const QString& folder, const QStringList& names);
    QString path(const QString& name) const { return m_music + QLatin1Char('/') + name; }

    std::unique_ptr<MainWindowFixture> m_f;
    QString m_music;
};

void FollowDiskTest::init()
{
    m_f = std::make_unique<MainWindowFixture>();
}

void FollowDiskTest::cleanup()
{
    m_f.reset();
}

frmChimlark32& FollowDiskTest::startWith(const QString& folder, const QStringList& names)
{
    m_music = m_f->dir.filePath(folder);
    ::mkdir(encodeFileName(m_music).constData(), 0755);
    for (const QString& name : names)
        writeWave(path(name));
    m_f->saveSetting(QStringLiteral("InitDirectory"), m_music);
    frmChimlark32& w = m_f->start();
    w.folderWatch().setGatherInterval(Quick);
    return w;
}

void FollowDiskTest::changesBehindTheBackShowInTheList_data()
{
    QTest::addColumn<QString>("selected");
    // Changes separated by commas: "+name" created, "-name" removed, "old>new" renamed,
    // "<name" moved in from another folder, ">name" moved out to one, "@name" a link to a.wav.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedIndex");

    const QStringList abc{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")};
    QTest::newRow("created before the selection: it stays selected by name")
        << QStringLiteral("b.wav") << QStringLiteral("+a1.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("a1.wav"), QStringLiteral("b.wav"),
                       QStringLiteral("c.wav")}
        << 2;
    QTest::newRow("another file removed")
        << QStringLiteral("c.wav") << QStringLiteral("-a.wav")
        << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")} << 1;
    QTest::newRow("selected removed: the entry now at its index")
        << QStringLiteral("b.wav") << QStringLiteral("-b.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("c.wav")} << 1;
    QTest::newRow("last selected removed: the new last entry")
        << QStringLiteral("c.wav") << QStringLiteral("-c.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")} << 1;
    QTest::newRow("selected renamed: its old index")
        << QStringLiteral("a.wav") << QStringLiteral("a.wav>z.wav")
        << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav"), QStringLiteral("z.wav")} << 0;
    QTest::newRow("another renamed: the selection follows its name")
        << QStringLiteral("c.wav") << QStringLiteral("a.wav>d.wav")
        << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav"), QStringLiteral("d.wav")} << 1;
    QTest::newRow("renamed out of the pattern")
        << QStringLiteral("a.wav") << QStringLiteral("c.wav>c.txt")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")} << 0;
    QTest::newRow("moved in from another folder")
        << QStringLiteral("b.wav") << QStringLiteral("<0.wav")
        << QStringList{QStringLiteral("0.wav"), QStringLiteral("a.wav"), QStringLiteral("b.wav"),
                       QStringLiteral("c.wav")}
        << 2;
    QTest::newRow("selected moved out to another folder")
        << QStringLiteral("b.wav") << QStringLiteral(">b.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("c.wav")} << 1;
    QTest::newRow("another moved out") << QStringLiteral("c.wav") << QStringLiteral(">a.wav")
                                       << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")} << 1;
    QTest::newRow("a link to a file is listed")
        << QStringLiteral("c.wav") << QStringLiteral("@link.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"),
                       QStringLiteral("link.wav")}
        << 2;
    QTest::newRow("several at once; hidden, other names and folders left out")
        << QStringLiteral("b.wav") << QStringLiteral("+.h.wav,+d.txt,/e.wav,-a.wav,+b0.wav,+B1.WAV,-c.wav")
        << QStringList{QStringLiteral("b.wav"), QStringLiteral("b0.wav"), QStringLiteral("B1.WAV")} << 0;
    QTest::newRow("created and removed again")
        << QStringLiteral("c.wav") << QStringLiteral("+x.wav,-x.wav,-a.wav")
        << QStringList{QStringLiteral("b.wav"), QStringLiteral("c.wav")} << 1;
    QTest::newRow("removed and made again")
        << QStringLiteral("b.wav") << QStringLiteral("-b.wav,+b.wav,+b1.wav")
        << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("b1.wav"),
                       QStringLiteral("c.wav")}
        << 1;
    Q_UNUSED(abc);
}

void FollowDiskTest::changesBehindTheBackShowInTheList()
{
    QFETCH(QString, selected);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedIndex);

    frmChimlark32& w = startWith(QStringLiteral("music"),
                                 {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
    QVERIFY(w.folderWatch().isWatching());
    w.filWave().setListIndex(int(listed(w.filWave()).indexOf(selected)));
    const QString elsewhere = m_f->dir.createDirectory(QStringLiteral("elsewhere"));
    // The list takes in the changes themselves: it reads no folder for them.
    QSignalSpy reads(&w.filWave(), &FileListBox::Reading);

    for (const QString& one : change.split(QLatin1Char(','))) {
        const QString name = one.mid(1);
        switch (one.at(0).unicode()) {
        case '+':
            writeWave(path(name));
            break;
        case '-':
            removeFile(path(name));
            break;
        case '<':
            writeWave(elsewhere + QLatin1Char('/') + name);
            renameFile(elsewhere + QLatin1Char('/') + name, path(name));
            break;
        case '>':
            renameFile(path(name), elsewhere + QLatin1Char('/') + name);
            break;
        case '@':
            QCOMPARE(::symlink("a.wav", encodeFileName(path(name)).constData()), 0);
            break;
        case '/':
            QCOMPARE(::mkdir(encodeFileName(path(name)).constData(), 0755), 0);
            break;
        default:
            renameFile(path(one.section(QLatin1Char('>'), 0, 0)), path(one.section(QLatin1Char('>'), 1)));
        }
    }

    QTRY_COMPARE_WITH_TIMEOUT(listed(w.filWave()), expected, Settled);
    // Whatever is still on its way, taken now, changes nothing more.
    w.FollowDisk();
    QCOMPARE(listed(w.filWave()), expected);
    QCOMPARE(reads.size(), 0);
    QCOMPARE(w.filWave().ListIndex(), expectedIndex);
    QCOMPARE(int(w.FileIndex()), expectedIndex);
    QVERIFY(w.cmdWave().isEnabled());
    QVERIFY(w.cmdDelete().isEnabled());
}

// The watch sees the program's own deletions too; an unchanged list must keep its
// FileIndex, which a copy of the last file leaves past the end.
void FollowDiskTest::unchangedFilesLeaveTheListAlone()
{
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    const QString copies = m_f->dir.createDirectory(QStringLiteral("copies"));
    w.txtCopyDirectory().setText(copies);
    w.filWave().setListIndex(1);
    w.cmdCopy().click();
    QCOMPARE(int(w.FileIndex()), 2);
    // A file rewritten in place changes no name, and one the list does not show leaves it as it
    // was; the gathering that ends after both has taken the rewrite too.
    QSignalSpy gathered(&w.folderWatch(), &FolderWatch::Changed);
    writeWave(path(QStringLiteral("a.wav")));
    writeWave(path(QStringLiteral("notes.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(gathered.size() > 0, Settled);
    QCOMPARE(int(w.FileIndex()), 2);
    QCOMPARE(w.filWave().ListIndex(), 1);
}

void FollowDiskTest::nothingChangesDuringPlaybackOnlyRightAfter()
{
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    w.filWave().setListIndex(1);
    QSignalSpy gathered(&w.folderWatch(), &FolderWatch::Changed);
    QStringList duringPlay;
    m_f->fakes->sound.onPlay = [&](const QString&) {
        // Another program adds a file while the sound plays; the window keeps repainting.
        writeWave(path(QStringLiteral("0.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(gathered.size() > 0, Settled);
        duringPlay = listed(w.filWave());
    };
    w.cmdWave().click();

    QCOMPARE(duringPlay, (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    // Right after, as the play's job hands over what it held: the list follows and the played
    // file stays selected.
    QTRY_COMPARE(listed(w.filWave()),
                 (QStringList{QStringLiteral("0.wav"), QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    QCOMPARE(w.filWave().ListIndex(), 2);
    QCOMPARE(int(w.FileIndex()), 2);
    QCOMPARE(m_f->fakes->sound.played, QStringList{path(QStringLiteral("b.wav"))});
}

void FollowDiskTest::nothingChangesDuringACommandOnlyRightAfter()
{
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    const QString copies = m_f->dir.createDirectory(QStringLiteral("copies"));
    writeWave(copies + QStringLiteral("/a.wav"));
    w.txtCopyDirectory().setText(copies);
    w.filWave().setListIndex(0);
    QSignalSpy gathered(&w.folderWatch(), &FolderWatch::Changed);
    QStringList duringQuestion;
    m_f->fakes->messages.answers = {MessageBoxService::Yes};
    m_f->fakes->messages.onShow = [&](const ShownMessage&) {
        removeFile(path(QStringLiteral("b.wav")));
        writeWave(path(QStringLiteral("c.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(gathered.size() > 0, Settled);
        duringQuestion = listed(w.filWave());
    };
    w.cmdCopy().click();

    // The copy went on over the list it started with: the next entry, b.wav, was selected.
    QCOMPARE(duringQuestion, (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    QCOMPARE(m_f->fakes->messages.shown.size(), 1);
    // Right after it, b.wav has left and c.wav, now at its index, is selected.
    QCOMPARE(listed(w.filWave()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("c.wav")}));
    QCOMPARE(w.filWave().ListIndex(), 1);
}

void FollowDiskTest::f5RereadsAtOnce()
{
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("b.wav")});
    w.folderWatch().setFolder(QString());
    writeWave(path(QStringLiteral("a.wav")));
    QCOMPARE(w.filWave().ListCount(), 1);
    QTest::keyClick(&w.filWave(), Qt::Key_F5);
    QCOMPARE(listed(w.filWave()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    QCOMPARE(w.filWave().ListIndex(), 1);
}

void FollowDiskTest::failedCommandOnAGoneFileDropsTheGhost_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("copy") << true;
    QTest::newRow("delete") << false;
}

void FollowDiskTest::failedCommandOnAGoneFileDropsTheGhost()
{
    QFETCH(bool, copy);
    frmChimlark32& w = startWith(QStringLiteral("music"),
                                 {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
    // No watch: only the failure itself can take the ghost away.
    w.folderWatch().setFolder(QString());
    w.txtCopyDirectory().setText(m_f->dir.createDirectory(QStringLiteral("copies")));
    w.filWave().setListIndex(1);
    removeFile(path(QStringLiteral("b.wav")));
    QStringList whileShown;
    m_f->fakes->messages.onShow = [&](const ShownMessage&) { whileShown = listed(w.filWave()); };

    (copy ? w.cmdCopy() : w.cmdDelete()).click();

    QCOMPARE(m_f->fakes->messages.shown.size(), 1);
    QCOMPARE(m_f->fakes->messages.shown.first().style, MessageBoxService::OkOnly);
    // The message comes first, over the list as it was; then the ghost leaves.
    QCOMPARE(whileShown.size(), 3);
    QCOMPARE(listed(w.filWave()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("c.wav")}));
    QCOMPARE(w.filWave().ListIndex(), 1);
    QCOMPARE(int(w.FileIndex()), 1);
    QCOMPARE(int(w.OperationCount()), 0);
}

void FollowDiskTest::aFolderNamedInBytesIsWatched()
{
    // The watch takes the folder by its bytes.
    const QString folder = m_f->dir.filePath(decodeFileName(QByteArray("m\xff\xfe sic")));
    QCOMPARE(::mkdir(encodeFileName(folder).constData(), 0755), 0);
    FolderWatch watch;
    QSignalSpy changed(&watch, &FolderWatch::Changed);
    watch.setFolder(folder);
    QVERIFY(watch.isWatching());
    const QString name = folder + decodeFileName(QByteArray("/\xfe\xfd.wav"));
    writeWave(name);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, Settled);
    removeFile(name);
    QCOMPARE(::rmdir(encodeFileName(folder).constData()), 0);
}

void FollowDiskTest::aFullReadCoversTheChangesBeforeIt_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::addColumn<bool>("changeAfterRead");
    QTest::addColumn<bool>("changed");
    QTest::newRow("entry changed before the read") << false << false << false;
    QTest::newRow("entry changed after the read") << false << true << true;
    QTest::newRow("folder removed before the read") << true << false << true;
}

// A list that reads its folder again (a delete or rename re-reads it) needs no second read for
// the changes it has just seen.
void FollowDiskTest::aFullReadCoversTheChangesBeforeIt()
{
    QFETCH(bool, removeFolder);
    QFETCH(bool, changeAfterRead);
    QFETCH(bool, changed);
    const QString folder = m_f->dir.createDirectory(QStringLiteral("watched"));
    FolderWatch watch;
    QSignalSpy spy(&watch, &FolderWatch::Changed);
    watch.setFolder(folder);
    QVERIFY(watch.isWatching());
    const QString name = folder + QStringLiteral("/a.wav");
    if (!changeAfterRead)
        writeWave(name);
    if (removeFolder) {
        removeFile(name);
        QCOMPARE(::rmdir(encodeFileName(folder).constData()), 0);
    }
    QCoreApplication::processEvents(); // what came so far is taken in now, what comes next by the read
    if (!changeAfterRead && !removeFolder)
        writeWave(folder + QStringLiteral("/b.wav"));
    watch.coverChanges(folder);
    watch.coverChanges(m_f->dir.path()); // another folder's read covers nothing here
    if (changeAfterRead)
        writeWave(name);
    // A gathering still under way starts again with no time left, and any later one takes none:
    // once the timers due by then have run, every Changed there is to be has come.
    watch.setGatherInterval(std::chrono::milliseconds(0));
    if (changed)
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() > 0, Settled);
    runTimersDueNow();
    QCOMPARE(spy.size(), changed ? 1 : 0);
}

void FollowDiskTest::namesInBytesFollowTheDisk()
{
    frmChimlark32& w = startWith(QStringLiteral("音 素材"), {decodeFileName(QByteArray("b\xff.wav"))});
    w.filWave().setListIndex(0);
    const QString added = decodeFileName(QByteArray("a\xfe\xfd.wav"));
    writeWave(path(added));
    QTRY_COMPARE_WITH_TIMEOUT(w.filWave().ListCount(), 2, Settled);
    QCOMPARE(displayFileName(w.filWave().List(0)), displayFileName(added));
    QCOMPARE(w.filWave().ListIndex(), 1);
    // The temporary folder cannot remove names that are not UTF-8 itself.
    removeFile(path(added));
    removeFile(path(decodeFileName(QByteArray("b\xff.wav"))));
}

// A folder that has gone (or any the system will not watch) leaves the list as it is, without
// a message; F5 still re-reads whatever can be read.
void FollowDiskTest::aFolderThatCannotBeWatchedStillWorks()
{
    FolderWatch watch;
    watch.setFolder(m_f->dir.filePath(QStringLiteral("nowhere")));
    QVERIFY(!watch.isWatching());

    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav")});
    QSignalSpy gathered(&w.folderWatch(), &FolderWatch::Changed);
    removeFile(path(QStringLiteral("a.wav")));
    QCOMPARE(::rmdir(encodeFileName(m_music).constData()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(gathered.size() > 0, Settled);
    QCOMPARE(w.filWave().ListCount(), 1);
    QTest::keyClick(&w.filWave(), Qt::Key_F5);
    QCOMPARE(w.filWave().ListCount(), 1);
    QVERIFY(m_f->fakes->messages.shown.isEmpty());
}

// The kernel drops what comes after its queue is full: only a full read can tell what the folder
// then holds.
void FollowDiskTest::anOverflowReadsTheWholeFolder()
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    const int queued = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 0;
    if (queued <= 0 || queued > 200000)
        QSKIP("the inotify queue's length is not known here, or too long to fill in a test");
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    QVERIFY(w.folderWatch().isWatching());
    w.filWave().setListIndex(1);
    QSignalSpy reads(&w.filWave(), &FileListBox::Reading);
    // One name made and removed again and again, the window reading nothing meanwhile: the queue
    // overflows, though a single name changed.
    const QByteArray churn = encodeFileName(path(QStringLiteral("churn.wav")));
    for (int i = 0; i < queued / 2 + 100; ++i) {
        const int fd = ::open(churn.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QCOMPARE(::unlink(churn.constData()), 0);
    }
    writeWave(path(QStringLiteral("0.wav")));

    QTRY_COMPARE_WITH_TIMEOUT(
        listed(w.filWave()),
        (QStringList{QStringLiteral("0.wav"), QStringLiteral("a.wav"), QStringLiteral("b.wav")}), Settled);
    QVERIFY(reads.size() >= 1);
    QCOMPARE(w.filWave().ListIndex(), 2);
    QCOMPARE(int(w.FileIndex()), 2);
}

// The folder shown is renamed and another made in its place: the list shows what the path now
// holds, and follows the new folder from then on.
void FollowDiskTest::aFolderMovedAwayIsReadAgainAndWatched()
{
    frmChimlark32& w = startWith(QStringLiteral("music"), {QStringLiteral("a.wav"), QStringLiteral("b.wav")});
    QVERIFY(w.folderWatch().isWatching());
    w.filWave().setListIndex(0);
    renameFile(m_music, m_music + QStringLiteral(".old"));
    QCOMPARE(::mkdir(encodeFileName(m_music).constData(), 0755), 0);
    writeWave(path(QStringLiteral("x.wav")));

    QTRY_COMPARE_WITH_TIMEOUT(listed(w.filWave()), QStringList{QStringLiteral("x.wav")}, Settled);
    QCOMPARE(w.filWave().ListIndex(), 0);
    QVERIFY(w.folderWatch().isWatching());
    writeWave(path(QStringLiteral("y.wav")));
    QTRY_COMPARE_WITH_TIMEOUT(listed(w.filWave()),
                              (QStringList{QStringLiteral("x.wav"), QStringLiteral("y.wav")}), Settled);
}

CHIMLARK_TEST_MAIN(FollowDiskTest)
#include "followdisktest.moc"
