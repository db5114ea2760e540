/*
 * Splits a path to open into its directory and file name, or tells whether a path can be opened;
 * both ask stat, so symbolic links are followed.
 */
#include "openrequest.h"

#include "filenames.h"
#include "paths.h"
#include "platformerror.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace chimlark {

namespace {

// Dot segments are resolved as text, so "link/../a" becomes "a" beside the link, wherever the link
// points.
QString absolute(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    char buffer[PATH_MAX];
    // getcwd fails when, say, the working directory was deleted; the root then keeps the result
    // absolute.
    const QString working = ::getcwd(buffer, sizeof buffer)
                                ? decodeFileName(buffer, qsizetype(strlen(buffer)))
                                : QStringLiteral("/");
    return QDir::cleanPath(working + QLatin1Char('/') + path);
}

} // namespace

OpenRequest resolveOpenPath(const QString& path)
{
    if (path.isEmpty())
        throw PlatformError(systemErrorText(ENOENT));
    const QString full = absolute(path);
    struct stat info
    {
    };
    if (::stat(encodeFileName(full).constData(), &info) != 0)
        throw PlatformError(systemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        return {.directory = full, .fileName = {}};
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    // "/a.wav" has its last slash at 0, where left(0) would give an empty directory instead of
    // "/".
    return {.directory = slash <= 0 ? QStringLiteral("/") : full.left(slash),
            .fileName = full.mid(slash + 1)};
}

bool isOpenablePath(const QString& path)
{
    struct stat info
    {
    };
    // Relative paths are refused here, not resolved as in resolveOpenPath.
    if (!path.startsWith(QLatin1Char('/')) || ::stat(encodeFileName(path).constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    return S_ISREG(info.st_mode) && path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}

} // namespace chimlark
