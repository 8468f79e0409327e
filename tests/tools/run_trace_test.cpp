/*
 * Runs the demo game for five presented frames with --trace and reads back the JSON-lines file,
 * one line per traced frame. It checks the line count, how the first line begins, and on the fifth
 * line the map, display, shake, zoom, the hero's cell and the first ten variables. A trace path
 * inside a folder that does not exist makes the run fail with status 2.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"

namespace {

TEST(RunTrace, WritesOneLineAFrame)
{
    testsupport::TempFolder game("trace");
    gamekit::WriteDemoGame(game.Path());
    const auto traceFile = game.Path() / "trace.jsonl";
    const auto r =
        testsupport::RunZorvtool({"run", game.Path().string(), "--frames", "5", "--trace", traceFile.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(traceFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // --frames counts presented frames; the frame begun after the last
    // present is traced too, before the run ends.
    ASSERT_GE(lines.size(), 5u);
    ASSERT_LE(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("{\"frame\":1,\"map\":", 0), 0u) << lines[0];
    // The hero is expected under id -2, at twice the demo's start cell on both axes.
    const std::string hero = "{\"id\":-2,\"cell\":[" + std::to_string(2 * gamekit::DEMO_START_X) + "," +
                             std::to_string(2 * gamekit::DEMO_START_Y) + "]";
    EXPECT_NE(lines[4].find("\"map\":0,\"display\":[0,0],\"shake\":[0,0],\"zoom\":100"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(hero), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("\"variables\":[0,0,0,0,0,0,0,0,0,0]"), std::string::npos) << lines[4];
    EXPECT_EQ(testsupport::RunZorvtool({"run", game.Path().string(), "--trace", "/nonexistent/dir/t"}).status, 2);
}

} // namespace
