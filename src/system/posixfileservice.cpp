// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/posixfileservice.h"

#include "core/filenames.h"
#include "core/paths.h"
#include "core/platformerror.h"
#include "core/posixfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace chimlark {

namespace {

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

// Pieces small enough that progress and a cancel are seen within a fraction of a second on a slow
// card, large enough that the calls cost nothing next to the data. The loop's buffer is cp's: on
// ext4 twice that size made the copy of a cached 2 GiB file twice as slow (1.85 against 0.95 s).
constexpr size_t KernelChunk = size_t(8) * 1024 * 1024;
constexpr size_t BufferSize = size_t(128) * 1024;
// The disk starts on each stretch this long as soon as it is written, while the next is copied,
// instead of all of it in the final fsync: on ext4 a cached 2 GiB file's copy took 0.63 s where
// writing it all and then syncing took 0.80 s, as cp and sync do.
constexpr off_t WritebackWindow = off_t(16) * 1024 * 1024;

//! Counts the bytes copied (a hole's among them) and tells the caller's progress of them; a cancel
//! it asks for ends the copy where that is harmless.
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

constexpr long XfsMagic = 0x58465342;
constexpr long NfsMagic = 0x6969;
constexpr long SmbMagic = 0xFE534D42;
constexpr long CifsMagic = 0xFF534D42;

//! Whether the kernel's copy beats the read/write loop between these two files: only where it can
//! share blocks or have the server copy (one XFS or Btrfs volume, a network share). Elsewhere it
//! only moves pages through the cache as the loop does, and measured no faster (ext4, tmpfs, FUSE).
bool kernelCopyPays(int from, int to)
{
    struct stat fromStat;
    struct stat toStat;
    struct statfs volume;
    if (::fstat(from, &fromStat) != 0 || ::fstat(to, &toStat) != 0 || fromStat.st_dev != toStat.st_dev ||
        ::fstatfs(to, &volume) != 0)
        return false;
    const auto type = long(volume.f_type);
    return type == XfsMagic || type == long(BTRFS_SUPER_MAGIC) || type == NfsMagic || type == SmbMagic ||
           type == CifsMagic;
}

constexpr long F2fsMagic = 0xF2F52010;

//! Whether a hole left unwritten in the destination stays a hole. Elsewhere (FAT, exFAT, FUSE) the
//! driver writes the zeros itself when the file is extended, in one call that progress and a cancel
//! cannot reach: there the loop writes them, piece by piece.
bool keepsHoles(int to)
{
    struct statfs volume;
    if (::fstatfs(to, &volume) != 0)
        return false;
    const auto type = long(volume.f_type);
    return type == long(EXT4_SUPER_MAGIC) || type == XfsMagic || type == long(BTRFS_SUPER_MAGIC) ||
           type == long(TMPFS_MAGIC) || type == F2fsMagic;
}

//! The next stretch of data at or after offset, up to the hole that follows it: [first, second),
//! first == size where only a hole is left. Without holes, everything to the end is data.
std::pair<off_t, off_t> nextData(int from, off_t offset, off_t size, bool keepHoles)
{
    if (!keepHoles)
        return {offset, size};
    const off_t start = ::lseek(from, offset, SEEK_DATA);
    if (start < 0)
        return errno == ENXIO ? std::pair{size, size} : std::pair{offset, size};
    if (start >= size)
        return {size, size};
    const off_t end = ::lseek(from, start, SEEK_HOLE);
    return {start, end <= start || end > size ? size : end};
}

//! Copies the source's first size bytes to the same offsets in the destination: the kernel's copy
//! where the method says so, else the read/write loop, and not the source's holes where
//! keepHoles. Returns the end of what was copied: less than size where the source ended sooner.
off_t copyContents(int from, int to, off_t size, PosixFileService::CopyMethod method, bool keepHoles,
                   ProgressReport& report)
{
    ::posix_fadvise(from, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool kernel = method == PosixFileService::CopyMethod::Kernel ||
                  (method == PosixFileService::CopyMethod::Chosen && kernelCopyPays(from, to));
    bool written = false;
    // Page-aligned, as cp's: the kernel copies to and from it a little faster than at malloc's offset.
    std::unique_ptr<char, decltype(&std::free)> buffer(nullptr, &std::free);
    off_t offset = 0;
    off_t unsent = 0;
    while (offset < size) {
        const auto [start, end] = nextData(from, offset, size, keepHoles);
        if (start > offset) {
            report.add(start - offset); // a hole: nothing to write
            offset = start;
        }
        while (offset < end) {
            ssize_t moved = 0;
            if (kernel) {
                off_t in = offset;
                off_t out = offset;
                moved = ::copy_file_range(from, &in, to, &out,
                                          std::min<size_t>(KernelChunk, size_t(end - offset)), 0);
                // 0 before the end: a file system that cannot tell; the loop reads to the real end.
                if (moved == 0 || (moved < 0 && errno != EINTR && !written && kernelCopyUnsupported(errno))) {
                    kernel = false;
                    continue;
                }
            } else {
                if (!buffer) {
                    buffer.reset(static_cast<char*>(std::aligned_alloc(4096, BufferSize)));
                    if (!buffer)
                        throwSystemError(ENOMEM);
                }
                moved =
                    ::pread(from, buffer.get(), std::min<size_t>(BufferSize, size_t(end - offset)), offset);
                if (moved > 0) {
                    for (ssize_t done = 0; done < moved;) {
                        const ssize_t put =
                            ::pwrite(to, buffer.get() + done, size_t(moved - done), offset + done);
                        if (put < 0 && errno != EINTR)
                            throwSystemError(errno);
                        done += std::max<ssize_t>(put, 0);
                    }
                }
            }
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                throwSystemError(errno);
            }
            if (moved == 0) // the source is shorter than it was
                return offset;
            written = true;
            offset += moved;
            if (offset - unsent >= WritebackWindow) {
                // Only a start: where it fails, the fsync at the end still writes and tells.
                ::sync_file_range(to, unsent, offset - unsent, SYNC_FILE_RANGE_WRITE);
                unsent = offset;
            }
            report.add(moved);
        }
    }
    return offset;
}

//! A source written to, cut or grown while it was read gives a copy that matches no version of it:
//! the copy fails, as a file in use does elsewhere.
void checkSourceUnchanged(int from, const struct stat& before, off_t copied)
{
    struct stat after;
    if (::fstat(from, &after) != 0)
        throwSystemError(errno);
    if (copied != before.st_size || after.st_size != before.st_size ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        throwSystemError(EBUSY);
}

QByteArray randomLetters(int count)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray result;
    for (int i = 0; i < count; ++i)
        result.append(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return result;
}

//! A hidden name for a file on its way to another name.
QByteArray temporaryName()
{
    return QByteArrayLiteral(".Chimlark32-") + randomLetters(6);
}

constexpr int BootIdLength = 32;

//! This boot's identity, 32 hexadecimal digits; empty where the system does not tell it.
const QByteArray& bootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        text.replace('-', QByteArray());
        const bool valid = text.size() == BootIdLength && std::all_of(text.begin(), text.end(), [](char c) {
                               return std::isxdigit(uchar(c));
                           });
        return valid ? text.toLower() : QByteArray();
    }();
    return id;
}

//! The hidden name of a copy under way: the writing process and boot in it, so that another copy
//! can tell a temporary whose writer was killed ("x" where the boot is unknown: never taken for one).
QByteArray copyTemporaryName()
{
    const QByteArray& boot = bootId();
    return QByteArrayLiteral(".Chimlark32-") + QByteArray::number(qint64(::getpid())) + '-' +
           (boot.isEmpty() ? QByteArrayLiteral("x") : boot) + '-' + randomLetters(6);
}

//! The writer's process id in a copy's temporary name and whether it wrote in this boot; nothing for
//! any other name.
std::optional<std::pair<pid_t, bool>> temporaryWriter(const QByteArray& name)
{
    static const QByteArray prefix = QByteArrayLiteral(".Chimlark32-");
    const QList<QByteArray> parts = name.mid(prefix.size()).split('-');
    if (!name.startsWith(prefix) || parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 10 ||
        parts[1].size() != BootIdLength || parts[2].size() != 6)
        return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto isLetter = [](char c) { return std::isalnum(uchar(c)) != 0; };
    if (!std::all_of(parts[0].begin(), parts[0].end(), isDigit) ||
        !std::all_of(parts[1].begin(), parts[1].end(), isHex) ||
        !std::all_of(parts[2].begin(), parts[2].end(), isLetter))
        return std::nullopt;
    const qint64 pid = parts[0].toLongLong();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return std::pair{pid_t(pid), parts[1] == bootId()};
}

//! Removes the temporaries that copies killed before their end left in the directory: a regular
//! file of this user, named as a copy's, whose writer ran in another boot or runs no more, and
//! that no copy holds locked. Anything else is left alone.
void removeAbandonedTemporaries(int directory)
{
    if (bootId().isEmpty())
        return;
    const int listingFd = ::dup(directory);
    if (listingFd < 0)
        return;
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return;
    }
    ::rewinddir(listing);
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name(item->d_name);
        const auto writer = temporaryWriter(name);
        if (!writer)
            continue;
        const auto [pid, thisBoot] = *writer;
        if (thisBoot && (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH))
            continue;
        Descriptor file(
            ::openat(directory, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        struct stat named;
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the very file checked, not one put in its place since.
        if (::fstatat(directory, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(directory, name.constData(), 0);
    }
    ::closedir(listing);
}

//! Creates a hidden temporary file in the directory; returns its descriptor (or -1 with errno set)
//! and name.
std::pair<int, QByteArray> createTemporary(int directory)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = copyTemporaryName();
        const int fd = ::openat(directory, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        // Held while it is written: a copy into the same folder from another process (or another
        // process namespace, where the id in the name means nothing) leaves it alone.
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return {fd, name};
    }
    errno = EEXIST;
    return {-1, {}};
}

//! A file with no name in the directory, where its file system makes them: a process that ends
//! before the copy is complete leaves nothing behind. -1 where it cannot be made or later named.
int createUnnamed(int directory)
{
    // The name is given through /proc (root alone may name a descriptor itself).
    if (::access("/proc/self/fd", X_OK) != 0 && ::geteuid() != 0)
        return -1;
    return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

//! Gives the unnamed file a name in the directory; never replaces one.
int nameUnnamed(int fd, int directory, const char* name)
{
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, procPath, directory, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", directory, name, AT_EMPTY_PATH);
}

// Names the long-name FAT drivers and exFAT refuse, whatever the driver's options.
bool isCardName(const QByteArray& name)
{
    for (const char c : name)
        if (uchar(c) < 0x20 || std::strchr("\"*:<>?\\|", c) != nullptr)
            return false;
    return true;
}

constexpr long ExfatMagic = 0x2011BAB0;
constexpr quint64 FatFileSizeLimit = 0xFFFFFFFFull;

//! Refuses what the directory's file system cannot hold, before any byte is written: a name its
//! driver would refuse only at the final rename, a size past its largest file.
void checkDestinationCanHold(int directory, const QByteArray& name, const struct stat& source)
{
    struct statfs volume;
    if (::fstatfs(directory, &volume) != 0)
        return;
    const bool fat = volume.f_type == MSDOS_SUPER_MAGIC;
    if ((fat || volume.f_type == ExfatMagic) && !isCardName(name))
        throwSystemError(EINVAL);
    if (fat && quint64(source.st_size) > FatFileSizeLimit)
        throwSystemError(EFBIG);
}

//! Where the named temporary file is used, the destination's name is tried before the data is
//! written: some drivers (FUSE ones, NTFS with Windows names) tell what they refuse only then.
void tryName(int directory, const QByteArray& name)
{
    const int fd = ::openat(directory, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlinkat(directory, name.constData(), 0);
        return;
    }
    const int reason = errno;
    if (reason == EEXIST) // appeared meanwhile: the name is one the volume takes
        return;
    struct stat here;
    // The directory is held open: "no such file" there is the driver refusing the name.
    if (reason == ENOENT && ::fstat(directory, &here) == 0 && here.st_nlink > 0)
        throwSystemError(EINVAL);
    throwSystemError(reason);
}

//! The process's file mode creation mask, read without setting it: umask() sets it for every thread
//! at once, files being made on the others among them.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

//! The source's permission bits less the umask, as a new file gets them, without the set-id and
//! sticky bits; its times. Where the copy is someone else's file (written in place), it keeps its own.
void copyMetadata(int to, const struct stat& source, bool ownFile)
{
    if (::fchmod(to, source.st_mode & 0777 & ~currentUmask()) != 0 && (ownFile || errno != EPERM))
        throwSystemError(errno);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(to, times) != 0 && (ownFile || errno != EPERM))
        throwSystemError(errno);
}

//! Writes the source over the existing file itself, for a directory that takes no temporary file.
void overwriteInPlace(int in, const struct stat& sourceStat, int directory, const QByteArray& name,
                      int refusal, PosixFileService::CopyMethod method, CopyProgress* progress)
{
    // The old contents go as soon as the first byte is written: start only when all will fit.
    // Never through a link: its target may lie anywhere, outside the directory the user chose.
    Descriptor out(
        ::openat(directory, name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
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
    // The last moment the old contents can be kept: a source changed since it was opened is seen
    // here, not only once it has been written over them.
    checkSourceUnchanged(in, sourceStat, sourceStat.st_size);
    // Every byte written, holes too: the old contents are still where the source has holes.
    const off_t written = copyContents(in, out.get(), sourceStat.st_size, method, false, report);
    if (::ftruncate(out.get(), written) != 0)
        throwSystemError(errno);
    checkSourceUnchanged(in, sourceStat, written);
    copyMetadata(out.get(), sourceStat, outStat.st_uid == ::geteuid());
    if (::fsync(out.get()) != 0)
        throwSystemError(errno);
    if (out.close() != 0)
        throwSystemError(errno);
}

void copyInto(int in, int out, const struct stat& sourceStat, PosixFileService::CopyMethod method,
              CopyProgress* progress)
{
    ProgressReport report(progress, sourceStat.st_size, true);
    off_t copied = 0;
    // A clone shares the source's blocks (XFS with reflink, Btrfs): no data moves at all.
    if (method != PosixFileService::CopyMethod::ReadWrite && sourceStat.st_size > 0 &&
        ::ioctl(out, FICLONE, in) == 0) {
        copied = sourceStat.st_size;
        report.add(copied);
    } else {
        // Holes are looked for only where the source takes less room than its size, as cp does: on
        // tmpfs the search walks every cached page.
        const bool holes = qint64(sourceStat.st_blocks) * 512 < qint64(sourceStat.st_size) && keepsHoles(out);
        copied = copyContents(in, out, sourceStat.st_size, method, holes, report);
        // The holes at the end, the one part never written.
        if (::ftruncate(out, copied) != 0)
            throwSystemError(errno);
    }
    checkSourceUnchanged(in, sourceStat, copied);
    copyMetadata(out, sourceStat, true);
    if (::fsync(out) != 0)
        throwSystemError(errno);
    // A cancel that came while the data went to disk still leaves the destination as it was.
    report.check();
}

//! The path must still lead to the directory copied into: else the copy would land where the user
//! does not look for it, and the log would name a place that does not hold it.
void checkStillThere(const QByteArray& directoryPath, const struct stat& directoryStat)
{
    struct stat stillThere;
    if (::stat(directoryPath.constData(), &stillThere) != 0 || stillThere.st_dev != directoryStat.st_dev ||
        stillThere.st_ino != directoryStat.st_ino)
        throwSystemError(ENOENT);
}

//! Gives the complete unnamed copy the destination's name; an existing entry (a file, or a link,
//! never written through) is replaced in one step, by a rename from a hidden name.
void placeUnnamed(int file, int directory, const QByteArray& directoryPath, const struct stat& directoryStat,
                  const QByteArray& name, bool replacing)
{
    checkStillThere(directoryPath, directoryStat);
    if (!replacing) {
        if (nameUnnamed(file, directory, name.constData()) == 0) {
            syncDirectory(directory);
            return;
        }
        if (errno != EEXIST)
            throwSystemError(errno);
    }
    QByteArray hidden;
    for (int attempt = 0;; ++attempt) {
        hidden = copyTemporaryName();
        if (nameUnnamed(file, directory, hidden.constData()) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            throwSystemError(errno);
    }
    TemporaryFile temporary(directory, hidden);
    if (::renameat(directory, temporary.name(), directory, name.constData()) != 0)
        throwSystemError(errno);
    temporary.keep();
    syncDirectory(directory);
}

//! Whether the directory holds an entry spelled exactly so (a case-insensitive volume also finds
//! the same entry under other spellings).
bool holdsEntrySpelled(const QByteArray& directory, const QByteArray& name)
{
    DIR* listing = ::opendir(directory.constData());
    if (!listing)
        return true;
    bool found = false;
    while (const dirent* item = ::readdir(listing)) {
        if (name == item->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

constexpr long FuseMagic = 0x65735546;

//! The same entry, known by its identity; FUSE drivers that make up inode numbers give each
//! spelling its own, so there two spellings equal but for letter case stand for it.
bool isSameEntry(const QByteArray& from, const QByteArray& to, const QByteArray& toName)
{
    struct stat fromStat;
    struct stat toStat;
    if (::lstat(from.constData(), &fromStat) != 0 || ::lstat(to.constData(), &toStat) != 0 ||
        fromStat.st_dev != toStat.st_dev)
        return false;
    if (fromStat.st_ino == toStat.st_ino)
        return true;
    struct statfs volume;
    return ::statfs(to.constData(), &volume) == 0 && volume.f_type == FuseMagic &&
           decodeFileName(splitPath(from).second).compare(decodeFileName(toName), Qt::CaseInsensitive) == 0;
}

//! True when the new path is only another spelling (letter case, on a case-insensitive volume) of
//! the old one's very entry: the same file in the same directory, with no entry of its own.
bool isOtherSpellingOfSameEntry(const QByteArray& from, const QByteArray& to)
{
    struct stat fromDirectory;
    struct stat toDirectory;
    const auto [toParent, toName] = splitPath(to);
    const bool same = !toName.isEmpty() && ::stat(splitPath(from).first.constData(), &fromDirectory) == 0 &&
                      ::stat(toParent.constData(), &toDirectory) == 0 &&
                      fromDirectory.st_dev == toDirectory.st_dev &&
                      fromDirectory.st_ino == toDirectory.st_ino && isSameEntry(from, to, toName) &&
                      !holdsEntrySpelled(toParent, toName);
    errno = EEXIST;
    return same;
}

//! Renames an entry to another spelling of its own name. The new name resolves to the file itself,
//! so a plain rename replaces nothing; where the driver keeps the old spelling then (vfat), the
//! file goes through a hidden name, and back where the second step fails.
void renameLetterCase(const QByteArray& from, const QByteArray& to)
{
    if (::rename(from.constData(), to.constData()) != 0)
        throwSystemError(errno);
    const auto [directory, name] = splitPath(to);
    if (holdsEntrySpelled(directory, name))
        return;
    const QByteArray hidden = directory + '/' + temporaryName();
    if (renameNoReplace(from.constData(), hidden.constData()) != 0) {
        // rename() left the old spelling; whatever it is now called, the file is still there.
        throwSystemError(errno);
    }
    if (renameNoReplace(hidden.constData(), to.constData()) != 0) {
        const int reason = errno;
        ::rename(hidden.constData(), from.constData());
        throwSystemError(reason);
    }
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
        throw PlatformError(PlatformError::Code::NotRegularFile);
    Descriptor in(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0)
        throwSystemError(errno);
    if (::fstat(in.get(), &sourceStat) != 0)
        throwSystemError(errno);
    if (!S_ISREG(sourceStat.st_mode)) // replaced since the stat above
        throw PlatformError(PlatformError::Code::NotRegularFile);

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
            throw PlatformError(PlatformError::Code::SameFile);
        // A read-only file is not overwritten, as writing into it would fail.
        if ((destinationStat.st_mode & S_IWUSR) == 0)
            throwSystemError(EACCES);
        replacing = true;
    } else if (errno != ENOENT) {
        throwSystemError(errno);
    }

    checkDestinationCanHold(directory.get(), name, sourceStat);
    removeAbandonedTemporaries(directory.get());

    // Unnamed where the file system allows, so that not even a killed process leaves a file.
    Descriptor unnamed(createUnnamed(directory.get()));
    if (unnamed.get() >= 0) {
        copyInto(in.get(), unnamed.get(), sourceStat, m_method, progress);
        placeUnnamed(unnamed.get(), directory.get(), directoryPath, directoryStat, name, replacing);
        return;
    }

    if (!replacing)
        tryName(directory.get(), name);
    const auto [outFd, temporaryName] = createTemporary(directory.get());
    if (outFd < 0) {
        const int reason = errno;
        // A directory that takes no new file may still hold a file its user may write.
        if (!replacing || (reason != EACCES && reason != EPERM))
            throwSystemError(reason);
        overwriteInPlace(in.get(), sourceStat, directory.get(), name, reason, m_method, progress);
        return;
    }
    Descriptor out(outFd);
    TemporaryFile temporary(directory.get(), temporaryName);
    copyInto(in.get(), out.get(), sourceStat, m_method, progress);
    if (out.close() != 0)
        throwSystemError(errno);
    checkStillThere(directoryPath, directoryStat);
    if (::renameat(directory.get(), temporary.name(), directory.get(), name.constData()) != 0)
        throwSystemError(errno);
    temporary.keep();
    syncDirectory(directory.get());
}

bool PosixFileService::isSameFile(const QString& first, const QString& second)
{
    struct stat firstStat;
    struct stat secondStat;
    return !holdsNul(first) && !holdsNul(second) && ::stat(nativePath(first).constData(), &firstStat) == 0 &&
           ::stat(nativePath(second).constData(), &secondStat) == 0 &&
           firstStat.st_dev == secondStat.st_dev && firstStat.st_ino == secondStat.st_ino;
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
    if (errno == EEXIST && isOtherSpellingOfSameEntry(from, to)) {
        renameLetterCase(from, to);
        return;
    }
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
    if (path.isEmpty() || holdsNul(path) || isHiddenName(baseName(path)))
        return false;
    struct stat fileStat;
    return ::stat(nativePath(path).constData(), &fileStat) == 0 && !S_ISDIR(fileStat.st_mode);
}

} // namespace chimlark
