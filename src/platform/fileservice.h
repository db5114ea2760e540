#pragma once

#include "platformerror.h"

#include <QString>

namespace chimlark {

//! The trash cannot take this file at all (no trash the user may use on its volume, a name too long
//! for the trash's records, and the like), while deleting it for good might still work. The message
//! is the system's reason. Thrown by FileService::remove only, with the file left where it was.
class TrashUnavailableError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

//! The file operations of the commands. Every failing operation throws PlatformError carrying
//! the system's message text; a failed operation leaves the files as they were.
class FileService
{
public:
    enum Attribute
    {
        Normal = 0,
        ReadOnly = 1
    };

    virtual ~FileService() = default;

    //! Copies the contents (and modification time) of source to destination, replacing an existing
    //! destination file. The data is written to a temporary file beside the destination and renamed
    //! over it only once complete, so a failure leaves an existing destination intact and no partial
    //! file. Where the directory cannot take a new file but the existing destination may be written,
    //! the file is overwritten in place once the volume is known to have room for the whole source;
    //! a failure then is reported like any other. A directory moved or replaced during the copy
    //! gets no file, and the copy fails. Copying a file onto itself, under any spelling or link, fails.
    virtual void copy(const QString& source, const QString& destination) = 0;

    //! True when both paths name one existing file (same device and inode), under any spelling or
    //! link. Never throws.
    virtual bool isSameFile(const QString& first, const QString& second) = 0;

    //! Deletes the file by moving it to the desktop's trash (the home trash, or the trash of the
    //! file's volume). Returns once the file and its trash record are both on disk. Throws
    //! TrashUnavailableError where the trash cannot take the file, PlatformError for every other
    //! failure (a full disk among them); either way the file stays where it was.
    virtual void remove(const QString& path) = 0;

    //! Deletes the file for good, without the trash. Refuses directories.
    virtual void removePermanently(const QString& path) = 0;

    //! Renames or moves a file. Never replaces an existing file, even one that appears meanwhile.
    virtual void rename(const QString& oldPath, const QString& newPath) = 0;

    //! The attribute bits of the file (ReadOnly when the owner may not write it).
    virtual int attributes(const QString& path) = 0;

    //! Writes the attribute bits; Normal gives the owner write permission back.
    virtual void setAttributes(const QString& path, int attributes) = 0;

    //! True when the exact path names a file (not a directory) that is not hidden. Never throws.
    virtual bool exists(const QString& path) = 0;
};

} // namespace chimlark
