// Loading a large user database (100 types x 1,000 rows x 20 items,
// scrambled, code-page texts) against reading the same bytes from disk.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/large_game.h"
#include "data/database.h"
#include "files/data_file.h"
#include "files/encoding.h"
#include "platform/headless.h"
#include "runtime/game_state.h"

namespace {

// Built once through the function-local static in Large(), and Large() is called before each timed
// loop, so writing the 100 types to the fixed temp folder stays outside the timings. Each process
// run writes the files again.
struct LargeDatabase {
    std::filesystem::path folder;
    LargeDatabase()
    {
        folder = std::filesystem::temp_directory_path() / "zorv-database-bench";
        std::filesystem::create_directories(folder);
        bench::WriteLargeUserDatabase(folder, 100);
    }
    // The base name matches the one WriteLargeUserDatabase writes, e.g. ".dat" gives the folder's
    // DataBase.dat.
    std::string Path(const char* ext) const { return (folder / ("DataBase" + std::string(ext))).string(); }
};

const LargeDatabase& Large()
{
    static LargeDatabase large;
    return large;
}

void BM_DatabaseLoad(benchmark::State& state)
{
    // Headless mode and a program reset come before the load, so Database::LoadFiles runs without
    // a window and from a fresh game state.
    platform::SetHeadless(true);
    ResetGameState(ResetScope::Program);
    const auto& large = Large();
    for (auto _ : state) {
        // A new Database on each iteration, so every timing includes its construction and
        // destruction.
        Database db;
        bool ok = db.LoadFiles(large.Path(".dat"), large.Path(".project"), "BasicData/DataBase");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_DatabaseLoad)->Unit(benchmark::kMillisecond);

void BM_DatabaseReadBytesOnly(benchmark::State& state)
{
    const auto& large = Large();
    int64_t bytes = 0;
    for (auto _ : state) {
        auto dat = ReadWholeDataFile(large.Path(".dat"));
        auto project = ReadWholeDataFile(large.Path(".project"));
        // Only the last iteration's sizes are kept. They are the same each time and give the byte
        // count the load is compared against.
        bytes = static_cast<int64_t>(dat->size() + project->size());
        benchmark::DoNotOptimize(dat);
        benchmark::DoNotOptimize(project);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DatabaseReadBytesOnly)->Unit(benchmark::kMillisecond);

} // namespace
