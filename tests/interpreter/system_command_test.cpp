// System sub-commands (10001): restart, folder, copy and the tilemap's
// image-list settings. The JPEG capture runs in the headless driver
// (tests/testdriver/download_driver_test.cpp), which has a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/debug_log.h"
#include "files/http_download.h"
#include "files/path_utilities.h"
#include "interpreter/commands_system.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"
#include "tests/support/stalled_download.h"

namespace {

namespace fs = std::filesystem;
using gamekit::Cmd;
using interpreter_test::Harness;

// The same text the string tests use; here it is line1 of every refused path.
const std::string OUTSIDE_TEXT = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

// The sub-command goes in as the only number and the argument text as the only string.
Cmd System(int32_t sub, const std::string& text = {}) { return Cmd(10001, {sub}, 0, {text}); }

// Reads the whole file in binary; a missing file gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is temporary, so the file is truncated, written and closed within this one statement.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class SystemCommand : public ::testing::Test {
protected:
    // Each test gets a fresh temporary game folder as its executable folder, so relative names
    // land inside it. TearDown restores the previous folder.
    void SetUp() override
    {
        savedFolder = GetExeFolderUtf8();
        SetExeFolder(game.Str());
    }
    void TearDown() override { SetExeFolder(savedFolder); }
    // The script runs as common event 1 and must report success.
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        ASSERT_TRUE(h.RunCommonEvent(1));
    }

    testsupport::TempFolder game{"system"};
    Harness h;
    std::string savedFolder;
};

// Text is "name=>tile,x,y/frames,period". The cases show the slot is the tile number plus 1, a
// lone tile number also gives x and y equal to it, zero or negative frames and periods become 1,
// and an overflowing number is clamped to INT32_MAX. All five lists grow together to the slot, and
// a tileset reload is requested.
TEST_F(SystemCommand, MapSettingFillsOneSlotOfTheImageList)
{
    struct Case {
        std::string text;
        size_t slot;
        std::string name;
        int32_t x, y, frames, period;
    };
    const std::vector<Case> cases = {
        {"A=>5,10,20/3,8", 6, "A", 10, 20, 3, 8},
        {"A=>5", 6, "A", 5, 5, 1, 1},
        {"B=> 7,-3,4/0,-2", 8, "B", -3, 4, 1, 1},
        {"C=>1,99999999999,2/3,4", 2, "C", INT32_MAX, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The settings and the reload flag are cleared per case, so each case starts from an empty
        // list.
        SystemState.tileImageSettings = TileImageSettings();
        Display.TilesetReloadRequest = 0;
        Run({System(20, c.text)});
        const TileImageSettings& t = SystemState.tileImageSettings;
        ASSERT_EQ(t.imageNames.size(), c.slot + 1);
        for (size_t size : {t.offsetsX.size(), t.offsetsY.size(), t.frameCounts.size(), t.framePeriods.size()})
            EXPECT_EQ(size, c.slot + 1);
        EXPECT_EQ(t.imageNames[c.slot], c.name);
        EXPECT_EQ(t.offsetsX[c.slot], c.x);
        EXPECT_EQ(t.offsetsY[c.slot], c.y);
        EXPECT_EQ(t.frameCounts[c.slot], c.frames);
        EXPECT_EQ(t.framePeriods[c.slot], c.period);
        EXPECT_EQ(Display.TilesetReloadRequest, 1);
        EXPECT_TRUE(h.Errors().empty());
    }
}

TEST_F(SystemCommand, MapSettingOutsideTheTileRangeChangesNothing)
{
    Run({System(20, "A=>5,10,20/3,8")});
    const TileImageSettings before = SystemState.tileImageSettings;
    // Tile 0, negative ids, ids past 100031 and overflowing ids change nothing. The capacity check
    // shows no room is reserved either, and no reload is requested.
    for (const char* text : {"A=>0,1,2/3,4", "A=>-5", "A=>2000000000", "A=>100032", "A=>99999999999999"}) {
        SCOPED_TRACE(text);
        Display.TilesetReloadRequest = 0;
        Run({System(20, text)});
        EXPECT_EQ(SystemState.tileImageSettings.imageNames, before.imageNames);
        EXPECT_EQ(SystemState.tileImageSettings.imageNames.capacity(), before.imageNames.capacity());
        EXPECT_EQ(Display.TilesetReloadRequest, 0);
    }
    // The highest tile id still takes its entry.
    Run({System(20, "Z=>100031")});
    EXPECT_EQ(SystemState.tileImageSettings.imageNames.size(), static_cast<size_t>(MAX_TILE_IMAGE_SLOT + 1));
    Run({System(20, "RESET")});
    EXPECT_TRUE(SystemState.tileImageSettings.imageNames.empty());
    EXPECT_TRUE(SystemState.tileImageSettings.framePeriods.empty());
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SystemCommand, MapSettingWithoutArrowIsReported)
{
    // Only the exact "RESET" clears the list. "RESET " with a space and lower-case "reset" are
    // reported as missing the arrow, with an empty line3, while "A=>1" still fills up to slot 2.
    Run({System(20, "A=>1"), System(20, "RESET "), System(20, "reset")});
    ASSERT_EQ(h.Errors().size(), 2u);
    for (const auto& e : h.Errors()) {
        EXPECT_EQ(e.line1, "[MapSetting Error] Not found \"=>\"");
        EXPECT_FALSE(e.line2.empty());
        EXPECT_EQ(e.line3, "");
    }
    EXPECT_EQ(SystemState.tileImageSettings.imageNames.size(), 3u);
}

// Sub-command 18 takes "source>>destination". A missing source leaves the destination alone, a
// copy replaces it and keeps the source, and a text without ">>" is reported.
TEST_F(SystemCommand, CopyReplacesTheDestinationOnlyWithAWholeSource)
{
    WriteFile(game.Path() / "a.txt", "new");
    WriteFile(game.Path() / "b.txt", "old");
    Run({System(18, "none.txt>>b.txt")});
    EXPECT_EQ(ReadFile(game.Path() / "b.txt"), "old");
    Run({System(18, "a.txt>>b.txt")});
    EXPECT_EQ(ReadFile(game.Path() / "b.txt"), "new");
    EXPECT_EQ(ReadFile(game.Path() / "a.txt"), "new");
    EXPECT_TRUE(h.Errors().empty());

    Run({System(18, "a.txt")});
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "[Copy Error] Not found \">>\"");
    EXPECT_EQ(h.Errors()[0].line3, "");
    // Nothing but the two files: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(game.Path()), fs::directory_iterator()), 2);
}

// A copy source that is no regular file copies nothing and never waits: a
// FIFO without a writer would hold a blocking open, and with it the game,
// for ever, so the run returning at all is the check.
TEST_F(SystemCommand, CopyTakesOnlyARegularSourceAndNeverWaits)
{
    WriteFile(game.Path() / "b.txt", "old");
    ASSERT_EQ(::mkfifo((game.Path() / "fifo").c_str(), 0644), 0);
    fs::create_directory(game.Path() / "folder");
    fs::create_symlink(game.Path() / "fifo", game.Path() / "fifo-link");
    for (const char* source : {"fifo", "fifo-link", "folder"}) {
        SCOPED_TRACE(source);
        Run({System(18, std::string(source) + ">>b.txt")});
        EXPECT_EQ(ReadFile(game.Path() / "b.txt"), "old");
    }
    EXPECT_TRUE(h.Errors().empty());
    // Four entries remain: b.txt, fifo, folder and fifo-link; the copies left nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(game.Path()), fs::directory_iterator()), 4);
}

// Sub-command 16 makes a single level: "x/y" makes nothing, and reports nothing, when x does not
// exist.
TEST_F(SystemCommand, FolderCommandMakesOneFolder)
{
    Run({System(16, "made"), System(16, "x/y")});
    EXPECT_TRUE(fs::is_directory(game.Path() / "made"));
    EXPECT_FALSE(fs::exists(game.Path() / "x"));
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SystemCommand, PathsLeavingTheGameFolderAreRefused)
{
    testsupport::TempFolder outside("sysout");
    WriteFile(game.Path() / "a.txt", "data");
    for (bool testPlay : {false, true}) {
        h.SetTestPlay(testPlay);
        // Every command is tried with a relative escape and with an absolute path in another
        // temporary folder. This covers folder making, sub-command 17, and copying out of and into
        // the game folder.
        for (const std::string& path : std::vector<std::string>{"../x", outside.Str() + "x"}) {
            SCOPED_TRACE(path);
            h.reports.clear();
            Run({System(16, path), System(17, path), System(18, "a.txt>>" + path), System(18, path + ">>c.txt")});
            const auto errors = h.Errors();
            // Test play reports each of the four refusals with the path as line2; a released game
            // refuses silently.
            ASSERT_EQ(errors.size(), testPlay ? 4u : 0u);
            for (const auto& e : errors) {
                EXPECT_EQ(e.line1, OUTSIDE_TEXT);
                EXPECT_EQ(e.line2, path);
                EXPECT_FALSE(e.line3.empty());
            }
        }
    }
    // No refused command created anything outside, and the copy in from outside did not create
    // c.txt.
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_FALSE(fs::exists(game.Path().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(game.Path() / "c.txt"));
}

TEST_F(SystemCommand, RestartClosesTheDebugWindowStopsTheDownloadAndRestarts)
{
    // The restart hook is swapped so the test can inspect state at the moment of restart; the
    // saved hook is put back afterwards.
    std::function<void()> saved = ProgramRestartHook();
    testsupport::StalledDownload download;
    ASSERT_TRUE(download.Start());
    int restarts = 0;
    int abortedAtRestart = -1;
    // At restart time the debug window must already be closed and the stalled download already
    // aborted.
    ProgramRestartHook() = [&] {
        ++restarts;
        abortedAtRestart = download.Aborted();
        EXPECT_EQ(DebugWindowOpen, 0);
    };
    DebugWindowOpen = 1;
    Run({System(14)});
    ProgramRestartHook() = saved;
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(abortedAtRestart, 1);
}

} // namespace
