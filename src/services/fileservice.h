// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/platformerror.h"

#include <QString>
#include <QtGlobal>

#include <exception>

namespace chimlark {

//! A copy stopped at its progress's request: the destination is as it was and no temporary file
//! is left. Not a failure, so not a PlatformError: there is nothing to tell the user.
class CopyCancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "copy cancelled"; }
};

//! What a copy tells of its progress. Called on the thread that copies (which need not be the GUI
//! thread), so an implementation must not touch widgets.
class CopyProgress
{
public:
    virtual ~CopyProgress() = default;

    //! Once, before the first byte moves: the bytes to copy, and whether the copy can still be
    //! stopped without harm. It cannot where the existing file is overwritten in place: its old
    //! contents are gone with the first byte written, so a stop would leave it damaged.
    virtual void started(qint64 total, bool cancellable) = 0;

    //! After each chunk with the bytes copied so far, and once more when the data is on disk, just
    //! before the copy takes the destination's place. Returning false stops a cancellable copy,
    //! which then throws CopyCancelled; a copy that cannot be stopped goes on to the end.
    virtual bool advanced(qint64 copied) = 0;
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
    //! A source that changes while it is read (written, cut or grown) fails the copy too, as the
    //! copy would match no version of it. The copy's permissions are the source's less the umask.
    //! The data moves in chunks, each reported to progress (when given), which may cancel the copy.
    virtual void copy(const QString& source, const QString& destination,
                      CopyProgress* progress = nullptr) = 0;

    //! True when both paths name one existing file (same device and inode), under any spelling or
    //! link. Never throws.
    virtual bool isSameFile(const QString& first, const QString& second) = 0;

    //! Deletes the file for good, without the trash (a delete that the trash refused). Refuses
    //! directories.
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
