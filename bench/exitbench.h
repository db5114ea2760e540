// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// What the exit benchmarks share: their clock and the small files they write.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace exitbench {

inline long long monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

inline void appendLe(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

//! A tenth of a second of a quiet tone, mono 16-bit at 8 kHz.
inline std::string toneBytes()
{
    const std::uint32_t frames = 800;
    std::string bytes = "RIFF";
    appendLe(bytes, 36 + frames * 2, 4);
    bytes += "WAVEfmt ";
    appendLe(bytes, 16, 4);
    appendLe(bytes, 1, 2);
    appendLe(bytes, 1, 2);
    appendLe(bytes, 8000, 4);
    appendLe(bytes, 16000, 4);
    appendLe(bytes, 2, 2);
    appendLe(bytes, 16, 2);
    bytes += "data";
    appendLe(bytes, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        appendLe(bytes, std::uint32_t(std::int16_t(std::lround(3000 * std::sin(i * 0.3)))) & 0xFFFF, 2);
    return bytes;
}

inline bool writeAll(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

} // namespace exitbench
