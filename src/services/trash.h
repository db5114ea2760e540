// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/platformerror.h"

#include <QString>

namespace chimlark {

//! The trash cannot take this file at all (no trash the user may use on its volume, a name too long
//! for the trash's records, and the like), while deleting it for good might still work. The message
//! is the system's reason. Thrown by Trash::moveToTrash only, with the file left where it was.
class TrashUnavailableError : public PlatformError
{
public:
    using PlatformError::PlatformError;
};

//! The desktop's trash, where a delete sends a file.
class Trash
{
public:
    virtual ~Trash() = default;

    //! Moves the file (a link itself, not its target) to the desktop's trash: the home trash, or
    //! the trash of the file's volume. Returns once the file and its trash record are both on disk.
    //! Refuses a directory (EISDIR) and a file on a read-only volume (EROFS), which deleting it for
    //! good could not take either. Throws TrashUnavailableError where the trash cannot take the
    //! file, PlatformError for every other failure (a full disk among them); either way the file
    //! stays where it was.
    virtual void moveToTrash(const QString& path) = 0;
};

} // namespace chimlark
