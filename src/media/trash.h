// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "services/trash.h"

namespace chimlark {

//! The freedesktop.org trash, through GIO. The file is looked at first (stat, then its volume's
//! flags), so that a directory or a read-only volume is refused with the system's own reason
//! before GIO is asked. GIO then moves it; its record is checked whole and synced, with the
//! directories that name both, and where that cannot be done the file goes back where it was.
//! Errors carry GIO's text or strerror()'s; a path holding a NUL names no file (ENOENT).
class GioTrash : public Trash
{
public:
    void moveToTrash(const QString& path) override;
};

} // namespace chimlark
