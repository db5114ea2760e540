// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

// No Qt here: the launcher uses this before any library is loaded.
#include <string>
#include <unistd.h>

namespace chimlark {

//! Where the executable really lies, symbolic links resolved (/proc/self/exe): the program's own
//! libraries are found from there only, never through a path the environment could change. Empty
//! where it cannot be read.
inline std::string executablePath()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size())
        return {};
    path.resize(size_t(length));
    return path;
}

} // namespace chimlark
