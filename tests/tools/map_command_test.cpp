/*
 * Runs zorvtool map query on a demo game whose map 0 is replaced by a fixture map and tile set,
 * and compares the whole output to a golden text file in the source tree. Setting
 * ZORV_UPDATE_GOLDEN rewrites that file from the current output before the comparison, so that run
 * passes by construction. A second test checks exit codes: 1 for map 5, and 2 for a non-numeric
 * map number or the list form given a map number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/map_fixture.h"

namespace {

// A golden file that cannot be opened inserts no characters and yields an empty string, so the
// comparison fails instead of crashing.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo game with the fixture map as its map 0.
void WriteFixtureGame(const testsupport::TempFolder& game)
{
    gamekit::WriteDemoGame(game.Path());
    gamekit::WriteMapFiles(game.Path(), "Demo.mps", gamekit::FixtureMap(), gamekit::FixtureTileSet());
}

TEST(MapCommand, QueryOfTheFixtureMatchesTheGoldenTable)
{
    testsupport::TempFolder game("mapquery");
    WriteFixtureGame(game);
    const testsupport::ToolRun r = testsupport::RunZorvtool({"map", "query", game.Path().string(), "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto golden = testsupport::SourceDir() / "tests" / "golden" / "map_query_fixture.txt";
    if (std::getenv("ZORV_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << r.out;
    EXPECT_EQ(r.out, ReadText(golden));
}

TEST(MapCommand, RefusesWhatItCannotRead)
{
    testsupport::TempFolder game("mapquery");
    WriteFixtureGame(game);
    EXPECT_EQ(testsupport::RunZorvtool({"map", "query", game.Path().string(), "5"}).status, 1);
    EXPECT_EQ(testsupport::RunZorvtool({"map", "query", game.Path().string(), "x"}).status, 2);
    EXPECT_EQ(testsupport::RunZorvtool({"map", "list", game.Path().string(), "0"}).status, 2);
}

} // namespace
