// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// From the Exit button's press to the end of the process, for the real program with a big settings
// file (other programs' keys, or years of them), after one playback: each run a fresh process
// (exit_app), the file made again before each. Prints the median and the slowest of the runs.
// Arguments: the exit_app executable, the settings file's size in MB (default 10), the run count
// (default 5). The platform is QT_QPA_PLATFORM's (offscreen if unset); the sound goes to the sound
// server the environment names (bench/run-settings-exit-bench.sh gives it a private PulseAudio).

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

//! The program's own section, then a section of some hundred-byte keys up to the size, sorted as
//! QSettings writes them.
std::string settingsBytes(const std::string& folder, long bytes)
{
    std::string text = "[History]\n";
    for (long i = 0; long(text.size()) < bytes; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Entry%07ld=/home/user/recordings/session %ld/take %ld of the day.wav\n", i, i / 100,
                      i % 100);
        text += line;
    }
    text += "\n[StartUp]\nCopyDirectory=" + folder +
            "\nFormLocationLeft=1200\nFormLocationTop=900\nInitDirectory=" + folder + "\n";
    return text;
}

//! Milliseconds from the press of Exit to the end of the process, or a negative number.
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
    // "<window gone> <Exit pressed>"
    const std::size_t space = out.find(' ');
    if (space == std::string::npos || !WIFEXITED(status))
        return -1;
    return double(ended - std::atoll(out.c_str() + space + 1)) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s exit_app [megabytes [runs]]\n", argv[0]);
        return 2;
    }
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 10;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/chimlark-settings-exit-XXXXXX";
    const std::string root = mkdtemp(folderTemplate);
    const std::string folder = root + "/folder";
    const std::string config = root + "/config/Chimlark32";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    const std::string settings = settingsBytes(folder, long(megabytes * 1024 * 1024));
    bool made = writeAll(folder + "/0.wav", toneBytes());
    std::vector<double> times;
    for (int run = 0; made && run < runs; ++run) {
        made = writeAll(config + "/Chimlark32.conf", settings);
        const double ms = made ? runOnce(argv[1], folder) : -1;
        if (ms < 0) {
            made = false;
            break;
        }
        times.push_back(ms);
    }
    std::error_code error;
    const auto kept = std::filesystem::file_size(config + "/Chimlark32.conf", error);
    std::filesystem::remove_all(root, error);
    if (!made) {
        std::fprintf(stderr, "the files could not be made, or a run failed\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("Exit pressed to process end, %.1f MB of settings (%.1f MB after), after a playback, %s (ms "
                "over %d runs): median %.1f, slowest %.1f\n",
                double(settings.size()) / 1048576, double(kept) / 1048576, std::getenv("QT_QPA_PLATFORM"),
                runs, times[times.size() / 2], times.back());
    return 0;
}
