// Whole map frames, drawn as the scene draws them, against golden images
// (T 32, 640 x 480, a 20 x 15 map). Characters are placed by hand.
#include <gtest/gtest.h>

#include <memory>

#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"
#include "runtime/main_scene.h"
#include "tests/map/map_drawing_fixture.h"

namespace {

constexpr int T = 32;
constexpr int32_t ABOVE_CHIP = 9;  // flag 0x10
constexpr int32_t ROW_CHIP = 11;   // flag 0x100

class MapGoldenTest : public MapDrawingTest {
public:
    void SetUp() override
    {
        MapDrawingTest::SetUp();
        if (IsSkipped()) return;
        BasicGameData.CharacterPatterns() = 3;
        BasicGameData.CharacterExtraGraphic() = 0;
        WriteData("CharaChip/hero.png", gamekit::CharacterSheetPng(3, 4, 32, 48));
        WriteData("CharaChip/npc.png", gamekit::CharacterSheetPng(3, 4, 24, 40));
        WriteData("MapChip/water.png", gamekit::AutotilePng(3, T));
        WriteData("Fog/grid.png", gamekit::GridPng(640, 480, 40));
        MapData map = gamekit::OpenMap(20, 15);
        for (int x = 0; x < 20; ++x) {
            map.Layers[0][static_cast<size_t>(x)][0] = 1;
            map.Layers[1][static_cast<size_t>(x)][6] = ROW_CHIP;
        }
        map.Layers[1][4][3] = ABOVE_CHIP;
        map.Layers[2][4][3] = 10;
        map.Layers[1][10][10] = 2 * 100'000 + 1234;
        map.Layers[1][11][10] = 2 * 100'000 + 3344;
        TileSet t = TilesetWithImage();
        t.Files[1] = "MapChip/water.png";
        t.TileFlags[ABOVE_CHIP + 32] = 0x10;
        t.TileFlags[ROW_CHIP + 32] = 0x100;
        gamekit::ShowMap(map, t);
        Hero.eightDirectionFacing = 0;
        Hero.SetGraphic("CharaChip/hero.png");
        Hero.MoveTo(4, 3, 0);
        MapEvent record;
        record.Id = 0;
        GameMap.events.emplace_back(1, record);
        Game_Event& above = GameMap.events.back();
        above.eightDirectionFacing = 0;
        above.passThrough = 0;
        above.SetGraphic("CharaChip/npc.png");
        // Half way down to row 6: the row-6 tiles cover its feet.
        above.MoveTo(7, 5, 0);
        above.realY += 4 * T / 2;
        GameMap.events.emplace_back(1, record);
        Game_Event& below = GameMap.events.back();
        below.eightDirectionFacing = 0;
        below.passThrough = 0;
        below.SetGraphic("CharaChip/npc.png");
        below.direction = 8;
        below.MoveTo(9, 7, 0);  // it covers the row-6 tiles
        scene_ = std::make_unique<MainScene>();
    }

    void TearDown() override
    {
        scene_.reset();
        MapDrawingTest::TearDown();
    }

    std::vector<uint8_t> Frame()
    {
        ClearScreen();
        scene_->tilemap.scrollX = GameMap.displayX / 4;
        scene_->tilemap.scrollY = GameMap.displayY / 4;
        scene_->DrawMap();
        return Screen();
    }

    std::unique_ptr<MainScene> scene_;
};

TEST_F(MapGoldenTest, LayersAndCharactersStandInTheirOrder)
{
    const auto screen = Frame();
    EXPECT_TRUE(testsupport::MatchesGolden("map/layers_and_characters", screen, 640, 480));
    // The tile above characters and the plain tile over it hide the hero.
    EXPECT_TRUE(Shows(screen, 4 * T + 16, 3 * T + 16, gamekit::ChipColour(10)));
    // The row of 0x100 tiles covers the character above it, and the one
    // below covers the row.
    EXPECT_TRUE(Shows(screen, 7 * T + 16, 6 * T + 4, gamekit::ChipColour(ROW_CHIP)));
    EXPECT_TRUE(Shows(screen, 9 * T + 16, 6 * T + 30, gamekit::SheetCellColour(11)));
    // The hero's head above the covering tile.
    EXPECT_TRUE(Shows(screen, 4 * T + 16, 3 * T - 8, gamekit::SheetCellColour(2)));
}

TEST_F(MapGoldenTest, ZoomScalesAboutTheCentreAndZeroHidesTheMap)
{
    GameMap.zoom = 150;
    GameMap.zoomCentreX = 320;
    GameMap.zoomCentreY = 240;
    EXPECT_TRUE(testsupport::MatchesGolden("map/zoom_150", Frame(), 640, 480));
    GameMap.zoom = 0;
    const auto screen = Frame();
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 640; x += 41) ASSERT_TRUE(Shows(screen, x, y, BLACK));
}

TEST_F(MapGoldenTest, APanoramaFollowsTheMapByItsParallax)
{
    for (const int parallax : {0, 1, 2, -1}) {
        SystemState.panoramaName = "Fog/grid.png\n3\n2\n" + std::to_string(std::abs(parallax));
        Display.PanoramaChanged = 1;
        SystemState.panoramaNumber = -1;
        scene_->panorama = PanoramaLayer();
        Frame();
        SystemState.panoramaExtra = parallax;
        GameMap.displayX = 0;
        for (int frame = 0; frame < 100; ++frame) {
            GameMap.displayX += 4 * 3;  // the view moves 3 pixels a frame
            scene_->panorama.UpdateScroll();
        }
        // The panorama alone, without the map over it.
        ClearScreen();
        scene_->panorama.Draw();
        EXPECT_TRUE(testsupport::MatchesGolden("map/panorama_parallax_" + std::to_string(parallax + 1), Screen(), 640,
                                               480))
            << parallax;
    }
}

} // namespace
