// Loading a large user database (100 types x 1,000 rows x 20 items,
// scrambled, code-page texts) against reading the same bytes from disk.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "data/database.h"
#include "files/data_file.h"
#include "files/encoding.h"
#include "platform/headless.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"

namespace {

struct LargeDatabase {
    std::filesystem::path folder;
    LargeDatabase()
    {
        folder = std::filesystem::temp_directory_path() / "zorv-database-bench";
        std::filesystem::create_directories(folder);
        gamekit::DatabaseSpec spec;
        for (int t = 0; t < 100; ++t) {
            gamekit::DatabaseTypeSpec type;
            type.name = "型" + std::to_string(t);
            type.itemCodes = gamekit::ItemCodesFor("ntntntntntntntntntnt");
            for (int i = 0; i < 20; ++i) type.itemNames.push_back("項目" + std::to_string(i));
            type.itemDefaults.assign(20, 1);
            for (int d = 0; d < 1000; ++d) {
                gamekit::DatabaseRowSpec row;
                for (int k = 0; k < 10; ++k) row.numbers.push_back(d * k);
                for (int k = 0; k < 10; ++k) row.strings.push_back("データ" + std::to_string(d));
                type.rows.push_back(std::move(row));
                type.dataNames.push_back("名前" + std::to_string(d));
            }
            spec.types.push_back(std::move(type));
        }
        gamekit::DatabaseFileOptions options;
        options.utf8 = false;
        options.plainMarker = false;
        options.seeds[0] = 0x4B;
        options.seeds[1] = 0x11;
        options.seeds[2] = 0x92;
        gamekit::WriteDatabaseFiles(folder, "DataBase", spec, options);
    }
    std::string Path(const char* ext) const { return (folder / ("DataBase" + std::string(ext))).string(); }
};

const LargeDatabase& Large()
{
    static LargeDatabase large;
    return large;
}

void BM_DatabaseLoad(benchmark::State& state)
{
    platform::SetHeadless(true);
    GameLanguage = 1;
    const auto& large = Large();
    for (auto _ : state) {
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
        bytes = static_cast<int64_t>(dat->size() + project->size());
        benchmark::DoNotOptimize(dat);
        benchmark::DoNotOptimize(project);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DatabaseReadBytesOnly)->Unit(benchmark::kMillisecond);

} // namespace
