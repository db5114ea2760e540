// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "services/volumeservice.h"

#include "core/paths.h"

namespace chimlark {

namespace {

// Finds a path's drive by its longest matching root and remembers one directory per root, with the
// working directory as fallback.
bool isUnder(const QString& path, const QString& root)
{
    if (root == QStringLiteral("/"))
        return path.startsWith(root);
    // The added separator keeps /mnt/card2 from counting as under /mnt/card.
    return path == root || path.startsWith(withTrailingSeparator(root));
}

} // namespace

QString VolumeService::driveOf(const QString& path)
{
    const QString absolute = absoluteCleanPath(path);
    QString best;
    // /mnt/card/a matches both / and /mnt/card; the longer wins, in whatever order they are
    // listed.
    for (const QString& root : drives()) {
        if (isUnder(absolute, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

QString VolumeService::currentDirectory(const QString& root)
{
    const auto it = m_currentDirectories.constFind(root);
    if (it != m_currentDirectories.constEnd())
        return it.value();
    QString working = currentPath();
    if (driveOf(working) == root)
        return working;
    return root;
}

// Roots are looked up as exact text, so root must be spelled as drives() gives it.
void VolumeService::setCurrentDirectory(const QString& root, const QString& directory)
{
    m_currentDirectories.insert(root, directory);
}

} // namespace chimlark
