// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/paths.h"

#include "core/filenames.h"

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace chimlark {

// Builds, splits and tests paths, mostly as text alone; the system is asked only for the working
// directory and for whether a path is a directory. Joining goes through one helper, so "/" and "a"
// give "/a", not "//a".
QChar pathSeparator()
{
    return QLatin1Char('/');
}

QString withTrailingSeparator(const QString& directory)
{
    if (directory.endsWith(pathSeparator()))
        return directory;
    return directory + pathSeparator();
}

QString JoinPath(const QString& directory, const QString& name)
{
    return withTrailingSeparator(directory) + name;
}

QString baseName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(pathSeparator());
    // A path ending in a separator gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

bool isHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

QString currentPath()
{
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit, so the buffer doubles and the call repeats; other errors
    // give an empty result.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return decodeFileName(buffer.data(), qsizetype(qstrlen(buffer.data())));
}

QString absoluteCleanPath(const QString& path)
{
    // QDir::cleanPath works on the text alone and keeps escaped bytes as they are.
    if (path.startsWith(pathSeparator()))
        return QDir::cleanPath(path);
    return QDir::cleanPath(JoinPath(currentPath(), path));
}

bool isDirectory(const QString& path)
{
    struct stat st;
    // The order matters: st holds nothing usable until stat has succeeded.
    return !holdsNul(path) && ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace chimlark
