// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// GIO first: its headers use the word Qt defines as a keyword.
#include <gio/gio.h>

#include "media/trash.h"

#include "core/platformerror.h"
#include "core/posixfiles.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace chimlark {

namespace {

// GIO reports what its own trash cannot do through these codes; everything else is a failure.
bool trashCannotTake(const GError* error)
{
    return error->domain == G_IO_ERROR &&
           (error->code == G_IO_ERROR_NOT_SUPPORTED || error->code == G_IO_ERROR_FILENAME_TOO_LONG);
}

struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

QByteArray moveWithGio(const QByteArray& name)
{
    std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(name.constData()));
    GError* error = nullptr;
    if (!g_file_trash(file.get(), nullptr, &error)) {
        const QString reason = QString::fromUtf8(error->message);
        const bool unavailable = trashCannotTake(error);
        g_error_free(error);
        if (unavailable)
            throw TrashUnavailableError(reason);
        throw PlatformError(reason);
    }
    std::unique_ptr<char, decltype(&g_free)> canonical(g_file_get_path(file.get()), &g_free);
    return canonical ? QByteArray(canonical.get()) : QByteArray();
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
    QByteArray record =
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
    Descriptor record(::open(info.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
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

} // namespace

void GioTrash::moveToTrash(const QString& path)
{
    const QByteArray name = nativePath(path);
    struct stat fileStat;
    if (::stat(name.constData(), &fileStat) != 0)
        throwSystemError(errno);
    if (S_ISDIR(fileStat.st_mode))
        throwSystemError(EISDIR);
    // Nothing can take a file off a read-only volume, the trash no more than a delete for good.
    struct statvfs volume;
    if (::statvfs(parentDirectory(name).constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        throwSystemError(EROFS);

    struct stat linkStat; // what the trash moves: a link itself, not its target
    if (::lstat(name.constData(), &linkStat) != 0)
        throwSystemError(errno);
    const QByteArray resolved = moveWithGio(name);
    const QByteArray original = resolved.isEmpty() ? name : resolved;
    TrashedFile trashed;
    if (locateTrashed(original, linkStat, trashed)) {
        secureTrashed(original, trashed);
        return;
    }
    // A trash not found where the convention puts one: at least both volumes are flushed.
    Descriptor here(::open(parentDirectory(original).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (here.get() >= 0)
        ::syncfs(here.get());
    Descriptor home(::open(g_get_user_data_dir(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (home.get() >= 0)
        ::syncfs(home.get());
}

} // namespace chimlark
