// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Start to the first frame drawn of the real program against a bare Qt Widgets window, each started as a
// fresh process in turn (paired runs), medians printed with their ratio. The program opens an
// empty folder with no saved settings, on the platform QT_QPA_PLATFORM names (offscreen if unset;
// bench/run-startup-bench.sh runs both). Arguments: the two probe executables, the run count, and
// optionally a third probe, the bare window with one caption, measured in the same pairs.
// A fourth probe, the window with the same content (startup_same), is measured in the same pairs too.
// "startup_bench folder startup_app FOLDER [runs]": start with a big folder saved (savedFolder).
// "startup_bench drawing startup_app startup_same RUNS FOLDER...": start to the window's first frame
// with each folder saved, against the window with the same content, in pairs (savedFolderDrawing);
// "one" stands for a folder of one file.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double runOnce(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    setenv("CHIMLARK_SPAWNED_NS", std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (got <= 0) {
        std::fprintf(stderr, "%s painted nothing\n", program.c_str());
        std::exit(1);
    }
    return std::atof(buffer) / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

//! The anchor: what any program must do to know the folder's WAVE files.
double bareScan(const std::string& path)
{
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    DIR* dir = opendir(path.c_str());
    if (!dir)
        std::exit(1);
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && fnmatch("*.wav", entry->d_name, FNM_CASEFOLD) == 0 &&
            entry->d_type == DT_REG)
            ++count;
    }
    closedir(dir);
    clock_gettime(CLOCK_MONOTONIC, &end);
    return double(end.tv_sec - start.tv_sec) * 1000 + double(end.tv_nsec - start.tv_nsec) / 1e6 + count * 0.0;
}

void saveFolder(const std::string& config, const std::string& folder)
{
    std::filesystem::create_directories(config + "/Chimlark32");
    std::FILE* file = std::fopen((config + "/Chimlark32/Chimlark32.conf").c_str(), "w");
    std::fprintf(file, "[StartUp]\nInitDirectory=%s\n", folder.c_str());
    std::fclose(file);
}

//! Start to the file list shown with its first file selected, the big folder saved, less the same
//! with a one-file folder saved, against a bare readdir + fnmatch of the big folder, in pairs.
int savedFolder(const char* app, const std::string& big, int runs)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("CHIMLARK_PROBE_FILES", "1", 1);
    char folderTemplate[] = "/tmp/chimlark-startup-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string config = folder + "/config";
    const std::string one = folder + "/one";
    std::filesystem::create_directories(one);
    std::fclose(std::fopen((one + "/take1.wav").c_str(), "w"));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    bareScan(big); // the page cache warm for both
    std::printf("start to the first file shown, %s saved (ms)\n%10s %10s %10s %10s %8s\n", big.c_str(),
                "bare scan", "one file", "big", "big-one", "ratio");
    for (int run = 0; run < runs; ++run) {
        const double bare = bareScan(big);
        saveFolder(config, one);
        const double small = runOnce(app, {});
        saveFolder(config, big);
        const double large = runOnce(app, {});
        std::printf("%10.1f %10.1f %10.1f %10.1f %8.2f\n", bare, small, large, large - small,
                    (large - small) / bare);
        std::fflush(stdout);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return 0;
}

//! How many entries the folder holds, read once (which also warms the page cache for the runs).
long entriesOf(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        std::exit(1);
    long count = 0;
    while (const dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
    return count;
}

//! Start to the window's first frame with each folder saved, against the window with the same
//! content, in pairs, all sizes in one run: the window must not wait for the folder's read.
int savedFolderDrawing(const char* app, const char* same, int runs, const std::vector<std::string>& folders)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("CHIMLARK_PROBE_FILES");
    char folderTemplate[] = "/tmp/chimlark-startup-XXXXXX";
    const std::string scratch = mkdtemp(folderTemplate);
    const std::string config = scratch + "/config";
    const std::string one = scratch + "/one";
    std::filesystem::create_directories(one);
    std::fclose(std::fopen((one + "/take1.wav").c_str(), "w"));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::printf("start to the window's first frame, %s, with a folder saved (median of %d pairs, ms)\n"
                "%10s %10s %10s %8s\n",
                std::getenv("QT_QPA_PLATFORM"), runs, "entries", "same", "program", "ratio");
    for (const std::string& given : folders) {
        const std::string folder = given == "one" ? one : given;
        const long entries = entriesOf(folder);
        saveFolder(config, folder);
        std::vector<double> program, anchor;
        for (int run = 0; run < runs; ++run) {
            anchor.push_back(runOnce(same, {}));
            program.push_back(runOnce(app, {}));
        }
        const double a = median(program), m = median(anchor);
        std::printf("%10ld %10.1f %10.1f %8.2f\n", entries, m, a, a / m);
        std::fflush(stdout);
    }
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 6 && std::string(argv[1]) == "drawing")
        return savedFolderDrawing(argv[2], argv[3], std::atoi(argv[4]),
                                  std::vector<std::string>(argv + 5, argv + argc));
    if (argc >= 4 && std::string(argv[1]) == "folder")
        return savedFolder(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 3);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s startup_bare startup_app [runs [startup_text]]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/chimlark-startup-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string config = folder + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const char* textAnchor = argc > 4 ? argv[4] : nullptr;
    const char* sameAnchor = argc > 5 ? argv[5] : nullptr;
    std::vector<double> bare, app, text, same;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(runOnce(argv[1], {}));
        app.push_back(runOnce(argv[2], {folder}));
        if (textAnchor)
            text.push_back(runOnce(textAnchor, {}));
        if (sameAnchor)
            same.push_back(runOnce(sameAnchor, {}));
    }
    const double b = median(bare), a = median(app);
    std::printf(
        "start to the first frame drawn, %s (median of %d, ms): bare %.1f, program %.1f, ratio %.2f\n",
        std::getenv("QT_QPA_PLATFORM"), runs, b, a, a / b);
    if (textAnchor) {
        const double t = median(text);
        std::printf("  bare window with one caption in the interface's face: %.1f ms, ratio %.2f to bare; "
                    "program to it %.2f\n",
                    t, t / b, a / t);
    }
    if (sameAnchor) {
        const double m = median(same);
        std::printf(
            "  window with the same kinds of widgets, captions, face and icons: %.1f ms, ratio %.2f to "
            "bare; program to it %.2f\n",
            m, m / b, a / m);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return error ? 1 : 0;
}
