// The tilemap's chip-image-list mode (tileLayerMode 1): tiles drawn from
// the system state's tile image lists, filled here directly.
#include <gtest/gtest.h>


#include "map/tilemap.h"
#include "tests/map/map_drawing_fixture.h"

namespace {

constexpr int T = 32;
// Chip c draws entry c + 33; autotile value v entry v / 100,000.
constexpr size_t FLOOR_ENTRY = 33;     // chip 0
constexpr size_t ANIMATED_ENTRY = 34;  // chip 1: four frames of ten updates
constexpr size_t MISSING_ENTRY = 35;   // chip 2: no file
constexpr size_t COVER_ENTRY = 36;     // chip 3: flag 0x10, above characters
constexpr size_t AUTOTILE_ENTRY = 3;   // autotile 3, drawn 4 pixels right

class ImageListTest : public MapDrawingTest {
public:
    void SetUp() override
    {
        MapDrawingTest::SetUp();
        if (IsSkipped()) return;
        WriteData("MapChip/floor.png", gamekit::TilesetPng(1, T, 1));
        WriteData("MapChip/cover.png", gamekit::CharacterSheetPng(1, 1, T, T));
        WriteData("MapChip/anim.png", gamekit::CharacterSheetPng(1, 4, T, T));
        WriteData("MapChip/auto.png", gamekit::CharacterSheetPng(1, 1, T, T));
        TileImageSettings& s = SystemState.tileImageSettings;
        const size_t n = 40;
        s.imageNames.assign(n, "");
        s.offsetsX.assign(n, 0);
        s.offsetsY.assign(n, 0);
        s.frameCounts.assign(n, 1);
        s.framePeriods.assign(n, 1);
        s.imageNames[FLOOR_ENTRY] = "MapChip/floor.png";
        s.imageNames[ANIMATED_ENTRY] = "MapChip/anim.png";
        s.frameCounts[ANIMATED_ENTRY] = 4;
        s.framePeriods[ANIMATED_ENTRY] = 10;
        s.imageNames[COVER_ENTRY] = "MapChip/cover.png";
        s.imageNames[AUTOTILE_ENTRY] = "MapChip/auto.png";
        s.offsetsX[AUTOTILE_ENTRY] = 4;
        // Autotile 1 has an entry, which no cell ever draws.
        s.imageNames[1] = "MapChip/anim.png";
        s.frameCounts[1] = 4;
        SystemState.tileLayerMode = 1;

        MapData map = gamekit::OpenMap(20, 15);
        map.Layers[0][1][0] = 1;
        map.Layers[1][2][0] = 100'000;
        map.Layers[1][3][0] = 304'444;
        map.Layers[1][4][0] = 2;
        map.Layers[2][4][0] = 1;
        map.Layers[1][5][0] = 104'444;
        map.Layers[1][3][2] = 3;
        TileSet t = gamekit::FixtureTileSet();
        t.TileFlags[3 + 32] = 0x10;
        gamekit::ShowMap(map, t);
    }

    static void DrawFrame(Tilemap& tilemap)
    {
        ClearScreen();
        tilemap.scrollX = GameMap.displayX / 4;
        tilemap.scrollY = GameMap.displayY / 4;
        tilemap.DrawLayers(0, -1);
        for (int row = 0; row < GameMap.GetHeight(); ++row) tilemap.DrawLayers(1, row);
        tilemap.DrawLayers(2, -1);
    }
};

TEST_F(ImageListTest, EntriesDrawByTileIdAndAnimate)
{
    Tilemap tilemap;
    // Period 10 with 4 frames: frame 1 at counter 10-19, the cycle 40 long.
    for (const auto& [counter, frame] : {std::pair{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 3}, {40, 0}}) {
        GameMap.animationCounter = counter;
        DrawFrame(tilemap);
        const auto screen = Screen();
        EXPECT_TRUE(Shows(screen, 1 * T + 5, 5, gamekit::SheetCellColour(1 + frame))) << counter;
        // Layer 1 holds an entry without a file: layer 2 above still draws.
        EXPECT_TRUE(Shows(screen, 4 * T + 5, 5, gamekit::SheetCellColour(1 + frame))) << counter;
    }
    const auto screen = Screen();
    EXPECT_TRUE(Shows(screen, 0 * T + 5, 5, gamekit::ChipColour(0)));
    // Autotile 1, whatever its code, shows the floor beneath.
    EXPECT_TRUE(Shows(screen, 2 * T + 5, 5, gamekit::ChipColour(0)));
    EXPECT_TRUE(Shows(screen, 5 * T + 5, 5, gamekit::ChipColour(0)));
    // The autotile's entry, moved 4 pixels right.
    EXPECT_TRUE(Shows(screen, 3 * T + 2, 5, gamekit::ChipColour(0)));
    EXPECT_TRUE(Shows(screen, 3 * T + 6, 5, gamekit::SheetCellColour(1)));
    EXPECT_TRUE(testsupport::TakeReports().empty());
}

TEST_F(ImageListTest, AnAboveCharactersChipWaitsForTheLastPass)
{
    Tilemap tilemap;
    ClearScreen();
    tilemap.DrawLayers(0, -1);
    EXPECT_TRUE(Shows(Screen(), 3 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    tilemap.DrawLayers(1, 2);
    EXPECT_TRUE(Shows(Screen(), 3 * T + 5, 2 * T + 5, gamekit::ChipColour(0)));
    tilemap.DrawLayers(2, -1);
    EXPECT_TRUE(Shows(Screen(), 3 * T + 5, 2 * T + 5, gamekit::SheetCellColour(1)));
}

TEST_F(ImageListTest, GoldensAtZoom100And50)
{
    Tilemap tilemap;
    GameMap.animationCounter = 25;
    DrawFrame(tilemap);
    EXPECT_TRUE(testsupport::MatchesGolden("map/image_list_zoom_100", Screen(), 640, 480));
    GameMap.zoom = GameMap.zoomTarget = 50;
    GameMap.zoomCentreX = 320;
    GameMap.zoomCentreY = 240;
    DrawFrame(tilemap);
    EXPECT_TRUE(testsupport::MatchesGolden("map/image_list_zoom_50", Screen(), 640, 480));
}

TEST_F(ImageListTest, WindowMarginsAndCap)
{
    Tilemap tilemap;
    GameMap.zoom = 50;
    DrawFrame(tilemap);
    // Zoom 50: 2 cells before the screen, 6 after its 40 columns.
    EXPECT_EQ(tilemap.imageListWindow.x0, -2);
    EXPECT_EQ(tilemap.imageListWindow.columnEnd, 640 * 2 / T + 6);
    EXPECT_EQ(tilemap.imageListWindow.y0, -2 - 10);
    // The window's first row is the one the characters' rows count from,
    // and the scaled-view row mode stays as a loaded game left it.
    EXPECT_EQ(Display.ViewRowOffset, -2 - 10);
    SystemState.drawOrderOption = 1;
    DrawFrame(tilemap);
    EXPECT_EQ(SystemState.drawOrderOption, 1);
    // Zoom 1 asks for hundreds of cells: the window stays within 150.
    GameMap.zoom = 1;
    DrawFrame(tilemap);
    EXPECT_LE(tilemap.imageListWindow.columnEnd - tilemap.imageListWindow.x0, 149);
    EXPECT_LE(tilemap.imageListWindow.rowEnd - tilemap.imageListWindow.y0, 149);
    EXPECT_LE(Recorder().Lines("DrawImage").size(), 3u * 150u * 150u);
}

TEST_F(ImageListTest, CachedEmptyRunsDrawWhatARebuildDraws)
{
    // A sparse map: most cells empty on every layer.
    MapData map = gamekit::OpenMap(30, 20);
    for (auto& layer : map.Layers) std::fill(layer.Chips().begin(), layer.Chips().end(), 100'000);
    map.Layers[0][2][1] = 0;
    map.Layers[0][9][1] = 1;
    map.Layers[1][25][1] = 0;
    map.Layers[2][7][5] = 304'444;
    gamekit::ShowMap(map, gamekit::FixtureTileSet());
    Tilemap tilemap;
    auto draws = [&](bool rebuild) {
        if (rebuild) GameMap.tilemapCacheRedraw = 1;
        Recorder().log.clear();
        DrawFrame(tilemap);
        return Recorder().Lines("DrawImage ");
    };
    const auto rebuilt = draws(true);
    EXPECT_EQ(rebuilt.size(), 3u);  // (25, 1) is off the screen
    EXPECT_EQ(draws(false), rebuilt);
    EXPECT_EQ(draws(false), rebuilt);
    // A changed tile with the redraw flag (as the tile change sets it).
    GameMap.data.Layers[0][12][3] = 0;
    GameMap.tilemapCacheRedraw = 1;
    const auto changed = draws(false);
    EXPECT_EQ(changed.size(), 4u);
    EXPECT_EQ(GameMap.tilemapCacheRedraw, 0);
    // Scrolled: the table follows the window's first cell.
    GameMap.displayX = 4 * 5 * T;
    const auto scrolled = draws(false);
    EXPECT_EQ(scrolled, draws(true));
    EXPECT_EQ(scrolled.size(), 4u);
}

TEST_F(ImageListTest, NoZoomAndAFarCentreAreSafe)
{
    Tilemap tilemap;
    GameMap.zoom = 0;
    DrawFrame(tilemap);
    EXPECT_TRUE(Recorder().Lines("DrawImage").empty());
    for (int32_t centre : {2'000'000'000, -2'000'000'000}) {
        for (int32_t zoom : {50, 400, 2'000'000'000}) {
            GameMap.zoom = zoom;
            GameMap.zoomCentreX = GameMap.zoomCentreY = centre;
            DrawFrame(tilemap);
        }
    }
    GameMap.displayX = -4 * 1000 * T;
    GameMap.zoom = 100;
    DrawFrame(tilemap);
    EXPECT_TRUE(testsupport::TakeReports().empty());
}

} // namespace
