// Every tool takes a relative path from the folder it is started in, never
// from the folder the tool itself lives in. (Paths a tool reads as a game
// would, `cat`'s PATH and `csv`'s FILE, are inside the game by design.)
#include "data/tile_set.h"
#include "files/archive/archive_key_settings.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ToolPaths, RelativePathsStartInTheCurrentFolder)
{
    testsupport::TempFolder here("relative");
    gamekit::WriteDemoGame(here.Path() / "game");
    const std::vector<uint8_t> text = {'a', 'b', 'c'};
    gamekit::ArchiveWriteOptions archive;
    archive.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(here.Path() / "a.zorv",
                            gamekit::WriteArchive({gamekit::ArchiveItem::File("inside.txt", text)}, archive));
    const auto basic = std::filesystem::path("game") / "Data" / "BasicData";
    gamekit::WriteFileBytes(here.Path() / basic / "TileSetData.dat", gamekit::WriteTileSetData({TileSet()}));

    struct Case {
        std::filesystem::path where;  // below `here`
        std::vector<std::string> args;
        std::string expected;         // in standard output and error
    };
    const Case cases[] = {
        {"", {"dump", (basic / "Game.dat").string()}, "\"GameTitle\":"},
        {basic, {"dump", "Game.dat"}, "\"GameTitle\":"},
        {basic, {"dump", "./CommonEvent.dat"}, "\"Commands\":"},
        {"game", {"dump", "Data/BasicData/../BasicData/TileSetData.dat"}, "\"TileSetList\":["},
        {basic, {"dump", "--kind", "database", "DataBase.project"}, "\"typeData\":"},
        {"", {"ini", "game"}, "Start=0"},
        {"", {"cat", "--game", "game", "Data/BasicData/Game.dat"}, ""},
        {"", {"archive", "list", "a.zorv"}, "inside.txt"},
        {"", {"vars", "game", "get", "-5"}, "-5"},
        {"", {"run", "game", "--frames", "0"}, "exit status 0"},
        {"", {"make-demo", "made"}, "made"},
    };
    for (const auto& c : cases) {
        const auto run = testsupport::RunZorvtoolMergedIn(here.Path() / c.where, c.args);
        const std::string shown = c.where.string() + ": " + c.args[0] + " " + c.args.back();
        EXPECT_EQ(run.status, 0) << shown << "\n" << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << shown << "\n" << run.out;
        EXPECT_FALSE(run.out.empty()) << shown;
    }
    EXPECT_TRUE(std::filesystem::exists(here.Path() / "made" / "Data" / "BasicData" / "Game.dat"));
}
