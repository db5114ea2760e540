/*
 * Runs PosixFileService against real files in a temporary directory and checks copying, moving to
 * the trash, renaming, attributes and existence, including cases where an operation must fail and
 * leave everything as it was. Failures go through failureOf, whose text is compared with that of
 * an expected errno, and entriesOf then shows whether anything was left behind. init makes a fresh
 * directory and points XDG_DATA_HOME into it, so the trash lands there as well. Permission errors
 * are provoked under Unprivileged, write errors under FileSizeLimit, and work needing a private
 * mount runs in a forked child that answers through its exit code. Giving files to another user
 * requires root.
 */
#include "posixfileservice.h"

#include "platformerror.h"
#include "testdir.h"
#include "testmain.h"
#include "unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace chimlark;
using chimlark::test::setMode;
using chimlark::test::TestDir;
using chimlark::test::Unprivileged;

namespace {

// Serves as both user and group id wherever ownership or identity is handed over.
constexpr uid_t nobody = 65534;

// The service reports this text, not an errno text, when source and destination turn out to be one
// file.
const QString sameFileText = QStringLiteral("コピー元とコピー先が同じファイルです");

//! The message of the PlatformError the operation throws; a null string when it succeeds.
QString failureOf(const std::function<void()>& operation)
{
    // Only PlatformError is turned into text. Any other exception leaves this function; in a
    // forked child it then ends up as exit code 101.
    try {
        operation();
    } catch (const PlatformError& error) {
        return error.message();
    }
    return {};
}

// The result is a temporary, so its constData() is valid only until the end of the full
// expression. Callers therefore use it directly inside the system call and never store the
// pointer.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Follows symbolic links, so for a link it describes the target. The keyword struct is needed
// because stat also names the function.
struct stat statOf(const QString& path)
{
    struct stat result = {};
    // A broken fixture aborts the run through qFatal instead of looking like a failure of the
    // service.
    if (::stat(native(path).constData(), &result) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return result;
}

void giveToNobody(const QString& path)
{
    if (::chown(native(path).constData(), nobody, nobody) != 0)
        qFatal("cannot chown %s", qPrintable(path));
}

void setModificationTime(const QString& path, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (::utimensat(AT_FDCWD, native(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A symbolic target is stored as written and resolved later from the link's own directory, so
// "../music/take.wav" works for a link inside "other". A hard link needs a target path that exists
// right now.
void linkOrDie(const QString& target, const QString& link, bool symbolic)
{
    const int result = symbolic ? ::symlink(native(target).constData(), native(link).constData())
                                : ::link(native(target).constData(), native(link).constData());
    if (result != 0)
        qFatal("cannot link %s", qPrintable(link));
}

//! Every entry of the directory, hidden ones included: what a failed operation may leave behind.
QStringList entriesOf(const QString& directory)
{
    // QDir::System is what brings in FIFOs and dangling links. Sorting by name lets two listings
    // be compared directly. A directory that does not exist yields an empty list, just like an
    // empty one.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

// Makes bytes that reveal lost, repeated or misplaced blocks. The product alone would repeat every
// 256 bytes; adding i / 251 shifts the pattern. Byte 0 is 0, byte 1 is 239, byte 256 is 1, and
// byte 262144 is 20, so a block starting at 256 KiB cannot pass for the first one.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + i / 251) & 0xff);
    return bytes;
}

//! Lowers the soft file size limit for its lifetime: a write past it fails with EFBIG.
class FileSizeLimit
{
public:
    // Going past the limit also raises SIGXFSZ, whose default action ends the process; the signal
    // has to be ignored or handled for the write to return EFBIG.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        struct rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            qFatal("cannot limit the file size");
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }
    // A copy would restore the saved limit a second time, possibly while another limit is meant to
    // be in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_previous;
};

// Differs from the codes the checks return (0 to 3) and from 101 for an exception, so a missing
// precondition leads to a skip and not to a failure.
constexpr int childCannotSetUp = 77;

//! Runs work in a forked child, for what must not touch this process (a mount namespace, a
//! permanent change of user); returns its exit code.
int inChild(const std::function<int()>& work)
{
    // The child starts with a copy of the whole test process, so lambdas can use the captured
    // paths directly, but nothing they change in memory comes back. Only the exit code does.
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("cannot fork");
    // The child must never return from here, or it would go on running the remaining tests beside
    // the parent. It leaves through _exit, which skips exit handlers and static destructors, so
    // the parent's objects are not torn down twice.
    if (pid == 0) {
        int code = 100;
        // An exception that escaped would unwind into the child's copy of the test runner.
        try {
            code = work();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches neither success nor childCannotSetUp and
    // so fails the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

//! In a child: a private tmpfs mounted at the directory, gone when the child ends.
bool mountPrivateTmpfs(const QString& directory, const char* options)
{
    // The order matters: first a mount namespace of its own, then every mount in it made private,
    // and only then the tmpfs. Without the middle step the new mount could spread to the parent's
    // namespace. The first failing call ends the chain, and the caller reports that it cannot set
    // up.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", native(directory).constData(), "tmpfs", 0, options) == 0;
}

} // namespace

// Qt Test calls the private slots in order of declaration. A slot ending in _data only fills the
// table for the slot of the same name, which then runs once per row, with init before and cleanup
// after it.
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

    void removeMovesToTrash_data();
    void removeMovesToTrash();
    void removeOfMissingFileFails();
    void removeRefusesDirectories();
    void removeWithoutHomeTrashKeepsFile();
    void removeFromReadOnlyDirectoryKeepsFile();
    void removeOnVolumeWithoutTrashKeepsFile();

    void renameRenames_data();
    void renameRenames();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void renameIntoMissingDirectoryFails();
    void renameOfMissingFileFails();

    void attributes_data();
    void attributes();
    void setAttributes_data();
    void setAttributes();
    void attributesOfMissingFileFail();

    void exists_data();
    void exists();

private:
    // Lies below the directory that init stores in XDG_DATA_HOME. It only builds the path; the
    // trash may not exist yet.
    QString trashDirectory() const { return m_dir->filePath(QStringLiteral("data/Trash")); }

    // Set by init and reset by cleanup, so it is null outside a running test.
    std::unique_ptr<TestDir> m_dir;
    // Shared by the tests of this process; the forked children create a local instance instead.
    PosixFileService m_files;
};

void FileServiceTest::initTestCase()
{
    // Test mode sends the desktop's data (the trash) to ~/.qttest; these tests want it in their
    // own temporary directory, through XDG_DATA_HOME.
    QStandardPaths::setTestModeEnabled(false);
}

// The directory differs for every test and row, so the environment variable has to be set again
// each time.
void FileServiceTest::init()
{
    m_dir = std::make_unique<TestDir>();
    setMode(m_dir->path(), 0755); // reachable by the unprivileged identity
    // Not created: the first delete has to make the trash itself.
    qputenv("XDG_DATA_HOME", native(m_dir->filePath(QStringLiteral("data"))));
}

// Also runs after a QCOMPARE has returned early from a test, so one failure does not leak its
// directory into the next test.
void FileServiceTest::cleanup()
{
    m_dir.reset();
}

void FileServiceTest::copyCopiesContentsAndMetadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("existing"); // null: no destination yet
    QTest::addColumn<int>("mode");

    QTest::newRow("new file") << QStringLiteral("take.wav") << patternBytes(1000) << QByteArray() << 0644;
    // Five bytes replace 100000; a destination that was overwritten but not shortened would keep
    // the old tail.
    QTest::newRow("replaces a longer file")
        << QStringLiteral("take.wav") << QByteArray("short") << patternBytes(100000) << 0644;
    QTest::newRow("replaces with an empty file")
        << QStringLiteral("take.wav") << QByteArray("") << QByteArray("old contents") << 0644;
    // 3 * 256 * 1024 + 17 is 786449 bytes: read in blocks of 256 KiB, three full ones and a rest
    // of 17, so the partly filled last block counts too.
    QTest::newRow("several buffers") << QStringLiteral("long.wav") << patternBytes(3 * 256 * 1024 + 17)
                                     << QByteArray() << 0644;
    QTest::newRow("Japanese name") << QStringLiteral("録音テスト　第１回.wav") << patternBytes(300)
                                   << QByteArray("old") << 0644;
    // The accents are separate combining characters. The name must come back in exactly this form,
    // since the listing is compared character by character with no normalisation.
    QTest::newRow("decomposed accents")
        << QStringLiteral("Cafe\u0301 e\u0301te\u0301.wav") << patternBytes(30) << QByteArray() << 0644;
    QTest::newRow("emoji and spaces")
        << QStringLiteral(" 🎵 take 1 .wav") << patternBytes(30) << QByteArray() << 0644;
    QTest::newRow("read-only source")
        << QStringLiteral("take.wav") << patternBytes(30) << QByteArray() << 0444;
    // The destination already exists, so the result has to take the source's 0600 and not keep the
    // mode of the file it replaces.
    QTest::newRow("private source") << QStringLiteral("take.wav") << patternBytes(30) << QByteArray("old")
                                    << 0600;
}

// Checks contents, mode and time of the copy, that the source is untouched, and that the target
// directory holds exactly one entry.
void FileServiceTest::copyCopiesContentsAndMetadata()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, existing);
    QFETCH(int, mode);

    const QString source = m_dir->createFile(QStringLiteral("music/") + name, contents);
    setMode(source, mode_t(mode));
    // Set after the contents are written, because writing would move the time on. The fraction of
    // a second exposes a copy that keeps whole seconds only.
    setModificationTime(source, 981173106, 123456789);
    m_dir->createDirectory(QStringLiteral("copies"));
    // Null means that no file is created; an empty but non-null array would create an empty one.
    if (!existing.isNull())
        m_dir->createFile(QStringLiteral("copies/") + name, existing);
    const QString destination = m_dir->filePath(QStringLiteral("copies/") + name);

    QCOMPARE(failureOf([&] { m_files.copy(source, destination); }), QString());

    QCOMPARE(m_dir->contents(QStringLiteral("copies/") + name), contents);
    QCOMPARE(m_dir->contents(QStringLiteral("music/") + name), contents);
    // A temporary file left beside the destination would show up here as a second entry.
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{name});
    const struct stat copied = statOf(destination);
    // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file type.
    QCOMPARE(int(copied.st_mode & 07777), mode);
    QCOMPARE(qint64(copied.st_mtim.tv_sec), qint64(981173106));
    QCOMPARE(qint64(copied.st_mtim.tv_nsec), qint64(123456789));
}

void FileServiceTest::failedWriteKeepsDestination_data()
{
    QTest::addColumn<int>("limit");

    QTest::newRow("nothing can be written") << 0;
    QTest::newRow("stops inside the first buffer") << 4096;
    // 300 * 1024 is 307200, past the first 256 KiB (262144) but short of the 409600 bytes of the
    // source.
    QTest::newRow("stops inside a later buffer") << 300 * 1024;
    // 409599 bytes fit and the source has 409600, so only the very last byte fails.
    QTest::newRow("stops before the last byte") << 400 * 1024 - 1;
}

// A copy that writes into the destination itself (or truncates it first) loses the old file.
void FileServiceTest::failedWriteKeepsDestination()
{
    QFETCH(int, limit);
    const QByteArray old = patternBytes(50);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"), patternBytes(400 * 1024));
    const QString destination = m_dir->createFile(QStringLiteral("copies/take.wav"), old);

    // Declared outside the block so that the limit is lifted before anything is compared. Test
    // output written to a file would otherwise run into the same limit.
    QString failure;
    {
        FileSizeLimit fileSize{rlim_t(limit)};
        failure = failureOf([&] { m_files.copy(source, destination); });
    }

    QCOMPARE(failure, systemErrorText(EFBIG));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), old);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

// The copy must not create the missing parent directory, and must leave nothing in the directory
// above it either.
void FileServiceTest::copyIntoMissingDirectoryFails()
{
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));

    QCOMPARE(failureOf([&] { m_files.copy(source, m_dir->filePath(QStringLiteral("missing/take.wav"))); }),
             systemErrorText(ENOENT));
    QVERIFY(!m_dir->exists(QStringLiteral("missing")));
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{QStringLiteral("music")}));
}

void FileServiceTest::copyOntoDirectoryFails_data()
{
    QTest::addColumn<QString>("destination");

    QTest::newRow("directory") << QStringLiteral("copies/take.wav");
    QTest::newRow("directory with a trailing separator") << QStringLiteral("copies/take.wav/");
    // The link is followed: its target counts as a directory and the link itself must not be
    // replaced by a file.
    QTest::newRow("link to a directory") << QStringLiteral("copies/link.wav");
}

void FileServiceTest::copyOntoDirectoryFails()
{
    QFETCH(QString, destination);
    const QString source = m_dir->createFile(QStringLiteral("music/take.wav"));
    // The directory has contents, so a copy that removed or replaced it would be noticed.
    m_dir->createFile(QStringLiteral("copies/take.wav/inside.wav"), "kept");
    linkOrDie(m_dir->filePath(QStringLiteral("copies/take.wav")),
              m_dir->filePath(QStringLiteral("copies/link.wav")), true);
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
    if (destinationExists)
        m_dir->createFile(QStringLiteral("copies/take.wav"), "old");
    // Write permission is taken away only once the fixture is complete, because the file inside
    // has to be created first.
    setMode(copies, 0555);
    const QStringList before = entriesOf(copies);

    QString failure;
    {
        // Root is not held back by permission bits, so the copy has to run under the other
        // identity for 0555 to have an effect. The block ends before the checks, which need no
        // such restriction.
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
    setMode(source, 0000);
    const QString copies = m_dir->createDirectory(QStringLiteral("copies"));
    // The target directory belongs to the unprivileged user, so the expected EACCES can only come
    // from reading the source.
    giveToNobody(copies);

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.copy(source, copies + QStringLiteral("/take.wav")); });
    }

    QCOMPARE(failure, systemErrorText(EACCES));
    // The source has to be refused before anything is created in the target directory, or the
    // attempt has to be cleaned up.
    QCOMPARE(entriesOf(copies), QStringList());
}

// The source is looked at before the destination is touched: a missing source must not cost the
// old file.
void FileServiceTest::copyOfMissingSourceKeepsDestination()
{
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

    // Both special files share one message from the service itself, while a directory gets the
    // system's EISDIR text.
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
    QString source = m_dir->filePath(QStringLiteral("music/take.wav"));
    m_dir->createDirectory(QStringLiteral("music"));
    // mkfifo does not create parents, hence the directory above. /dev/zero never reports an end,
    // so a copy that accepted it would write until the disk is full.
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
    // Unprivileged is not used here. Replacing a file by rename depends on the directory's
    // permissions, and root ignores those of the file, so the refusal has to rest on the read-only
    // mode itself.
    setMode(destination, 0444);

    QCOMPARE(failureOf([&] { m_files.copy(source, destination); }), systemErrorText(EACCES));
    QCOMPARE(m_dir->contents(QStringLiteral("copies/take.wav")), QByteArray("old"));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("copies"))), QStringList{QStringLiteral("take.wav")});
}

void FileServiceTest::copyOntoItselfFails_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");

    const QString original = QStringLiteral("music/take.wav");
    QTest::newRow("same spelling") << original << original << sameFileText;
    QTest::newRow("doubled separator") << original << QStringLiteral("music//take.wav") << sameFileText;
    QTest::newRow("dot segment") << original << QStringLiteral("music/./take.wav") << sameFileText;
    // Resolves only because the test creates music/sub; the system looks up each segment,
    // including the one before the dot-dot.
    QTest::newRow("dot-dot segment") << original << QStringLiteral("music/sub/../take.wav") << sameFileText;
    QTest::newRow("through a linked directory")
        << original << QStringLiteral("linked/take.wav") << sameFileText;
    QTest::newRow("symbolic link to the file")
        << original << QStringLiteral("other/alias.wav") << sameFileText;
    QTest::newRow("from a symbolic link") << QStringLiteral("other/alias.wav") << original << sameFileText;
    // The two paths stay different however they are resolved. Only the identity of the file, its
    // device and inode, shows that they are the same.
    QTest::newRow("hard link") << original << QStringLiteral("other/hard.wav") << sameFileText;
    // A regular file followed by a separator is not a valid path, so the system error is expected
    // here instead of the same-file text.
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
    linkOrDie(m_dir->filePath(QStringLiteral("music")), m_dir->filePath(QStringLiteral("linked")), true);
    linkOrDie(QStringLiteral("../music/take.wav"), m_dir->filePath(QStringLiteral("other/alias.wav")), true);
    // Raises the link count of the original to 2, which is checked after the copy.
    linkOrDie(original, m_dir->filePath(QStringLiteral("other/hard.wav")), false);
    const QStringList musicBefore = entriesOf(m_dir->filePath(QStringLiteral("music")));
    const QStringList otherBefore = entriesOf(m_dir->filePath(QStringLiteral("other")));

    QCOMPARE(failureOf([&] { m_files.copy(m_dir->filePath(source), m_dir->filePath(destination)); }),
             message);
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), contents);
    // If a new file had replaced either hard-linked name, the count of the original would have
    // changed or the path would lead to a file with a single link.
    QCOMPARE(statOf(original).st_nlink, nlink_t(2));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), musicBefore);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("other"))), otherBefore);
    // The alias must still be a link and not a regular file put in its place.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("other/alias.wav"))).isSymLink());
}

void FileServiceTest::copyOntoItselfOnCaseInsensitiveVolumeFails()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("volume"));
    const QByteArray contents = patternBytes(5000);

    // QCOMPARE cannot be used in the child: it reports through the parent's copied log and returns
    // no value. Each check therefore has its own exit code, and the final QCOMPARE shows which one
    // failed.
    const int result = inChild([&] {
        if (!mountPrivateTmpfs(volume, "casefold"))
            return childCannotSetUp;
        const QString folder = volume + QStringLiteral("/Folder");
        if (::mkdir(native(folder).constData(), 0755) != 0)
            return childCannotSetUp;
        // The flag can only be set while the directory is empty, so this comes before the file is
        // created.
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
        // The ioctl results above are not reported. This lookup decides: if the second spelling
        // does not find the file, the child returns childCannotSetUp and the test is skipped.
        if (!QFileInfo::exists(otherCase))
            return childCannotSetUp;

        PosixFileService files;
        if (failureOf([&] { files.copy(file.fileName(), otherCase); }) != sameFileText)
            return 1;
        // Reads the file back through the same QFile, which was closed before the copy.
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

void FileServiceTest::removeMovesToTrash_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain name") << QStringLiteral("take.wav");
    QTest::newRow("Japanese name") << QStringLiteral("録音テスト.wav");
    // The name must be kept as it is under files, without the percent sign being encoded or
    // decoded.
    QTest::newRow("spaces and percent signs") << QStringLiteral("take 1%20 (final).wav");
}

// The data directory does not exist yet: Qt alone would move the file into the working directory.
void FileServiceTest::removeMovesToTrash()
{
    QFETCH(QString, name);
    const QString path = m_dir->createFile(QStringLiteral("music/") + name, "sound");

    QCOMPARE(failureOf([&] { m_files.remove(path); }), QString());

    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), QStringList());
    // The trash is new, so there is no name collision and the file keeps its original name. The
    // matching .trashinfo entry is expected beside it under info.
    QFile trashed(trashDirectory() + QStringLiteral("/files/") + name);
    QVERIFY(trashed.open(QIODevice::ReadOnly));
    QCOMPARE(trashed.readAll(), QByteArray("sound"));
    QVERIFY(
        QFileInfo::exists(trashDirectory() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("files/") + name));
}

void FileServiceTest::removeOfMissingFileFails()
{
    // The parent exists, so ENOENT refers to the file itself.
    m_dir->createDirectory(QStringLiteral("music"));

    QCOMPARE(failureOf([&] { m_files.remove(m_dir->filePath(QStringLiteral("music/take.wav"))); }),
             systemErrorText(ENOENT));
}

void FileServiceTest::removeRefusesDirectories()
{
    const QString directory = m_dir->createDirectory(QStringLiteral("music/take.wav"));

    QCOMPARE(failureOf([&] { m_files.remove(directory); }), systemErrorText(EISDIR));
    QVERIFY(QFileInfo(directory).isDir());
}

void FileServiceTest::removeWithoutHomeTrashKeepsFile()
{
    // A regular file occupies the place of the data directory. Creating Trash below it fails with
    // ENOTDIR, and the sound file has to stay where it is.
    m_dir->createFile(QStringLiteral("data"), "a file where the data directory should be");
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");

    QCOMPARE(failureOf([&] { m_files.remove(path); }), systemErrorText(ENOTDIR));
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), QByteArray("sound"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("files/take.wav")));
}

void FileServiceTest::removeFromReadOnlyDirectoryKeepsFile()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");
    // The unprivileged user may create the trash here, so the refusal comes from the directory the
    // file would have to leave.
    giveToNobody(m_dir->createDirectory(QStringLiteral("data")));

    QString failure;
    {
        Unprivileged asNobody;
        failure = failureOf([&] { m_files.remove(path); });
    }

    QCOMPARE(failure, systemErrorText(EACCES));
    QCOMPARE(m_dir->contents(QStringLiteral("music/take.wav")), QByteArray("sound"));
    // Neither the file nor its info entry may remain after the failed move. A folder that was
    // never created passes as well, since its listing is empty.
    QCOMPARE(entriesOf(trashDirectory() + QStringLiteral("/files")), QStringList());
    QCOMPARE(entriesOf(trashDirectory() + QStringLiteral("/info")), QStringList());
}

// A volume whose top directory admits no trash, away from the home trash: nothing can take the file.
void FileServiceTest::removeOnVolumeWithoutTrashKeepsFile()
{
    const QString volume = m_dir->createDirectory(QStringLiteral("volume"));
    giveToNobody(m_dir->createDirectory(QStringLiteral("data")));

    const int result = inChild([&] {
        // The top of the volume belongs to root with mode 0755, so the unprivileged user cannot
        // create a trash directory there.
        if (!mountPrivateTmpfs(volume, "mode=0755"))
            return childCannotSetUp;
        const QString music = volume + QStringLiteral("/music");
        if (::mkdir(native(music).constData(), 0755) != 0 ||
            ::chown(native(music).constData(), nobody, nobody) != 0)
            return childCannotSetUp;
        // The group has to change first: after setuid the process has no right left to change it.
        // Called as root, setuid gives up the saved id too, so there is no way back, which is why
        // this runs in a child.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return childCannotSetUp;
        QFile file(music + QStringLiteral("/take.wav"));
        if (!file.open(QIODevice::WriteOnly) || file.write("sound") != 5)
            return childCannotSetUp;
        file.close();

        PosixFileService files;
        // The home trash lies on another file system, where a rename cannot reach. The expected
        // EXDEV shows that the file is not copied across and deleted instead.
        if (failureOf([&] { files.remove(file.fileName()); }) != systemErrorText(EXDEV))
            return 1;
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != "sound")
            return 2;
        // The attempt must not leave a trash directory at the top of the volume.
        if (entriesOf(volume) != QStringList{QStringLiteral("music")})
            return 3;
        return 0;
    });

    if (result == childCannotSetUp)
        QSKIP("no volume can be mounted here");
    QCOMPARE(result, 0);
}

void FileServiceTest::renameRenames_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("landsAt");

    QTest::newRow("new name") << QStringLiteral("music/take.wav") << QStringLiteral("music/song.WAV")
                              << QStringLiteral("music/song.WAV");
    QTest::newRow("Japanese name") << QStringLiteral("music/take.wav") << QStringLiteral("music/録音 ①.wav")
                                   << QStringLiteral("music/録音 ①.wav");
    // The names differ only in case; this must count as a new name and not as an existing target.
    QTest::newRow("letter case only") << QStringLiteral("music/Take.wav") << QStringLiteral("music/take.wav")
                                      << QStringLiteral("music/take.wav");
    // The new name goes through a dot-dot segment, so landsAt names the place where the file is
    // looked for afterwards.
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
    // Needed by the row that moves the file to another directory; for the others it is simply an
    // extra directory.
    m_dir->createDirectory(QStringLiteral("other"));

    QCOMPARE(failureOf([&] { m_files.rename(m_dir->filePath(oldName), m_dir->filePath(newName)); }),
             QString());

    QVERIFY(!m_dir->exists(oldName));
    QCOMPARE(m_dir->contents(landsAt), QByteArray("sound"));
}

void FileServiceTest::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("existing file") << QStringLiteral("music/song.wav");
    // POSIX rename does nothing and reports success when both names are links to the same file.
    // Both names would remain, so the service has to answer EEXIST here instead.
    QTest::newRow("hard link to the same file") << QStringLiteral("music/hard.wav");
    QTest::newRow("the file itself") << QStringLiteral("music/take.wav");
    // A plain rename of a file onto a directory gives EISDIR; the service has to report EEXIST as
    // for any other occupied name.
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
    // Both links to the sound must still exist, which also covers the row whose target is the hard
    // link.
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
}

void FileServiceTest::renameIntoMissingDirectoryFails()
{
    const QString path = m_dir->createFile(QStringLiteral("music/take.wav"), "sound");

    QCOMPARE(failureOf([&] { m_files.rename(path, m_dir->filePath(QStringLiteral("missing/take.wav"))); }),
             systemErrorText(ENOENT));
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
    // Neither the old nor the new name may appear after the failure.
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("music"))), QStringList());
}

void FileServiceTest::attributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");

    QTest::newRow("rw-r--r--") << 0644 << int(FileService::Normal);
    QTest::newRow("r--r--r--") << 0444 << int(FileService::ReadOnly);
    QTest::newRow("r--------") << 0400 << int(FileService::ReadOnly);
    // Only the owner's write bit decides: a file that can be written but not read is still Normal.
    QTest::newRow("-w-------") << 0200 << int(FileService::Normal);
    QTest::newRow("---------") << 0000 << int(FileService::ReadOnly);
    // 0466 & 0200 is 0, so the file is read-only although group and others may write to it.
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

void FileServiceTest::setAttributes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("expectedMode");

    // Clearing read-only adds just the owner's write bit: 0444 | 0200 is 0644. Group and others
    // gain nothing.
    QTest::newRow("clears read-only") << 0444 << int(FileService::Normal) << 0644;
    QTest::newRow("clears read-only of a private file") << 0400 << int(FileService::Normal) << 0600;
    QTest::newRow("normal stays normal") << 0640 << int(FileService::Normal) << 0640;
    // Setting it removes the write bit for everyone: 0664 & ~0222 is 0444.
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

    m_files.setAttributes(path, written);

    QCOMPARE(int(statOf(path).st_mode & 07777), expectedMode);
    // Reading the attribute back has to give what was written, so both directions must agree on
    // the owner's write bit.
    QCOMPARE(m_files.attributes(path), written);
}

void FileServiceTest::attributesOfMissingFileFail()
{
    const QString path = m_dir->filePath(QStringLiteral("take.wav"));

    QCOMPARE(failureOf([&] { m_files.attributes(path); }), systemErrorText(ENOENT));
    // Writing attributes must fail as reading does, and must not create the file.
    QCOMPARE(failureOf([&] { m_files.setAttributes(path, FileService::Normal); }), systemErrorText(ENOENT));
    QVERIFY(!QFileInfo::exists(path));
}

void FileServiceTest::exists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    QTest::newRow("file") << QStringLiteral("music/take.wav") << true;
    QTest::newRow("directory") << QStringLiteral("music/folder.wav") << false;
    // A leading dot in the file's own name hides it and makes the answer false; a dot in a parent
    // directory, tested below, does not.
    QTest::newRow("hidden file") << QStringLiteral("music/.take.wav") << false;
    QTest::newRow("missing") << QStringLiteral("music/gone.wav") << false;
    QTest::newRow("other letter case") << QStringLiteral("music/TAKE.WAV") << false;
    QTest::newRow("trailing separator") << QStringLiteral("music/take.wav/") << false;
    QTest::newRow("file in a hidden directory") << QStringLiteral(".hidden/take.wav") << true;
    QTest::newRow("link to a file") << QStringLiteral("music/link.wav") << true;
    QTest::newRow("dangling link") << QStringLiteral("music/dangling.wav") << false;
    QTest::newRow("link to a directory") << QStringLiteral("music/folderlink.wav") << false;
    // A FIFO counts as existing because it is not a directory, and the check must not open it,
    // since that could block.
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
    // These targets are relative and resolve inside music, next to the links. gone.wav is never
    // created, which leaves the second link dangling.
    linkOrDie(QStringLiteral("take.wav"), m_dir->filePath(QStringLiteral("music/link.wav")), true);
    linkOrDie(QStringLiteral("gone.wav"), m_dir->filePath(QStringLiteral("music/dangling.wav")), true);
    linkOrDie(QStringLiteral("folder.wav"), m_dir->filePath(QStringLiteral("music/folderlink.wav")), true);
    QCOMPARE(::mkfifo(native(m_dir->filePath(QStringLiteral("music/fifo.wav"))).constData(), 0644), 0);

    // The empty path is passed on as it is; joined with the test directory it would no longer be
    // empty.
    QCOMPARE(m_files.exists(path.isEmpty() ? path : m_dir->filePath(path)), expected);
}

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included here,
// after the complete class.
CHIMLARK_TEST_MAIN(FileServiceTest)
#include "fileservicetest.moc"
