// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#pragma once

// The folders of many entries that the folder benchmarks share: made once, kept for the next run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace chimlark::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline std::string benchRoot()
{
    const char* env = std::getenv("CHIMLARK_BENCH_DIR");
    return env && *env ? env : "/tmp/chimlark-folder-bench";
}

inline std::string waveName(int i)
{
    static const char* const suffixes[] = {".wav", ".WAV", ".Wav"};
    return "take" + std::to_string(i) + suffixes[i % 3];
}

//! Makes the folder, `count` WAVE files and as many others in shuffled order, unless a complete one
//! is there already (marked by a file of its own).
inline void ensureFolder(const std::string& path, int count)
{
    const std::string mark = path + "/.complete";
    if (access(mark.c_str(), F_OK) == 0)
        return;
    mkdir(path.c_str(), 0755);
    std::fprintf(stderr, "creating %d + %d files in %s\n", count, count, path.c_str());
    std::vector<int> order(size_t(2 * count));
    for (int i = 0; i < 2 * count; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    static const char* const others[] = {".txt", ".mp3", ".wave", ""};
    for (const int i : order) {
        const std::string name = i < count ? waveName(i) : "note" + std::to_string(i) + others[i % 4];
        const int fd = open((path + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            std::exit(1);
        }
        close(fd);
    }
    close(open(mark.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

} // namespace chimlark::bench
