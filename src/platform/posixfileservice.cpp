#include "posixfileservice.h"

#include "filenames.h"
#include "paths.h"
#include "platformerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 28)
#define CHIMLARK_HAS_RENAMEAT2
#endif
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace chimlark {

namespace {

QString sameFileText()
{
    return QStringLiteral("コピー元とコピー先が同じファイルです");
}

QString notRegularFileText()
{
    return QStringLiteral("コピー元が通常のファイルではありません");
}

[[noreturn]] void throwSystemError(int errorNumber)
{
    throw PlatformError(systemErrorText(errorNumber));
}

QByteArray nativePath(const QString& path)
{
    return encodeFileName(path);
}

int renameNoReplace(const char* oldPath, const char* newPath)
{
#ifdef CHIMLARK_HAS_RENAMEAT2
    return ::renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE);
#else
    return int(::syscall(SYS_renameat2, AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE));
#endif
}

//! Closes the descriptor on every path out; close() reports what a late write error left.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

//! The temporary copy: removed unless it took the destination's place.
class TemporaryFile
{
public:
    explicit TemporaryFile(QByteArray path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const char* path() const { return m_path.constData(); }
    void keep() { m_kept = true; }

private:
    QByteArray m_path;
    bool m_kept = false;
};

QByteArray parentDirectory(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

void copyContents(int from, int to)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno);
        }
        if (got == 0)
            return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(to, buffer.data() + done, size_t(got - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throwSystemError(errno);
            }
            done += written;
        }
    }
}

// The rename has happened; a directory that cannot be synced is no reason to report a failure.
void syncDirectory(const QByteArray& directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

//! The text of a failed move to the trash: the system's own where Qt's came from an error number.
QString trashErrorText(const QFile& file, int errorNumber)
{
    if (errorNumber != 0 && file.errorString() == qt_error_string(errorNumber))
        return systemErrorText(errorNumber);
    return file.errorString();
}

//! Qt 6.4 moves the file into "files" under the working directory when it cannot make the home
//! trash (for instance when the data directory does not exist yet), and reports success.
void establishHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        throwSystemError(ENOENT);
    const QString trash = dataHome + QStringLiteral("/Trash");
    QDir().mkpath(trash);
    if (QFileInfo(trash).isDir())
        return;
    if (::mkdir(nativePath(trash).constData(), 0700) == 0)
        return;
    throwSystemError(errno == EEXIST ? ENOTDIR : errno);
}

} // namespace

void PosixFileService::copy(const QString& source, const QString& destination)
{
    const QByteArray sourcePath = nativePath(source);
    const QByteArray destinationPath = nativePath(destination);

    // stat first: opening a device or a FIFO can block or have effects of its own.
    struct stat sourceStat;
    if (::stat(sourcePath.constData(), &sourceStat) != 0)
        throwSystemError(errno);
    if (S_ISDIR(sourceStat.st_mode))
        throwSystemError(EISDIR);
    if (!S_ISREG(sourceStat.st_mode))
        throw PlatformError(notRegularFileText());
    Descriptor in(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0)
        throwSystemError(errno);
    if (::fstat(in.get(), &sourceStat) != 0)
        throwSystemError(errno);
    if (!S_ISREG(sourceStat.st_mode)) // replaced since the stat above
        throw PlatformError(notRegularFileText());

    struct stat destinationStat;
    if (::stat(destinationPath.constData(), &destinationStat) == 0) {
        if (S_ISDIR(destinationStat.st_mode))
            throwSystemError(EISDIR);
        // Whatever the spelling (links, dot segments, letter case), one file has one identity.
        if (destinationStat.st_dev == sourceStat.st_dev && destinationStat.st_ino == sourceStat.st_ino)
            throw PlatformError(sameFileText());
        // A read-only file is not overwritten, as writing into it would fail.
        if ((destinationStat.st_mode & S_IWUSR) == 0)
            throwSystemError(EACCES);
    } else if (errno != ENOENT) {
        throwSystemError(errno);
    }

    const QByteArray directory = parentDirectory(destinationPath);
    QByteArray pattern =
        directory + (directory.endsWith('/') ? "" : "/") + QByteArrayLiteral(".Chimlark32-XXXXXX");
    const int outFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (outFd < 0)
        throwSystemError(errno);
    Descriptor out(outFd);
    TemporaryFile temporary(pattern);

    copyContents(in.get(), out.get());
    if (::fchmod(out.get(), sourceStat.st_mode & 0777) != 0)
        throwSystemError(errno);
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(out.get(), times) != 0)
        throwSystemError(errno);
    if (::fsync(out.get()) != 0)
        throwSystemError(errno);
    if (out.close() != 0)
        throwSystemError(errno);
    if (::rename(temporary.path(), destinationPath.constData()) != 0)
        throwSystemError(errno);
    temporary.keep();
    syncDirectory(directory);
}

void PosixFileService::remove(const QString& path)
{
    struct stat fileStat;
    if (::stat(nativePath(path).constData(), &fileStat) != 0)
        throwSystemError(errno);
    if (S_ISDIR(fileStat.st_mode))
        throwSystemError(EISDIR);
    establishHomeTrash();

    QFile file(path);
    errno = 0;
    if (!file.moveToTrash()) {
        const int errorNumber = errno;
        throw PlatformError(trashErrorText(file, errorNumber));
    }
    const QString trashed = file.fileName();
    if (QFileInfo(trashed).isAbsolute())
        return;
    // The home trash went away meanwhile and Qt moved the file under the working directory.
    renameNoReplace(nativePath(trashed).constData(), nativePath(path).constData());
    establishHomeTrash();
    throwSystemError(ENOENT);
}

void PosixFileService::rename(const QString& oldPath, const QString& newPath)
{
    const QByteArray from = nativePath(oldPath);
    const QByteArray to = nativePath(newPath);
    if (renameNoReplace(from.constData(), to.constData()) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throwSystemError(errno);
    // The file system cannot rename without replacing: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) != 0)
        throwSystemError(errno);
    if (::unlink(from.constData()) != 0) {
        const int errorNumber = errno;
        ::unlink(to.constData());
        throwSystemError(errorNumber);
    }
}

int PosixFileService::attributes(const QString& path)
{
    struct stat fileStat;
    if (::stat(nativePath(path).constData(), &fileStat) != 0)
        throwSystemError(errno);
    return (fileStat.st_mode & S_IWUSR) ? Normal : ReadOnly;
}

void PosixFileService::setAttributes(const QString& path, int attributes)
{
    const QByteArray name = nativePath(path);
    struct stat fileStat;
    if (::stat(name.constData(), &fileStat) != 0)
        throwSystemError(errno);
    mode_t mode = fileStat.st_mode & 07777;
    if (attributes & ReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(name.constData(), mode) != 0)
        throwSystemError(errno);
}

bool PosixFileService::exists(const QString& path)
{
    if (path.isEmpty() || isHiddenName(baseName(path)))
        return false;
    struct stat fileStat;
    return ::stat(nativePath(path).constData(), &fileStat) == 0 && !S_ISDIR(fileStat.st_mode);
}

} // namespace chimlark
