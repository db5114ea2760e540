// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "core/posixfiles.h"

#include "core/filenames.h"
#include "core/platformerror.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 28)
#define CHIMLARK_HAS_RENAMEAT2
#endif
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace chimlark {

// Wraps the system's file calls: paths become bytes, descriptors close themselves and a rename
// refuses to replace. nativePath throws on failure, while close and renameNoReplace return the
// call's result and leave errno to the caller.
void throwSystemError(int errorNumber)
{
    throw PlatformError(systemErrorText(errorNumber));
}

QByteArray nativePath(const QString& path)
{
    if (holdsNul(path))
        throwSystemError(ENOENT);
    return encodeFileName(path);
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::close()
{
    const int result = ::close(m_fd);
    // Cleared even when close failed: Linux has released the number by then, and the destructor
    // could otherwise close a descriptor opened since.
    m_fd = -1;
    return result;
}

int renameNoReplace(const char* oldPath, const char* newPath)
{
#ifdef CHIMLARK_HAS_RENAMEAT2
    return ::renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE);
#else
    return int(::syscall(SYS_renameat2, AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE));
#endif
}

std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray parentDirectory(QByteArray path)
{
    // "/a/b/" becomes "/a/b", whose parent is "/a"; unstripped, splitPath would answer "/a/b". The
    // size check keeps "/" whole.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return splitPath(path).first;
}

void syncDirectory(int directory)
{
    if (directory >= 0)
        ::fsync(directory);
}

void syncDirectory(const QByteArray& directory)
{
    Descriptor fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed open leaves -1 here, which the other overload skips.
    syncDirectory(fd.get());
}

} // namespace chimlark
