// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>

namespace chimlark {

//! Moves the file (a native path) to the freedesktop.org trash through GIO: the home trash, or the
//! volume's own one. Returns the file's path as GIO resolved it. Throws TrashUnavailableError where
//! that trash cannot take the file (no trash on the volume, a name too long for its record), and
//! PlatformError, with GIO's text, on any other failure.
QByteArray moveToTrashWithGio(const QByteArray& name);

} // namespace chimlark
