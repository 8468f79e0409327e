/*
 * Tests the player character on an open map: eight-way steering with hero-control flags switched
 * off, blocked steps and facing, input holds from windows and transitions, the action button
 * across a counter, touch triggers, the front cell on a looping map, the follower trail, and the
 * camera. HeroTest restarts the map, turns on eight move directions and puts the hero at cell (8,
 * 8) facing down. Its helpers place events at any cell and drive the hero one step at a time.
 * Input, Hero, GameMap and SystemState are globals shared by every test, so tests set back the
 * input and display flags they change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/map/map_test_support.h"

namespace {

// Indices into Input.HeroButtonEnabled, the per-control flags that the first tests switch off.
constexpr size_t CONTROL_ACTION = 0, CONTROL_UP = 3, CONTROL_DOWN = 4, CONTROL_LEFT = 5, CONTROL_RIGHT = 6;

class HeroTest : public ::testing::Test {
protected:
    void SetUp() override { Start(gamekit::OpenMap(20, 15)); }

    void Start(const MapData& map)
    {
        map_test::StartWithMap(map);
        // The setting is written first and then applied to the hero by ApplySystemSettings.
        BasicGameData.MoveDirections() = 8;
        Hero.ApplySystemSettings();
        Place(8, 8);
    }

    static void Place(int32_t x, int32_t y)
    {
        Hero.MoveTo(x, y, 1);
        // Directions follow the numeric-keypad layout the cases below rely on: 2 down, 6 right, 1
        // down-left, and so on.
        Hero.direction = 2;
    }

    // A map event at cell (x, y) with trigger `trigger` and something to run;
    // `graphic` gives it a tile graphic, so it is not overlappable.
    static Game_Event& AddEvent(int32_t id, int32_t x, int32_t y, uint8_t trigger, bool graphic,
                                uint8_t extentX = 0)
    {
        EventPage page = gamekit::MakePage(trigger, {gamekit::Wait(1)});
        // A tile graphic makes the event solid, so it blocks steps into its cells.
        if (graphic) page.TileGraphic = gamekit::FIXTURE_WALL;
        page.GraphicOptions = {0, extentX, 0};
        // MakeMapEvent places by tile, which gives only even cells, so the event is made at (0, 0)
        // and then moved to the wanted cell by hand.
        Game_Event& e = map_test::PlaceEvent(gamekit::MakeMapEvent(id, 0, 0, {page}));
        e.cellX = x;
        e.cellY = y;
        // The real coordinates are reset to the new cell's resting position; otherwise the event
        // would still stand at (0, 0) in pixels.
        e.realX = e.RestX();
        e.realY = e.RestY();
        return e;
    }

    // Frames of the hero alone until it rests again.
    static void WalkOut()
    {
        // The 64-frame cap ends the loop even if the hero never comes to rest.
        for (int i = 0; i < 64 && Hero.IsMoving(); ++i) Hero.Update(false, true);
    }

    // One step by the given eight-way input, walked out.
    static void Steer(int32_t dir8)
    {
        // The input is held for one update only, so exactly one step starts; the rest of the walk
        // runs without input.
        Input.Dir8 = dir8;
        Hero.Update(true, true);
        Input.Dir8 = 0;
        WalkOut();
    }
};

TEST_F(HeroTest, DiagonalInputStepsAlongTheEnabledPartsAndTouchesFirst)
{
    struct Case {
        int32_t input;
        size_t disabled;  // a hero-control flag switched off, or 99 none
        int32_t dx, dy;
    };
    // Input 1 with no flag off goes down-left; with left off only the down part remains, and with
    // down off only the left part; input 2 with down off does not move; input 6 goes right.
    const std::vector<Case> cases = {
        {1, 99, -1, 1},           {1, CONTROL_LEFT, 0, 1}, {1, CONTROL_DOWN, -1, 0}, {3, CONTROL_RIGHT, 0, 1},
        {7, CONTROL_LEFT, 0, -1}, {9, CONTROL_UP, 1, 0},   {2, CONTROL_DOWN, 0, 0},  {6, 99, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " disabled " << c.disabled);
        Start(gamekit::OpenMap(20, 15));
        // 99 matches no control, so that case runs with every flag on.
        if (c.disabled != 99) Input.HeroButtonEnabled[c.disabled] = 0;
        Steer(c.input);
        EXPECT_EQ(Hero.cellX, 8 + c.dx);
        EXPECT_EQ(Hero.cellY, 8 + c.dy);
        // The flags are restored before the next case, since Input outlives the loop.
        Input.HeroButtonEnabled.fill(1);
    }

    // Down-left with left off: the touch test is made below the hero, and
    // a hero-touch event standing there starts (it also blocks the step).
    Start(gamekit::OpenMap(20, 15));
    Input.HeroButtonEnabled[CONTROL_LEFT] = 0;
    // Hero-touch events with tile graphics: one directly below the hero at (8, 9), one two cells
    // further left at (6, 9).
    Game_Event& below = AddEvent(1, 8, 9, 3, true);
    Game_Event& aside = AddEvent(2, 6, 9, 3, true);
    Steer(1);
    EXPECT_EQ(below.startFlag, 1);
    EXPECT_EQ(aside.startFlag, 0);
    // The step is blocked, and the hero keeps facing down.
    EXPECT_EQ(Hero.direction, 2);
    Input.HeroButtonEnabled.fill(1);
}

TEST_F(HeroTest, ABlockedStepTurnsTowardTheInputUnlessDirectionIsFixed)
{
    AddEvent(1, 10, 8, 0, true);
    // The event at cell 10 blocks the one-cell step to 9; the hero stays where it is and turns
    // right (6).
    Steer(6);
    EXPECT_EQ(Hero.cellX, 8);
    EXPECT_EQ(Hero.direction, 6);

    Place(8, 8);
    // With its direction fixed, the same blocked step leaves the hero facing 2.
    Hero.directionFix = 1;
    Steer(6);
    EXPECT_EQ(Hero.cellX, 8);
    EXPECT_EQ(Hero.direction, 2);
}

TEST_F(HeroTest, NoInputWhileAScriptAWindowOrAHeldTransitionHoldsTheHero)
{
    Display.MessageWindowBusy = 1;
    Steer(6);
    EXPECT_EQ(Hero.cellX, 8);
    Display.MessageWindowBusy = 0;

    Display.transitionRunning = 1;
    // A running transition holds input only while its two-phase flag is set.
    Display.transitionTwoPhase = 1;
    Steer(6);
    EXPECT_EQ(Hero.cellX, 8);
    Display.transitionTwoPhase = 0;
    Steer(6);
    EXPECT_EQ(Hero.cellX, 9) << "a transition that neither waits nor repeats holds nothing";
    Display.transitionRunning = 0;
}

TEST_F(HeroTest, TheActionButtonReachesAcrossACounter)
{
    // Hero at cell (8, 8) facing right: the front cell (9, 8) is a counter
    // (tile 4, 4 covers cells 8-9), the clerk stands at cell 11.
    Hero.direction = 6;
    Game_Event& clerk = AddEvent(1, 11, 8, 0, true);
    // The action press stays held for the three updates below.
    Input.ButtonsPressed[0] = 1;
    Hero.Update(true, false);
    // With an ordinary floor in front, the clerk two cells beyond the front cell is not reached.
    EXPECT_EQ(clerk.startFlag, 0) << "no counter, nothing two cells beyond";

    // Tile (4, 4) covers cells 8-9 on both axes, which include the front cell (9, 8); making it a
    // counter lets the check reach past it to the clerk at cell 11.
    GameMap.data.Layers[0][4][4] = gamekit::FIXTURE_COUNTER;
    Hero.Update(true, false);
    EXPECT_EQ(clerk.startFlag, 1);

    clerk.startFlag = 0;
    // The same press with the action control switched off starts nothing.
    Input.HeroButtonEnabled[CONTROL_ACTION] = 0;
    Hero.Update(true, false);
    EXPECT_EQ(clerk.startFlag, 0) << "the action flag of the input control";
    Input.HeroButtonEnabled.fill(1);
    Input.ButtonsPressed[0] = 0;
}

TEST_F(HeroTest, HereStartsEventTouchBesideTheHeroAndHeroTouchOnlyWithinItsExtents)
{
    // Both events have no graphic and stand at (9, 8), beside the hero's cell.
    Game_Event& eventTouch = AddEvent(1, 9, 8, 4, false);
    Game_Event& heroTouch = AddEvent(2, 9, 8, 3, false);
    EXPECT_TRUE(Hero.CheckEventTriggerHere({0, 0, 0, 1, 1}));
    EXPECT_EQ(eventTouch.startFlag, 1);
    EXPECT_EQ(heroTouch.startFlag, 0);

    eventTouch.startFlag = 0;
    // With extent 1 the hero-touch event reaches the hero's cell, so the next check starts it.
    heroTouch.page.GraphicOptions = {0, 1, 0};
    EXPECT_TRUE(Hero.CheckEventTriggerHere({0, 0, 0, 1, 1}));
    EXPECT_EQ(heroTouch.startFlag, 1);

    // While the main interpreter runs an event nothing starts.
    heroTouch.startFlag = eventTouch.startFlag = 0;
    // Starting a page on the main interpreter makes it busy; the check then returns false and
    // starts nothing.
    SystemState.mainInterpreter.StartMapEventPage(GameMap.mapId, 1, -1);
    EXPECT_FALSE(Hero.CheckEventTriggerHere({0, 0, 0, 1, 1}));
    EXPECT_EQ(eventTouch.startFlag, 0);
}

TEST_F(HeroTest, TheFrontCellOfALoopingMapWrapsAtTwiceTheWidthLessOne)
{
    // Width 20: 40 cells. Facing right from cell 38 the front cell is 39,
    // which wraps to 0 (39 - 39), not 39; an action event at cell 1 (within
    // one cell of 0) answers, one at cell 38 + 1 does not.
    GameMap.loopX = 1;
    Place(38, 8);
    Hero.direction = 6;
    Game_Event& wrapped = AddEvent(1, 1, 8, 0, true);
    EXPECT_TRUE(Hero.CheckEventTriggerThere({1, 0, 0, 0, 0}));
    EXPECT_EQ(wrapped.startFlag, 1);
}

TEST_F(HeroTest, FollowersWalkTheTrailAtTheirSpacing)
{
    // With spacing 2, follower k replays the step 2k back, so follower 1 first moves on step 3,
    // follower 2 on step 5, and so on up to follower 5 on step 11.
    SystemState.followerSpacing = 2;
    Hero.GatherFollowers();
    std::vector<int> firstMove(Game_Player::FOLLOWER_COUNT, 0);
    for (int step = 1; step <= 12; ++step) {
        // Odd steps go right and even steps go down.
        Steer(step % 2 ? 6 : 2);
        for (size_t i = 0; i < firstMove.size(); ++i) {
            const Game_Character& f = Hero.followers[i];
            // Records the first step on which each follower has left the start cell (8, 8).
            if (firstMove[i] == 0 && (f.cellX != 8 || f.cellY != 8)) firstMove[i] = step;
        }
    }
    EXPECT_EQ(firstMove, (std::vector<int>{3, 5, 7, 9, 11}));
    EXPECT_EQ(Hero.trail.size(), 100u) << "the trail keeps its length";

    // Follower 3 replays the sixth step back.
    Hero.GatherFollowers();
    // Right (6) at entry 6 and down (2) at entry 2: at spacing 2, follower 3 reads entry 6 and
    // moves right, and follower 1 reads entry 2 and moves down.
    Hero.trail[6] = 6;
    Hero.trail[2] = 2;
    Hero.trailChanged = 1;
    const int32_t x3 = Hero.followers[2].cellX, y1 = Hero.followers[0].cellY;
    Hero.UpdateFollowers();
    EXPECT_EQ(Hero.followers[2].cellX, x3 + 1);
    EXPECT_EQ(Hero.followers[0].cellY, y1 + 1);
    // Follower 2 reads entry 4, which is left untouched here; the check is that its column matches
    // the hero's.
    EXPECT_EQ(Hero.followers[1].cellX, Hero.cellX);
}

TEST_F(HeroTest, SpacingBelowOneCountsAsOne)
{
    SystemState.followerSpacing = 0;
    Hero.GatherFollowers();
    Steer(6);
    EXPECT_EQ(Hero.followers[0].cellX, 8) << "spacing 0 would replay the newest step at once";
    Steer(6);
    EXPECT_EQ(Hero.followers[0].cellX, 9) << "one step behind, as with spacing 1";
}

TEST_F(HeroTest, FollowersReplayThePixelTrailThreeEntriesPerSpacingAtLeastOne)
{
    struct Case {
        int16_t spacing;
        int32_t stride;
    };
    // The stride is three entries per spacing step, 3 at spacing 1 and 6 at spacing 2, while
    // spacings 0 and -2 give a stride of 1.
    for (const Case c : {Case{0, 1}, Case{-2, 1}, Case{1, 3}, Case{2, 6}}) {
        SystemState.followerSpacing = c.spacing;
        Hero.GatherFollowers();
        // Entry k moves k pixels right.
        for (int32_t k = 0; k <= 40; ++k) {
            Hero.heroPixelTrailX.push_back(k);
            Hero.heroPixelTrailY.push_back(0);
        }
        // The sums are zeroed so that only this update's replay is measured: follower i should
        // read entry i times the stride, so follower 2 at spacing 2 gets 12.
        for (Game_Character& f : Hero.followers) f.pixelMoveSumX = 0;
        Hero.pixelTrailChanged = 1;
        Hero.UpdateFollowers();
        for (int32_t i = 1; i <= Game_Player::FOLLOWER_COUNT; ++i)
            EXPECT_EQ(Hero.followers[static_cast<size_t>(i - 1)].pixelMoveSumX, i * c.stride)
                << "spacing " << c.spacing << ", follower " << i;
    }
}

TEST_F(HeroTest, InStepFollowersRepeatEachStepAndStandingFollowersStand)
{
    Hero.GatherFollowers();
    // In step, each follower repeats the hero's step at once, and the step's direction is stored.
    Hero.inStep = 1;
    Steer(6);
    for (const Game_Character& f : Hero.followers) EXPECT_EQ(f.cellX, 9);
    EXPECT_EQ(Hero.storedStepDirection, 6);
    EXPECT_EQ(Hero.trail.size(), 100u) << "in step the trail is left alone";

    Hero.inStep = 0;
    // With followers not visible, they stand at cell 9 through six more steps.
    SystemState.followersVisible = 0;
    Hero.GatherFollowers();
    for (int i = 0; i < 6; ++i) Steer(6);
    for (const Game_Character& f : Hero.followers) EXPECT_EQ(f.cellX, 9);
}

TEST_F(HeroTest, ManyStepsInOneFrameKeepTheTrailBounded)
{
    SystemState.followerSpacing = 30;
    Hero.GatherFollowers();
    // 500 steps are recorded before a single update; the trail is cut to 5 followers times spacing
    // 30, plus 1, which is 151 entries.
    for (int i = 0; i < 500; ++i) Hero.RecordTrailStep(6);
    Hero.UpdateFollowers();
    EXPECT_EQ(Hero.trail.size(), 151u);
    SystemState.followerSpacing = 2;
    for (int i = 0; i < 500; ++i) Hero.RecordTrailStep(6);
    Hero.UpdateFollowers();
    // At spacing 2 the same burst leaves 100 entries, the length also seen in the follower test
    // above.
    EXPECT_EQ(Hero.trail.size(), 100u);
}

class CameraTest : public HeroTest {
protected:
    void SetUp() override
    {
        Start(gamekit::OpenMap(40, 30));
        // The offsets below assume 32-pixel tiles and a 640-pixel screen, and these asserts stop
        // the test if either differs.
        ASSERT_EQ(TileSize, 32);
        ASSERT_EQ(DrawScreenWidth / DrawScreenZoom, 640);
        Hero.speed = 6;
    }
};

TEST_F(CameraTest, TheViewFollowsPastTheLineAndStopsAtTheMapEdge)
{
    Place(2, 16);
    // Real coordinates are four units per pixel: 40 tiles of 32 pixels, less one 640-pixel screen,
    // is 640 pixels, or 2560 units.
    const int32_t maxX = (40 * 32 - 640) * 4;
    bool followed = false;
    // Walk right one step at a time, for at most 80 steps or until the hero reaches cell 78.
    for (int step = 0; step < 80 && Hero.cellX < 78; ++step) {
        Input.Dir8 = 6;
        Hero.Update(true, true);
        Input.Dir8 = 0;
        for (int f = 0; f < 64; ++f) {
            // On every frame the view sits 1216 units (304 pixels) to the left of the hero's real
            // x, clamped to the map: 0 until the hero passes 1216, and 2560 at the right edge.
            EXPECT_EQ(GameMap.displayX, std::clamp(Hero.realX - 304 * 4, 0, maxX)) << "real x " << Hero.realX;
            if (GameMap.displayX > 0) followed = true;
            if (!Hero.IsMoving()) break;
            Hero.Update(false, true);
        }
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(GameMap.displayX, maxX);
    EXPECT_EQ(GameMap.displayY, 0) << "no vertical move, no vertical scroll";
}

TEST_F(CameraTest, AHeldViewStaysPut)
{
    Place(30, 16);
    // With the view held, the hero still walks one cell, but displayX stays at 0.
    SystemState.scrollLocked = 1;
    Steer(6);
    EXPECT_EQ(Hero.cellX, 31);
    EXPECT_EQ(GameMap.displayX, 0);
}

TEST_F(CameraTest, WalkingOffALoopingMapsRightEdgeWrapsHeroAndViewTogether)
{
    GameMap.loopX = 1;
    Place(79, 16);
    // Starts the view at its following position for cell 79; each cell is 16 pixels.
    GameMap.displayX = (79 * 16 - 304) * 4;
    const auto screenX = [] { return Hero.realX / 4 - GameMap.displayX / 4; };
    int32_t last = screenX();
    Input.Dir8 = 6;
    Hero.Update(true, true);
    Input.Dir8 = 0;
    bool wrapped = false;
    for (int f = 0; f < 64 && !wrapped; ++f) {
        Hero.Update(false, true);
        // The hero's screen x changes by at most 16 pixels per frame, across the wrap as well.
        EXPECT_LE(std::abs(screenX() - last), 16) << "the hero never jumps on the screen";
        last = screenX();
        wrapped = Hero.cellX == 0;
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(Hero.realX, 0);
    // The view follows as if the hero had reached cell 80 and then drops by one map width: (1280 -
    // 304) * 4 - 5120 = -1216, which keeps the hero at the same place on the screen.
    EXPECT_EQ(GameMap.displayX, (80 * 16 - 304) * 4 - 40 * 32 * 4);
}

TEST_F(CameraTest, TheModuloOfALoopingViewAppliesOnlyMovingUpOrLeft)
{
    GameMap.loopX = 1;
    const int32_t span = 40 * 32 * 4;
    // Moving right past the line the view may run beyond the map's size.
    Place(40, 16);
    GameMap.displayX = span - 100;
    // Place reset realX; the hero is then pulled back 8 units and reported as coming from 8 units
    // further left, which is a move right of 8 units.
    Hero.realX -= 8;
    Hero.FollowWithCamera(Hero.realX - 8, Hero.realY);
    // span - 100 + 8 = span - 92, with no modulo applied.
    EXPECT_EQ(GameMap.displayX, span - 92);
    // Moving left the view takes the remainder.
    Place(4, 16);
    GameMap.displayX = span + 100;
    // Coming from 8 units to the right is a move left: span + 100 - 8 = span + 92, reduced by the
    // map span to 92.
    Hero.FollowWithCamera(Hero.realX + 8, Hero.realY);
    EXPECT_EQ(GameMap.displayX, 92);
}

} // namespace
