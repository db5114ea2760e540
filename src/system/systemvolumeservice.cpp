// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "system/systemvolumeservice.h"

#include "core/paths.h"

#include <QStorageInfo>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace chimlark {

namespace {

// File systems that hold no user files, even when a device backs them.
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QByteArray pseudo[] = {
        "tmpfs",   "devtmpfs", "proc",       "sysfs",       "overlay",        "squashfs", "autofs",
        "devpts",  "cgroup",   "cgroup2",    "securityfs",  "pstore",         "efivarfs", "bpf",
        "tracefs", "debugfs",  "mqueue",     "hugetlbfs",   "configfs",       "fusectl",  "binfmt_misc",
        "ramfs",   "nsfs",     "rpc_pipefs", "fuse.portal", "fuse.gvfsd-fuse"};
    for (const QByteArray& p : pseudo) {
        if (type == p)
            return true;
    }
    return false;
}

bool isNetworkFileSystem(const QByteArray& type)
{
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs" ||
           type == "fuse.sshfs" || type == "9p";
}

} // namespace

SystemVolumeService::SystemVolumeService() : m_mounts(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

SystemVolumeService::~SystemVolumeService()
{
    if (m_mounts >= 0)
        ::close(m_mounts);
}

bool SystemVolumeService::mountsChanged()
{
    if (m_mounts < 0)
        return true; // nothing tells: read every time
    // The kernel reports a change of the mount table once to each open file of it.
    pollfd watch{.fd = m_mounts, .events = POLLPRI, .revents = 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
}

QStringList SystemVolumeService::drives()
{
    if (mountsChanged() || !m_known) {
        m_roots = readDrives();
        m_known = true;
    }
    QStringList roots = m_roots;
    // A root can go while its volume stays mounted (a bind mount's directory removed).
    roots.removeIf([](const QString& root) { return !isDirectory(root); });
    return roots;
}

QStringList SystemVolumeService::readDrives()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QByteArray type = volume.fileSystemType();
        if (isPseudoFileSystem(type))
            continue;
        if (!volume.device().startsWith("/dev/") && !isNetworkFileSystem(type) && !volume.isRoot())
            continue;
        const QString root = volume.rootPath();
        // Containers bind single files (/etc/hosts) from the host's disk: those are no drives.
        if (!isDirectory(root))
            continue;
        if (!roots.contains(root))
            roots.append(root);
    }
    roots.removeAll(QStringLiteral("/"));
    roots.sort();
    roots.prepend(QStringLiteral("/"));
    return roots;
}

bool SystemVolumeService::isAvailable(const QString& root)
{
    return drives().contains(root);
}

} // namespace chimlark
