/*
 * Draws fixture maps through Tilemap and reads back the screen and the draw recorder to check
 * which chips, autotile quarters and error reports come out. DrawFrame runs the passes in the
 * order the scene does: layer 0 once, layer 1 once per row, then layer 2, and several tests stop
 * between passes to see what each one drew. Show writes an optional water autotile image into the
 * tileset's second file before the map is shown, so the image exists when the map loads its
 * graphics. QueryTile is checked on its own against a fixed table of answers.
 */
#include <gtest/gtest.h>

#include "map/tilemap.h"
#include "tests/map/map_drawing_fixture.h"

namespace {

constexpr int T = 32;
// Slot 0 of the tileset's autotile files is drawn as autotile number 2, which is why a water
// cell's value starts at 2 × 100,000.
constexpr int32_t WATER = 2;  // autotile number of slot 0

class TilemapTest : public MapDrawingTest {
public:
    // A map of w x h on the fixture tileset (with its image) and, when
    // `frames` is above 0, a water autotile of that many frames.
    void Show(MapData map, int frames = 0, int autotileWidth = -1)
    {
        TileSet t = TilesetWithImage();
        // Only tests that need an autotile write water.png; the others keep the fixture tileset
        // without a second image.
        if (frames > 0 || autotileWidth >= 0) {
            t.Files[1] = "MapChip/water.png";
            if (autotileWidth >= 0)
                WriteData(t.Files[1], gamekit::GridPng(autotileWidth, 5 * T, 4));
            else
                WriteData(t.Files[1], gamekit::AutotilePng(frames, T));
        }
        gamekit::ShowMap(map, t);
    }

    // The three passes of one frame, as the scene runs them.
    static void DrawFrame(Tilemap& tilemap)
    {
        ClearScreen();
        // The marker is reset before each frame so a frame never starts from a value left by an
        // earlier one.
        Display.TileMarker = -99999;
        // Display positions are four times the pixel scroll, so a displayX of 4 × 32 scrolls by
        // one 32-pixel cell.
        tilemap.scrollX = GameMap.displayX / 4;
        tilemap.scrollY = GameMap.displayY / 4;
        tilemap.DrawLayers(0, -1);
        // Layer 1 is drawn row by row because characters are drawn between rows; a single call
        // here would change which tiles the layer-2 pass holds back.
        for (int row = 0; row < GameMap.GetHeight(); ++row) tilemap.DrawLayers(1, row);
        tilemap.DrawLayers(2, -1);
    }
};

// The autotile value at cell (1, 1) covers query units 2..3 on both axes, and the cases pin
// QueryTile's answer for each kind at those four units with and without the flag, given three
// frames for autotile 20 and animation frame 4.
TEST_F(TilemapTest, QueryTileFollowsTheTable)
{
    MapData map = gamekit::OpenMap(4, 4);
    map.Layers[0][1][1] = 2'001'234;
    Show(map);
    Tilemap tilemap;
    // Index 18 holds autotile 20, so the frame table is offset by two from the autotile number.
    tilemap.autotileFrames[18] = 3;  // autotile 20
    tilemap.animationFrame = 4;
    struct Case {
        int32_t kind, x, y;
        bool flag;
        int32_t expected;
    };
    // The second argument, 77, only reaches the result for kind 5; kind 9 with the flag answers
    // with its own kind.
    for (const Case c : {Case{0, 2, 2, false, 2345}, Case{0, 2, 2, true, 2}, Case{0, 3, 2, true, 3},
                         Case{0, 2, 3, true, 4}, Case{0, 3, 3, true, 5}, Case{1, 2, 2, true, 2}, Case{2, 2, 2, true, 3},
                         Case{3, 2, 2, false, -1}, Case{3, 2, 2, true, 15}, Case{3, 3, 2, true, 28},
                         Case{3, 2, 3, true, 45}, Case{3, 3, 3, true, 58}, Case{4, 2, 2, true, 60},
                         Case{5, 2, 2, true, 77}, Case{9, 2, 2, true, 9}}) {
        EXPECT_EQ(tilemap.QueryTile(c.kind, 77, c.x, c.y, 0, c.flag), c.expected)
            << "kind " << c.kind << " at " << c.x << "," << c.y << " flag " << c.flag;
    }
    // An image narrower than a tile counts as one frame.
    tilemap.autotileFrames[18] = 0;
    EXPECT_EQ(tilemap.QueryTile(2, 0, 2, 2, 0, true), 1);
    EXPECT_EQ(tilemap.QueryTile(3, 0, 2, 2, 0, true), 2 * (0 + 2 * 1 * 1) + 1);
    // Outside the map and the layers there is nothing to read.
    EXPECT_EQ(tilemap.QueryTile(0, 0, -7, 100, 5, false), 1111);
}

TEST_F(TilemapTest, ChipsAndAutotileQuartersReachTheScreenAndAnimate)
{
    MapData map = gamekit::OpenMap(20, 15);
    map.Layers[0][1][0] = 3;
    map.Layers[1][2][0] = WATER * 100'000 + 1234;
    // Three frames of water are written, so the frame index cycles 0, 1, 2 and returns to 0 at
    // counter 60.
    Show(map, 3);
    Tilemap tilemap;
    // Quarter rows 2, 4, 7, 9 of the frame shown; the frame moves on every
    // 20 map updates and comes back after 60.
    for (const auto& [counter, frame] : {std::pair{0, 0}, {19, 0}, {20, 1}, {40, 2}, {59, 2}, {60, 0}}) {
        GameMap.animationCounter = counter;
        DrawFrame(tilemap);
        const auto screen = Screen();
        EXPECT_TRUE(Shows(screen, 1 * T + 5, 5, gamekit::ChipColour(3)));
        EXPECT_TRUE(Shows(screen, 5 * T + 5, 5, gamekit::ChipColour(0)));
        // The four probes sit in the top-left, top-right, bottom-left and bottom-right quarters of
        // the 32-pixel cell at column 2.
        EXPECT_TRUE(Shows(screen, 2 * T + 4, 4, gamekit::AutotileColour(2, frame))) << counter;
        EXPECT_TRUE(Shows(screen, 2 * T + 20, 4, gamekit::AutotileColour(4, frame))) << counter;
        EXPECT_TRUE(Shows(screen, 2 * T + 4, 20, gamekit::AutotileColour(7, frame))) << counter;
        EXPECT_TRUE(Shows(screen, 2 * T + 20, 20, gamekit::AutotileColour(9, frame))) << counter;
    }
}

TEST_F(TilemapTest, TheNormalDrawingEndsTheScaledViewRowModeAndStartsAtRowMinusOne)
{
    Show(gamekit::OpenMap(20, 15));
    Tilemap tilemap;
    // The normal drawing path must clear drawOrderOption even when a previous mode left it at 1,
    // and start characters' row counting at -1.
    SystemState.drawOrderOption = 1;
    DrawFrame(tilemap);
    EXPECT_EQ(SystemState.drawOrderOption, 0);
    EXPECT_EQ(Display.ViewRowOffset, -1);
}

TEST_F(TilemapTest, ALayerAboveCharactersHoldsBackTheLayersOverIt)
{
    MapData map = gamekit::OpenMap(20, 15);
    map.Layers[1][3][2] = 9;   // flag 0x10
    map.Layers[2][3][2] = 10;  // a plain tile over it
    map.Layers[1][5][2] = 11;  // flag 0x100: drawn with its row
    TileSet t = TilesetWithImage();
    t.TileFlags[9 + 32] = 0x10;
    t.TileFlags[11 + 32] = 0x100;
    gamekit::ShowMap(map, t);
    Tilemap tilemap;
    ClearScreen();
    Display.TileMarker = -99999;
    tilemap.DrawLayers(0, -1);
    auto screen = Screen();
    EXPECT_TRUE(Shows(screen, 3 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    EXPECT_TRUE(Shows(screen, 5 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    // Row 1's pass must not yet draw the row-2 tile flagged 0x100; it appears only when row 2 is
    // drawn.
    tilemap.DrawLayers(1, 1);
    screen = Screen();
    EXPECT_TRUE(Shows(screen, 5 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    tilemap.DrawLayers(1, 2);
    screen = Screen();
    EXPECT_TRUE(Shows(screen, 5 * T + 5, 2 * T + 5, gamekit::ChipColour(11)));
    // The tile flagged 0x10 is still held back after its own row's pass, so the floor from layer 0
    // shows through.
    EXPECT_TRUE(Shows(screen, 3 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    tilemap.DrawLayers(2, -1);
    screen = Screen();
    // The held-back tile and the plain tile above it are both drawn in the layer-2 pass, and the
    // plain one ends on top.
    EXPECT_TRUE(Shows(screen, 3 * T + 5, 2 * T + 5, gamekit::ChipColour(10)));
    // Each layer of a cell is drawn once a frame.
    EXPECT_EQ(Recorder().Lines("DrawImage ").size(), 20u * 15u + 2u + 1u);
}

TEST_F(TilemapTest, ANarrowTilesetIsReportedOncePerLoadAndStillDrawn)
{
    TileSet t = gamekit::FixtureTileSet();
    WriteData(t.Files[0], gamekit::TilesetPng(14, T, 7));
    gamekit::ShowMap(gamekit::OpenMap(20, 15), t);
    Tilemap tilemap;
    // Two frames are drawn so a second report from the same load would be caught; exactly one is
    // expected.
    DrawFrame(tilemap);
    DrawFrame(tilemap);
    const auto reports = testsupport::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The report names the expected width, 256, and the actual width, 224, and the map is still
    // drawn from the narrow image.
    EXPECT_EQ(reports[0], "基本タイルセットの横サイズが256ピクセルになっていません！ => 横224ピクセル|"
                          "このままでは強制終了の可能性があります。|"
                          "「タイルセット設定」で適切なタイル用ファイルを選択してください");
    EXPECT_TRUE(Shows(Screen(), 5, 5, gamekit::ChipColour(0)));
}

TEST_F(TilemapTest, ANegativeChipInViewIsReportedAndEndsTheGame)
{
    MapData map = gamekit::OpenMap(20, 15);
    // Cell (4, 6) of layer index 1 is reported as layer 2, so the report counts layers from one.
    map.Layers[1][4][6] = -40;
    Show(map);
    Tilemap tilemap;
    DrawFrame(tilemap);
    const auto reports = testsupport::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "【エラー】|存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください|"
                          "　=>　タイルID -40 　座標(レイヤー2 X:4 Y:6)");
    // After the report the game must be set to exit, which also sets SceneState to -1.
    EXPECT_TRUE(TakeMapFailureExit());
    EXPECT_EQ(Display.SceneState, -1);
}

TEST_F(TilemapTest, ValuesWithoutAnImageDrawNothing)
{
    struct Case {
        const char* what;
        int32_t value;
        int autotileWidth;  // -1: a proper 3-frame autotile
    };
    // Each value lacks a drawable image: an autotile number past the files, an autotile slot
    // without a file, a value whose low digits run past what is read, an autotile image narrower
    // than a tile, or a chip past the tileset image.
    for (const Case c : {Case{"autotile 33", 3'300'000, -1}, Case{"past autotile 33", 3'300'001, -1},
                         Case{"autotile 1", 104'999, -1}, Case{"digits past 4", 2 * 100'000 + 5678, -1},
                         Case{"an autotile narrower than a tile", 2 * 100'000, 8},
                         Case{"a chip past the image", 16, -1}}) {
        MapData map = gamekit::OpenMap(20, 15);
        map.Layers[1][0][0] = c.value;
        Show(map, 3, c.autotileWidth);
        // Reports raised while loading are cleared so only what drawing does is looked at.
        testsupport::TakeReports();
        Tilemap tilemap;
        DrawFrame(tilemap);
        EXPECT_TRUE(Shows(Screen(), 5, 5, gamekit::ChipColour(0))) << c.what;
        // Graphics are released so the next case's water.png is loaded anew instead of reusing
        // this case's image.
        ReleaseLoadedGraphics();
    }
}

TEST_F(TilemapTest, MoreCellsThanFlagsAndNoZoomAreSafe)
{
    MapData map = gamekit::OpenMap(20, 15);
    // The 24-chip image holds chip 20, so it is drawn although its tile id has no flag entry.
    map.Layers[0][0][0] = 20;  // tile id 52, past the 48 flags
    TileSet t = gamekit::FixtureTileSet();
    WriteData(t.Files[0], gamekit::TilesetPng(24, T));
    gamekit::ShowMap(map, t);
    Tilemap tilemap;
    DrawFrame(tilemap);
    EXPECT_TRUE(Shows(Screen(), 5, 5, gamekit::ChipColour(20)));
    // A zoom of 0 or below must skip all drawing and leave the cleared screen black.
    for (int zoom : {0, -5}) {
        GameMap.zoom = zoom;
        Recorder().log.clear();
        DrawFrame(tilemap);
        EXPECT_TRUE(Recorder().Lines("DrawImage").empty()) << zoom;
        EXPECT_TRUE(Shows(Screen(), 5, 5, BLACK)) << zoom;
    }
}

TEST_F(TilemapTest, OnlyALoopingMapFillsTheViewPastItsEdges)
{
    for (const bool loops : {false, true}) {
        // The map is 10 × 8 cells, so the probes at column 10 and row 8 lie just past its edges
        // and only a looping map wraps chip 5 there.
        MapData map = gamekit::OpenMap(10, 8);
        map.Layers[0][0][0] = 5;
        Show(map);
        GameMap.loopX = GameMap.loopY = loops ? 1 : 0;
        Tilemap tilemap;
        DrawFrame(tilemap);
        const auto screen = Screen();
        EXPECT_TRUE(Shows(screen, 5, 5, gamekit::ChipColour(5)));
        EXPECT_TRUE(Shows(screen, 10 * T + 5, 5, loops ? gamekit::ChipColour(5) : BLACK)) << loops;
        EXPECT_TRUE(Shows(screen, 5, 8 * T + 5, loops ? gamekit::ChipColour(5) : BLACK)) << loops;
        // Cell (12, 9) wraps to (2, 1) on the looping map, which holds the floor chip 0.
        EXPECT_TRUE(Shows(screen, 12 * T + 5, 9 * T + 5, loops ? gamekit::ChipColour(0) : BLACK)) << loops;
    }
}

} // namespace
