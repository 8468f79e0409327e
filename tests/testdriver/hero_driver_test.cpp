#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "platform/graphics.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/frame_trace.h"
#include "tools/testdriver/test_driver.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The demo's party walks and is transferred to the field past the frames of
// the headless demo run.
constexpr int FRAMES_PAST_THE_TRANSFER = gamekit::DEMO_PARTY_FRAME + 240;

TEST(HeroDriver, TheDemoPartyWalksAndIsTransferredToTheField)
{
    testsupport::TempFolder game("party");
    gamekit::DemoGameOptions options;
    options.messageLanguage = 0;
    gamekit::WriteDemoGame(game.Path(), options);
    testdriver::DriverOptions o;
    o.gameFolder = game.Path().string();
    o.frames = FRAMES_PAST_THE_TRANSFER;
    o.shotEvery = 200;
    o.outFolder = (game.Path() / "shots").string();
    std::vector<std::string> trace;
    int walkedFrames = 0;
    o.onFrame = [&](int frame) {
        trace.push_back(testdriver::FrameTraceLine(frame));
        if (GameMap.mapId == 0 && Hero.followers[0].cellX != Hero.cellX) ++walkedFrames;
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.messageBoxes.empty());
    ASSERT_FALSE(trace.empty());
    const std::string& last = trace.back();
    EXPECT_TRUE(Has(last, "\"map\":1,")) << last;
    // Tile (30, 20): cells (60, 40); the view centred on the hero, held
    // inside the map on the right.
    EXPECT_TRUE(Has(last, "{\"id\":-2,\"cell\":[60,40]")) << last;
    const int viewX = std::min((2 * 60 + 2) * 32 - 2 * 640, (40 * 32 - 640) * 4);
    const int viewY = (2 * 40 + 2) * 32 - 2 * 480;
    EXPECT_TRUE(Has(last, "\"display\":[" + std::to_string(viewX) + "," + std::to_string(viewY) + "]")) << last;
    EXPECT_TRUE(Has(last, "\"trail\":[0,100]")) << "gathered on arrival: " << last;
    for (int id : {-3, -4, -5}) {
        const std::string follower = "{\"id\":" + std::to_string(id) + ",\"cell\":[60,40]";
        EXPECT_TRUE(Has(last, follower)) << last;
    }
    EXPECT_TRUE(Has(last, std::string("\"graphic\":\"") + gamekit::DEMO_HERO_FILE + "\"}")) << last;
    EXPECT_GT(walkedFrames, 0) << "the followers walked behind the hero";
    // Before the party formed the hero stood alone on its start tile.
    const std::string& early = trace[static_cast<size_t>(gamekit::DEMO_PARTY_FRAME / 2)];
    EXPECT_TRUE(Has(early, "\"map\":0,")) << early;
    EXPECT_TRUE(Has(early, "\"display\":[0,0]")) << early;
    ASSERT_GE(r.shots.size(), 2u);
    EXPECT_NE(ReadFile(r.shots.front()), ReadFile(r.shots.back())) << "the field shows, not the start map";
}

// The demo's transfer fades the room out over the field: halfway through,
// a point of the room's pond shows the mean of the pond and the field.
TEST(HeroDriver, TheDemoTransferFadesTheRoomOutOverTheField)
{
    testsupport::TempFolder game("partyfade");
    gamekit::DemoGameOptions options;
    options.greeting = false;  // its message window would leave the transfer without a fade
    gamekit::WriteDemoGame(game.Path(), options);
    // Inside the pond (tiles 11-16 across, 8-11 down), clear of the
    // pictures and the party.
    constexpr int PROBE_X = 14 * 32 + 16, PROBE_Y = 10 * 32 + 16;
    constexpr int HALF = gamekit::DEMO_TRANSFER_FADE_FRAMES / 2;
    std::vector<uint8_t> room, middle, field;
    int fadePresents = 0;
    bool fading = false;
    testdriver::DriverOptions o;
    o.gameFolder = game.Path().string();
    o.frames = FRAMES_PAST_THE_TRANSFER;
    o.onPresent = [&](int) {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        const auto pixel = platform::ReadRenderTargetPixels(PROBE_X, PROBE_Y, 1, 1);
        fading = fading || Display.transitionLength == gamekit::DEMO_TRANSFER_FADE_FRAMES;
        if (!fading) {
            room = pixel;
        } else if (++fadePresents == HALF) {
            middle = pixel;
        } else if (!Display.transitionRunning) {
            field = pixel;
        }
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(GameMap.mapId, gamekit::DEMO_FIELD_MAP);
    ASSERT_EQ(room.size(), 4u);
    ASSERT_EQ(middle.size(), 4u) << "the transfer faded";
    ASSERT_EQ(field.size(), 4u);
    int apart = 0;
    for (size_t c = 0; c < 3; ++c) {
        apart = std::max(apart, std::abs(room[c] - field[c]));
        const int mean = (room[c] + field[c]) / 2;
        EXPECT_LE(std::abs(middle[c] - mean), 8) << "channel " << c << ": room " << int(room[c]) << ", field "
                                                 << int(field[c]) << ", halfway " << int(middle[c]);
    }
    EXPECT_GE(apart, 40) << "the pond and the field differ at the probe";
}

TEST(HeroDriver, AMissingTargetMapEndsTheGameWithHeroAndViewUntouched)
{
    testsupport::TempFolder game("nofield");
    gamekit::DemoGameOptions options;
    options.messageLanguage = 0;
    gamekit::WriteDemoGame(game.Path(), options);
    std::filesystem::remove(game.Path() / "Data" / gamekit::DEMO_FIELD_FILE);
    testdriver::DriverOptions o;
    o.gameFolder = game.Path().string();
    o.frames = FRAMES_PAST_THE_TRANSFER;
    std::string last;
    o.onFrame = [&](int frame) { last = testdriver::FrameTraceLine(frame); };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_LT(r.frameCount, FRAMES_PAST_THE_TRANSFER);
    // The last frame traced: still the start map and its view, the hero
    // where his walk ended.
    EXPECT_TRUE(Has(last, "\"map\":0,")) << last;
    EXPECT_TRUE(Has(last, "\"display\":[0,0]")) << last;
    EXPECT_FALSE(Has(last, "{\"id\":-2,\"cell\":[" + std::to_string(2 * gamekit::DEMO_START_X) + ",")) << last;
}

} // namespace
