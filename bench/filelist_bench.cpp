// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
// Loading a large directory into the file list, against a bare scan of the same directory.
//
// The directory holds 100 000 WAVE names and 100 000 other files. The bare scan is readdir with
// the list's own filter (a case-insensitive .wav suffix, no dot names, regular files) and nothing
// else; the list's load is FileListBox::setPath up to the point where the view can paint. The goal
// is a load within 3 times the bare scan: the ratio is printed at the end.

#include "core/directoryscan.h"
#include "core/naturalorder.h"
#include "widgets/filelistbox.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WaveCount = 100000;
constexpr int OtherCount = 100000;

QString g_directory;
chimlark::FileListBox* g_list = nullptr;

void createFiles(const QString& directory)
{
    const QByteArray base = QFile::encodeName(directory) + '/';
    const char* const waveSuffixes[] = {".wav", ".WAV", ".Wav"};
    const char* const otherSuffixes[] = {".txt", ".mp3", ".wave", ""};
    char name[64];
    for (int i = 0; i < WaveCount + OtherCount; ++i) {
        if (i < WaveCount)
            std::snprintf(name, sizeof name, "take%d%s", i, waveSuffixes[i % 3]);
        else
            std::snprintf(name, sizeof name, "note%d%s", i, otherSuffixes[i % 4]);
        const QByteArray path = base + name;
        const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.constData());
            std::exit(1);
        }
        close(fd);
    }
}

bool isWaveName(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".wav") == 0;
}

void BM_BareScan(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(g_directory);
    for (auto _ : state) {
        DIR* dir = opendir(path.constData());
        int count = 0;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || !isWaveName(entry->d_name))
                continue;
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st;
                regular = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            count += regular;
        }
        closedir(dir);
        if (count != WaveCount)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
}

void BM_ListFiles(benchmark::State& state)
{
    const chimlark::NamePattern pattern(QStringLiteral("*.wav"));
    for (auto _ : state) {
        const QStringList names = chimlark::listFiles(g_directory, pattern);
        if (names.size() != WaveCount)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names.constData());
    }
}

//! Names as a recorder or a sample library gives them, in a fixed random order as readdir hands
//! them out (sorting already-sorted input is several times cheaper), each made in that order as
//! a scan makes them.
QStringList shuffledNames(int count)
{
    static const char* const stems[] = {"take", "Kick_Acoustic_", "Snare Room ", "テイク", "ZOOM"};
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(42);
    std::shuffle(order.begin(), order.end(), random);
    QStringList names;
    names.reserve(count);
    for (const int i : order)
        names.append(QStringLiteral("%1%2.wav").arg(QString::fromUtf8(stems[i % 5])).arg(i / 5));
    return names;
}

//! A copy whose strings are fresh, laid out in memory in list order.
QStringList freshCopy(const QStringList& names)
{
    QStringList copy;
    copy.reserve(names.size());
    for (const QString& name : names)
        copy.append(QString(name.constData(), name.size()));
    return copy;
}

void BM_SortNatural(benchmark::State& state)
{
    const QStringList names = shuffledNames(int(state.range(0)));
    QStringList shuffled;
    for (auto _ : state) {
        state.PauseTiming();
        shuffled = freshCopy(names);
        state.ResumeTiming();
        chimlark::sortNatural(shuffled);
        benchmark::DoNotOptimize(shuffled.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FileListBoxSetPath(benchmark::State& state)
{
    for (auto _ : state) {
        g_list->setPath(g_directory);
        // Lets the view lay itself out and paint: the list is then ready to show.
        QCoreApplication::processEvents();
        if (g_list->ListCount() != WaveCount)
            state.SkipWithError("wrong count");
    }
}

BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SortNatural)->Unit(benchmark::kMillisecond)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_FileListBoxSetPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

//! The console report, with the real time per iteration kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // CHIMLARK_BENCH_DIR names a directory made by an earlier run, kept for profiling.
    QTemporaryDir directory;
    g_directory = qEnvironmentVariable("CHIMLARK_BENCH_DIR");
    if (g_directory.isEmpty()) {
        g_directory = directory.path();
        std::fprintf(stderr, "creating %d files in %s...\n", WaveCount + OtherCount, qPrintable(g_directory));
        createFiles(g_directory);
    } else if (!QFileInfo::exists(g_directory + QStringLiteral("/take0.wav"))) {
        QDir().mkpath(g_directory);
        createFiles(g_directory);
    }

    chimlark::FileListBox list;
    list.setPattern(QStringLiteral("*.wav"));
    list.resize(200, 300);
    list.show();
    QCoreApplication::processEvents();
    g_list = &list;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto timeOf = [&](const std::string& name) {
        for (const auto& [runName, time] : reporter.times) {
            if (runName == name || runName.rfind(name + '/', 0) == 0)
                return time;
        }
        return 0.0;
    };
    const double bare = timeOf("BM_BareScan");
    const double load = timeOf("BM_FileListBoxSetPath");
    if (bare > 0 && load > 0)
        std::printf("FileListBox load / bare scan: %.2f (goal: at most 3)\n", load / bare);
    return 0;
}
