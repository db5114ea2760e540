/*
 * Joins and splits paths purely as text, without asking the file system.
 */
#include "paths.h"

namespace chimlark {

QChar pathSeparator()
{
    return QLatin1Char('/');
}

QString withTrailingSeparator(const QString& directory)
{
    // An empty directory gets a separator too: JoinPath("", "a") gives "/a", an absolute path.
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
    // "/music/" gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

bool isHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

} // namespace chimlark
