#pragma once

#include <QString>

namespace chimlark {

//! The file operations of the commands. Every failing operation throws PlatformError carrying
//! the system's message text; a failed operation leaves the files as they were.
class FileService
{
public:
    enum Attribute { Normal = 0, ReadOnly = 1 };

    virtual ~FileService() = default;

    //! Copies the contents (and modification time) of source to destination, replacing an existing
    //! destination file. The data is written to a temporary file beside the destination and renamed
    //! over it only once complete, so a failure leaves an existing destination intact and no partial
    //! file. Copying a file onto itself, under any spelling or link, fails.
    virtual void copy(const QString& source, const QString& destination) = 0;

    //! Deletes the file by moving it to the desktop's trash; fails where the volume has no trash.
    virtual void remove(const QString& path) = 0;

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
