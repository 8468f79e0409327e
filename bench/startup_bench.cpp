// Start-up of a large game: a 17 MB user database and 5,000 common events
// of 200 commands (about 43 MB of data), from the command line to the
// moment the first frame would run, headless, against reading the same
// files' bytes. The peak resident memory of the start-up is the process's
// high-water mark, reset just before it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#include "bench/bench_timing.h"
#include "bench/large_game.h"
#include "files/data_file.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int DATABASE_TYPES = 88;   // about 17 MB for the pair
constexpr int COMMON_EVENTS = 5000;
constexpr int COMMANDS = 200;

const std::filesystem::path& LargeGame()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "zorv-startup-bench";
        std::filesystem::remove_all(path);
        bench::WriteLargeGame(path, DATABASE_TYPES, COMMON_EVENTS, COMMANDS);
        // The writer's own structures are gone; give their pages back so the
        // start-up's peak is not hidden below them.
        malloc_trim(0);
        return path;
    }();
    return folder;
}

// A figure of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

// Starting the high-water mark afresh needs Linux 4.0 or later.
bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

void BM_LargeGameStartup(benchmark::State& state)
{
    const auto& folder = LargeGame();
    int64_t dataBytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "Data"))
        if (entry.is_regular_file()) dataBytes += static_cast<int64_t>(entry.file_size());

    // Memory is measured on the first start only: the game's objects stay
    // loaded after a run and would hide the next start's peak below them.
    double wall = 0, cpu = 0, read = 0, peak = -1, base = -1;
    bool first = true;
    for (auto _ : state) {
        malloc_trim(0);
        if (first) base = StatusMiB("VmRSS");
        const bool peakReset = first && ResetPeakMemory();
        testdriver::DriverOptions options;
        options.gameFolder = folder.string();
        options.presentedFrames = 0;  // start, set the title up, end before the first frame
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::ProcessCpuSeconds();
        const testdriver::DriverResult result = testdriver::RunGameHeadless(options);
        cpu += bench::ProcessCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (peakReset) peak = StatusMiB("VmHWM");
        first = false;
        if (result.exitStatus != 0) {
            state.SkipWithError("the game does not start");
            break;
        }

        // The same files' bytes, as a start-up that only read them would take.
        const auto readStart = std::chrono::steady_clock::now();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "Data"))
            if (entry.is_regular_file()) benchmark::DoNotOptimize(ReadWholeDataFile(entry.path().string()));
        read += std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["data_MB"] = static_cast<double>(dataBytes) / 1e6;
    state.counters["startup_ms"] = wall / n * 1e3;
    state.counters["startup_cpu_ms"] = cpu / n * 1e3;
    state.counters["read_files_ms"] = read / n * 1e3;
    state.counters["startup/read"] = wall / read;
    state.counters["peak_MiB"] = peak;
    state.counters["rss_before_MiB"] = base;
}
BENCHMARK(BM_LargeGameStartup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
