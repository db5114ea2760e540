// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace chimlark {

//! Throws PlatformError with the system's text for errorNumber.
[[noreturn]] void throwSystemError(int errorNumber);

//! The path's bytes; one that holds a NUL names no file (the kernel would see only its start), so
//! it throws PlatformError (ENOENT).
QByteArray nativePath(const QString& path);

//! Closes the descriptor on every path out; close() reports what a late write error left.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    int close();

private:
    int m_fd;
};

//! rename() that fails with EEXIST instead of replacing newPath.
int renameNoReplace(const char* oldPath, const char* newPath);

//! The directory part and the last name of a path ("" when it ends with a separator).
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path);

//! The directory that holds the path's last name, trailing separators aside.
QByteArray parentDirectory(QByteArray path);

//! Syncs a directory after a change in it. The change has happened: a directory that cannot be
//! synced is no reason to report a failure, so nothing is reported.
void syncDirectory(int directory);
void syncDirectory(const QByteArray& directory);

} // namespace chimlark
