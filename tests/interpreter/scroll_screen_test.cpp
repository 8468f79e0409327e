// Screen scroll (281): the scroll it hands the map, the view back on the
// hero within the map's bounds, the view hold and the wait; and the
// prepared transition (162) as a script runs it.
#include <gtest/gtest.h>

#include "core/startup.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"

using namespace interpreter_test;

namespace {

constexpr int32_t WAIT = 1 << 8;
constexpr int32_t PIXELS = 1 << 9;
constexpr int32_t SPEED_3 = 3 << 4;
constexpr int32_t V0 = 2000000;

struct ScrollScreenTest : ::testing::Test {
    Harness h;

    void SetUp() override
    {
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        DrawScreenZoom = 1;
        TileSize = 32;
        GameMap.data.Header.Width = 100;
        GameMap.data.Header.Height = 100;
    }

    // Runs the command alone, with no map update after it, so the scroll
    // stands as the command started it.
    void Run(const std::vector<int32_t>& args)
    {
        h.SetCommonEvent(1, {{281, args}});
        h.Start();
        h.Main().StartCommonEvent(GameMap.mapId, 1);
        h.Main().Update();
        EXPECT_FALSE(h.Main().IsRunning());
    }

    // The scroll the map was given, signed: remaining by direction.
    static std::pair<int32_t, int32_t> Scroll()
    {
        return {GameMap.scrollDirectionX == 4 ? -GameMap.scrollRemainingX : GameMap.scrollRemainingX,
                GameMap.scrollDirectionY == 8 ? -GameMap.scrollRemainingY : GameMap.scrollRemainingY};
    }
};

TEST_F(ScrollScreenTest, ScrollByTilesOrPixels)
{
    Run({0 | SPEED_3, 2, -1});
    EXPECT_EQ(Scroll(), std::make_pair(256, -128));
    EXPECT_FALSE(h.Main().scrollWait);
    Run({0 | PIXELS, 2, -1});
    EXPECT_EQ(Scroll(), std::make_pair(8, -4));
    // Far amounts (from variables) saturate instead of wrapping into the
    // other direction.
    h.SetVar(V0, 2000000000);
    h.SetVar(V0 + 1, -2000000000);
    Run({0, V0, V0 + 1});
    EXPECT_EQ(Scroll(), std::make_pair(std::numeric_limits<int32_t>::max(), -std::numeric_limits<int32_t>::max()));
}

TEST_F(ScrollScreenTest, BackToTheHeroStaysInsideTheMap)
{
    struct Case {
        const char* what;
        int32_t mapWidth;
        uint8_t loopX;
        int32_t displayX;
        int32_t cameraX;
        std::pair<int32_t, int32_t> want;
    };
    // Hero cell (40, 6) on a 640 x 480 screen, tile 32: the centre is X =
    // (41 * 32 - 640) * 2 = 1344; Y = (7 * 32 - 480) * 2 is below 0 -> 0.
    const Case cases[] = {
        {"inside", 100, 0, 0, 0, {1344, 0}},
        {"from where the view is", 100, 0, 1000, 0, {344, 0}},
        {"camera offset", 100, 0, 0, 10, {1304, 0}},
        {"narrower than the screen", 10, 0, 0, 0, {0, 0}},
        {"past the right edge", 50, 0, 0, 0, {1344, 0}},
        {"looping", 10, 1, 0, 0, {1344, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMap.data.Header.Width = c.mapWidth;
        GameMap.loopX = c.loopX;
        GameMap.displayX = c.displayX;
        GameMap.displayY = 0;
        SystemState.cameraOffsetX = c.cameraX;
        Hero.cellX = 40;
        Hero.cellY = 6;
        Run({1 | SPEED_3});
        EXPECT_EQ(Scroll(), c.want);
    }
    // The right edge: hero cell 190 on a 100-tile map stops at
    // (100 * 32 - 640) * 4.
    GameMap.data.Header.Width = 100;
    GameMap.loopX = 0;
    GameMap.displayX = 0;
    SystemState.cameraOffsetX = 0;
    Hero.cellX = 190;
    Run({1});
    EXPECT_EQ(Scroll().first, (100 * 32 - 640) * 4);
}

TEST_F(ScrollScreenTest, HoldAndReleaseTheView)
{
    Run({2});
    EXPECT_EQ(SystemState.scrollLocked, 1);
    Run({3});
    EXPECT_EQ(SystemState.scrollLocked, 0);
    // Operations 4-15 do nothing.
    Run({4, 5, 5});
    EXPECT_EQ(Scroll(), std::make_pair(0, 0));
}

TEST_F(ScrollScreenTest, TheWaitLastsUntilBothScrollsAreDone)
{
    h.SetCommonEvent(1, {{281, {0 | WAIT, 1, 1}}, Probe()});
    BookedCommonEventId = 1;
    h.RunFrame();
    EXPECT_TRUE(h.Main().scrollWait);
    GameMap.scrollRemainingX = 0;
    h.RunFrames(2);
    EXPECT_TRUE(h.ProbeLines().empty());
    GameMap.scrollRemainingY = 0;
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines().size(), 1u);
    EXPECT_FALSE(h.Main().scrollWait);
}

TEST(PrepareTransitionCommandTest, WaitsWhileATransitionRuns)
{
    Harness h;
    h.SetCommonEvent(1, {{162}, Probe()});
    BookedCommonEventId = 1;
    Display.transitionRunning = 1;
    h.RunFrames(3);
    EXPECT_TRUE(h.ProbeLines().empty());
    Display.transitionRunning = 0;
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines().size(), 1u);
    EXPECT_EQ(Display.transitionRunning, 1);
}

} // namespace
