/*
 * Builds small game folders with gamekit, runs each one headless for a set number of frames
 * through testdriver::RunGameHeadless, and checks the run's result: exit status, frame count, log
 * lines, message boxes, per-frame trace lines and screenshots. Per-frame state is read through the
 * onFrame hook, which the driver calls with the frame number. Hero and trace cells are checked as
 * twice the gamekit tile constants. Helpers in each namespace build the options and search the
 * collected text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map/game_player.h"
#include "platform/image_codec.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/testdriver/frame_trace.h"
#include "tools/testdriver/test_driver.h"

namespace {

// Only the folder and frame count are set; every other driver option keeps its default.
testdriver::DriverOptions OptionsFor(const testsupport::TempFolder& game, int frames)
{
    testdriver::DriverOptions o;
    o.gameFolder = game.Path().string();
    o.frames = frames;
    return o;
}

// True as soon as any line contains `part` as a substring; an empty list gives false.
bool HasLine(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(MapDriver, TheDemoStartsTheHeroOnItsStartTile)
{
    testsupport::TempFolder game("demo");
    gamekit::WriteDemoGame(game.Path());
    auto o = OptionsFor(game, 600);
    int heroX = -1, heroY = -1;
    // Each frame overwrites the pair, so after the run they hold the last frame's cell.
    o.onFrame = [&](int) {
        heroX = Hero.cellX;
        heroY = Hero.cellY;
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.frameCount, 600);
    // The streamed message is evaluated only when the expectation fails, that is, when the vector
    // is not empty.
    EXPECT_TRUE(r.messageBoxes.empty()) << r.messageBoxes.front();
    EXPECT_FALSE(HasLine(r.logLines, "ERROR"));
    // The traced cell is twice the gamekit start constant, for example start 4 is expected as cell
    // 8.
    EXPECT_EQ(heroX, 2 * gamekit::DEMO_START_X);
    EXPECT_EQ(heroY, 2 * gamekit::DEMO_START_Y);
}

// A Japanese game whose start map 1 (10 x 10) holds event 5 at tile (10, 0).
void WriteOffMapEventGame(const testsupport::TempFolder& game)
{
    gamekit::DemoGameOptions options;
    options.messageLanguage = 0;
    gamekit::WriteDemoGame(game.Path(), options);
    gamekit::DatabaseSpec db = gamekit::DemoSystemDatabase();
    // Appends the map row "Ten" to database type 0, next to the demo's own rows.
    db.types[0].rows.push_back({{-1, -1, 0, -1}, {"MapData/Ten.mps", "", "", ""}});
    db.types[0].dataNames.push_back("Ten");
    db.types[7].rows[0].numbers = {1, 2, 2};
    gamekit::WriteDatabaseFiles(game.Path() / "Data" / "BasicData", "SysDataBase", db);
    MapData map = gamekit::OpenMap(10, 10);
    MapEvent event;
    event.Id = 5;
    // A 10-wide map has columns 0 to 9, so X 10 is one column past its right edge.
    event.X = 10;
    event.Y = 0;
    map.Events.push_back(event);
    gamekit::WriteMapFiles(game.Path(), "Ten.mps", map, gamekit::FixtureTileSet());
}

TEST(MapDriver, AnEventPastTheMapIsReportedAndPulledIn)
{
    testsupport::TempFolder game("offmap");
    WriteOffMapEventGame(game);
    auto o = OptionsFor(game, 3);
    std::vector<std::string> trace;
    o.onFrame = [&](int frame) { trace.push_back(testdriver::FrameTraceLine(frame)); };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    // One report: both lines and the processing point (no script runs while
    // the map is set up, so it names line 0).
    EXPECT_TRUE(HasLine(r.logLines, "ERROR: エラー：キャラクター5をマップ外[X10 Y0](Map1)に場所移動させようとしました | "
                                    "強制的にマップ内におさめます、このマップ最大位置は[9,9]です | 処理地点:【行 0 】"));
    ASSERT_FALSE(trace.empty());
    // Pulled in to the largest column 9, the event's cell is 2 × 9 = 18.
    EXPECT_NE(trace.back().find("{\"id\":5,\"cell\":[18,0]"), std::string::npos) << trace.back();
    EXPECT_NE(trace.back().find("\"map\":1,"), std::string::npos) << trace.back();
}

TEST(MapDriver, AMissingStartMapEndsWithStatusOne)
{
    testsupport::TempFolder game("nomap");
    gamekit::WriteDemoGame(game.Path());
    // With the start map's file gone, start-up fails, and the run must end with status 1 before
    // all 30 frames.
    std::filesystem::remove(game.Path() / "Data" / "MapData" / "Demo.mps");
    const auto r = testdriver::RunGameHeadless(OptionsFor(game, 30));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_LT(r.frameCount, 30);
}

TEST(MapDriver, ANegativeChipInViewEndsWithStatusOneAndStillWritesGameIni)
{
    testsupport::TempFolder game("badchip");
    gamekit::DemoGameOptions options;
    options.messageLanguage = 0;
    options.gameIni = "Start=0\r\nFrameSkip=1\r\n";
    gamekit::WriteDemoGame(game.Path(), options);
    MapData map = gamekit::OpenMap(20, 15);
    // The log below names this tile "layer 1 X:3 Y:2", so the indices are layer, X, Y, and the
    // layer is reported counting from 1.
    map.Layers[0][3][2] = -40;
    gamekit::WriteMapFiles(game.Path(), "Demo.mps", map, gamekit::FixtureTileSet());
    const auto r = testdriver::RunGameHeadless(OptionsFor(game, 30));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_LT(r.frameCount, 30);
    EXPECT_TRUE(HasLine(r.logLines, "【エラー】 | 存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください | "
                                    "　=>　タイルID -40 　座標(レイヤー1 X:3 Y:2)"));
    // The shutdown ran: the start flag is written back as 0.
    std::ifstream in(game.Path() / "Game.ini", std::ios::binary);
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(ini.find("Start=0"), std::string::npos) << ini;
}

} // namespace

namespace {

// The "cell" pair of character `id` in a trace line.
std::string TracedCell(const std::string& line, int id)
{
    // For id 5 the key is `{"id":5,"cell":[`, and for the line `{"id":5,"cell":[18,0],...` the
    // result is "18,0".
    const std::string key = "{\"id\":" + std::to_string(id) + ",\"cell\":[";
    const size_t at = line.find(key);
    // An absent id gives an empty string, which never equals a cell pair in the walk test.
    if (at == std::string::npos) return {};
    const size_t end = line.find(']', at);
    return line.substr(at + key.size(), end - at - key.size());
}

TEST(MapDriver, TheDemoWalkerPacesAndComesBack)
{
    testsupport::TempFolder game("walker");
    gamekit::WriteDemoGame(game.Path());
    auto o = OptionsFor(game, 240);
    std::vector<std::string> trace;
    o.onFrame = [&](int frame) { trace.push_back(testdriver::FrameTraceLine(frame)); };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_FALSE(trace.empty());
    // The far point is three cells to the right of home in traced cell units, on the same row.
    const std::string home = std::to_string(2 * gamekit::DEMO_WALKER_X) + "," + std::to_string(2 * gamekit::DEMO_WALKER_Y);
    const std::string far = std::to_string(2 * gamekit::DEMO_WALKER_X + 3) + "," + std::to_string(2 * gamekit::DEMO_WALKER_Y);
    // trace.size() marks "not found yet"; each index is set only once, to its first match.
    size_t reachedFar = trace.size(), backHome = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string cell = TracedCell(trace[i], gamekit::DEMO_WALKER_ID);
        if (cell == far && reachedFar == trace.size()) reachedFar = i;
        // Home counts only after the far point was reached, so the starting frames at home are
        // ignored.
        if (cell == home && reachedFar < i && backHome == trace.size()) backHome = i;
    }
    EXPECT_LT(reachedFar, trace.size());
    EXPECT_LT(backHome, trace.size());
    // The walker's last trace line must still show page 0, start 0, not erased, and fade [-1,-1].
    EXPECT_NE(trace.back().find("\"page\":0,\"start\":0,\"erased\":0,\"fade\":[-1,-1]"), std::string::npos) << trace.back();
}

} // namespace

namespace {

// The door in the demo's top wall: shut (a wall like its neighbour) in the
// first shot, floor in the last. The screen's tone and flash act on the
// whole screen alike, so cells are compared with each other.
TEST(MapDriver, TheDemoOpensItsDoorMidRun)
{
    testsupport::TempFolder game("demodoor");
    gamekit::WriteDemoGame(game.Path());
    auto o = OptionsFor(game, 600);
    o.presentedFrames = 600;
    // 600 presented frames with a shot every 120 give the five shots asserted below.
    o.shotEvery = 120;
    o.outFolder = (game.Path() / "shots").string();
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.shots.size(), 5u);
    auto pixelsOf = [](const std::string& shot) {
        std::ifstream in(shot, std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = platform::DecodePng(png.data(), png.size());
        EXPECT_TRUE(image.has_value()) << shot;
        // A PNG that fails to decode is recorded as a failure and gives an empty image.
        return image ? *image : platform::DecodedImage{};
    };
    auto at = [](const platform::DecodedImage& image, int x, int y) {
        // Rows are width pixels of 4 bytes each: pixel (x, y) starts at (y × width + x) × 4, and
        // only RGB is returned.
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    // Samples sit 5 pixels into each 32-pixel tile; the wall sample is the tile to the door's
    // left.
    const int doorX = gamekit::DEMO_DOOR_X * 32 + 5, doorY = gamekit::DEMO_DOOR_Y * 32 + 5;
    const int wallX = doorX - 32;
    const int floorX = 3 * 32 + 5, floorY = 5 * 32 + 5;
    const auto first = pixelsOf(r.shots.front());
    const auto last = pixelsOf(r.shots.back());
    // The widths are checked before any pixel is sampled.
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(last.width, 640);
    EXPECT_EQ(at(first, doorX, doorY), at(first, wallX, doorY));
    EXPECT_NE(at(first, doorX, doorY), at(first, floorX, floorY));
    EXPECT_EQ(at(last, doorX, doorY), at(last, floorX, floorY));
    EXPECT_NE(at(last, doorX, doorY), at(last, wallX, doorY));
}

} // namespace
