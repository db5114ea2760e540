// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/openrequest.h"

#include "core/filenames.h"
#include "core/paths.h"
#include "core/platformerror.h"

#include <cerrno>
#include <sys/stat.h>

namespace chimlark {

// Turns a path into a folder and the name to select in it, and tests whether a path can be opened
// at all. Both follow symbolic links through stat, but the first throws on failure while the
// second answers false.
OpenRequest resolveOpenPath(const QString& path)
{
    if (path.isEmpty() || holdsNul(path))
        throw PlatformError(systemErrorText(ENOENT));
    const QString full = absoluteCleanPath(path);
    struct stat info
    {
    };
    if (::stat(encodeFileName(full).constData(), &info) != 0)
        throw PlatformError(systemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        return {.directory = full, .fileName = {}};
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    // An entry directly in the root has its slash at 0: "/a.wav" gives "/" and "a.wav", where
    // left(0) would give an empty directory.
    return {.directory = slash <= 0 ? QStringLiteral("/") : full.left(slash),
            .fileName = full.mid(slash + 1)};
}

bool isOpenablePath(const QString& path)
{
    struct stat info
    {
    };
    if (!path.startsWith(QLatin1Char('/')) || holdsNul(path) ||
        ::stat(encodeFileName(path).constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    return S_ISREG(info.st_mode) && hasWaveSuffix(path);
}

} // namespace chimlark
