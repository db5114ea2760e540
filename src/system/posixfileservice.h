// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/fileservice.h"

namespace chimlark {

//! The file service on a POSIX file system. Errors carry strerror() text in the user's locale, but
//! for a copy's source that is the destination itself (PlatformError::Code::SameFile) or not a
//! regular file (NotRegularFile).
//!
//! - copy: the source must be a regular file (a FIFO or device is refused without being opened).
//!   The data goes to an unnamed file (O_TMPFILE) in the destination's directory where its file
//!   system makes them, so that even a killed process leaves nothing, else to a hidden temporary
//!   file (".Chimlark32-XXXXXX"); synced, it takes the destination's name (linkat, or a rename over
//!   it) and the source's permission bits and times. A destination that is a directory, the source
//!   itself under another name (detected by device and inode) or a read-only file (no owner write
//!   permission) is refused untouched; one that is a link or not a regular file is replaced, never
//!   written through. What the destination's file system cannot hold is refused before any data
//!   moves: a name FAT or exFAT refuses (EINVAL), a file past FAT's 4 GiB - 1 (EFBIG), and where the
//!   named temporary file is used, a name the driver refuses when tried.
//!   A clone shares the source's blocks where the file system can (FICLONE); else the data moves
//!   by the kernel's copy (copy_file_range) where it beats a read/write loop (a volume that shares
//!   blocks or copies on the server), by the loop elsewhere, and the source's holes stay holes.
//!   The disk starts on the data while the rest is still being copied, not only at the final sync.
//!   A source changed while it is read (its size or modification time) fails the copy (EBUSY);
//!   written in place, it is also checked just before the first byte, while the file is still whole.
//!   A named temporary carries its writer's process and boot ids; a copy into a directory removes
//!   those left there by copies that were killed (same boot and no such process, or another boot).
//! - removePermanently: unlink(), refusing directories; the directory is synced.
//! - rename: renameat2(RENAME_NOREPLACE); where the file system lacks it, link() then unlink(). On a
//!   case-insensitive volume a new spelling of the same entry (letter case) is renamed all the same.
//! - A path holding a NUL names no file (ENOENT).
class PosixFileService : public FileService
{
public:
    //! How a copy's data moves: as the two file systems make fastest, always by the kernel's copy
    //! (the loop only where it is unsupported), or always by the read/write loop, never cloned.
    enum class CopyMethod
    {
        Chosen,
        Kernel,
        ReadWrite
    };

    explicit PosixFileService(CopyMethod method = CopyMethod::Chosen) : m_method(method) {}

    void copy(const QString& source, const QString& destination, CopyProgress* progress = nullptr) override;
    bool isSameFile(const QString& first, const QString& second) override;
    void removePermanently(const QString& path) override;
    void rename(const QString& oldPath, const QString& newPath) override;
    int attributes(const QString& path) override;
    //! ReadOnly takes every write permission away; Normal gives the owner's back. Other bits are ignored.
    void setAttributes(const QString& path, int attributes) override;
    bool exists(const QString& path) override;

private:
    CopyMethod m_method;
};

} // namespace chimlark
