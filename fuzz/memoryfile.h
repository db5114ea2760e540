// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

//! The fuzzer's input as a regular file in memory, opened by path as a user's file would be.
class MemoryFile
{
public:
    MemoryFile(const std::uint8_t* data, std::size_t size)
        : m_descriptor(::memfd_create("input.wav", MFD_CLOEXEC))
    {
        std::size_t done = 0;
        while (m_descriptor >= 0 && done < size) {
            const ssize_t count = ::write(m_descriptor, data + done, size - done);
            if (count <= 0)
                break;
            done += std::size_t(count);
        }
    }
    ~MemoryFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int descriptor() const { return m_descriptor; }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_descriptor); }

private:
    int m_descriptor;
};
