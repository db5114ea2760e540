// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>

namespace chimlark {

//! Moves the file (a native path) to the freedesktop.org trash through GIO: the home trash, or the
//! volume's own one. Returns once the file and a complete record of it are both on disk; where the
//! record cannot be made whole the file goes back where it was. Returns the file's path as GIO
//! resolved it. Throws TrashUnavailableError where that trash cannot take the file (no trash on the
//! volume, a name too long for its record), and PlatformError, with GIO's text or strerror()'s, on
//! any other failure.
QByteArray moveToTrash(const QByteArray& name);

} // namespace chimlark
