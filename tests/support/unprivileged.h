// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace chimlark::test {

//! The identity a root process takes for its file accesses while Unprivileged lives.
constexpr uid_t unprivilegedId = 65534; // nobody

//! Whether this process is root, whose file accesses permissions do not stop. Not root, it already
//! is unprivileged, and what it makes is its own.
inline bool runsAsRoot()
{
    return geteuid() == 0;
}

//! While it lives, file permissions apply to this process: a root process takes the identity of
//! nobody for its file accesses and gets its own back at the end. Any other process keeps its own.
class Unprivileged
{
public:
    Unprivileged()
    {
        if (!runsAsRoot())
            return;
        m_dropped = setegid(unprivilegedId) == 0 && seteuid(unprivilegedId) == 0;
        if (!m_dropped)
            qFatal("cannot take the identity of nobody");
    }
    ~Unprivileged()
    {
        if (m_dropped && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot get root back");
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool m_dropped = false;
};

//! Runs the action with file permissions applying to this process.
inline void runWithoutPrivileges(const std::function<void()>& action)
{
    Unprivileged nobody;
    action();
}

//! Makes a file or directory belong to the identity Unprivileged gives: nobody's under root, and
//! already this process's otherwise.
inline void giveToUnprivileged(const QString& path)
{
    if (runsAsRoot() && chown(encodeFileName(path).constData(), unprivilegedId, unprivilegedId) != 0)
        qFatal("cannot chown %s", qPrintable(path));
}

//! Sets the permission bits of a file or directory.
inline void setMode(const QString& path, mode_t mode)
{
    if (chmod(encodeFileName(path).constData(), mode) != 0)
        qFatal("cannot chmod %s", qPrintable(path));
}

//! Gives the owner every right on each directory under root, so that a test that took some away
//! from the owner, when not run as root, leaves nothing its temporary directory cannot remove.
inline void makeRemovable(const QString& root)
{
    if (runsAsRoot() || QFileInfo(root).isSymLink() || !QFileInfo(root).isDir())
        return;
    chmod(encodeFileName(root).constData(), 0700);
    const QStringList children =
        QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& child : children)
        makeRemovable(root + QLatin1Char('/') + child);
}

} // namespace chimlark::test
