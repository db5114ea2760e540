// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/posixfileservice.h"

#include "core/platformerror.h"
#include "filesizelimit.h"
#include "filetesting.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::childCannotSetUp;
using chimlark::test::entriesOf;
using chimlark::test::failureOf;
using chimlark::test::FileSizeLimit;
using chimlark::test::giveToNobody;
using chimlark::test::inChild;
using chimlark::test::mountLoopVolume;
using chimlark::test::native;
using chimlark::test::nobody;
using chimlark::test::readFile;
using chimlark::test::setMode;
using chimlark::test::TestDir;
using chimlark::test::Unprivileged;
using chimlark::test::writeFile;

namespace {

// Compared as a whole message, so it has to match the service's wording to the character. Both the
// table of copyOntoItselfFails and the case-insensitive volume test use it.
const QString sameFileText = QStringLiteral("コピー元とコピー先が同じファイルです");

//! Records what a copy reports; asks it to stop once the given byte count is reached (never
//! for a negative count).
class RecordingProgress : public CopyProgress
{
public:
    // With stopAt 0 the first report already asks for the stop, since no count is below 0. With
    // 8912896, half of 17 MiB, a report of 8388608 lets the copy go on and one of 16777216 stops
    // it.
    explicit RecordingProgress(qint64 stopAt = -1) : m_stopAt(stopAt) {}
    void started(qint64 bytes, bool canStop) override
    {
        ++starts;
        total = bytes;
        cancellable = canStop;
    }
    bool advanced(qint64 copied) override
    {
        // Recorded before the decision, so the report that asks for the stop is in the list as
        // well.
        reports.append(copied);
        return m_stopAt < 0 || copied < m_stopAt;
    }

    // Counted rather than flagged, so that a copy that announces itself twice fails too. The total
    // starts at -1 because 0 is a real size, that of an empty source.
    int starts = 0;
    qint64 total = -1;
    bool cancellable = false;
    QList<qint64> reports;

private:
    qint64 m_stopAt;
};

//! Calls its function at each report of a copy, on the copying thread; never stops the copy.
class CallbackProgress : public CopyProgress
{
public:
    // The copy waits inside advanced while the function runs, so the function can change the file
    // system, or kill the process, at a known point between two pieces of data.
    explicit CallbackProgress(std::function<void(qint64)> onReport) : m_onReport(std::move(onReport)) {}
    void started(qint64, bool) override { ++starts; }
    bool advanced(qint64 copied) override
    {
        m_onReport(copied);
        return true;
    }

    int starts = 0;

private:
    std::function<void(qint64)> m_onReport;
};

// Both ways the data can move: the kernel's copy, and the loop it falls back to.
void addDataPaths(const char* name, const std::function<void(QTestData&)>& columns)
{
    // Each call makes two rows, for example "empty, kernel copy" and "empty, read/write loop". The
    // bool goes into the row before columns adds the rest, so kernelCopy has to be the first
    // column a table declares.
    for (const bool kernelCopy : {true, false}) {
        QTestData& row = QTest::addRow("%s, %s", name, kernelCopy ? "kernel copy" : "read/write loop");
        row << kernelCopy;
        columns(row);
    }
}

PosixFileService::CopyMethod methodFor(bool kernelCopy)
{
    return kernelCopy ? PosixFileService::CopyMethod::Kernel : PosixFileService::CopyMethod::ReadWrite;
}

//! Copies in a child process that SIGKILL ends 9 MiB in, as a logout or a crash would. Returns the
//! child's id, or -1 where it could not start or ended any other way.
pid_t copyKilledPartWay(const QString& source, const QString& destination,
                        PosixFileService::CopyMethod method = PosixFileService::CopyMethod::Chosen)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        PosixFileService files(method);
        CallbackProgress progress([](qint64 copied) {
            if (copied >= 9 * 1024 * 1024)
                ::raise(SIGKILL);
        });
        try {
            files.copy(source, destination, &progress);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return -1;
    return child;
}

// Follows symbolic links, so for a link this describes the target. A failure ends the whole test
// program through qFatal, which suits preparation steps: there is no result to compare when they
// fail.
struct stat statOf(const QString& path)
{
    struct stat result = {};
    if (::stat(native(path).constData(), &result) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return result;
}

void setModificationTime(const QString& path, time_t seconds, long nanoseconds)
{
    // The first entry is the access time, the second the modification time; both get the same
    // value. The nanoseconds are kept so that a copy that preserves whole seconds only can be told
    // from an exact one.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (::utimensat(AT_FDCWD, native(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

void linkOrDie(const QString& target, const QString& link, bool symbolic)
{
    // A symbolic link stores the target text as it is, and a relative one is resolved from the
    // link's own directory: "../music/take.wav" in other/ leads to music/take.wav. A hard link's
    // target is looked up at once, so it must exist already.
    const int result = symbolic ? ::symlink(native(target).constData(), native(link).constData())
                                : ::link(native(target).constData(), native(link).constData());
    if (result != 0)
        qFatal("cannot link %s", qPrintable(link));
}

// The first term repeats every 256 bytes and the second adds one more every 251: byte 1 is 7919 &
// 0xff = 239, byte 251 is 85 + 1 = 86. Together they repeat only after 251 * 256 = 64256 bytes,
// which divides neither 256 KiB nor 8 MiB, so a piece of that size that is left out or lands in
// another piece's place changes the contents.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + i / 251) & 0xff);
    return bytes;
}

//! In a child: a private tmpfs mounted at the directory, gone when the child ends.
bool mountPrivateTmpfs(const QString& directory, const char* options)
{
    // The order matters: first a mount namespace of the child's own, then every mount in it made
    // private, then the tmpfs. Without the second step the new mount could spread to the namespace
    // the tests run in. The chain stops at the first step that fails, for instance when the child
    // is not root.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", native(directory).constData(), "tmpfs", 0, options) == 0;
}

//! In a child: a fresh card volume ("exFAT", through FUSE as where the kernel has no driver, or
//! "FAT32", through the kernel's vfat) mounted at the directory in a private mount namespace;
//! unmounted when it goes, as the FUSE driver would otherwise outlive the child.
class CardVolume
{
public:
    // Runs in the child when the work's lambda returns, which is before inChild calls _exit. The
    // volume is unmounted before its loop device is detached, as the mount still uses the device;
    // MNT_DETACH takes it out of the tree even if something holds it busy.
    ~CardVolume()
    {
        if (!m_mounted.isEmpty())
            ::umount2(m_mounted.constData(), MNT_DETACH);
        if (!m_loop.isEmpty())
            run("losetup -d '" + m_loop + "'");
    }

    //! Empty once mounted, else "skip: " and why not.
    QString mount(const QString& directory, const QString& kind)
    {
        // Has to come first, as the mounts below would otherwise be made in the namespace all
        // other processes see.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no private mount namespace here");
        const QByteArray image = native(directory) + ".img";
        const QByteArray target = native(directory);
        // The two kinds differ in who attaches the image: here losetup makes the loop device in a
        // step of its own, while in the vfat branch mount does it through -o loop. Only this
        // branch fills m_loop.
        if (kind == QStringLiteral("exFAT")) {
            if (!run("truncate -s 64M '" + image + "' && mkfs.exfat '" + image + "'"))
                return QStringLiteral("skip: cannot make an exFAT volume (exfatprogs)");
            // As root the FUSE driver wants a block device, not an image.
            FILE* loop = ::popen("losetup -f --show '" + image + "' 2>/dev/null", "r");
            char device[256] = {};
            if (loop) {
                // When losetup printed nothing, for want of a free device or of the rights, the
                // buffer is emptied so that m_loop stays empty and the volume is skipped.
                // Otherwise one line is read, and trimmed() below takes off its newline.
                if (!std::fgets(device, sizeof device, loop))
                    device[0] = '\0';
                ::pclose(loop);
            }
            // Stored before the mount is tried, so that the destructor detaches the device even
            // when the mount fails and this method returns early.
            m_loop = QByteArray(device).trimmed();
            if (m_loop.isEmpty())
                return QStringLiteral("skip: no loop device here");
            if (!run("mount.exfat-fuse '" + m_loop + "' '" + target + "'"))
                return QStringLiteral("skip: exFAT cannot be mounted here (exfat-fuse, /dev/fuse)");
        } else {
            // -F 32 asks for FAT32 outright; left to itself the tool picks the FAT width from the
            // size, and 64 MiB is small enough for a narrower one.
            if (!run("truncate -s 64M '" + image + "' && mkfs.vfat -F 32 '" + image + "'"))
                return QStringLiteral("skip: cannot make a FAT32 volume (dosfstools)");
            if (!run("mount -t vfat -o loop '" + image + "' '" + target + "'"))
                return QStringLiteral("skip: no vfat driver in this kernel");
        }
        // Set only after a successful mount, so after an early return the destructor has nothing
        // to unmount.
        m_mounted = target;
        return {};
    }

private:
    static bool run(const QByteArray& command)
    {
        // The redirection is appended to the text, so in "a && b" it silences b only. The result
        // is true when the shell ran and its last command gave 0.
        return std::system((command + " >/dev/null 2>&1").constData()) == 0;
    }

    QByteArray m_loop;
    QByteArray m_mounted;
};

} // namespace

class FileServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyCopiesContentsAndMetadata_data();
    void copyCopiesContentsAndMetadata();
    void failedWriteKeepsDestination_data();
    void failedWriteKeepsDestination();
    void copyModeIsSourcesLessUmask_data();
    void copyModeIsSourcesLessUmask();
    void sourceChangedMidCopyFails_data();
    void sourceChangedMidCopyFails();
    void copyKeepsHoles_data();
    void copyKeepsHoles();
    void copyClonesWhereTheVolumeSharesBlocks();
    void copyReportsProgress_data();
    void copyReportsProgress();
    void cancelledCopyLeavesNothing_data();
    void cancelledCopyLeavesNothing();
    void copyAcrossFileSystems();
    void copyInPlaceCannotBeCancelled();
    void copyInPlaceSourceChangedBeforeTheFirstByte_data();
    void copyInPlaceSourceChangedBeforeTheFirstByte();
    void copyIntoMissingDirectoryFails();
    void copyOntoDirectoryFails_data();
    void copyOntoDirectoryFails();
    void copyIntoReadOnlyDirectoryFails_data();
    void copyIntoReadOnlyDirectoryFails();
    void copyOfUnreadableSourceFails();
    void copyOfMissingSourceKeepsDestination();
    void copyOfNonRegularSourceFails_data();
    void copyOfNonRegularSourceFails();
    void copyOntoReadOnlyFileFails();
    void copyOntoItselfFails_data();
    void copyOntoItselfFails();
    void copyOntoItselfOnCaseInsensitiveVolumeFails();

    void isSameFile_data();
    void isSameFile();
    void copyOverwritesInPlaceInReadOnlyDirectory();
    void copyInPlaceNeedsRoomForTheWholeSource();
    void copyIntoDirectoryMovedMidCopy_data();
    void copyIntoDirectoryMovedMidCopy();
    void copyNeverWritesThroughALink_data();
    void copyNeverWritesThroughALink();
    void killedCopyLeavesNothing_data();
    void killedCopyLeavesNothing();
    void killedCopyTemporaryRemovedByNextCopy();
    void sparseCopyToCardReportsEachPiece();
    void copyToCardRefusesWhatItCannotHold_data();
    void copyToCardRefusesWhatItCannotHold();
    void pathsHoldingANulNameNoFile_data();
    void pathsHoldingANulNameNoFile();

    void removePermanently();

    void renameRenames_data();
    void renameRenames();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameIntoMissingDirectoryFails();
    void renameOfMissingFileFails();
    void renameOnCardChangesLetterCase_data();
    void renameOnCardChangesLetterCase();

    void attributes_data();
    void attributes();
    void setAttributes_data();
    void setAttributes();
    void attributesOfMissingFileFail();

    void exists_data();
    void exists();

private:
    // Follows the value init gives XDG_DATA_HOME: "data" in the test directory, with "Trash" below
    // it as the desktop convention has it. It only builds the path; neither directory exists until
    // a test or a delete makes it.
    QString trashDirectory() const { return m_dir->filePath(QStringLiteral("data/Trash")); }

    std::unique_ptr<TestDir> m_dir;
    PosixFileService m_files;
};

void FileServiceTest::initTestCase()
{
    // Test mode sends the desktop's data (the trash) to ~/.qttest; these tests want it in their
    // own temporary directory, through XDG_DATA_HOME.
    QStandardPaths::setTestModeEnabled(false);
}

// The environment variable is set anew for each row and the children inherit it at the fork. Each
// child is then the first in its process to use GIO's trash, so it finds this row's directory and
// not an earlier one's.
void FileServiceTest::init()
{
    m_dir = std::make_unique<TestDir>();
    setMode(m_dir->path(), 0755); // reachable by the unprivileged identity
    // Not created: the first delete has to make the trash itself.
    qputenv("XDG_DATA_HOME", native(m_dir->filePath(QStringLiteral("data"))));
}

void FileServiceTest::cleanup()
{
    chimlark::test::makeRemovable(m_dir->path());
    m_dir.reset();
}

// Each row sets name, contents, what the destination held and the source's mode apart from each
// other. The replacing rows go both ways: 5 bytes over 100000 and 300 over 3, so neither a
// remaining tail nor a short copy would pass.
void FileServiceTest::copyCopiesContentsAndMetadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("existing"); // null: no destination yet
    QTest::addColumn<int>("mode");

    QTest::newRow("new file") << QStringLiteral("take.wav") << patternBytes(1000) << QByteArray() << 0644;
    QTest::newRow("replaces a longer file")
        << QStringLiteral("take.wav") << QByteArray("short") << patternBytes(100000) << 0644;
    // An empty source is a valid one: the old contents have to be gone and an empty file has to
    // stand in their place.
    QTest::newRow("replaces with an empty file")
        << QStringLiteral("take.wav") << QByteArray("") << QByteArray("old contents") << 0644;
    // 786449 bytes, three times 256 KiB and 17 more, so the length is no whole number of such
    // pieces and the end comes in a short one.
    QTest::newRow("several buffers") << QStringLiteral("long.wav") << patternBytes(3 * 256 * 1024 + 17)
                                     << QByteArray() << 0644;
    QTest::newRow("Japanese name") << QStringLiteral("録音テスト　第１回.wav") << patternBytes(300)
                                   << QByteArray("old") << 0644;
    // The accents are separate characters after their letters. The listing is compared with the
    // same spelling, so a service that composed them into single characters would fail.
    QTest::newRow("decomposed accents")
        << QStringLiteral("Cafe\u0301 e\u0301te\u0301.wav") << patternBytes(30) << QByteArray() << 0644;
    QTest::newRow("emoji and spaces")
        << QStringLiteral(" 🎵 take 1 .wav") << patternBytes(30) << QByteArray() << 0644;
    // The destination ends up read-only as well. The mode belongs to what is copied, so it must
    // not get in the way of writing the copy's data.
    QTest::newRow("read-only source")
        << QStringLiteral("take.wav") << patternBytes(30) << QByteArray() << 0444;
    // The replaced file was made with the default mode; the copy has to take 0600 from its source
    // and not keep what stood there before.
    QTest::newRow("private source") << QStringLiteral("take.wav") << patternBytes(30) << QByteArray("old")
                                    << 0600;
}

void FileServiceTest::copyCopiesContentsAndMetadata()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, existing);
    QFETCH(int, mode);

    const QString source = m_dir->createFile(QStringLiteral("music/") + name, contents);
    setMode(source, mode_t(mode));
    // Far from the time of the run and with a nanosecond part, so a copy that kept its own
    // creation time, or dropped the fraction, fails at the last two comparisons.
    setModificationTime(source, 981173106, 123456789);
    m_dir->createDirectory(QStringLiteral("copies"));
    if (!existing.isNull())
        m_dir->createFile(QStringLiteral("copies/") + name, existing);
    const QString destination = m_dir->filePath(QStringLiteral("copies/") + name);

    QCOMPARE(failureOf([&] { m_files.copy(source, destination); }), QString());

    QCOMPARE(m_dir->contents(QStringLiteral("copies/") + name), contents);
    QCOMPARE(m_dir->contents(QStringLiteral("music/") + name), contents);
    // The exact list matters as much as the contents: a temporary file left beside the copy, or a
    // name changed on the way, shows here.
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{name});
    const struct stat copied = statOf(destination);
    // The mask drops the file type bits and keeps the permissions with set-user-ID, set-group-ID
    // and sticky.
    QCOMPARE(int(copied.st_mode & 07777), mode);
    QCOMPARE(qint64(copied.st_mtim.tv_sec), qint64(981173106));
    QCOMPARE(qint64(copied.st_mtim.tv_nsec), qint64(123456789));
}

// The source has 9 MiB, 9437184 bytes, and every limit is below that, the last by a single byte.
// The others put the failure at different depths: before any data, within the first 256 KiB, at
// 307200 bytes just past them, and just past 8 MiB.
void FileServiceTest::failedWriteKeepsDestination_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<int>("limit");

    addDataPaths("nothing can be written", [](QTestData& row) { row << 0; });
    addDataPaths("stops inside the first buffer", [](QTestData& row) { row << 4096; });
    addDataPaths("stops inside a later buffer", [](QTestData& row) { row << 300 * 1024; });
    addDataPaths("stops after the first chunk", [](QTestData& row) { row << 8 * 1024 * 1024 + 4096; });
    addDataPaths("stops before the last byte", [](QTestData& row) { row << 9 * 1024 * 1024 - 1; });
}

// A copy that writes into the destination itself (or truncates it first) loses the old file.
void FileServiceTest::failedWriteKeepsDestination()
{
    QFETCH(bool, kernelCopy);
    QFETCH(int, limit);
    const QByteArray old = patternBytes(50);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(9 * 1024 * 1024));
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), old);

    PosixFileService files(methodFor(kernelCopy));
    QString failure;
    {
        FileSizeLimit fileSize{rlim_t(limit)};
        failure = failureOf([&] { files.copy(source, destination); });
    }

    QCOMPARE(failure, systemErrorText(EFBIG));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), old);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

void FileServiceTest::copyModeIsSourcesLessUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    // As cp without -p: the umask applies, set-id and sticky bits go.
    const struct
    {
        int umask;
        int mode;
        int expected;
    } rows[] = {
        {022, 0644, 0644},  {022, 0600, 0600},  {022, 0666, 0644}, {022, 0777, 0755},  {022, 04755, 0755},
        {022, 0000, 0000},  {077, 0644, 0600},  {077, 0600, 0600}, {077, 0666, 0600},  {077, 0777, 0700},
        {077, 04755, 0700}, {077, 0000, 0000},  {000, 0644, 0644}, {000, 0600, 0600},  {000, 0666, 0666},
        {000, 0777, 0777},  {000, 04755, 0755}, {000, 0000, 0000}, {022, 07777, 0755}, {000, 03775, 0775},
    };
    for (const auto& row : rows)
        QTest::addRow("umask %03o, %04o", row.umask, row.mode) << row.umask << row.mode << row.expected;
}

void FileServiceTest::copyModeIsSourcesLessUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    QFETCH(int, expected);
    if ((mode & 0400) == 0 && !chimlark::test::runsAsRoot())
        QSKIP("only root reads a file that grants no one the right to read it");
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(1000));
    QCOMPARE(::chmod(native(source).constData(), mode_t(mode)), 0);
    m_dir->createDirectory(QStringLiteral("copies"));
    const QString destination = m_dir->filePath(QStringLiteral("copies/take.wav"));

    const mode_t previous = ::umask(mode_t(umask));
    const QString failure = failureOf([&] { m_files.copy(source, destination); });
    ::umask(previous);

    QCOMPARE(failure, QString());
    QCOMPARE(QString::number(statOf(destination).st_mode & 07777, 8), QString::number(expected, 8));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), patternBytes(1000));
}

void FileServiceTest::sourceChangedMidCopyFails_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("existing"); // null: no destination yet
    for (const QString& change :
         {QStringLiteral("shrunk"), QStringLiteral("grown"), QStringLiteral("rewritten")}) {
        addDataPaths(qPrintable(change + QStringLiteral(", new file")),
                     [=](QTestData& row) { row << change << QByteArray(); });
        addDataPaths(qPrintable(change + QStringLiteral(", existing file")),
                     [=](QTestData& row) { row << change << QByteArray("old take"); });
    }
}

// Another program writing the source while it is read: the copy would match neither version. It
// fails with the system's reason, and the destination stays as it was.
void FileServiceTest::sourceChangedMidCopyFails()
{
    QFETCH(bool, kernelCopy);
    QFETCH(QString, change);
    QFETCH(QByteArray, existing);
    const qint64 size = 20 * 1024 * 1024;
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(size));
    // An old time, so that any write is seen, however soon it follows.
    setModificationTime(source, 981173106, 0);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    if (!existing.isNull())
        m_dir->createFile(QStringLiteral("copies/take.wav"), existing);
    const QStringList before = entriesOf(copies);

    bool changed = false;
    CallbackProgress progress([&](qint64 copied) {
        if (changed || copied == 0)
            return;
        changed = true;
        QFile file(source);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot open the source");
        if (change == QStringLiteral("shrunk"))
            file.resize(size / 2);
        else if (change == QStringLiteral("grown"))
            file.resize(size + 1024 * 1024);
        else
            file.write("changed");
    });
    PosixFileService files(methodFor(kernelCopy));
    const QString failure =
        failureOf([&] { files.copy(source, m_dir->filePath(QStringLiteral("copies/take.wav")), &progress); });

    QVERIFY(changed);
    QCOMPARE(failure, systemErrorText(EBUSY));
    QCOMPARE(entriesOf(copies), before);
    if (!existing.isNull())
        QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), existing);
}

void FileServiceTest::copyKeepsHoles_data()
{
    QTest::addColumn<bool>("kernelCopy");
    addDataPaths("sparse source", [](QTestData&) {});
}

// A sparse source (a recorder's preallocated file, a disk image) takes no more room copied.
void FileServiceTest::copyKeepsHoles()
{
    QFETCH(bool, kernelCopy);
    const qint64 size = 256 * 1024 * 1024;
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(patternBytes(1024 * 1024)) == 1024 * 1024);
        QVERIFY(file.seek(100 * 1024 * 1024 + 12345));
        QVERIFY(file.write(patternBytes(300 * 1024)) == 300 * 1024);
        QVERIFY(file.resize(size)); // a hole at the end too
    }
    if (statOf(source).st_blocks * 512 > 16 * 1024 * 1024)
        QSKIP("the test directory's file system makes no holes");
    m_dir->createDirectory(QStringLiteral("copies"));
    const QString destination = m_dir->filePath(QStringLiteral("copies/take.wav"));

    RecordingProgress progress;
    PosixFileService files(methodFor(kernelCopy));
    QCOMPARE(failureOf([&] { files.copy(source, destination, &progress); }), QString());

    QCOMPARE(qint64(statOf(destination).st_size), size);
    QVERIFY(m_dir->contents(QStringLiteral("copies/take.wav")) ==
            m_dir->contents(QStringLiteral("music/take.wav")));
    const qint64 used = qint64(statOf(destination).st_blocks) * 512;
    QVERIFY2(used <= 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes on disk").arg(used)));
    QCOMPARE(progress.reports.last(), size);
}

// On XFS with reflink the copy shares the source's blocks: it takes no room and no time, and is
// still a copy of its own (writing the source later leaves it as it was).
void FileServiceTest::copyClonesWhereTheVolumeSharesBlocks()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("xfs"));
    const auto work = [&]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no private mount namespace here");
        const QByteArray image = native(volume) + ".img";
        if (std::system(("truncate -s 320M '" + image + "' && mkfs.xfs -q -f -m reflink=1 '" + image +
                         "' >/dev/null 2>&1")
                            .constData()) != 0)
            return QStringLiteral("skip: cannot make an XFS volume with reflink (xfsprogs)");
        if (std::system(
                ("mount -o loop '" + image + "' '" + native(volume) + "' >/dev/null 2>&1").constData()) != 0)
            return QStringLiteral("skip: no XFS driver or loop device here");
        const QString source = volume + QStringLiteral("/take.wav");
        const QByteArray contents = patternBytes(64 * 1024 * 1024);
        if (!writeFile(source, contents))
            return QStringLiteral("cannot write the source");
        ::sync();
        struct statvfs before = {};
        ::statvfs(native(volume).constData(), &before);

        RecordingProgress progress;
        const QString failure =
            failureOf([&] { m_files.copy(source, volume + QStringLiteral("/copy.wav"), &progress); });
        if (!failure.isNull())
            return QStringLiteral("the copy failed: ") + failure;
        ::sync();
        struct statvfs after = {};
        ::statvfs(native(volume).constData(), &after);
        const qint64 taken = (qint64(before.f_bfree) - qint64(after.f_bfree)) * qint64(after.f_frsize);
        if (taken > 8 * 1024 * 1024)
            return QStringLiteral("the copy took %1 bytes of the volume").arg(taken);
        if (progress.reports.isEmpty() || progress.reports.last() != contents.size())
            return QStringLiteral("progress did not reach the size");
        QFile file(source);
        if (!file.open(QIODevice::ReadWrite) || file.write("changed") != 7)
            return QStringLiteral("cannot write the source");
        file.close();
        if (readFile(volume + QStringLiteral("/copy.wav")) != contents)
            return QStringLiteral("the copy differs from the source as it was");
        return {};
    };
    CHECK_IN_CHILD(work);
}

void FileServiceTest::copyReportsProgress_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<int>("size");
    addDataPaths("empty", [](QTestData& row) { row << 0; });
    addDataPaths("one byte", [](QTestData& row) { row << 1; });
    // 16777233 bytes in steps of at most 8388608 take at least three reports, so this row cannot
    // pass with a single report at the end.
    addDataPaths("several chunks", [](QTestData& row) { row << 2 * 8 * 1024 * 1024 + 17; });
}

// Progress starts at the source's size, only grows, ends at it, and comes often enough to be
// seen: no report covers more than one chunk.
void FileServiceTest::copyReportsProgress()
{
    QFETCH(bool, kernelCopy);
    QFETCH(int, size);
    const QByteArray contents = patternBytes(size);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), contents);
    const QString destination = m_dir->filePath(QStringLiteral("copies/take.wav"));
    m_dir->createDirectory(QStringLiteral("copies"));

    RecordingProgress progress;
    PosixFileService files(methodFor(kernelCopy));
    QCOMPARE(failureOf([&] { files.copy(source, destination, &progress); }), QString());

    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), contents);
    QCOMPARE(progress.starts, 1);
    QCOMPARE(progress.total, qint64(size));
    QVERIFY(progress.cancellable);
    QVERIFY(!progress.reports.isEmpty());
    QCOMPARE(progress.reports.last(), qint64(size));
    qint64 previous = 0;
    for (const qint64 copied : progress.reports) {
        QVERIFY(copied >= previous);
        QVERIFY(copied - previous <= 8 * 1024 * 1024);
        previous = copied;
    }
}

void FileServiceTest::cancelledCopyLeavesNothing_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<qint64>("stopAt");
    QTest::addColumn<QByteArray>("existing"); // null: no destination yet
    // Has to equal the size of the source made in cancelledCopyLeavesNothing, since half way and
    // the end are worked out from it: 8912896 and 17825792.
    const qint64 size = 17 * 1024 * 1024;
    addDataPaths("at the first report, new file", [](QTestData& row) { row << qint64(0) << QByteArray(); });
    addDataPaths("at the first report, existing file",
                 [](QTestData& row) { row << qint64(0) << QByteArray("old take"); });
    addDataPaths("half way, existing file",
                 [=](QTestData& row) { row << size / 2 << QByteArray("old take"); });
    // Asked while the data went to disk: the copy has not yet taken the destination's place.
    addDataPaths("with all data written, existing file",
                 [=](QTestData& row) { row << size << QByteArray("old take"); });
}

void FileServiceTest::cancelledCopyLeavesNothing()
{
    QFETCH(bool, kernelCopy);
    QFETCH(qint64, stopAt);
    QFETCH(QByteArray, existing);
    const QString source =
        m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(17 * 1024 * 1024));
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    if (!existing.isNull())
        m_dir->createFile(QStringLiteral("copies/take.wav"), existing);
    const QStringList before = entriesOf(copies);

    RecordingProgress progress(stopAt);
    PosixFileService files(methodFor(kernelCopy));
    QVERIFY_THROWS_EXCEPTION(
        CopyCancelled, files.copy(source, m_dir->filePath(QStringLiteral("copies/take.wav")), &progress));

    QCOMPARE(entriesOf(copies), before);
    if (!existing.isNull())
        QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), existing);
}

// The kernel cannot copy between two kinds of file system; the loop takes over unseen.
void FileServiceTest::copyAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/fileservicetest-XXXXXX"));
    if (!other.isValid())
        QSKIP("no /dev/shm to copy from");
    m_dir->createDirectory(QStringLiteral("copies"));
    // On one file system the kernel could do the copy itself and the change to the loop would not
    // be reached, so there is nothing to test then.
    if (statOf(other.path()).st_dev == statOf(m_dir->filePath(QStringLiteral("copies"))).st_dev)
        QSKIP("/dev/shm is on the test directory's file system");
    const QByteArray contents = patternBytes(9 * 1024 * 1024 + 3);
    const QString source = other.filePath(QStringLiteral("take.wav"));
    {
        // The inner block closes the file before the copy starts; bytes still in Qt's buffer would
        // be missing from the source otherwise.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), qint64(contents.size()));
    }
    const QString destination = m_dir->filePath(QStringLiteral("copies/take.wav"));
    RecordingProgress progress;
    QCOMPARE(failureOf([&] { m_files.copy(source, destination, &progress); }), QString());
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), contents);
    // The reports still have to end at the full size of 9437187 bytes, though the copy changed its
    // way of moving data.
    QCOMPARE(progress.reports.last(), qint64(contents.size()));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

// Written in place, the old contents are gone with the first byte: a stop would leave the file
// damaged, so the copy says it cannot be stopped and goes on to the end.
void FileServiceTest::copyInPlaceCannotBeCancelled()
{
    const QByteArray contents = patternBytes(9 * 1024 * 1024);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), contents);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    const QString destination =
        m_dir->createFile(QStringLiteral("copies/take.wav"), patternBytes(500 * 1024));
    // This pair of rights leads to the in-place way: nobody owns the file and may write it, but
    // the directory, mode 0555 and not nobody's, takes no new file. The directory is closed last,
    // after the file in it has been made.
    giveToNobody(destination);
    setMode(copies, 0555);

    // Asks for the stop at every report, from the first one on. The copy has to disregard all of
    // them, as it has said by then that it cannot be stopped.
    RecordingProgress progress(0);
    QString failure;
    {
        // The identity changes for this block only. The checks afterwards run with the rights the
        // test started with.
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, destination, &progress); });
    }

    QCOMPARE(failure, QString());
    QVERIFY(!progress.cancellable);
    QCOMPARE(progress.total, qint64(contents.size()));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), contents);
    QCOMPARE(entriesOf(copies), QStringList{QStringLiteral("take.wav")});
}

void FileServiceTest::copyInPlaceSourceChangedBeforeTheFirstByte_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<QString>("change");
    for (const QString& change :
         {QStringLiteral("shrunk"), QStringLiteral("grown"), QStringLiteral("rewritten")})
        addDataPaths(qPrintable(change), [=](QTestData& row) { row << change; });
}

// Written in place, the old contents cannot be kept once a byte is written: a source changed since
// it was opened is seen before the first one, and the file stays as it was.
void FileServiceTest::copyInPlaceSourceChangedBeforeTheFirstByte()
{
    QFETCH(bool, kernelCopy);
    QFETCH(QString, change);
    const qint64 size = 3 * 1024 * 1024;
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(size));
    setModificationTime(source, 981173106, 0);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    const QByteArray old = patternBytes(500 * 1024).toBase64();
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), old);
    giveToNobody(destination);
    setMode(copies, 0555);
    // Opened here: the other program may write the source, the copy's identity may not.
    QFile writer(source);
    QVERIFY(writer.open(QIODevice::ReadWrite));

    class ChangingProgress : public CopyProgress
    {
    public:
        ChangingProgress(QFile& file, QString change, qint64 size)
            : m_file(file), m_change(std::move(change)), m_size(size)
        {}
        void started(qint64, bool) override
        {
            if (m_change == QStringLiteral("shrunk"))
                m_file.resize(m_size / 2);
            else if (m_change == QStringLiteral("grown"))
                m_file.resize(m_size + 1024 * 1024);
            else
                m_file.write("changed");
            m_file.flush();
        }
        bool advanced(qint64) override { return true; }

    private:
        QFile& m_file;
        QString m_change;
        qint64 m_size;
    } progress(writer, change, size);

    PosixFileService files(methodFor(kernelCopy));
    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { files.copy(source, destination, &progress); });
    }

    QCOMPARE(failure, systemErrorText(EBUSY));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), old);
    QCOMPARE(entriesOf(copies), QStringList{QStringLiteral("take.wav")});
}

void FileServiceTest::copyIntoMissingDirectoryFails()
{
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));

    QCOMPARE(failureOf([&] { m_files.copy(source, m_dir->filePath(QStringLiteral("missing/take.wav"))); }),
             systemErrorText(ENOENT));
    QVERIFY(!m_dir->exists(QStringLiteral("missing")));
    // Lists the whole test directory, so a directory made for the copy or a stray temporary file
    // would show wherever it was put.
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{QStringLiteral("music")}));
}

// In all three rows the destination leads to one directory that holds a file. The link counts as
// the directory it leads to and is refused, while a link to a file is replaced; see
// copyNeverWritesThroughALink.
void FileServiceTest::copyOntoDirectoryFails_data()
{
    QTest::addColumn<QString>("destination");

    QTest::newRow("directory") << QStringLiteral("copies/take.wav");
    QTest::newRow("directory with a trailing separator") << QStringLiteral("copies/take.wav/");
    QTest::newRow("link to a directory") << QStringLiteral("copies/link.wav");
}

void FileServiceTest::copyOntoDirectoryFails()
{
    QFETCH(QString, destination);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));
    m_dir->createFile(QStringLiteral("copies/take.wav/inside.wav"), "kept");
    linkOrDie(m_dir->filePath(QStringLiteral("copies/take.wav")),
              m_dir->filePath(QStringLiteral("copies/link.wav")), true);
    // Both listings are compared afterwards: the parent's for a temporary file or a replaced link,
    // the directory's own for a copy put inside it under some name.
    const QStringList before = entriesOf(m_dir->filePath(QStringLiteral("copies")));

    QCOMPARE(failureOf([&] { m_files.copy(source, m_dir->filePath(destination)); }), systemErrorText(EISDIR));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), before);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies/take.wav"))),
             QStringList{QStringLiteral("inside.wav")});
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav/inside.wav")), QByteArray("kept"));
}

void FileServiceTest::copyIntoReadOnlyDirectoryFails_data()
{
    QTest::addColumn<bool>("destinationExists");

    QTest::newRow("new file") << false;
    QTest::newRow("replacement") << true;
}

void FileServiceTest::copyIntoReadOnlyDirectoryFails()
{
    QFETCH(bool, destinationExists);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), "new");
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    if (destinationExists) // the unprivileged identity may not write it in place
        setMode(m_dir->createFile(QStringLiteral("copies/take.wav"), "old"), 0444);
    setMode(copies, 0555);
    const QStringList before = entriesOf(copies);

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, copies + QStringLiteral("/take.wav")); });
    }

    QCOMPARE(failure, systemErrorText(EACCES));
    QCOMPARE(entriesOf(copies), before);
    if (destinationExists)
        QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("old"));
}

void FileServiceTest::copyOfUnreadableSourceFails()
{
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));
    // No one but root can read the file now. The destination directory goes to nobody, so the
    // unreadable source is the one thing left that can give EACCES.
    setMode(source, 0000);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    giveToNobody(copies);

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, copies + QStringLiteral("/take.wav")); });
    }

    QCOMPARE(failure, systemErrorText(EACCES));
    QCOMPARE(entriesOf(copies), QStringList());
}

void FileServiceTest::copyOfMissingSourceKeepsDestination()
{
    // The music directory is not even made. The source has to be opened before anything happens to
    // the destination, or the old take would be lost to a mistyped name.
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), "old");

    QCOMPARE(failureOf([&] { m_files.copy(m_dir->filePath(QStringLiteral("music/take.wav")), destination); }),
             systemErrorText(ENOENT));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("old"));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

void FileServiceTest::copyOfNonRegularSourceFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // No errno describes these two, so the service's own sentence is expected; a directory has
    // EISDIR and gets the system's text.
    QTest::newRow("FIFO without a writer")
        << QStringLiteral("fifo") << QStringLiteral("コピー元が通常のファイルではありません");
    QTest::newRow("device") << QStringLiteral("device")
                            << QStringLiteral("コピー元が通常のファイルではありません");
    QTest::newRow("directory") << QStringLiteral("directory") << systemErrorText(EISDIR);
}

// Opening a FIFO for reading blocks until a writer comes: the copy would hang the program.
void FileServiceTest::copyOfNonRegularSourceFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The path serves the FIFO and the directory. The device row puts /dev/zero in its place,
    // which never comes to an end, so a copy that just read on would fill the disk.
    QString source = m_dir->filePath(QStringLiteral("music/take.wav"));
    m_dir->createDirectory(QStringLiteral("music"));
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(native(source).constData(), 0644), 0);
    else if (kind == QStringLiteral("device"))
        source = QStringLiteral("/dev/zero");
    else
        m_dir->createDirectory(QStringLiteral("music/take.wav"));
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), "old");

    QCOMPARE(failureOf([&] { m_files.copy(source, destination); }), message);
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("old"));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

// The read-only attribute protects a file from being overwritten, as it does from a delete.
void FileServiceTest::copyOntoReadOnlyFileFails()
{
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), "new");
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), "old");
    // A rename over the file would need rights on the directory only, and root may write despite
    // the mode. The refusal therefore has to come from the service looking at the destination's
    // mode, and EACCES is the text it reports.
    setMode(destination, 0444);

    QCOMPARE(failureOf([&] { m_files.copy(source, destination); }), systemErrorText(EACCES));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("old"));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

// Each destination reaches the one original by another route. Comparing path text would catch the
// first row only, and even resolving links and dots would miss the hard link; the comparison has
// to be of the files themselves.
void FileServiceTest::copyOntoItselfFails_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");

    const QString original = QStringLiteral("music/take.wav");
    QTest::newRow("same spelling") << original << original << sameFileText;
    QTest::newRow("doubled separator") << original << QStringLiteral("music//take.wav") << sameFileText;
    QTest::newRow("dot segment") << original << QStringLiteral("music/./take.wav") << sameFileText;
    // The kernel resolves "sub" before it goes back up, so the directory has to exist; the test
    // makes it for this row.
    QTest::newRow("dot-dot segment") << original << QStringLiteral("music/sub/../take.wav") << sameFileText;
    QTest::newRow("through a linked directory")
        << original << QStringLiteral("linked/take.wav") << sameFileText;
    QTest::newRow("symbolic link to the file")
        << original << QStringLiteral("other/alias.wav") << sameFileText;
    QTest::newRow("from a symbolic link") << QStringLiteral("other/alias.wav") << original << sameFileText;
    QTest::newRow("hard link") << original << QStringLiteral("other/hard.wav") << sameFileText;
    // A slash at the end asks for a directory, and take.wav is a file. The system's refusal comes
    // out here, not the message about one and the same file.
    QTest::newRow("trailing separator")
        << original << QStringLiteral("music/take.wav/") << systemErrorText(ENOTDIR);
}

// Truncating or replacing the destination would destroy the source when both are one file.
void FileServiceTest::copyOntoItselfFails()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    const QByteArray contents = patternBytes(5000);
    const QString original = m_dir->createFile(QStringLiteral("music/take.wav"), contents);
    m_dir->createDirectory(QStringLiteral("music/sub"));
    m_dir->createDirectory(QStringLiteral("other"));
    // The routes of the table are laid here for every row: a link to the whole directory, a
    // relative link to the file and a hard link. The listings are taken after that, so they
    // already include them.
    linkOrDie(m_dir->filePath(QStringLiteral("music")), m_dir->filePath(QStringLiteral("linked")), true);
    linkOrDie(QStringLiteral("../music/take.wav"), m_dir->filePath(QStringLiteral("other/alias.wav")), true);
    linkOrDie(original, m_dir->filePath(QStringLiteral("other/hard.wav")), false);
    const QStringList musicBefore = entriesOf(m_dir->filePath(QStringLiteral("music")));
    const QStringList otherBefore = entriesOf(m_dir->filePath(QStringLiteral("other")));

    QCOMPARE(failureOf([&] { m_files.copy(m_dir->filePath(source), m_dir->filePath(destination)); }),
             message);
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), contents);
    // The original and its hard link share one file, count 2. A copy that had put a new file in
    // place of either name would leave 1, even with identical contents.
    QCOMPARE(statOf(original).st_nlink, nlink_t(2));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), musicBefore);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("other"))), otherBefore);
    // Contents read through alias.wav would look the same if the link had been replaced by a
    // regular copy, so the link itself is checked.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("other/alias.wav"))).isSymLink());
}

void FileServiceTest::copyOntoItselfOnCaseInsensitiveVolumeFails()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("volume"));
    const QByteArray contents = patternBytes(5000);

    const int result = inChild([&] {
        if (!mountPrivateTmpfs(volume, "casefold"))
            return childCannotSetUp;
        const QString folder = volume + QStringLiteral("/Folder");
        if (::mkdir(native(folder).constData(), 0755) != 0)
            return childCannotSetUp;
        const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_CASEFOLD_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        QFile file(folder + QStringLiteral("/Take.wav"));
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return childCannotSetUp;
        file.close();
        const QString otherCase = volume + QStringLiteral("/fOLDER/Take.wav");
        if (!QFileInfo::exists(otherCase))
            return childCannotSetUp;

        PosixFileService files;
        if (failureOf([&] { files.copy(file.fileName(), otherCase); }) != sameFileText)
            return 1;
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != contents)
            return 2;
        if (entriesOf(folder) != QStringList{QStringLiteral("Take.wav")})
            return 3;
        return 0;
    });

    if (result == childCannotSetUp)
        QSKIP("no case-insensitive volume can be mounted here (tmpfs casefold)");
    QCOMPARE(result, 0);
}

// Sameness is that of the file behind the path: other spellings and both kinds of link count as
// the same. A path that names nothing is the same as nothing, itself included, so the last row
// expects false for two equal texts.
void FileServiceTest::isSameFile_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("expected");

    QTest::newRow("same path") << QStringLiteral("music/take.wav") << QStringLiteral("music/take.wav")
                               << true;
    QTest::newRow("dot segments") << QStringLiteral("music/take.wav")
                                  << QStringLiteral("music/./sub/../take.wav") << true;
    QTest::newRow("hard link") << QStringLiteral("music/take.wav") << QStringLiteral("other/hard.wav")
                               << true;
    QTest::newRow("symbolic link") << QStringLiteral("music/take.wav") << QStringLiteral("other/alias.wav")
                                   << true;
    QTest::newRow("another file") << QStringLiteral("music/take.wav") << QStringLiteral("other/song.wav")
                                  << false;
    QTest::newRow("missing") << QStringLiteral("music/take.wav") << QStringLiteral("other/gone.wav") << false;
    QTest::newRow("both missing") << QStringLiteral("music/gone.wav") << QStringLiteral("music/gone.wav")
                                  << false;
}

void FileServiceTest::isSameFile()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, expected);
    const QString original = m_dir->createFile(QStringLiteral("music/take.wav"));
    m_dir->createDirectory(QStringLiteral("music/sub"));
    m_dir->createFile(QStringLiteral("other/song.wav"));
    linkOrDie(original, m_dir->filePath(QStringLiteral("other/hard.wav")), false);
    linkOrDie(QStringLiteral("../music/take.wav"), m_dir->filePath(QStringLiteral("other/alias.wav")), true);

    // Asked both ways round, so a link or a missing file is tried as the first argument as well as
    // the second.
    QCOMPARE(m_files.isSameFile(m_dir->filePath(first), m_dir->filePath(second)), expected);
    QCOMPARE(m_files.isSameFile(m_dir->filePath(second), m_dir->filePath(first)), expected);
}

// The directory takes no new file, so no temporary file: the file itself is written, as cp does.
void FileServiceTest::copyOverwritesInPlaceInReadOnlyDirectory()
{
    // 300 KiB go over 500 KiB, so the file must also be cut: without that the last 200 KiB of the
    // old take would remain behind the new one.
    const QByteArray contents = patternBytes(300 * 1024);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), contents);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    const QString destination =
        m_dir->createFile(QStringLiteral("copies/take.wav"), patternBytes(500 * 1024));
    giveToNobody(destination);
    setMode(copies, 0555);

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, destination); });
    }

    QCOMPARE(failure, QString());
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), contents);
    QCOMPARE(entriesOf(copies), QStringList{QStringLiteral("take.wav")});
}

// Overwriting in place cannot keep the old file: it starts only when the whole source fits.
void FileServiceTest::copyInPlaceNeedsRoomForTheWholeSource()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("volume"));
    // The numbers leave no way out. The source needs 700 KiB and the volume has 1024 KiB with 400
    // taken by the filler, so at most 624 KiB would be there even if the old file's blocks were
    // given back.
    const QByteArray contents = patternBytes(700 * 1024);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), contents);
    // 204800 bytes become 273068 in Base64. The text also differs from the pattern at the source's
    // beginning, so even a few bytes written over it would be noticed.
    const QByteArray old = patternBytes(200 * 1024).toBase64();

    CHECK_IN_CHILD([&]() -> QString {
        const QString mounted = mountLoopVolume(volume, 1024);
        if (!mounted.isEmpty())
            return mounted;
        const QString destination = volume + QStringLiteral("/take.wav");
        // Done while the child is still root: nobody gets the file but not the volume's top
        // directory, whose mode 0755 leaves the copy only the in-place way.
        if (!writeFile(destination, old) || ::chown(native(destination).constData(), nobody, nobody) != 0 ||
            !writeFile(volume + QStringLiteral("/filler"), QByteArray(400 * 1024, 'x')) ||
            ::chmod(native(volume).constData(), 0755) != 0)
            return QStringLiteral("skip: cannot prepare the volume");
        // The group goes first, because after setuid the process may no longer change it. Neither
        // step can be taken back, which is why this is done in a child.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return QStringLiteral("skip: cannot become nobody");
        const QString failure = failureOf([&] { m_files.copy(source, destination); });
        if (failure != systemErrorText(ENOSPC))
            return QStringLiteral("not refused for want of room: ") + failure;
        if (readFile(destination) != old)
            return QStringLiteral("the destination was changed");
        return {};
    });
}

void FileServiceTest::copyIntoDirectoryMovedMidCopy_data()
{
    QTest::addColumn<bool>("replaced");

    QTest::newRow("moved away") << false;
    QTest::newRow("moved away and replaced") << true;
}

// The directory is moved at the copy's first report, while the copy still writes; the copy then
// fails and cleans up where its file really is.
void FileServiceTest::copyIntoDirectoryMovedMidCopy()
{
    // 64 MiB leave plenty to write after the first report, at which the directory is moved.
    QFETCH(bool, replaced);
    const QString source =
        m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(64 * 1024 * 1024));
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    const QString moved = m_dir->filePath(QStringLiteral("moved"));

    bool movedDuringCopy = false;
    CallbackProgress progress([&](qint64) {
        // Later reports find the flag set and do nothing. When the rename fails the flag stays
        // false, and the check after the copy reports that the move never happened.
        if (movedDuringCopy || ::rename(native(copies).constData(), native(moved).constData()) != 0)
            return;
        // An empty directory now stands at the old path. The path leads somewhere again, but not
        // to where the copy's file is, so the copy has to fail just as without it.
        if (replaced)
            ::mkdir(native(copies).constData(), 0755);
        movedDuringCopy = true;
    });
    const QString failure =
        failureOf([&] { m_files.copy(source, copies + QStringLiteral("/take.wav"), &progress); });

    QVERIFY(movedDuringCopy);
    QCOMPARE(failure, systemErrorText(ENOENT));
    // Cleaning up by the old path would miss the file in the moved directory, or look for it in
    // the new one. Both have to be empty.
    QCOMPARE(entriesOf(moved), QStringList());
    if (replaced)
        QCOMPARE(entriesOf(copies), QStringList());
}

void FileServiceTest::copyNeverWritesThroughALink_data()
{
    QTest::addColumn<bool>("directoryWritable");

    QTest::newRow("directory takes new files: the link is replaced") << true;
    QTest::newRow("directory takes none: refused, not written in place") << false;
}

// A link in the destination may lead anywhere, to a file of the user's outside the directory
// they chose: the copy replaces the link or fails, and never writes where it leads.
void FileServiceTest::copyNeverWritesThroughALink()
{
    QFETCH(bool, directoryWritable);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), "new take");
    const QString victim = m_dir->createFile(QStringLiteral("home/victim.wav"), "precious");
    giveToNobody(m_dir->filePath(QStringLiteral("home")));
    giveToNobody(victim);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    if (directoryWritable)
        giveToNobody(copies);
    const QString destination = copies + QStringLiteral("/take.wav");
    linkOrDie(victim, destination, true);
    setMode(copies, directoryWritable ? 0755 : 0555);

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, destination); });
    }

    QCOMPARE(m_dir->contents(QStringLiteral("home/victim.wav")), QByteArray("precious"));
    QCOMPARE(entriesOf(copies), QStringList{QStringLiteral("take.wav")});
    if (directoryWritable) {
        QCOMPARE(failure, QString());
        QVERIFY(!QFileInfo(destination).isSymLink());
        QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("new take"));
    } else {
        QCOMPARE(failure, systemErrorText(EACCES));
        QVERIFY(QFileInfo(destination).isSymLink());
    }
}

void FileServiceTest::killedCopyLeavesNothing_data()
{
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<QByteArray>("existing"); // null: no destination yet

    addDataPaths("new file", [](QTestData& row) { row << QByteArray(); });
    addDataPaths("existing file", [](QTestData& row) { row << QByteArray("old take"); });
}

// No handler runs when a process is killed outright: on a file system that makes unnamed files,
// the copy has no name until it is complete, so nothing is left.
void FileServiceTest::killedCopyLeavesNothing()
{
    QFETCH(bool, kernelCopy);
    QFETCH(QByteArray, existing);
    const QString source =
        m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(20 * 1024 * 1024));
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    if (!existing.isNull())
        m_dir->createFile(QStringLiteral("copies/take.wav"), existing);
    const QStringList before = entriesOf(copies);
    {
        const int probe = ::open(native(copies).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe < 0)
            QSKIP("the test directory's file system makes no unnamed files");
        ::close(probe);
    }

    QVERIFY2(copyKilledPartWay(source, copies + QStringLiteral("/take.wav"), methodFor(kernelCopy)) > 0,
             "the copy ended before it was killed");
    QCOMPARE(entriesOf(copies), before);
    if (!existing.isNull())
        QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), existing);
}

// On a card (no unnamed files) a killed copy leaves its hidden temporary; the next copy into that
// folder removes it, and nothing else: no file of a process that still runs, none named otherwise.
void FileServiceTest::killedCopyTemporaryRemovedByNextCopy()
{
    const QString source =
        m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(20 * 1024 * 1024));
    const QString other = m_dir->createFile(QStringLiteral("music/other.wav"), patternBytes(5000));
    const QString card = m_dir->createDirectory(QStringLiteral("card"));

    const auto work = [&]() -> QString {
        CardVolume volume;
        const QString mounted = volume.mount(card, QStringLiteral("exFAT"));
        if (!mounted.isEmpty())
            return mounted;
        const pid_t writer = copyKilledPartWay(source, card + QStringLiteral("/take.wav"));
        if (writer < 0)
            return QStringLiteral("the copy ended before it was killed");
        const QStringList left = entriesOf(card);
        if (left.size() != 1 || !left.first().startsWith(QStringLiteral(".Chimlark32-")))
            return QStringLiteral("the killed copy left: ") + left.join(QLatin1Char(','));
        const QString killed = left.first();
        const QString killedPid = QString::number(writer);
        if (!killed.startsWith(QStringLiteral(".Chimlark32-") + killedPid + QLatin1Char('-')))
            return QStringLiteral("the writer's id is not in ") + killed;

        // Lookalikes that are not a dead copy's temporary.
        const QString live = QString(killed).replace(12, killedPid.size(), QString::number(::getppid()));
        const QString older = QStringLiteral(".Chimlark32-Az7HuG");
        const QString directoryLike = QString(killed).chopped(6) + QStringLiteral("Dir123");
        const QString extra = QString(killed).chopped(6) + QStringLiteral("Extra1x");
        for (const QString& name : {live, older, extra})
            if (!writeFile(card + QLatin1Char('/') + name, "keep"))
                return QStringLiteral("cannot write ") + name;
        if (!QDir(card).mkdir(directoryLike))
            return QStringLiteral("cannot make ") + directoryLike;
        // Another boot's temporary, the writer's id no matter.
        const QString otherBoot =
            QString(killed).replace(killedPid.size() + 13, 32, QString(32, QLatin1Char('0')));
        if (otherBoot == killed || !writeFile(card + QLatin1Char('/') + otherBoot, "stale"))
            return QStringLiteral("cannot write ") + otherBoot;

        PosixFileService files;
        const QString failure = failureOf([&] { files.copy(other, card + QStringLiteral("/other.wav")); });
        if (!failure.isNull())
            return QStringLiteral("the next copy failed: ") + failure;
        QStringList expected{live, older, directoryLike, extra, QStringLiteral("other.wav")};
        expected.sort();
        QStringList found = entriesOf(card);
        found.sort();
        if (found != expected)
            return QStringLiteral("left: ") + found.join(QLatin1Char(',')) + QStringLiteral("; expected: ") +
                   expected.join(QLatin1Char(','));
        return {};
    };
    CHECK_IN_CHILD(work);
}

// A card holds no holes: its driver would write a hole's zeros in one call, past the reach of
// progress and a cancel. They are written as data, piece by piece.
void FileServiceTest::sparseCopyToCardReportsEachPiece()
{
    const qint64 size = 40 * 1024 * 1024;
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(4096));
    QCOMPARE(::truncate(native(source).constData(), off_t(size)), 0);
    const QString card = m_dir->createDirectory(QStringLiteral("card"));

    const auto work = [&]() -> QString {
        CardVolume volume;
        const QString mounted = volume.mount(card, QStringLiteral("exFAT"));
        if (!mounted.isEmpty())
            return mounted;
        RecordingProgress progress;
        const QString failure =
            failureOf([&] { m_files.copy(source, card + QStringLiteral("/take.wav"), &progress); });
        if (!failure.isNull())
            return QStringLiteral("the copy failed: ") + failure;
        if (readFile(card + QStringLiteral("/take.wav")) != readFile(source))
            return QStringLiteral("the copy differs");
        qint64 previous = 0;
        for (const qint64 copied : progress.reports) {
            if (copied - previous > 8 * 1024 * 1024)
                return QStringLiteral("one step went from %1 to %2 bytes").arg(previous).arg(copied);
            previous = copied;
        }
        return previous == size ? QString() : QStringLiteral("progress ended at %1").arg(previous);
    };
    CHECK_IN_CHILD(work);
}

// Two kinds of card by four names give eight rows with EINVAL, for a colon, a question mark,
// double quotes and a tab, which FAT and exFAT both forbid in names. The ninth row has a good name
// and a size that is too large.
void FileServiceTest::copyToCardRefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("errorNumber");

    for (const QString& kind : {QStringLiteral("exFAT"), QStringLiteral("FAT32")}) {
        for (const QString& name : {QStringLiteral("a:b.wav"), QStringLiteral("what?.wav"),
                                    QStringLiteral("say \"hi\".wav"), QStringLiteral("tab\there.wav")})
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(name))
                << kind << name << qint64(9 * 1024 * 1024) << int(EINVAL);
    }
    // A FAT file holds at most 4 GiB - 1 bytes; the source is sparse, so it costs no room here.
    QTest::newRow("FAT32, 4 GiB") << QStringLiteral("FAT32") << QStringLiteral("long take.wav")
                                  << qint64(4) * 1024 * 1024 * 1024 << int(EFBIG);
}

// Refused before the first byte moves, with the system's own reason, and nothing left on the card;
// a name the card takes still copies.
void FileServiceTest::copyToCardRefusesWhatItCannotHold()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(int, errorNumber);
    const QString source = m_dir->createFile(QStringLiteral("music/") + name);
    // Extends the file without writing data. Sizes are all that count here, as no byte of this
    // source should ever be read.
    QCOMPARE(::truncate(native(source).constData(), off_t(size)), 0);
    const QString good = m_dir->createFile(QStringLiteral("music/ZOOM0001.WAV"), patternBytes(5000));
    const QString card = m_dir->createDirectory(QStringLiteral("card"));

    CHECK_IN_CHILD([&]() -> QString {
        // Lives inside the lambda, so it is unmounted on every return below, the early ones
        // included, before the child ends.
        CardVolume volume;
        const QString mounted = volume.mount(card, kind);
        if (!mounted.isEmpty())
            return mounted;
        const QStringList before = entriesOf(card);
        RecordingProgress progress;
        const QString failure =
            failureOf([&] { m_files.copy(source, card + QLatin1Char('/') + name, &progress); });
        if (failure != systemErrorText(errorNumber))
            return QStringLiteral("failed with: ") + failure;
        // started() must not have been called: the refusal has to come before the copy announces
        // itself, so the user sees no progress for something that cannot work.
        if (progress.starts != 0)
            return QStringLiteral("data was written before the refusal");
        if (entriesOf(card) != before)
            return QStringLiteral("left on the card: ") + entriesOf(card).join(QLatin1Char(','));
        // The counterpart to the refusal: the same card takes an ordinary name, so the failure
        // above was about the name or the size and not about a card that takes nothing.
        const QString copied = failureOf([&] { m_files.copy(good, card + QStringLiteral("/ZOOM0001.WAV")); });
        if (!copied.isNull())
            return QStringLiteral("a good name failed too: ") + copied;
        if (readFile(card + QStringLiteral("/ZOOM0001.WAV")) != patternBytes(5000))
            return QStringLiteral("the good name's copy differs");
        return {};
    });
}

void FileServiceTest::pathsHoldingANulNameNoFile_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("copy from") << QStringLiteral("copy from");
    QTest::newRow("copy to") << QStringLiteral("copy to");
    QTest::newRow("rename") << QStringLiteral("rename");
    QTest::newRow("rename to") << QStringLiteral("rename to");
    QTest::newRow("attributes") << QStringLiteral("attributes");
    QTest::newRow("remove") << QStringLiteral("remove");
}

// The system would see only what comes before the NUL: another file, or its directory.
void FileServiceTest::pathsHoldingANulNameNoFile()
{
    QFETCH(QString, operation);
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    const QString other = m_dir->createFile(QStringLiteral("music/other.wav"), "other");
    // As a C string this ends at the NUL and reads as the path of take.wav, a file that exists. A
    // service that passed it on would work on that file.
    const QString withNul = path + QChar(u'\0') + QStringLiteral(".wav");
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    // This one would be cut to the copies directory itself, so a careless copy or rename would get
    // a directory as its target.
    const QString copiesWithNul = copies + QChar(u'\0') + QStringLiteral("/x.wav");

    // The row's name picks one call. The last branch deletes for good and not into the trash, so
    // it needs no child process.
    const QString failure = failureOf([&] {
        if (operation == QStringLiteral("copy from"))
            m_files.copy(withNul, copies + QStringLiteral("/take.wav"));
        else if (operation == QStringLiteral("copy to"))
            m_files.copy(other, copiesWithNul);
        else if (operation == QStringLiteral("rename"))
            m_files.rename(withNul, m_dir->filePath(QStringLiteral("music/renamed.wav")));
        else if (operation == QStringLiteral("rename to"))
            m_files.rename(other, copiesWithNul);
        else if (operation == QStringLiteral("attributes"))
            m_files.setAttributes(withNul, FileService::ReadOnly);
        else
            m_files.removePermanently(withNul);
    });

    // Every operation gives the same answer as for any missing path. The checks after it show that
    // no call reached the file before the NUL.
    QCOMPARE(failure, systemErrorText(ENOENT));
    QVERIFY(!m_files.exists(withNul));
    QVERIFY(!m_files.isSameFile(withNul, path));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))),
             (QStringList{QStringLiteral("other.wav"), QStringLiteral("take.wav")}));
    QCOMPARE(entriesOf(copies), QStringList());
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), QByteArray("sound"));
    // The attributes row asks for read-only on the path with the NUL. Had it reached take.wav, the
    // owner's write bit would be gone.
    QVERIFY(statOf(path).st_mode & S_IWUSR);
}

void FileServiceTest::removePermanently()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    // A second file in the same directory, so the test shows that only the named one goes.
    const QString kept = m_dir->createFile(QStringLiteral("music/hard.wav"), "other");

    QCOMPARE(failureOf([&] { m_files.removePermanently(path); }), QString());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), QStringList{QStringLiteral("hard.wav")});
    // Not even an empty trash may appear: a permanent delete has no business there. The second
    // attempt then finds nothing and gives ENOENT.
    QVERIFY(!QFileInfo::exists(trashDirectory()));
    QCOMPARE(failureOf([&] { m_files.removePermanently(path); }), systemErrorText(ENOENT));
    QCOMPARE(m_dir->contents(QStringLiteral("music/hard.wav")), QByteArray("other"));
    Q_UNUSED(kept);
}
void FileServiceTest::renameRenames_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    // The plain form of the new path, needed because newName may hold "..":
    // "music/../other/take.WAV" lands at "other/take.WAV".
    QTest::addColumn<QString>("landsAt");

    QTest::newRow("new name") << QStringLiteral("music/take.wav") << QStringLiteral("music/song.WAV")
                              << QStringLiteral("music/song.WAV");
    QTest::newRow("Japanese name") << QStringLiteral("music/take.wav") << QStringLiteral("music/録音 ①.wav")
                                   << QStringLiteral("music/録音 ①.wav");
    QTest::newRow("letter case only") << QStringLiteral("music/Take.wav") << QStringLiteral("music/take.wav")
                                      << QStringLiteral("music/take.wav");
    QTest::newRow("into another directory")
        << QStringLiteral("music/take.wav") << QStringLiteral("music/../other/take.WAV")
        << QStringLiteral("other/take.WAV");
}

void FileServiceTest::renameRenames()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, landsAt);
    m_dir->createFile(oldName, "sound");
    // Only the row that moves the file to another directory needs it; a rename does not make
    // directories.
    m_dir->createDirectory(QStringLiteral("other"));

    QCOMPARE(failureOf([&] { m_files.rename(m_dir->filePath(oldName), m_dir->filePath(newName)); }),
             QString());

    QVERIFY(!m_dir->exists(oldName));
    QCOMPARE(m_dir->contents(landsAt), QByteArray("sound"));
}

// For two hard links to one file, and for a file and itself, the POSIX rename succeeds and does
// nothing. The second and third rows therefore need a check beyond that call, as the user should
// hear that the name is taken.
void FileServiceTest::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("existing file") << QStringLiteral("music/song.wav");
    QTest::newRow("hard link to the same file") << QStringLiteral("music/hard.wav");
    QTest::newRow("the file itself") << QStringLiteral("music/take.wav");
    QTest::newRow("existing directory") << QStringLiteral("music/folder.wav");
}

void FileServiceTest::renameNeverReplaces()
{
    QFETCH(QString, target);
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    m_dir->createFile(QStringLiteral("music/song.wav"), "other sound");
    linkOrDie(path, m_dir->filePath(QStringLiteral("music/hard.wav")), false);
    m_dir->createDirectory(QStringLiteral("music/folder.wav"));
    const QStringList before = entriesOf(m_dir->filePath(QStringLiteral("music")));

    QCOMPARE(failureOf([&] { m_files.rename(path, m_dir->filePath(target)); }), systemErrorText(EEXIST));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), before);
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), QByteArray("sound"));
    QCOMPARE(m_dir->contents(QStringLiteral("music/song.wav")), QByteArray("other sound"));
    // Both names still lead to one file, so neither link was removed or replaced on the way to the
    // refusal.
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
}

void FileServiceTest::renameIntoMissingDirectoryFails()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");

    QCOMPARE(failureOf([&] { m_files.rename(path, m_dir->filePath(QStringLiteral("missing/take.wav"))); }),
             systemErrorText(ENOENT));
    // The file keeps its old name and contents when the new path cannot be reached.
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), QByteArray("sound"));
}

void FileServiceTest::renameOfMissingFileFails()
{
    m_dir->createDirectory(QStringLiteral("music"));

    QCOMPARE(failureOf([&] {
                 m_files.rename(m_dir->filePath(QStringLiteral("music/take.wav")),
                                m_dir->filePath(QStringLiteral("music/song.wav")));
             }),
             systemErrorText(ENOENT));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), QStringList());
}

// Four rows for each kind of card. Two change only the case of the file's own name and must work;
// one meets ZOOM0003.WAV under another spelling and one keeps the name exactly, and both of these
// give EEXIST.
void FileServiceTest::renameOnCardChangesLetterCase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed"); // else refused as existing

    for (const QString& kind : {QStringLiteral("exFAT"), QStringLiteral("FAT32")}) {
        QTest::addRow("%s, letter case only", qPrintable(kind))
            << kind << QStringLiteral("zoom0002.wav") << true;
        QTest::addRow("%s, one letter", qPrintable(kind)) << kind << QStringLiteral("Zoom0002.WAV") << true;
        QTest::addRow("%s, another file in other case", qPrintable(kind))
            << kind << QStringLiteral("zoom0003.wav") << false;
        QTest::addRow("%s, the same name", qPrintable(kind))
            << kind << QStringLiteral("ZOOM0002.WAV") << false;
    }
}

// A recorder's card is case-insensitive: the new spelling is the file itself, not another one.
void FileServiceTest::renameOnCardChangesLetterCase()
{
    QFETCH(QString, kind);
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    const QString card = m_dir->createDirectory(QStringLiteral("card"));

    CHECK_IN_CHILD([&]() -> QString {
        CardVolume volume;
        const QString mounted = volume.mount(card, kind);
        if (!mounted.isEmpty())
            return mounted;
        if (!writeFile(card + QStringLiteral("/ZOOM0002.WAV"), "take two") ||
            !writeFile(card + QStringLiteral("/ZOOM0003.WAV"), "take three"))
            return QStringLiteral("skip: cannot write onto the card");
        const QString failure = failureOf([&] {
            m_files.rename(card + QStringLiteral("/ZOOM0002.WAV"), card + QLatin1Char('/') + newName);
        });
        QStringList expected(QStringLiteral("ZOOM0003.WAV"));
        expected.append(renamed ? newName : QStringLiteral("ZOOM0002.WAV"));
        // Both lists are sorted in the same way because a new spelling changes the place:
        // "zoom0002.wav" comes after "ZOOM0003.WAV", while "ZOOM0002.WAV" came before it.
        expected.sort();
        QStringList entries = entriesOf(card);
        entries.sort();
        if (failure != (renamed ? QString() : systemErrorText(EEXIST)))
            return QStringLiteral("the rename gave: ") + failure;
        // The listing shows the spelling the card really stores. Opening the file could not show
        // it, as the card finds it under either one.
        if (entries != expected)
            return QStringLiteral("the card holds: ") + entries.join(QLatin1Char(','));
        const QString kept = renamed ? newName : QStringLiteral("ZOOM0002.WAV");
        // The contents of both files are compared, so a rename that had replaced the other file,
        // or mixed up the two, is noticed.
        if (readFile(card + QLatin1Char('/') + kept) != "take two" ||
            readFile(card + QStringLiteral("/ZOOM0003.WAV")) != "take three")
            return QStringLiteral("a file's contents changed");
        return {};
    });
}

// The owner's write bit alone decides: 0200 is normal although nobody can read it, and 0466 is
// read-only although group and others may write. The mode itself has to be read, since asking
// whether this process may write gives root a yes for each row.
void FileServiceTest::attributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");

    QTest::newRow("rw-r--r--") << 0644 << int(FileService::Normal);
    QTest::newRow("r--r--r--") << 0444 << int(FileService::ReadOnly);
    QTest::newRow("r--------") << 0400 << int(FileService::ReadOnly);
    QTest::newRow("-w-------") << 0200 << int(FileService::Normal);
    QTest::newRow("---------") << 0000 << int(FileService::ReadOnly);
    QTest::newRow("r--rw-rw- (others may write)") << 0466 << int(FileService::ReadOnly);
}

void FileServiceTest::attributes()
{
    QFETCH(int, mode);
    QFETCH(int, expected);
    const QString path = m_dir->createFile(QStringLiteral("take.wav"));
    setMode(path, mode_t(mode));

    QCOMPARE(m_files.attributes(path), expected);
}

// The two directions are not mirror images. Normal adds the owner's write bit only, 0444 | 0200 =
// 0644; read-only takes it from everyone, 0664 & ~0222 = 0444. A file that went 0664, 0444 and
// back would therefore end at 0644.
void FileServiceTest::setAttributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("expectedMode");

    QTest::newRow("clears read-only") << 0444 << int(FileService::Normal) << 0644;
    QTest::newRow("clears read-only of a private file") << 0400 << int(FileService::Normal) << 0600;
    QTest::newRow("normal stays normal") << 0640 << int(FileService::Normal) << 0640;
    QTest::newRow("sets read-only") << 0664 << int(FileService::ReadOnly) << 0444;
    QTest::newRow("read-only keeps execute bits") << 0755 << int(FileService::ReadOnly) << 0555;
}

void FileServiceTest::setAttributes()
{
    QFETCH(int, mode);
    QFETCH(int, written);
    QFETCH(int, expectedMode);
    const QString path = m_dir->createFile(QStringLiteral("take.wav"));
    setMode(path, mode_t(mode));

    // Called without failureOf, as no row expects a failure; an exception would end the test.
    m_files.setAttributes(path, written);

    QCOMPARE(int(statOf(path).st_mode & 07777), expectedMode);
    // Reads the value back through the service, so the two methods have to agree on what read-only
    // means.
    QCOMPARE(m_files.attributes(path), written);
}

void FileServiceTest::attributesOfMissingFileFail()
{
    const QString path = m_dir->filePath(QStringLiteral("take.wav"));

    QCOMPARE(failureOf([&] { m_files.attributes(path); }), systemErrorText(ENOENT));
    // Setting attributes on a missing file has to fail and must not make it, which the last check
    // confirms.
    QCOMPARE(failureOf([&] { m_files.setAttributes(path, FileService::Normal); }), systemErrorText(ENOENT));
    QVERIFY(!QFileInfo::exists(path));
}

// A path exists here when it leads to something other than a directory and its last part does not
// begin with a dot. Links are followed, so each takes the answer of its target, and a dangling one
// has none.
void FileServiceTest::exists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    QTest::newRow("file") << QStringLiteral("music/take.wav") << true;
    QTest::newRow("directory") << QStringLiteral("music/folder.wav") << false;
    QTest::newRow("hidden file") << QStringLiteral("music/.take.wav") << false;
    QTest::newRow("missing") << QStringLiteral("music/gone.wav") << false;
    // Expects a file system that tells upper from lower case, as the test directory's does.
    QTest::newRow("other letter case") << QStringLiteral("music/TAKE.WAV") << false;
    QTest::newRow("trailing separator") << QStringLiteral("music/take.wav/") << false;
    // Only the last part counts: a dot at the start of a parent directory hides nothing.
    QTest::newRow("file in a hidden directory") << QStringLiteral(".hidden/take.wav") << true;
    QTest::newRow("link to a file") << QStringLiteral("music/link.wav") << true;
    QTest::newRow("dangling link") << QStringLiteral("music/dangling.wav") << false;
    QTest::newRow("link to a directory") << QStringLiteral("music/folderlink.wav") << false;
    QTest::newRow("FIFO") << QStringLiteral("music/fifo.wav") << true;
    QTest::newRow("empty path") << QString() << false;
}

void FileServiceTest::exists()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    m_dir->createFile(QStringLiteral("music/take.wav"));
    m_dir->createFile(QStringLiteral("music/.take.wav"));
    m_dir->createFile(QStringLiteral(".hidden/take.wav"));
    m_dir->createDirectory(QStringLiteral("music/folder.wav"));
    // The link targets are bare names and so are looked up in music/, where the links lie.
    // gone.wav is never made, which leaves the second link dangling.
    linkOrDie(QStringLiteral("take.wav"), m_dir->filePath(QStringLiteral("music/link.wav")), true);
    linkOrDie(QStringLiteral("gone.wav"), m_dir->filePath(QStringLiteral("music/dangling.wav")), true);
    linkOrDie(QStringLiteral("folder.wav"), m_dir->filePath(QStringLiteral("music/folderlink.wav")), true);
    QCOMPARE(::mkfifo(native(m_dir->filePath(QStringLiteral("music/fifo.wav"))).constData(), 0644), 0);

    // The empty path is passed on as it is; joined to the test directory it would not be empty any
    // more.
    QCOMPARE(m_files.exists(path.isEmpty() ? path : m_dir->filePath(path)), expected);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output for
// it is included at the end, where the full definition is known.
CHIMLARK_TEST_MAIN(FileServiceTest)
#include "fileservicetest.moc"
