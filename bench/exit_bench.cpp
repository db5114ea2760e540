// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// From the window's going to the end of the process, for the real program on a folder of many
// entries, after one playback: each run a fresh process (exit_app, the launcher with a probe that
// plays the first file and presses Exit). Prints the median and the slowest of the runs.
// Arguments: the exit_app executable, the number of entries (default 1000000), the run count
// (default 5). The platform is QT_QPA_PLATFORM's (offscreen if unset); the sound goes to the sound
// server the environment names (bench/run-exit-bench.sh gives it a private PulseAudio).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "exitbench.h"

extern char** environ;

using namespace exitbench;

namespace {

//! Milliseconds from the window's going to the end of the process, or a negative number.
double runOnce(const std::string& program, const std::string& folder)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (!spawned) {
        close(pipeFds[0]);
        return -1;
    }
    std::string out;
    char buffer[64];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) // ends when the process has gone
        out.append(buffer, std::size_t(got));
    close(pipeFds[0]);
    int status;
    waitpid(pid, &status, 0);
    const long long ended = monotonicNanoseconds();
    if (out.empty() || !WIFEXITED(status))
        return -1;
    return double(ended - std::atoll(out.c_str())) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s exit_app [entries [runs]]\n", argv[0]);
        return 2;
    }
    const long entries = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/chimlark-exit-XXXXXX";
    const std::string root = mkdtemp(folderTemplate);
    const std::string folder = root + "/folder";
    std::filesystem::create_directory(folder);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    // The first entry is a real sound; the rest are empty entries the list shows all the same.
    bool made = writeAll(folder + "/0.wav", toneBytes());
    for (long i = 1; made && i < entries; ++i)
        made = writeAll(folder + "/" + std::to_string(i) + ".wav", {});
    std::vector<double> times;
    for (int run = 0; made && run < runs; ++run) {
        const double ms = runOnce(argv[1], folder);
        if (ms < 0) {
            made = false;
            break;
        }
        times.push_back(ms);
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (!made) {
        std::fprintf(stderr, "the folder could not be made, or a run failed\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "window gone to process end, %ld entries, after a playback, %s (ms over %d runs): median %.1f, "
        "slowest %.1f\n",
        entries, std::getenv("QT_QPA_PLATFORM"), runs, times[times.size() / 2], times.back());
    return 0;
}
