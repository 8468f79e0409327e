/*
 * Tests how map events choose their page, start by autorun, event-touch and parallel triggers,
 * follow approach movement, shift their start cell by a route bit, keep graphics across a page
 * change, and fade out. Each test starts a fresh 30 by 30 open map through EventTest, places
 * events with map_test::PlaceEvent, and drives them with RunFrame or with direct map and
 * interpreter updates. The variables addressed through V are the shared state: event commands
 * write them and the checks read them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "core/startup.h"
#include "messages/system_message.h"
#include "data/variable_store.h"
#include "tests/map/map_test_support.h"

namespace {

using gamekit::Cmd;
using gamekit::MakePage;
using gamekit::MakeRoute;
using gamekit::RouteStep;

// Builds the variable ids that the commands and the checks use, so V(1) and V(2) in one test name
// different variables.
constexpr int32_t V(int n) { return 2000000 + n; }

// target = right (plain assignment).
Cmd Assign(int32_t target, int32_t right) { return gamekit::VariableOperation(target, right, 0, 0); }
// target += right.
Cmd Add(int32_t target, int32_t right) { return gamekit::VariableOperation(target, right, 0, 0x100); }

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map_test::StartWithMap(gamekit::OpenMap(30, 30));
        MessageLanguage = 0;
        // The hero starts at cell (29, 29), away from the events placed near the origin; tests
        // that need it nearer move it themselves.
        Hero.MoveTo(29, 29, 0);
    }
};

TEST_F(EventTest, TheHighestPageWhoseConditionsHoldIsShown)
{
    MapEvent record = gamekit::MakeMapEvent(
        1, 2, 2,
        {MakePage(0, {}, MakeRoute({RouteStep(9), RouteStep(10)})), MakePage(0), MakePage(0, {}, MakeRoute({RouteStep(8)}))});
    // Pages 1 and 2 each depend on their own variable, and both variables start at 0, so only page
    // 0 qualifies until one of them is set.
    gamekit::SetPageCondition(record.Pages[1], 0, V(1), 2, 1);
    gamekit::SetPageCondition(record.Pages[2], 0, V(2), 2, 1);
    record.Pages[2].GraphicFile = "two.png";
    Variables.SetVariable(V(2), 1);
    Game_Event& e = map_test::PlaceEvent(record);
    // V(2) is 1 and V(1) is still 0, so page 2 is the highest page whose condition holds, and its
    // graphic is applied.
    EXPECT_EQ(e.pageIndex, 2);
    EXPECT_EQ(e.graphicName, "two.png");
    map_test::RunFrame();

    Variables.SetVariable(V(2), 0);
    GameMap.RefreshEvents();
    // With V(2) back at 0, neither conditioned page qualifies and page 0 is taken: its empty
    // graphic and its two-step route replace page 2's, and the route restarts at index 0.
    EXPECT_EQ(e.pageIndex, 0);
    EXPECT_EQ(e.graphicName, "");
    EXPECT_EQ(e.routeIndex, 0);
    EXPECT_EQ(e.route.Commands.size(), 2u);
    // Nothing changes while the choice stays.
    e.routeIndex = 1;
    GameMap.RefreshEvents();
    EXPECT_EQ(e.routeIndex, 1);
}

TEST_F(EventTest, AutorunStartsOnlyWithSomethingToRun)
{
    // An autorun page with no commands gets no start flag, neither when placed nor later; the page
    // with an add and a wait is flagged as soon as it is placed.
    Game_Event& empty = map_test::PlaceEvent(gamekit::MakeMapEvent(1, 1, 1, {MakePage(1)}));
    Game_Event& real = map_test::PlaceEvent(gamekit::MakeMapEvent(2, 3, 1, {MakePage(1, {Add(V(1), 1), gamekit::Wait(1)})}));
    EXPECT_EQ(empty.startFlag, 0);
    EXPECT_EQ(real.startFlag, 1);
    map_test::RunFrames(4);
    EXPECT_EQ(empty.startFlag, 0);
    // Run again and again, once a frame behind its wait.
    EXPECT_EQ(Variables.GetVariable(V(1)), 4);
}

TEST_F(EventTest, EventTouchStartsWhenASolidEventBumpsTheHero)
{
    // The event walks right into the hero: the step is blocked, the event
    // starts anyway.
    MapEvent record = gamekit::MakeMapEvent(1, 2, 2, {MakePage(4, {Assign(V(1), 7)}, MakeRoute({RouteStep(2)}))});
    // The graphic makes the event solid, so its step into the hero's cells is refused.
    record.Pages[0].GraphicFile = "npc.png";
    Game_Event& e = map_test::PlaceEvent(record);
    // Tile 2 is cell 4, so the hero stands two cells to the event's right, in the way of its route
    // step right.
    Hero.MoveTo(6, 4, 1);
    map_test::RunFrame();
    // The event is still at cell 4, yet its page has run and set V(1).
    EXPECT_EQ(e.cellX, 4);
    EXPECT_EQ(Variables.GetVariable(V(1)), 7);
}

TEST_F(EventTest, EventTouchStartsWhenTheHeroEntersAGraphiclessEvent)
{
    MapEvent record = gamekit::MakeMapEvent(1, 5, 5, {MakePage(4, {Add(V(1), 1)})});
    // The middle option is the horizontal extent, 1 here; the event has no graphic, so the hero
    // can enter it.
    record.Pages[0].GraphicOptions = {0, 1, 0};
    Game_Event& e = map_test::PlaceEvent(record);
    // Tile 5 is cell 10, and cell 14 is four cells to the right of it, out of reach, so nothing
    // starts.
    Hero.MoveTo(14, 10, 1);
    map_test::RunFrame();
    EXPECT_EQ(Variables.GetVariable(V(1)), 0);
    // Extent 1: two cells beyond the event's own column.
    Hero.MoveTo(12, 10, 1);
    map_test::RunFrame();
    EXPECT_EQ(Variables.GetVariable(V(1)), 1);
    // A graphic makes it solid: the event's own test no longer starts it
    // (the hero's test of its own cell still reaches an event-touch event
    // beside it, so only the map and the interpreter run here).
    e.SetGraphic("npc.png");
    // Clear the start flag, then update only the map and the main interpreter, leaving out the
    // hero's own trigger test, so any start would have to come from the event's test.
    e.startFlag = 0;
    GameMap.Update();
    SystemState.mainInterpreter.Update();
    EXPECT_EQ(Variables.GetVariable(V(1)), 1);
}

TEST_F(EventTest, ApproachFarFromTheHeroOnlyWanders)
{
    // One frame of approach equals one random step from the same seed when
    // the hero is 20 cells away; nearer it does not always.
    bool nearDiffers = false;
    for (int seed = 1; seed <= 12; ++seed) {
        for (const int32_t heroX : {20 + 10, 19 + 10}) {
            // Clear both the live events and the map's records, so each round holds only the new
            // mover.
            GameMap.events.clear();
            GameMap.data.Events.clear();
            Hero.MoveTo(heroX, 10, 1);
            // The mover has no route steps and move type 3, the approach type under test; it
            // stands at cell (10, 10).
            Game_Event& mover = map_test::PlaceEvent(
                gamekit::MakeMapEvent(1, 5, 5, {MakePage(0, {}, MakeRoute({}, {.moveType = 3}))}));
            // A copy taken before any frame starts from the same cell and state as the mover.
            Game_Event twin = mover;
            // Reseeding with the same seed before each draw gives the map frame and the twin's
            // random step the same sequence of numbers.
            GenerateRandom(2, seed);
            map_test::RunFrame();
            GenerateRandom(2, seed);
            twin.MoveRandom();
            const bool same = mover.cellX == twin.cellX && mover.cellY == twin.cellY;
            // heroX 30 puts the hero 20 cells from the mover's column 10, and there every seed
            // must match; at 29, which is 19 cells away, a single mismatch over the twelve seeds
            // is enough.
            if (heroX == 30) {
                EXPECT_TRUE(same) << seed;
            } else {
                nearDiffers = nearDiffers || !same;
            }
        }
    }
    EXPECT_TRUE(nearDiffers);
}

TEST_F(EventTest, AFirstPageRouteBitShiftsTheStart)
{
    MapEvent left = gamekit::MakeMapEvent(1, 3, 4, {MakePage(0)});
    // With 0x80 on the first page the start column becomes 5 instead of the 6 that tile 3 gives;
    // 0x40 below gives row 7 instead of 8.
    left.Pages[0].Route.Flags = 0x80;
    MapEvent up = gamekit::MakeMapEvent(2, 3, 4, {MakePage(0)});
    up.Pages[0].Route.Flags = 0x40;
    MapEvent pageless = gamekit::MakeMapEvent(3, 3, 4, {});
    EXPECT_EQ(map_test::PlaceEvent(left).cellX, 5);
    EXPECT_EQ(map_test::PlaceEvent(up).cellY, 7);
    // With no pages there is no route bit to apply: the event keeps column 6 and shows no page
    // (index -1).
    Game_Event& none = map_test::PlaceEvent(pageless);
    EXPECT_EQ(none.cellX, 6);
    EXPECT_EQ(none.pageIndex, -1);
}

TEST_F(EventTest, KeptGraphicsSurviveAPageChange)
{
    MapEvent record = gamekit::MakeMapEvent(1, 2, 2, {MakePage(0), MakePage(0, {}, MakeRoute({}, {.speed = 6}))});
    record.Pages[0].GraphicFile = "a.png";
    record.Pages[0].Opacity = 100;
    record.Pages[1].GraphicFile = "b.png";
    record.Pages[1].Opacity = 200;
    gamekit::SetPageCondition(record.Pages[1], 0, V(1), 2, 1);
    Game_Event& e = map_test::PlaceEvent(record);
    Variables.SetVariable(V(1), 1);
    // Set only around this refresh: the switch to page 1 keeps page 0's graphic, its opacity 100,
    // speed 3 and move type 0 instead of page 1's values.
    KeepEventGraphics = 1;
    GameMap.RefreshEvents();
    KeepEventGraphics = 0;
    EXPECT_EQ(e.pageIndex, 1);
    EXPECT_EQ(e.graphicName, "a.png");
    EXPECT_EQ(e.opacity, 100);
    EXPECT_EQ(e.speed, 3);
    EXPECT_EQ(e.moveType, 0);
    // Leaving page 1 and coming back with the flag off applies page 1's own graphic, opacity 200
    // and speed 6.
    Variables.SetVariable(V(1), 0);
    GameMap.RefreshEvents();
    Variables.SetVariable(V(1), 1);
    GameMap.RefreshEvents();
    EXPECT_EQ(e.graphicName, "b.png");
    EXPECT_EQ(e.opacity, 200);
    EXPECT_EQ(e.speed, 6);
}

TEST_F(EventTest, AFadeEndsErasedAndNeverBelowZero)
{
    Game_Event& e = map_test::PlaceEvent(gamekit::MakeMapEvent(1, 2, 2, {MakePage(0)}));
    e.StartFade(30);
    map_test::RunFrame();
    EXPECT_EQ(e.opacity, 246);
    // Frames 2 to 40 outlast the 30-frame fade, and the opacity is checked on each frame, so a
    // drop below zero would show.
    for (int frame = 2; frame <= 40; ++frame) {
        map_test::RunFrame();
        EXPECT_GE(e.opacity, 0) << frame;
    }
    EXPECT_EQ(e.erased, 1);
    EXPECT_EQ(e.opacity, 0);
    // The finished fade erases the event and drops its page.
    EXPECT_EQ(e.pageIndex, -1);
    // Erased stays erased whatever the conditions do.
    GameMap.RefreshEvents();
    EXPECT_EQ(e.pageIndex, -1);
}

TEST_F(EventTest, AParallelPageRunsInsideTheMapUpdate)
{
    map_test::PlaceEvent(gamekit::MakeMapEvent(1, 1, 1, {MakePage(2, {Add(V(1), 1)})}));
    map_test::PlaceEvent(gamekit::MakeMapEvent(2, 3, 1, {MakePage(1, {Assign(V(2), V(1)), gamekit::Wait(1)})}));
    // The parallel page's add runs inside GameMap.Update alone, before the main interpreter has
    // run.
    GameMap.Update();
    EXPECT_EQ(Variables.GetVariable(V(1)), 1);
    // Then the main interpreter runs the autorun page, which copies that 1 into V(2).
    SystemState.mainInterpreter.Update();
    EXPECT_EQ(Variables.GetVariable(V(2)), 1);
    // Two more frames add 1 each to V(1): 1 + 2 = 3.
    map_test::RunFrames(2);
    // It starts over each time its list has ended.
    EXPECT_EQ(Variables.GetVariable(V(1)), 3);
}

} // namespace
