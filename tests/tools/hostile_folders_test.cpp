// Game folders built as a hostile author would (links out of the folder,
// FIFOs under the names the player opens), run through the real zorv-player
// and zorvtool: nothing outside the folder may change, no run may hang,
// crash or grow large, and a failed run says why.
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using testsupport::ToolRun;

// Each program runs the undamaged demo game first, in the same test, as
// the measure of its runs: a hostile folder may cost a run at most a few
// times the processor time and a bounded amount of memory more than that.
// Processor time rather than the clock, so that a busy machine changes
// neither side; a run that waits on something forever is killed at the
// outer time-out, which only a true hang reaches.
constexpr double PLAYER_CPU_SECONDS = 1 * testsupport::SANITIZER_TIME_FACTOR;
constexpr double MOST_TIMES_BASELINE_CPU = 4;
constexpr double CPU_SLACK_SECONDS = 1 * testsupport::SANITIZER_TIME_FACTOR;
constexpr long MOST_PEAK_RSS_OVER_BASELINE_KB = 128 * 1024 * testsupport::SANITIZER_MEMORY_FACTOR;
constexpr double HANG_SECONDS = 300;
const std::string PRECIOUS = "precious outside bytes\n";

// What an outside folder holds: each entry's kind and bytes, read without
// following links.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto status = entry.symlink_status();
        std::string value = std::to_string(static_cast<int>(status.type())) + ":";
        if (fs::is_regular_file(status)) {
            std::ifstream in(entry.path(), std::ios::binary);
            value.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        out[fs::relative(entry.path(), folder).string()] = value;
    }
    return out;
}

void MakeFifo(const fs::path& path)
{
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// A Game.dat that is not one: start-up reports it, which writes the error log.
void DamageGameDat(const fs::path& game)
{
    gamekit::WriteFileBytes(game / "Data" / "BasicData" / "Game.dat", {'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'});
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

const fs::path BASIC = fs::path("Data") / "BasicData";

// CommonEvent.dat of 16 MiB whose count is the largest its bytes pass at
// the smallest record, with no records behind it.
void ClaimHalfAMillionCommonEvents(const fs::path& game)
{
    std::vector<uint8_t> bytes = gamekit::WriteCommonEventDat({});
    bytes.resize(size_t{16} << 20, 0);
    PutLe32(bytes, 11, static_cast<uint32_t>((bytes.size() - 15) / 33));
    gamekit::WriteFileBytes(game / BASIC / "CommonEvent.dat", bytes);
}

// CommonEvent.dat holding `count` real records of the smallest kind.
void WriteMinimalCommonEvents(const fs::path& game, uint32_t count)
{
    gamekit::CommonEventFileOptions options;
    options.lastSection = 0x8E;
    const std::vector<uint8_t> one = gamekit::WriteCommonEventDat({CommonEventData{}}, options);
    // Header and format byte, the count, one record, the end byte.
    const std::vector<uint8_t> record(one.begin() + 15, one.end() - 1);
    std::vector<uint8_t> bytes(one.begin(), one.begin() + 15);
    PutLe32(bytes, 11, count);
    bytes.reserve(bytes.size() + record.size() * count + 1);
    for (uint32_t i = 0; i < count; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(one.back());
    gamekit::WriteFileBytes(game / BASIC / "CommonEvent.dat", bytes);
}

struct HostileFolder {
    const char* name;
    // Changes a working demo game in `game`; `outside` holds victim.txt.
    std::function<void(const fs::path& game, const fs::path& outside)> build;
};

const std::vector<HostileFolder>& HostileFolders()
{
    static const std::vector<HostileFolder> rows = {
        {"Game.ini.tmp links to an outside file",
         [](const fs::path& game, const fs::path& outside) {
             fs::create_symlink(outside / "victim.txt", game / "Game.ini.tmp");
         }},
        {"Game.ini links to an outside file",
         [](const fs::path& game, const fs::path& outside) {
             fs::create_symlink(outside / "victim.txt", game / "Game.ini");
         }},
        {"Game_ErrorLog.txt links to an outside file",
         [](const fs::path& game, const fs::path& outside) {
             DamageGameDat(game);
             fs::create_symlink(outside / "victim.txt", game / "Game_ErrorLog.txt");
         }},
        {"Game_ErrorLog.txt dangles outside",
         [](const fs::path& game, const fs::path& outside) {
             DamageGameDat(game);
             fs::create_symlink(outside / "planted.txt", game / "Game_ErrorLog.txt");
         }},
        {"Data links to an outside folder",
         [](const fs::path& game, const fs::path& outside) {
             fs::rename(game / "Data", outside / "Data");
             fs::create_symlink(outside / "Data", game / "Data");
         }},
        {"Game.ini is a FIFO", [](const fs::path& game, const fs::path&) { MakeFifo(game / "Game.ini"); }},
        {"Game.dat is a FIFO",
         [](const fs::path& game, const fs::path&) { MakeFifo(game / "Data" / "BasicData" / "Game.dat"); }},
        {"CommonEvent.dat is a FIFO",
         [](const fs::path& game, const fs::path&) { MakeFifo(game / "Data" / "BasicData" / "CommonEvent.dat"); }},
        {"Game_ErrorLog.txt is a FIFO",
         [](const fs::path& game, const fs::path&) {
             DamageGameDat(game);
             MakeFifo(game / "Game_ErrorLog.txt");
         }},
        {"Data.zorv holds a Game.dat of 1.9 GB of zeros in 1 MB",
         [](const fs::path& game, const fs::path&) {
             fs::remove_all(game / "Data");
             const auto bomb = gamekit::ArchiveItem::LzCoded("Game.dat", gamekit::EncodeArchiveLzZeros(1'900'000'000),
                                                             1'900'000'000);
             gamekit::WriteFileBytes(game / "Data.zorv",
                                     gamekit::WriteArchive({gamekit::ArchiveItem::Folder("BasicData", {bomb})}, {}));
         }},
        {"CommonEvent.dat claims half a million records", [](const fs::path& game, const fs::path&) { ClaimHalfAMillionCommonEvents(game); }},
        {"CommonEvent.dat holds half a million minimal records",
         [](const fs::path& game, const fs::path&) { WriteMinimalCommonEvents(game, 500'000); }},
        {"DataBase.dat claims 24 item-less types of a million rows",
         [](const fs::path& game, const fs::path&) {
             gamekit::DatabaseSpec spec;
             for (int t = 0; t < 24; ++t) {
                 gamekit::DatabaseTypeSpec type;
                 type.layout = 0;
                 type.claimedRowCount = 1'000'000;
                 spec.types.push_back(type);
             }
             gamekit::WriteDatabaseFiles(game / BASIC, "DataBase", spec);
         }},
    };
    return rows;
}

struct Program {
    const char* name;
    std::function<ToolRun(const fs::path& game)> run;
};

const std::vector<Program>& Programs()
{
    static const std::vector<Program> programs = {
        {"zorv-player",
         [](const fs::path& game) {
             testsupport::ToolOptions options;
             options.stderrIntoOut = true;
             options.stopAfterCpuSeconds = PLAYER_CPU_SECONDS;
             options.killAfterSeconds = HANG_SECONDS;
             return testsupport::RunProgram(testsupport::PlayerPath(), {game.string()}, options);
         }},
        {"zorvtool run",
         [](const fs::path& game) {
             testsupport::ToolOptions options;
             options.stderrIntoOut = true;
             options.killAfterSeconds = HANG_SECONDS;
             return testsupport::RunZorvtool({"run", game.string(), "--frames", "30"}, options);
         }},
        {"zorvtool cat",
         [](const fs::path& game) {
             testsupport::ToolOptions options;
             options.stderrIntoOut = true;
             options.killAfterSeconds = HANG_SECONDS;
             return testsupport::RunZorvtool({"cat", "--game", game.string(), "BasicData/CommonEvent.dat"}, options);
         }},
    };
    return programs;
}

TEST(HostileFolders, StayInsideEndPromptlyAndSayWhy)
{
    std::vector<ToolRun> baselines;
    for (const Program& program : Programs()) {
        testsupport::TempFolder plain("plain");
        gamekit::WriteDemoGame(plain.Path());
        baselines.push_back(program.run(plain.Path()));
        const ToolRun& baseline = baselines.back();
        ASSERT_FALSE(baseline.killed) << program.name << " on the undamaged demo";
        ASSERT_GT(baseline.peakRssKb, 0) << program.name;
    }
    for (const HostileFolder& row : HostileFolders()) {
        for (size_t p = 0; p < Programs().size(); ++p) {
            const Program& program = Programs()[p];
            const ToolRun& baseline = baselines[p];
            SCOPED_TRACE(std::string(row.name) + " / " + program.name);
            testsupport::TempFolder root("hostile");
            const fs::path game = root.Path() / "game", outside = root.Path() / "outside";
            fs::create_directories(outside);
            gamekit::WriteDemoGame(game);
            { std::ofstream(outside / "victim.txt", std::ios::binary) << PRECIOUS; }
            row.build(game, outside);
            const auto before = Snapshot(outside);

            const ToolRun run = program.run(game);

            EXPECT_EQ(Snapshot(outside), before) << run.out;
            EXPECT_FALSE(run.killed) << "still running after " << run.seconds << " s";
            EXPECT_LT(run.cpuSeconds, MOST_TIMES_BASELINE_CPU * baseline.cpuSeconds + CPU_SLACK_SECONDS)
                << "the undamaged demo took " << baseline.cpuSeconds << " s";
            EXPECT_LT(run.peakRssKb, std::max(baseline.peakRssKb, run.inheritedRssKb) + MOST_PEAK_RSS_OVER_BASELINE_KB)
                << "the undamaged demo peaked at " << baseline.peakRssKb << " KiB, the test held "
                << run.inheritedRssKb << " KiB";
            // Ending by the SIGTERM the test sent is an ordinary end.
            const bool endedNormally = run.signal == 0 || (run.stopped && run.signal == SIGTERM);
            EXPECT_TRUE(endedNormally) << "signal " << run.signal << "\n" << run.out;
            if (run.status != 0 && !run.stopped) {
                EXPECT_FALSE(run.out.empty()) << "failed without a word";
            }
        }
    }
}

} // namespace
