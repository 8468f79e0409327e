/*
 * Tests how events and the hero follow move routes on a 10 x 10 map shown on the fixture tileset.
 * Each test places events through PlaceEvent, gives them a route either as their page's route or
 * as a forced one through SetMoveRoute, and advances the world with RunFrame. It then checks
 * cells, direction, route index, settings fields and variables. Error reports are read back from
 * the log with TakeReports and compared against the message texts below.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "core/startup.h"
#include "messages/system_message.h"
#include "data/basic_game_data.h"
#include "data/variable_store.h"
#include "tests/map/map_test_support.h"

namespace {

using gamekit::MakePage;
using gamekit::MakeRoute;
using gamekit::RouteSettings;
using gamekit::RouteStep;

// V(5) is 2000005; tests pass these values as variable operands to route codes 55 and 28 and read
// them back through Variables.
constexpr int32_t V(int n) { return 2000000 + n; }

// Route option bits: with REPEAT the index wraps to 0 after the last step; with SKIP a blocked
// step is passed over instead of retried.
constexpr uint8_t REPEAT = 0x01;
constexpr uint8_t SKIP = 0x02;

// Message language 0 is set in SetUp so reports start with these texts, followed by "|処理地点".
const std::string HERO_SELF_ERROR = "[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。";
const std::string COMMON_SELF_ERROR = "[動作指定]ではコモンセルフ変数を利用できません。";

class MoveRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map_test::StartWithMap(gamekit::OpenMap(10, 10));
        MessageLanguage = 0;
        // The hero stands on the corner tile (9, 9), away from the tiles the events use.
        Hero.MoveTo(9, 9, 0);
    }

    // An event at tile (x, y) whose page walks `route` (custom move type).
    Game_Event& Walker(int32_t id, int32_t x, int32_t y, const MoveRoute& route)
    {
        return map_test::PlaceEvent(gamekit::MakeMapEvent(id, x, y, {MakePage(0, {}, route)}));
    }

    // An event standing still at tile (x, y).
    Game_Event& Stander(int32_t id, int32_t x, int32_t y)
    {
        return map_test::PlaceEvent(gamekit::MakeMapEvent(id, x, y, {MakePage(0)}));
    }

    // The tile takes the fixture wall chip and its flag entry at FIXTURE_WALL + 32 becomes 0x0F;
    // ABlockedStepIsRetriedUnlessSkipped shows such a tile stops a step into it.
    void Wall(int32_t tileX, int32_t tileY)
    {
        GameMap.data.Layers[0][static_cast<size_t>(tileX)][static_cast<size_t>(tileY)] = gamekit::FIXTURE_WALL;
        GameMap.tileFlags[gamekit::FIXTURE_WALL + 32] = 0x0F;
    }
};

TEST_F(MoveRouteTest, SettingsAndTheStepShareAFrameAndTheWaitFollowsTheArrival)
{
    FrameStep = 2;
    Game_Event& e = Walker(1, 2, 2,
                           MakeRoute({RouteStep(29, {5}), RouteStep(35), RouteStep(0), RouteStep(47, {30}), RouteStep(0)}));
    ASSERT_EQ(e.speed, 3);
    // The first frame runs both setting codes and starts the first step, so routeIndex is already
    // 3. cellY counts half tiles: row 2 is 4, and it reads 5 while the sprite is still moving.
    map_test::RunFrame();
    EXPECT_EQ(e.speed, 5);
    EXPECT_EQ(e.walkAnimation, 0);
    EXPECT_EQ(e.cellY, 5);
    EXPECT_EQ(e.routeIndex, 3);
    EXPECT_TRUE(e.IsMoving());
    // Speed 5 covers the half tile in one frame; the wait then starts.
    map_test::RunFrame();
    EXPECT_FALSE(e.IsMoving());
    EXPECT_EQ(e.waitCounter, 30);
    EXPECT_EQ(e.routeIndex, 4);
    // 30 ticks are 15 frames at FrameStep 2: the next step waits for the last.
    map_test::RunFrames(14);
    EXPECT_EQ(e.cellY, 5);
    map_test::RunFrame();
    EXPECT_EQ(e.cellY, 6);
}

TEST_F(MoveRouteTest, ABlockedStepIsRetriedUnlessSkipped)
{
    Wall(2, 3);
    // Events are cleared each pass so each option starts from a fresh walker at cellY 4.
    for (const uint8_t options : {uint8_t{0}, SKIP}) {
        GameMap.events.clear();
        GameMap.data.Events.clear();
        Game_Event& e = Walker(1, 2, 2, MakeRoute({RouteStep(0), RouteStep(9)}, {.options = options}));
        e.direction = 8;
        map_test::RunFrame();
        // The step turns toward its side even though it cannot start.
        EXPECT_EQ(e.direction, 2) << int{options};
        EXPECT_EQ(e.cellY, 4);
        // Without SKIP the index stays on the blocked step 0; with SKIP it moves to step 9, which
        // turns the event to 4 over the next frames.
        EXPECT_EQ(e.routeIndex, options == SKIP ? 1 : 0);
        map_test::RunFrames(3);
        EXPECT_EQ(e.direction, options == SKIP ? 4 : 2) << int{options};
        EXPECT_EQ(e.cellY, 4);
    }
}

TEST_F(MoveRouteTest, ARepeatingRouteOfSettingsRunsThemAllEachFrame)
{
    Game_Event& e = Walker(1, 2, 2, MakeRoute({RouteStep(55, {V(5), 1}), RouteStep(55, {V(6), 2})}, {.options = REPEAT}));
    // Each frame runs the whole repeating route: 3 frames add 1 three times and 2 three times,
    // giving 3 and 6, and the index ends back at 0.
    map_test::RunFrames(3);
    EXPECT_EQ(Variables.GetVariable(V(5)), 3);
    EXPECT_EQ(Variables.GetVariable(V(6)), 6);
    EXPECT_EQ(e.routeIndex, 0);
}

TEST_F(MoveRouteTest, EmptyRoutes)
{
    Game_Event& idle = Walker(1, 2, 2, MakeRoute({}, {.options = REPEAT}));
    map_test::RunFrames(3);
    // An empty repeating route leaves the index at 0 and runs nothing.
    EXPECT_EQ(idle.routeIndex, 0);

    // A forced empty route ends at once and hands the page route back.
    Game_Event& e = Walker(2, 5, 2, MakeRoute({RouteStep(9), RouteStep(10), RouteStep(8)}, {.options = REPEAT}));
    map_test::RunFrame();
    ASSERT_EQ(e.routeIndex, 1);
    e.SetMoveRoute(MakeRoute({}));
    EXPECT_EQ(e.forcedRouteActive, 0);
    EXPECT_EQ(e.route.Commands.size(), 3u);
    EXPECT_EQ(e.routeIndex, 1);
    EXPECT_TRUE(e.savedRoute.Commands.empty());
}

TEST_F(MoveRouteTest, AForcedRouteHandsBackThePageRouteWhereItWas)
{
    Game_Event& e = Walker(1, 2, 2, MakeRoute({RouteStep(9), RouteStep(10), RouteStep(11), RouteStep(8)}));
    map_test::RunFrames(2);
    ASSERT_EQ(e.routeIndex, 2);
    // The forced route replaces the page route while the page route's index 2 is kept aside.
    e.SetMoveRoute(MakeRoute({RouteStep(2), RouteStep(2)}));
    EXPECT_EQ(e.forcedRouteActive, 1);
    EXPECT_EQ(e.cellX, 5);
    map_test::RunFrames(40);
    EXPECT_EQ(e.forcedRouteActive, 0);
    EXPECT_EQ(e.cellX, 6);
    // The page route went on from its third step: up, then down.
    EXPECT_EQ(e.routeIndex, 4);
    EXPECT_EQ(e.direction, 2);
}

TEST_F(MoveRouteTest, AForcedRouteOutlivesAPageChange)
{
    MapEvent record = gamekit::MakeMapEvent(1, 2, 2,
                                            {MakePage(0, {}, MakeRoute({RouteStep(9)}, {.options = REPEAT})),
                                             MakePage(0, {}, MakeRoute({RouteStep(11), RouteStep(10)}))});
    // Page 1 applies only when V(1) meets its condition, so setting V(1) to 1 and refreshing
    // switches the page.
    gamekit::SetPageCondition(record.Pages[1], 0, V(1), 2, 1);
    Game_Event& e = map_test::PlaceEvent(record);
    e.SetMoveRoute(MakeRoute({RouteStep(47, {5}), RouteStep(8)}));
    Variables.SetVariable(V(1), 1);
    GameMap.RefreshEvents();
    EXPECT_EQ(e.pageIndex, 1);
    EXPECT_EQ(e.forcedRouteActive, 1);
    EXPECT_EQ(e.route.Commands.size(), 2u);
    map_test::RunFrames(8);
    EXPECT_EQ(e.forcedRouteActive, 0);
    // The new page's route from its first step.
    EXPECT_EQ(e.route.Commands.front().Code, 11);
    EXPECT_GE(e.routeIndex, 1);
    // Depending on how far the new route got in the frames left, the last step run is 11 or 10.
    EXPECT_EQ(e.direction, e.routeIndex == 1 ? 8 : 6);
}

TEST_F(MoveRouteTest, SelfVariableOperandsNameTheMovingEvent)
{
    Game_Event& e = Stander(7, 3, 3);
    e.SetMoveRoute(MakeRoute({RouteStep(28, {1100003, 42}), RouteStep(28, {V(2), 9190000})}));
    // The reads use mapOverride set to the running map's id, and an event's own self variables
    // raise no report.
    Variables.mapOverride = GameMap.mapId;
    EXPECT_EQ(Variables.GetVariable(1000073), 42);
    // Field 0 of the moving event: its x in tiles.
    EXPECT_EQ(Variables.GetVariable(V(2)), 3);
    EXPECT_EQ(Variables.GetVariable(9100070), 3);
    EXPECT_TRUE(map_test::TakeReports().empty());
}

TEST_F(MoveRouteTest, TheHeroAndCommonSelfVariablesAreRefusedOnEveryRun)
{
    Variables.SetVariable(V(1), 5);
    Hero.SetMoveRoute(MakeRoute({RouteStep(28, {V(1), 1100003}), RouteStep(47, {1})}, {.options = REPEAT}));
    // SetMoveRoute runs the first step at once: the refused read sets V(1) to 0 before any frame.
    EXPECT_EQ(Variables.GetVariable(V(1)), 0);
    map_test::RunFrames(3);
    const auto reports = map_test::TakeReports();
    // The repeating route hits the refused operand again on each frame, so at least two reports
    // arrive.
    ASSERT_GE(reports.size(), 2u);
    for (const std::string& r : reports) EXPECT_EQ(r.rfind(HERO_SELF_ERROR + "|処理地点", 0), 0u) << r;

    Game_Event& e = Stander(2, 3, 3);
    Variables.SetVariable(V(3), 8);
    e.SetMoveRoute(MakeRoute({RouteStep(28, {V(3), 1600005})}));
    // A common self variable operand is refused on an event too: one report, and V(3) becomes 0.
    EXPECT_EQ(Variables.GetVariable(V(3)), 0);
    const auto common = map_test::TakeReports();
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(common[0].rfind(COMMON_SELF_ERROR + "|処理地点", 0), 0u) << common[0];
}

TEST_F(MoveRouteTest, TurnCodesFollowTheFacingMode)
{
    struct Case {
        uint8_t code;
        int16_t facing;
        uint8_t eightWay;
        int16_t expected;
    };
    // Each case is code, starting facing, eightDirectionFacing and the expected direction. For
    // example, code 12 from facing 6 gives 1 with eight-way facing and 4 without.
    const std::vector<Case> cases = {
        {12, 6, 1, 1}, {12, 6, 0, 4}, {12, 2, 0, 2}, {13, 4, 0, 6}, {13, 8, 0, 2}, {13, 4, 1, 3},
        {14, 6, 0, 4}, {14, 2, 0, 8}, {14, 2, 1, 7}, {15, 4, 0, 6}, {15, 6, 0, 8}, {15, 6, 1, 9},
    };
    Game_Event& e = Stander(1, 3, 3);
    for (const Case& c : cases) {
        e.direction = c.facing;
        e.eightDirectionFacing = c.eightWay;
        e.SetMoveRoute(MakeRoute({RouteStep(c.code)}));
        EXPECT_EQ(e.direction, c.expected) << int{c.code} << " " << c.facing << " " << int{c.eightWay};
    }
    // Direction fix holds every turn.
    e.directionFix = 1;
    e.direction = 2;
    e.SetMoveRoute(MakeRoute({RouteStep(10), RouteStep(22), RouteStep(26)}));
    EXPECT_EQ(e.direction, 2);
}

TEST_F(MoveRouteTest, SettingCodes)
{
    Game_Event& e = Stander(1, 3, 3);
    // DataVersion 306 makes the pattern codes also set the shown pattern, which the second half
    // checks against 305.
    BasicGameData.DataVersion() = 306;
    e.SetMoveRoute(MakeRoute({RouteStep(45, {300}), RouteStep(58, {6}), RouteStep(49), RouteStep(38), RouteStep(40),
                              RouteStep(32), RouteStep(56), RouteStep(31, {0x10006}), RouteStep(255)}));
    // An opacity of 300 is held at 255, and -3 below at 0.
    EXPECT_EQ(e.opacity, 255);
    EXPECT_EQ(e.heightOffset, 6);
    EXPECT_EQ(e.stepSize, 2);
    EXPECT_EQ(e.passThrough, 1);
    EXPECT_EQ(e.aboveOthers, 1);
    EXPECT_EQ(e.stepAnimation, 1);
    EXPECT_EQ(e.pagePattern, 3);
    EXPECT_EQ(e.pattern, 3);
    // A literal is its low 16 bits.
    EXPECT_EQ(e.animationSpeed, 6);
    // A route with no steps left to wait on ends during SetMoveRoute.
    EXPECT_EQ(e.forcedRouteActive, 0);
    // Before 306 the pattern codes leave the shown pattern alone.
    BasicGameData.DataVersion() = 305;
    e.SetMoveRoute(MakeRoute({RouteStep(45, {-3}), RouteStep(50)}));
    EXPECT_EQ(e.opacity, 0);
    EXPECT_EQ(e.pagePattern, 0);
    EXPECT_EQ(e.pattern, 3);
}

TEST_F(MoveRouteTest, ARouteIndexPastItsEndIsItsEnd)
{
    Game_Event& e = Walker(1, 2, 2, MakeRoute({RouteStep(9)}, {.options = REPEAT}));
    e.routeIndex = 40;
    map_test::RunFrame();
    // An index of 40 on a one-step repeating route is read as its end and wraps to 0.
    EXPECT_EQ(e.routeIndex, 0);
    e.routeIndex = -5;
    map_test::RunFrames(2);
    // From index -5 the route still runs step 9 within two frames, turning the event to 4.
    EXPECT_EQ(e.direction, 4);
}

} // namespace
