// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include "core/filenames.h"

#include <QString>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace chimlark::test {

//! While it lives, file permissions apply to this process: a root process takes the identity of
//! nobody (uid and gid 65534) for its file accesses and gets its own back at the end.
class Unprivileged
{
public:
    Unprivileged()
    {
        if (geteuid() != 0)
            return;
        m_dropped = setegid(65534) == 0 && seteuid(65534) == 0;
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

//! Sets the permission bits of a file or directory.
inline void setMode(const QString& path, mode_t mode)
{
    if (chmod(encodeFileName(path).constData(), mode) != 0)
        qFatal("cannot chmod %s", qPrintable(path));
}

} // namespace chimlark::test
