// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// GIO first: Qt's keyword macros (signals, slots) would break its headers.
#include <glib.h>

#include "posixfileservice.h"

#include "filenames.h"
#include "paths.h"
#include "platformerror.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

//! The temporary copy, named relative to the destination's directory descriptor: removed from
//! that very directory, wherever it has gone, unless it took the destination's place.
class TemporaryFile
{
public:
    TemporaryFile(int directory, QByteArray name) : m_directory(directory), m_name(std::move(name)) {}
    ~TemporaryFile()
    {
        if (!m_kept)
            ::unlinkat(m_directory, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const char* name() const { return m_name.constData(); }
    void keep() { m_kept = true; }

private:
    int m_directory;
    QByteArray m_name;
    bool m_kept = false;
};

//! The directory part and the last name of a path ("" when it ends with a separator).
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray parentDirectory(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return splitPath(path).first;
}

void writeAll(int to, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(to, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno);
        }
        done += size_t(written);
    }
}

// Chunks small enough that progress and a cancel are seen within a fraction of a second on a slow
// card, large enough that the calls cost nothing next to the data.
constexpr size_t KernelChunk = 8 * 1024 * 1024;
constexpr size_t BufferSize = 256 * 1024;

//! Counts the bytes copied and tells the caller's progress of them; a cancel it asks for ends the
//! copy where that is harmless.
class ProgressReport
{
public:
    ProgressReport(CopyProgress* progress, qint64 total, bool cancellable)
        : m_progress(progress), m_cancellable(cancellable)
    {
        if (m_progress)
            m_progress->started(total, cancellable);
    }

    qint64 copied() const { return m_copied; }
    void add(qint64 bytes)
    {
        m_copied += bytes;
        check();
    }
    //! Once more where nothing moves, before the copy takes the destination's place.
    void check()
    {
        if (m_progress && !m_progress->advanced(m_copied) && m_cancellable)
            throw CopyCancelled();
    }

private:
    CopyProgress* m_progress;
    bool m_cancellable;
    qint64 m_copied = 0;
};

// What copy_file_range answers where the kernel cannot copy between these two files (other
// volumes on older kernels, file systems without it, sandboxes that refuse the call): the
// read/write loop can still copy them.
bool kernelCopyUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

void copyContents(int from, int to, bool kernelCopy, ProgressReport& report)
{
    while (kernelCopy) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, KernelChunk, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (report.copied() != 0 || !kernelCopyUnsupported(errno))
                throwSystemError(errno);
            break;
        }
        // 0 is the end, or a file system that cannot tell: the loop below reads to the real end
        // from where the file offsets now stand.
        if (copied == 0)
            break;
        report.add(copied);
    }
    std::vector<char> buffer(BufferSize);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno);
        }
        if (got == 0)
            return;
        writeAll(to, buffer.data(), size_t(got));
        report.add(got);
    }
}

// The change has happened; a directory that cannot be synced is no reason to report a failure.
void syncDirectory(int directory)
{
    if (directory >= 0)
        ::fsync(directory);
}

void syncDirectory(const QByteArray& directory)
{
    Descriptor fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    syncDirectory(fd.get());
}

//! Creates a hidden temporary file in the directory; returns its descriptor (or -1 with errno set)
//! and name.
std::pair<int, QByteArray> createTemporary(int directory)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QByteArrayLiteral(".Chimlark32-");
        for (int i = 0; i < 6; ++i)
            name.append(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
        const int fd = ::openat(directory, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return {fd, name};
    }
    errno = EEXIST;
    return {-1, {}};
}

//! The source's permission bits and times on the copy; where the copy is someone else's file
//! (written in place), it keeps its own.
void copyMetadata(int to, const struct stat& source, bool ownFile)
{
    if (::fchmod(to, source.st_mode & 0777) != 0 && (ownFile || errno != EPERM))
        throwSystemError(errno);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(to, times) != 0 && (ownFile || errno != EPERM))
        throwSystemError(errno);
}

//! Where a file went in a trash: the trash directory ("files" and "info" below it), the volume's top
//! directory its record is relative to (empty for the home trash) and its name in "files".
struct TrashedFile
{
    QByteArray trash;
    QByteArray top;
    QByteArray name;
};

//! The name under which the file (by device and inode) lies in the trash's "files", if it does.
QByteArray findInTrash(const QByteArray& trash, const struct stat& file, const QByteArray& baseName)
{
    const QByteArray files = trash + "/files";
    Descriptor directory(::open(files.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return {};
    struct stat entry;
    if (::fstatat(directory.get(), baseName.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        entry.st_dev == file.st_dev && entry.st_ino == file.st_ino)
        return baseName;
    // Taken names get a number: look for the inode among the rest.
    DIR* listing = ::fdopendir(::dup(directory.get()));
    if (!listing)
        return {};
    QByteArray found;
    while (const dirent* item = ::readdir(listing)) {
        if (item->d_ino != file.st_ino)
            continue;
        if (::fstatat(directory.get(), item->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            entry.st_dev == file.st_dev && entry.st_ino == file.st_ino) {
            found = item->d_name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

//! Finds the trash GIO moved the file into: the home trash, or a volume's .Trash/<uid> or
//! .Trash-<uid> in the top directory of the file's volume.
bool locateTrashed(const QByteArray& path, const struct stat& file, TrashedFile& result)
{
    const QByteArray baseName = splitPath(path).second;
    const QByteArray home = QByteArray(g_get_user_data_dir()) + "/Trash";
    result = {home, {}, findInTrash(home, file, baseName)};
    if (!result.name.isEmpty())
        return true;
    const QByteArray uid = QByteArray::number(::getuid());
    for (QByteArray top = parentDirectory(path);; top = parentDirectory(top)) {
        struct stat topStat;
        if (::stat(top.constData(), &topStat) != 0 || topStat.st_dev != file.st_dev)
            return false;
        const QByteArray prefix = top == "/" ? QByteArray() : top;
        for (const QByteArray& trash : {prefix + "/.Trash/" + uid, prefix + "/.Trash-" + uid}) {
            result = {trash, top, findInTrash(trash, file, baseName)};
            if (!result.name.isEmpty())
                return true;
        }
        if (top == "/")
            return false;
    }
}

bool isValidRecord(const QByteArray& record)
{
    return record.startsWith("[Trash Info]\n") && record.contains("\nPath=") &&
           record.contains("\nDeletionDate=");
}

//! The record of the convention, as GIO writes it: the path escaped, relative to the volume's top.
QByteArray trashRecord(const QByteArray& path, const QByteArray& top)
{
    QByteArray original = path;
    if (!top.isEmpty())
        original = path.mid(top == "/" ? 1 : top.size() + 1);
    char* escaped = g_uri_escape_string(original.constData(), "/", FALSE);
    const QByteArray record =
        "[Trash Info]\nPath=" + QByteArray(escaped) + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    g_free(escaped);
    return record;
}

//! Makes sure the trashed file's record is complete and on disk, with the directories that name
//! both. GIO neither syncs nor notices when the record could not be written (a full disk leaves it
//! empty): such a record is written again, and where that fails too the file goes back.
void secureTrashed(const QByteArray& path, const TrashedFile& trashed)
{
    const QByteArray info = trashed.trash + "/info/" + trashed.name + ".trashinfo";
    Descriptor record(::open(info.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    const int failure = [&] {
        if (record.get() < 0)
            return errno;
        QByteArray contents;
        char buffer[4096];
        for (ssize_t got; contents.size() < 65536 && (got = ::read(record.get(), buffer, sizeof buffer)) > 0;)
            contents.append(buffer, got);
        if (!isValidRecord(contents)) {
            const QByteArray rewritten = trashRecord(path, trashed.top);
            if (::ftruncate(record.get(), 0) != 0)
                return errno;
            for (qsizetype done = 0; done < rewritten.size();) {
                const ssize_t written = ::pwrite(record.get(), rewritten.constData() + done,
                                                 size_t(rewritten.size() - done), done);
                if (written < 0 && errno != EINTR)
                    return errno;
                done += std::max<ssize_t>(written, 0);
            }
        }
        return ::fsync(record.get()) == 0 ? 0 : errno;
    }();
    if (failure != 0) {
        const QByteArray trashedPath = trashed.trash + "/files/" + trashed.name;
        if (renameNoReplace(trashedPath.constData(), path.constData()) == 0)
            ::unlink(info.constData());
        throwSystemError(failure);
    }
    syncDirectory(trashed.trash + "/info");
    syncDirectory(trashed.trash + "/files");
    syncDirectory(trashed.trash);
    syncDirectory(parentDirectory(trashed.trash));
    syncDirectory(parentDirectory(path));
}

//! Writes the source over the existing file itself, for a directory that takes no temporary file.
void overwriteInPlace(int in, const struct stat& sourceStat, int directory, const QByteArray& name,
                      int refusal, bool kernelCopy, CopyProgress* progress)
{
    // The old contents go as soon as the first byte is written: start only when all will fit.
    Descriptor out(::openat(directory, name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (out.get() < 0)
        throwSystemError(refusal);
    struct stat outStat;
    if (::fstat(out.get(), &outStat) != 0)
        throwSystemError(errno);
    if (!S_ISREG(outStat.st_mode))
        throwSystemError(refusal);
    struct statvfs volume;
    if (::fstatvfs(out.get(), &volume) != 0)
        throwSystemError(errno);
    if (quint64(volume.f_bavail) * quint64(volume.f_frsize) < quint64(sourceStat.st_size))
        throwSystemError(ENOSPC);
    if (::fcntl(out.get(), F_SETFL, 0) != 0)
        throwSystemError(errno);

    // Past this point a stop would leave the file half old, half new: it runs to the end.
    ProgressReport report(progress, sourceStat.st_size, false);
    copyContents(in, out.get(), kernelCopy, report);
    const off_t written = ::lseek(out.get(), 0, SEEK_CUR);
    if (written < 0 || ::ftruncate(out.get(), written) != 0)
        throwSystemError(errno);
    copyMetadata(out.get(), sourceStat, outStat.st_uid == ::geteuid());
    if (::fsync(out.get()) != 0)
        throwSystemError(errno);
    if (out.close() != 0)
        throwSystemError(errno);
}

} // namespace

void PosixFileService::copy(const QString& source, const QString& destination, CopyProgress* progress)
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

    const auto [directoryPath, name] = splitPath(destinationPath);
    struct stat destinationStat;
    if (name.isEmpty()) {
        // "…/name/" can only name a directory.
        if (::stat(destinationPath.constData(), &destinationStat) != 0)
            throwSystemError(errno);
        throwSystemError(S_ISDIR(destinationStat.st_mode) ? EISDIR : ENOTDIR);
    }

    // Everything from here on is relative to this one directory, wherever it is moved meanwhile.
    Descriptor directory(::open(directoryPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        throwSystemError(errno);
    struct stat directoryStat;
    if (::fstat(directory.get(), &directoryStat) != 0)
        throwSystemError(errno);

    bool replacing = false;
    if (::fstatat(directory.get(), name.constData(), &destinationStat, 0) == 0) {
        if (S_ISDIR(destinationStat.st_mode))
            throwSystemError(EISDIR);
        // Whatever the spelling (links, dot segments, letter case), one file has one identity.
        if (destinationStat.st_dev == sourceStat.st_dev && destinationStat.st_ino == sourceStat.st_ino)
            throw PlatformError(sameFileText());
        // A read-only file is not overwritten, as writing into it would fail.
        if ((destinationStat.st_mode & S_IWUSR) == 0)
            throwSystemError(EACCES);
        replacing = true;
    } else if (errno != ENOENT) {
        throwSystemError(errno);
    }

    const auto [outFd, temporaryName] = createTemporary(directory.get());
    if (outFd < 0) {
        const int reason = errno;
        // A directory that takes no new file may still hold a file its user may write.
        if (!replacing || (reason != EACCES && reason != EPERM))
            throwSystemError(reason);
        overwriteInPlace(in.get(), sourceStat, directory.get(), name, reason, m_kernelCopy, progress);
        return;
    }
    Descriptor out(outFd);
    TemporaryFile temporary(directory.get(), temporaryName);

    ProgressReport report(progress, sourceStat.st_size, true);
    copyContents(in.get(), out.get(), m_kernelCopy, report);
    copyMetadata(out.get(), sourceStat, true);
    if (::fsync(out.get()) != 0)
        throwSystemError(errno);
    if (out.close() != 0)
        throwSystemError(errno);
    // A cancel that came while the data went to disk still leaves the destination as it was.
    report.check();
    // The path must still lead to this directory: else the copy would land where the user does
    // not look for it, and the log would name a place that does not hold it.
    struct stat stillThere;
    if (::stat(directoryPath.constData(), &stillThere) != 0 || stillThere.st_dev != directoryStat.st_dev ||
        stillThere.st_ino != directoryStat.st_ino)
        throwSystemError(ENOENT);
    if (::renameat(directory.get(), temporary.name(), directory.get(), name.constData()) != 0)
        throwSystemError(errno);
    temporary.keep();
    syncDirectory(directory.get());
}

bool PosixFileService::isSameFile(const QString& first, const QString& second)
{
    struct stat firstStat;
    struct stat secondStat;
    return ::stat(nativePath(first).constData(), &firstStat) == 0 &&
           ::stat(nativePath(second).constData(), &secondStat) == 0 &&
           firstStat.st_dev == secondStat.st_dev && firstStat.st_ino == secondStat.st_ino;
}

void PosixFileService::remove(const QString& path)
{
    const QByteArray name = nativePath(path);
    struct stat fileStat;
    if (::stat(name.constData(), &fileStat) != 0)
        throwSystemError(errno);
    if (S_ISDIR(fileStat.st_mode))
        throwSystemError(EISDIR);
    struct stat linkStat; // what the trash moves: a link itself, not its target
    if (::lstat(name.constData(), &linkStat) != 0)
        throwSystemError(errno);
    // Nothing can take a file off a read-only volume, the trash no more than a delete for good.
    struct statvfs volume;
    if (::statvfs(parentDirectory(name).constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        throwSystemError(EROFS);

    QByteArray original = m_trash(name);
    if (original.isEmpty())
        original = name;
    TrashedFile trashed;
    if (locateTrashed(original, linkStat, trashed)) {
        secureTrashed(original, trashed);
        return;
    }
    // A trash this service does not know of: at least both volumes are flushed.
    Descriptor here(::open(parentDirectory(original).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (here.get() >= 0)
        ::syncfs(here.get());
    Descriptor home(::open(g_get_user_data_dir(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (home.get() >= 0)
        ::syncfs(home.get());
}

void PosixFileService::removePermanently(const QString& path)
{
    const QByteArray name = nativePath(path);
    struct stat fileStat;
    if (::stat(name.constData(), &fileStat) == 0 && S_ISDIR(fileStat.st_mode))
        throwSystemError(EISDIR);
    if (::unlink(name.constData()) != 0)
        throwSystemError(errno);
    syncDirectory(parentDirectory(name));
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
