/*
 * Checks Game_Character movement and positioning on a 10 x 10 map, where cells count half tiles.
 * It covers step rules at map edges, walls and other characters, sliding past a blocked diagonal,
 * jumps and their animation state, and turning. It also covers pixel moves, the move-direction
 * setting, walking cycles, slide speeds as percentages, the jump arc and shakes, and wrapping on a
 * vertically looping map. Chip kinds from graphic names, clamping of placements and speed values
 * outside their tables are covered last. The hero, the map's event list and the system and display
 * state are globals, so tests set them before moving characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/map/map_test_support.h"

namespace {

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override { map_test::StartWithMap(gamekit::OpenMap(10, 10)); }

    // A map event standing at cell (x, y), with or without a graphic.
    Game_Event& AddEvent(int32_t id, int32_t x, int32_t y, bool graphic)
    {
        // Appends to the map's live event list, so the event takes part in the hero's and other
        // events' step checks.
        Game_Event& e = GameMap.events.emplace_back();
        e.id = id;
        e.passThrough = 0;
        e.cellX = x;
        e.cellY = y;
        if (graphic) e.SetGraphic("npc.png");
        return e;
    }
};

TEST_F(CharacterTest, MapEdgesStopSteps)
{
    Game_Character c;
    // On a 10-tile map a step along x (direction 6) from cell 17 is allowed, but from cell 18 it
    // is not.
    EXPECT_FALSE(c.CanStep(18, 0, 6));
    EXPECT_TRUE(c.CanStep(17, 0, 6));
    EXPECT_FALSE(c.CanStep(0, 19, 2));
    // The feet of a character on row 19 would stand below the map.
    EXPECT_FALSE(c.CanStep(0, 18, 2));
    EXPECT_TRUE(c.CanStep(0, 17, 2));
    // Pass-through ignores walls but not the edge of a straight map.
    GameMap.data.Layers[0][1][0] = gamekit::FIXTURE_WALL;
    GameMap.tileFlags[gamekit::FIXTURE_WALL + 32] = 0x0F;
    EXPECT_FALSE(c.CanStep(0, 0, 6));
    c.passThrough = 1;
    EXPECT_TRUE(c.CanStep(0, 0, 6));
    EXPECT_FALSE(c.CanStep(18, 0, 6));
    // Stepping up (8) from row 0 stays blocked even with pass-through.
    EXPECT_FALSE(c.CanStep(0, 0, 8));
}

TEST_F(CharacterTest, CharactersBlockEachOther)
{
    Game_Event& ghost = AddEvent(1, 6, 4, false);
    Hero.cellX = 4;
    Hero.cellY = 4;
    // The hero walks through an event without a graphic, not one with.
    EXPECT_TRUE(Hero.CanStep(4, 4, 6));
    ghost.SetGraphic("ghost.png");
    EXPECT_FALSE(Hero.CanStep(4, 4, 6));

    // A map event is stopped by any event at tx - 1 .. tx + 1.
    Game_Event& mover = AddEvent(2, 10, 10, true);
    Hero.cellX = 0;
    Hero.cellY = 0;
    ghost.graphicName.clear();
    for (int32_t x : {4, 5, 6}) {
        ghost.cellX = x;
        // Each of the three cells is within one of the target, so each blocks.
        EXPECT_FALSE(mover.CanStep(4, 4, 6)) << x;
    }
    ghost.cellX = 7;
    EXPECT_TRUE(mover.CanStep(4, 4, 6));
    // The hero blocks an event that shows a graphic.
    Hero.cellX = 6;
    Hero.cellY = 4;
    EXPECT_FALSE(mover.CanStep(4, 4, 6));
    mover.graphicName.clear();
    EXPECT_TRUE(mover.CanStep(4, 4, 6));
}

TEST_F(CharacterTest, BlockedLowerLeftAfterDownSlidesLeft)
{
    // Cell (3, 6) is the closed top-right quarter of tile (1, 3).
    GameMap.data.Layers[0][1][3] = gamekit::FIXTURE_QUARTER;
    GameMap.tileFlags[gamekit::FIXTURE_QUARTER + 32] = 0x20 | 0x04;
    for (int32_t last : {2, 4}) {
        Hero.MoveTo(4, 4, 1);
        Hero.slideAllowed = 1;
        Hero.lastStepDirection = last;
        Hero.MoveLowerLeft(false);
        // After a down step the blocked diagonal slides left to (3, 4), and after a left step it
        // slides down to (4, 5). The last step direction becomes the one actually taken.
        if (last == 2) {
            EXPECT_EQ(Hero.cellX, 3);
            EXPECT_EQ(Hero.cellY, 4);
            EXPECT_EQ(Hero.lastStepDirection, 4);
        } else {
            EXPECT_EQ(Hero.cellX, 4);
            EXPECT_EQ(Hero.cellY, 5);
            EXPECT_EQ(Hero.lastStepDirection, 2);
        }
    }
    // Without sliding nothing moves.
    Hero.MoveTo(4, 4, 1);
    Hero.slideAllowed = 0;
    Hero.MoveLowerLeft(false);
    EXPECT_EQ(Hero.cellX, 4);
    EXPECT_EQ(Hero.cellY, 4);
}

TEST_F(CharacterTest, Jumps)
{
    Game_Character c;
    c.MoveTo(2, 2, 0);
    c.direction = 4;
    c.Jump(0, 0);
    // A zero jump keeps the facing and the cell. With the default step size it lasts 12 frames.
    EXPECT_EQ(c.direction, 4);
    EXPECT_EQ(c.cellX, 4);
    EXPECT_EQ(c.jumpCounter, 12);

    Game_Character d;
    d.stepSize = 2;
    d.MoveTo(2, 2, 0);
    // With step size 2, a jump of 2 cells moves 4, from cell 4 to 8, turns to face 6 and lasts 16
    // frames.
    d.Jump(2, 0);
    EXPECT_EQ(d.direction, 6);
    EXPECT_EQ(d.cellX, 8);
    EXPECT_EQ(d.jumpCounter, 16);
    // After 15 of the 16 frames the character is still in the air; the 16th lands it at rest with
    // the counter at 0.
    for (int i = 0; i < 15; ++i) d.Update();
    EXPECT_NE(d.realX, d.RestX());
    d.Update();
    EXPECT_EQ(d.realX, d.RestX());
    EXPECT_EQ(d.jumpCounter, 0);
}

TEST_F(CharacterTest, AJumpRestartsTheAnimationCounterAndKeepsTheWalkingCycle)
{
    Game_Character c;
    c.MoveTo(2, 2, 0);
    c.pagePattern = 1;
    c.pattern = 2;
    c.animationStep = 1;
    c.animationCounter = 9.0;
    c.Jump(0, 0);
    // The pattern returns to the page's pattern and the counter restarts, but animationStep keeps
    // its place in the walking cycle.
    EXPECT_EQ(c.pattern, 1);
    EXPECT_EQ(c.animationCounter, 0.0);
    EXPECT_EQ(c.animationStep, 1) << "the cycle goes on where it was";
}

TEST_F(CharacterTest, Turns)
{
    Game_Character c;
    c.eightDirectionFacing = 1;
    struct Case {
        int32_t dx, dy;
        int16_t facing;
    };
    // With eight-way facing the angle picks a diagonal. For example, (1, 1) faces 3 and (2, -2)
    // faces 9.
    for (const Case t : {Case{1, 1, 3}, Case{0, -5, 8}, Case{-3, 0, 4}, Case{-1, 1, 1}, Case{2, -2, 9}}) {
        c.TurnByAngle(t.dx, t.dy);
        EXPECT_EQ(c.direction, t.facing) << t.dx << "," << t.dy;
    }
    c.eightDirectionFacing = 0;
    c.direction = 3;
    c.TurnRight();
    // In four-way mode a diagonal facing is left unchanged by TurnRight.
    EXPECT_EQ(c.direction, 3);
    c.direction = 2;
    c.TurnRight();
    EXPECT_EQ(c.direction, 4);
    c.directionFix = 1;
    // With directionFix set, turning has no effect.
    c.TurnLeft();
    EXPECT_EQ(c.direction, 4);
}

TEST_F(CharacterTest, PixelMoves)
{
    Hero.MoveTo(2, 2, 0);
    Hero.pixelOffsetX = 5;
    Hero.realX = Hero.RestX();
    const int32_t cell = Hero.cellX;
    // 5 + 20 = 25 pixels crosses one 16-pixel cell, leaving cellX + 1 with offset 9, and realX is
    // moved to the new rest position.
    Hero.MoveByPixels(20, 0);
    EXPECT_EQ(Hero.cellX, cell + 1);
    EXPECT_EQ(Hero.pixelOffsetX, 9);
    EXPECT_EQ(Hero.realX, Hero.RestX());
    EXPECT_EQ(Hero.pixelsMovedX, 20);
    // Moving back 9 pixels empties the offset without crossing back to the previous cell.
    Hero.MoveByPixels(-9, 0);
    EXPECT_EQ(Hero.pixelOffsetX, 0);
    EXPECT_EQ(Hero.cellX, cell + 1);
}

TEST_F(CharacterTest, MovementSettingGatesRandomAndApproachSteps)
{
    BasicGameData.MoveDirections() = 6;
    Hero.MoveTo(1, 1, 0);
    Game_Character c;
    c.MoveTo(5, 5, 0);
    c.MoveRandom();
    c.MoveTowardPlayer();
    // With move directions set to 6, neither the random step nor the step toward the player moves
    // the character from cell (10, 10).
    EXPECT_EQ(c.cellX, 10);
    EXPECT_EQ(c.cellY, 10);
    // Moving away from the player still takes one cell on one axis.
    c.MoveAwayFromPlayer();
    EXPECT_TRUE(c.cellX == 11 || c.cellY == 11);
    // A target that does not exist gives no step.
    c.MoveTo(5, 5, 0);
    GameMap.events.emplace_back().id = 1;
    c.MoveTowardTarget(true, 7, 0);
    c.MoveTowardTarget(true, -1, 0);
    // Neither target id 7 nor -1 gives a step here.
    EXPECT_EQ(c.cellX, 10);
    EXPECT_EQ(c.cellY, 10);
    BasicGameData.MoveDirections() = 4;
    c.MoveTowardTarget(false, 5, 9);
    // With the setting at 4, the target place (5, 9) draws the character one cell down.
    EXPECT_EQ(c.cellY, 11);
}

TEST_F(CharacterTest, WalkingCycles)
{
    struct Case {
        int8_t patterns;
        std::vector<int16_t> cycle;
    };
    // With animationSpeed 0 each Update moves one pattern. Three patterns swing 2, 1, 0, 1 and
    // five swing 3, 4, 3, 2, 1, 0, 1, 2.
    for (const Case& t : {Case{3, {2, 1, 0, 1, 2, 1, 0, 1}}, Case{5, {3, 4, 3, 2, 1, 0, 1, 2}}}) {
        BasicGameData.CharacterPatterns() = t.patterns;
        Game_Character c;
        c.stepAnimation = 1;
        c.animationSpeed = 0;
        std::vector<int16_t> seen;
        for (size_t i = 0; i < t.cycle.size(); ++i) {
            c.Update();
            seen.push_back(c.pattern);
        }
        EXPECT_EQ(seen, t.cycle) << int(t.patterns);
    }
}

TEST_F(CharacterTest, DiagonalSlideUsesThePercentages)
{
    // The character starts at real (0, 0) with rest at cell (1, 1). One update moves it 4 per axis
    // at 50 percent, 8 at 100 and 1 at 0.
    for (const auto& [percent, perTick] : {std::pair{50, 4}, std::pair{0, 1}, std::pair{100, 8}}) {
        SystemState.moveSpeedX = SystemState.moveSpeedY = percent;
        Game_Character c;
        c.cellX = c.cellY = 1;
        c.Update();
        EXPECT_EQ(c.realX, perTick) << percent;
        EXPECT_EQ(c.realY, perTick) << percent;
    }
}

TEST_F(CharacterTest, JumpArcAndShakes)
{
    Game_Character c;
    c.jumpPeak = 15;
    c.jumpCounter = 15;
    // Halfway through a 30-frame jump with peak 15 the sprite is 135 pixels above its ground
    // position; at 30 it is back on the ground.
    EXPECT_EQ(c.GetScreenY(false), -135 + TileSize);
    c.jumpCounter = 30;
    EXPECT_EQ(c.GetScreenY(false), TileSize);

    c.shakeCount = 4;
    c.shakeHalfPeriod = 3;
    c.shakeAmplitudeX = 6;
    int frames = 0;
    while (c.shakeCount > 0 && frames < 100) {
        c.Update();
        ++frames;
    }
    // Four shakes with half period 3 take 19 updates to run out, and the offset returns to 0 on
    // the next update.
    EXPECT_EQ(frames, 19);
    c.Update();
    EXPECT_EQ(c.shakeOffsetX, 0);
    c.shakeCount = 100000;
    for (int i = 0; i < 500; ++i) c.Update();
    // A count this large is not worn down within 500 updates.
    EXPECT_GE(c.shakeCount, 100000);
}

// On a map that loops vertically (10 rows, 320 pixels) a character above
// the screen wraps to the bottom; in the scaled-view row mode it stays
// above while it lies below L = min(0, (first row + 1) x T x 4), the first
// row being the one the tilemap draws first.
TEST_F(CharacterTest, TheScaledViewRowModeWrapsRowsAgainstTheTilemapsFirstRow)
{
    GameMap.loopY = 1;
    struct Case {
        int32_t mode;
        int32_t firstRow;
        int32_t base;  // unwrapped
        int32_t shown;
    };
    // L = -18 x 128 = -2304 with first row -19.
    for (const Case c : {Case{0, -19, -100, 220}, Case{1, -19, -100, -100}, Case{2, -19, -100, -100},
                         Case{1, -1, -100, 220}, Case{0, -19, -3000, 200}, Case{1, -19, -3000, -2040}}) {
        SystemState.drawOrderOption = c.mode;
        Display.ViewRowOffset = c.firstRow;
        Game_Character ch;
        // Real units are four per pixel, so this realY gives an unwrapped screen base equal to
        // c.base.
        ch.realY = (c.base - TileSize) * 4;
        // In mode 0, -100 wraps to 220 (+320) and -3000 wraps to 200 (+3200). In mode 1 with first
        // row -19, -3000 is lifted by whole loops only until it is above -2304, giving -2040. With
        // first row -1, L becomes 0, so -100 wraps.
        EXPECT_EQ(ch.GetScreenBaseY(), c.shown) << c.mode << " " << c.firstRow << " " << c.base;
        EXPECT_EQ(ch.GetScreenY(true), c.shown) << c.mode << " " << c.firstRow << " " << c.base;
    }
}

TEST_F(CharacterTest, GraphicNamesGiveChipKinds)
{
    struct Case {
        const char* name;
        int16_t kind;
    };
    Game_Character c;
    // A "$" anywhere gives -1. A stem ending in "T" gives 1 and "TX" gives 2, whatever the
    // extension's case, while a lowercase "t" gives 0.
    for (const Case t : {Case{"a$.png", -1}, Case{"aT.png", 1}, Case{"aTX.PNG", 2}, Case{"xT.png$.png", -1},
                         Case{"a.png", 0}, Case{"at.png", 0}}) {
        c.SetGraphic(t.name);
        EXPECT_EQ(c.chipKind, t.kind) << t.name;
    }
}

TEST_F(CharacterTest, PlacingPastTheMapReportsAndClamps)
{
    Game_Character c;
    c.id = 7;
    c.MoveTo(10, 0, 0);
    // Tile 10 is past the last tile, so the cell is clamped to 18. The report names the asked
    // place and the map's last tile.
    EXPECT_EQ(c.cellX, 18);
    const auto reports = map_test::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("X10 Y0"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("[9,9]"), std::string::npos) << reports[0];
    c.MoveTo(25, 3, 1);
    EXPECT_EQ(c.cellX, 18);
    EXPECT_EQ(c.cellY, 3);
    // Negative places are not reported and stay negative.
    c.MoveTo(-2, 1, 0);
    EXPECT_EQ(c.cellX, -4);
    // The one report taken here comes from the placement at tile 25. The negative placement at
    // tile -2 makes none and yields cell -4.
    EXPECT_EQ(map_test::TakeReports().size(), 1u);
}

TEST_F(CharacterTest, OutOfRangeSpeedsReadTheTableEnds)
{
    Game_Character c;
    c.speed = 200;
    c.animationSpeed = -5;
    c.cellX = 2;
    c.Update();
    // The out-of-range values are stored unchanged. Movement reads the end of the speed table, so
    // one update moves realX by 64.
    EXPECT_EQ(c.speed, 200);
    EXPECT_EQ(c.realX, 64);
}

} // namespace
