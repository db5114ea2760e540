// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! The path separator of this platform.
QChar pathSeparator();

//! directory + separator + name, without doubling a separator the directory already ends in.
QString JoinPath(const QString& directory, const QString& name);

//! The directory with the separator appended when it does not already end in one.
QString withTrailingSeparator(const QString& directory);

//! The last component of a path.
QString baseName(const QString& path);

//! A name the file lists do not show (names that begin with a dot).
bool isHiddenName(const QString& name);

//! The working directory, its bytes kept (see filenames.h); empty when it cannot be read.
QString currentPath();

//! The path made absolute against the working directory, with ".", ".." and doubled separators
//! resolved as text. Nothing else of the disk is read, so the bytes of the names stay.
QString absoluteCleanPath(const QString& path);

//! Whether the path names a directory (symbolic links followed).
bool isDirectory(const QString& path);

} // namespace chimlark
