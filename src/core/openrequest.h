// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

namespace chimlark {

//! A folder to open, and the file to select in it (empty: the first file).
struct OpenRequest
{
    QString directory;
    QString fileName;
};

//! What a path asks to open: a folder opens as it is; any other existing entry opens its folder
//! with that entry selected. A relative path is taken from the working directory. Throws
//! PlatformError with the system's message when the path does not exist or cannot be looked at.
OpenRequest resolveOpenPath(const QString& path);

//! Whether a path names a folder or a file matching *.wav (any letter case): what a drop opens.
bool isOpenablePath(const QString& path);

} // namespace chimlark
