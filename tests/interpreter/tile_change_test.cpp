// Tile change (242) and the autotile shape codes it computes.
#include <gtest/gtest.h>

#include "data/map_data.h"
#include "interpreter/commands_tile.h"
#include "map/game_map.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

constexpr int32_t V0 = 2000000;

// A W x H map whose three layers hold plain chip 0.
void MakeMap(int32_t w, int32_t h)
{
    GameMap.data.Header.Width = w;
    GameMap.data.Header.Height = h;
    GameMap.data.Layers.assign(3, MapLayer(w, h, 0));
    GameMap.tileFlags.assign(64, 0);
}

int32_t Cell(int32_t layer, int32_t x, int32_t y)
{
    return GameMap.data.Layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][static_cast<size_t>(y)];
}

// Runs one 242 with layer (1-3), x, y, w, h, tile.
void ChangeTile(Harness& h, int32_t layer, int32_t x, int32_t y, int32_t w, int32_t hh, int32_t tile)
{
    h.SetCommonEvent(0, {{242, {layer, x, y, w, hh, tile}}});
    EXPECT_TRUE(h.RunCommonEvent(0));
}

TEST(TileChangeTest, AutotileCodes)
{
    std::array<bool, 9> none{};
    std::array<bool, 9> all;
    all.fill(true);
    EXPECT_EQ(MakeAutotileCode(none), 0);
    EXPECT_EQ(MakeAutotileCode(all), 4444);
    // Above, left and above-left joined (the corner of a map).
    EXPECT_EQ(MakeAutotileCode({true, true, false, true, true, false, false, false, false}), 4120);
    // Up and down joined, sides not: 1 in every quarter; sides only: 2.
    EXPECT_EQ(MakeAutotileCode({false, true, false, false, true, false, false, true, false}), 1111);
    EXPECT_EQ(MakeAutotileCode({false, false, false, true, true, true, false, false, false}), 2222);
    // Both sides and both verticals but no diagonal: 3 everywhere.
    EXPECT_EQ(MakeAutotileCode({false, true, false, true, true, true, false, true, false}), 3333);
}

TEST(TileChangeTest, StripAndCorner)
{
    Harness h;
    MakeMap(8, 6);
    // Editor number 5 is autotile 5: a = 6.
    ChangeTile(h, 2, 2, 2, 3, 1, 5);
    EXPECT_EQ(Cell(1, 2, 2), 600202);
    EXPECT_EQ(Cell(1, 3, 2), 602222);
    EXPECT_EQ(Cell(1, 4, 2), 602020);
    EXPECT_EQ(Cell(1, 5, 2), 0);
    EXPECT_EQ(Cell(0, 3, 2), 0);
    // A single cell at the top-left corner: the outside counts as joined.
    ChangeTile(h, 3, 0, 0, 1, 1, 3);
    EXPECT_EQ(Cell(2, 0, 0), 404120);
}

TEST(TileChangeTest, EdgesAndRefusals)
{
    Harness h;
    MakeMap(6, 4);
    // A plain chip (editor 8 and up: chip n - 8), cut at the right edge.
    ChangeTile(h, 1, 4, 1, 5, 1, 10);
    EXPECT_EQ(Cell(0, 4, 1), 2);
    EXPECT_EQ(Cell(0, 5, 1), 2);
    EXPECT_EQ(Cell(0, 3, 1), 0);
    // x = width, y = height, layers 0 and 4, a tile past the flags: nothing.
    const std::vector<int32_t> before = GameMap.data.Layers[0].Chips();
    ChangeTile(h, 1, 6, 0, 1, 1, 9);
    ChangeTile(h, 1, 0, 4, 1, 1, 9);
    ChangeTile(h, 0, 0, 0, 1, 1, 9);
    ChangeTile(h, 4, 0, 0, 1, 1, 9);
    GameMap.tileFlags.assign(40, 0);
    ChangeTile(h, 1, 0, 0, 1, 1, 8 + 40 - 32);
    EXPECT_EQ(GameMap.data.Layers[0].Chips(), before);
    for (int32_t l : {1, 2}) EXPECT_EQ(GameMap.data.Layers[static_cast<size_t>(l)].Chips(), std::vector<int32_t>(24, 0));
}

TEST(TileChangeTest, VariableTileNumbers)
{
    Harness h;
    h.SetDataVersion(229);
    MakeMap(4, 4);
    h.SetVar(V0, 20);
    // A variable names a tile index; 16 and up pass the 16 old slots: 36,
    // chip 4.
    ChangeTile(h, 1, 1, 1, 1, 1, V0);
    EXPECT_EQ(Cell(0, 1, 1), 4);
    // Literal 0 is autotile 0 (a = 1): filled fully joined, never reshaped.
    ChangeTile(h, 1, 0, 0, 2, 1, 0);
    EXPECT_EQ(Cell(0, 0, 0), 104444);
    EXPECT_EQ(Cell(0, 1, 0), 104444);
}

TEST(TileChangeTest, ChipInAnAutotileFieldReshapesTheRing)
{
    Harness h;
    MakeMap(5, 5);
    ChangeTile(h, 1, 0, 0, 5, 5, 2);
    EXPECT_EQ(Cell(0, 2, 2), 304444);
    // A plain chip in the middle: the eight around it lose that side.
    ChangeTile(h, 1, 2, 2, 1, 1, 8);
    EXPECT_EQ(Cell(0, 2, 2), 0);
    EXPECT_EQ(Cell(0, 1, 1), 304443);
    EXPECT_EQ(Cell(0, 2, 1), 304422);
    EXPECT_EQ(Cell(0, 3, 1), 304434);
    EXPECT_EQ(Cell(0, 1, 2), 304141);
    EXPECT_EQ(Cell(0, 3, 3), 303444);
    // Cells outside the ring keep their code.
    EXPECT_EQ(Cell(0, 0, 0), 304444);
}

TEST(TileChangeTest, ImageListModeAsksForARebuild)
{
    Harness h;
    MakeMap(3, 3);
    SystemState.tileLayerMode = 1;
    GameMap.tilemapCacheRedraw = 0;
    ChangeTile(h, 1, 0, 0, 1, 1, 8);
    EXPECT_EQ(GameMap.tilemapCacheRedraw, 1);
    // No +1 here in this mode: editor 8 is still chip 0.
    EXPECT_EQ(Cell(0, 0, 0), 0);
}

} // namespace
} // namespace interpreter_test
