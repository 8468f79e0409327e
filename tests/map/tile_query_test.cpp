/*
 * Checks the map's tile queries (tile ids, passability, counters and terrain tags) against the
 * shared fixture map, which SetUp loads fresh before each test. Queries take coordinates in
 * half-cell units, so cell (1, 0) of a layer answers at (2, 0) and (3, 1). Tests that write into
 * GetMap's data, BasicGameData or loopX rely on that reload to undo their changes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "data/basic_game_data.h"
#include "tests/map/map_test_support.h"

namespace {

using gamekit::FixtureMap;

class TileQueryTest : public ::testing::Test {
protected:
    // Every test starts from the same fixture, so edits to GameMap or its layers do not leak into
    // the next test.
    void SetUp() override { map_test::StartWithMap(FixtureMap()); }
};

TEST_F(TileQueryTest, TileIdsOfChipsAndAutotiles)
{
    // Layers index as [layer][x][y]: these writes set cells (0, 0) and (1, 0) of layer 0.
    GameMap.data.Layers[0][0][0] = 2001234;
    GameMap.data.Layers[0][1][0] = 5;
    // Query units (0, 0) and (1, 1) fall in the same cell and must read the same id.
    EXPECT_EQ(GameMap.GetTileId(0, 0, 0), 19);
    EXPECT_EQ(GameMap.GetTileId(1, 1, 0), 19);
    EXPECT_EQ(GameMap.GetTileId(2, 0, 0), 37);
    // Negative cells wrap on any map.
    EXPECT_EQ(GameMap.GetTileId(-20, -16, 0), 19);
    // Layer 2 is empty at this cell and reads 0, while layer 3 does not exist and reads -1, so the
    // two answers must stay distinct.
    EXPECT_EQ(GameMap.GetTileId(0, 0, 2), 0);
    EXPECT_EQ(GameMap.GetTileId(0, 0, 3), -1);
}

TEST_F(TileQueryTest, PassabilityRules)
{
    // Each case names itself in `what` so a failing expectation says which rule broke; d and s are
    // passed straight to IsPassable as its third and fourth arguments.
    struct Case {
        const char* what;
        int x, y, d, s;
        bool loopX;
        bool passable;
    };
    const Case cases[] = {
        {"open floor", 0, 0, 2, 1, false, true},
        {"wall under the feet", 2, 1, 2, 1, false, false},
        {"0x200 tile over a wall", 4, 1, 2, 1, false, false},
        {"empty top tile defers to layer 1", 6, 1, 2, 1, false, true},
        {"open quarters, half steps", 8, 2, 2, 1, false, true},
        {"closed quarter under a foot", 8, 1, 2, 1, false, false},
        {"full steps: any closed quarter blocks", 8, 2, 2, 2, false, false},
        {"right side closed, leaving right from even x", 14, 0, 6, 1, false, true},
        {"right side closed, feet on it, even x", 14, 1, 6, 1, false, false},
        {"right side closed, odd x leaves through the other tile", 13, 1, 6, 1, false, true},
        {"right side closed, full steps", 14, 1, 6, 2, false, false},
        {"right side closed does not close the left", 14, 1, 4, 1, false, true},
        {"last column on a straight map", 19, 0, 0, 1, false, false},
        {"last column on a looping map", 19, 0, 0, 1, true, true},
        {"left of the map", -1, 0, 0, 1, false, false},
        {"below the map", 0, 15, 0, 1, false, false},
        {"negative chip", 16, 5, 0, 1, false, false},
        {"chip past the flag table", 16, 7, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        // loopX is set per case because only the two last-column cases differ by it, and the value
        // stays set after the loop ends.
        GameMap.loopX = c.loopX ? 1 : 0;
        EXPECT_EQ(GameMap.IsPassable(c.x, c.y, c.d, c.s), c.passable) << c.what;
    }
}

TEST_F(TileQueryTest, WholeCellPassability)
{
    // Whole-cell checks use the same units as IsPassable; (20, 0) lies just past the columns the
    // cases above reach.
    EXPECT_TRUE(GameMap.IsTilePassable(0, 0));
    EXPECT_FALSE(GameMap.IsTilePassable(2, 2));
    EXPECT_FALSE(GameMap.IsTilePassable(4, 2));
    EXPECT_TRUE(GameMap.IsTilePassable(6, 2));
    EXPECT_FALSE(GameMap.IsTilePassable(8, 2));
    EXPECT_TRUE(GameMap.IsTilePassable(9, 2));
    EXPECT_FALSE(GameMap.IsTilePassable(16, 6));
    EXPECT_FALSE(GameMap.IsTilePassable(20, 0));
}

TEST_F(TileQueryTest, CountersAndTags)
{
    // The counter tile covers cells 10-11 x 2-3.
    EXPECT_TRUE(GameMap.IsCounter(12, 1));
    EXPECT_FALSE(GameMap.IsCounter(13, 1));
    // Setting MoveUnit to 1 moves which cells count as beside the counter; it is set back to 0 so
    // the checks after it run in the default mode.
    BasicGameData.MoveUnit() = 1;
    EXPECT_FALSE(GameMap.IsCounter(12, 1));
    EXPECT_TRUE(GameMap.IsCounter(11, 2));
    BasicGameData.MoveUnit() = 0;
    // A counter beside a chip outside the flag table does not count.
    GameMap.data.Layers[0][9][3] = gamekit::FIXTURE_COUNTER;
    // The counter is placed at (9, 3) beside the chip at (16, 6), which lies outside the flag
    // table; the same counter seen from (19, 6) does count.
    EXPECT_FALSE(GameMap.IsCounter(17, 6));
    EXPECT_TRUE(GameMap.IsCounter(19, 6));

    EXPECT_EQ(GameMap.GetTerrainTag(12, 1), 3);
    EXPECT_EQ(GameMap.GetTerrainTag(11, 1), 3);
    // Layer 1's tag wins over layer 0's larger one.
    EXPECT_EQ(GameMap.GetTerrainTag(2, 5), 2);
    EXPECT_EQ(GameMap.GetTerrainTag(16, 5), 0);
    // A mapId of -1 turns both queries into their empty answers at a cell that was a counter with
    // tag 3 before.
    GameMap.mapId = -1;
    EXPECT_EQ(GameMap.GetTerrainTag(12, 1), 0);
    EXPECT_FALSE(GameMap.IsCounter(12, 1));
}

// With width and height 0, wrapping any coordinate by the map size would divide by zero; the test
// passes when every query gives its empty answer and every movement, scroll and update call
// returns.
TEST_F(TileQueryTest, EmptyMapAnswersWithoutDividing)
{
    MapData empty;
    empty.Header.Width = 0;
    empty.Header.Height = 0;
    empty.Reset();
    gamekit::ShowMap(empty, gamekit::FixtureTileSet());
    // Both loop settings are run because wrapping code paths differ between straight and looping
    // maps.
    for (uint8_t loop : {0, 1}) {
        GameMap.loopX = GameMap.loopY = loop;
        EXPECT_EQ(GameMap.GetTileId(3, 3, 0), -1);
        EXPECT_FALSE(GameMap.IsPassable(0, 0, 2, 1));
        EXPECT_FALSE(GameMap.IsTilePassable(0, 0));
        EXPECT_FALSE(GameMap.IsCounter(0, 0));
        EXPECT_EQ(GameMap.GetTerrainTag(0, 0), 0);
        Hero.MoveTo(3, 3, 0);
        Hero.MoveRight(true);
        Hero.MoveByPixels(40, -40);
        Hero.Jump(1, 1);
        Hero.TurnTowardPlayer();
        GameMap.StartScroll(64, 64, 4);
        GameMap.Update();
    }
}

} // namespace
