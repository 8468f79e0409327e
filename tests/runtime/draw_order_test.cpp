// The character draw order: bands by screen row, three lists, and the tile
// rows of the middle pass between the bands. Characters are placed by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "runtime/main_scene.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/test_game.h"

namespace {

constexpr int T = 32;

class DrawOrderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        gamekit::StartInMemoryGame();
        gamekit::ShowMap(gamekit::OpenMap(20, 30), gamekit::FixtureTileSet());
        scene = std::make_unique<MainScene>();
        // The followers below the rows drawn, so they are left out, unless
        // a test puts them elsewhere.
        for (auto& follower : Hero.followers) SetBase(follower, 800);
    }
    void TearDown() override { scene.reset(); }

    // Puts a character's screen base row at `base` pixels.
    static void SetBase(Game_Character& c, int base) { c.realY = (base - T) * 4; }

    Game_Event& AddEvent(int base, bool passThrough = false, bool above = false)
    {
        Game_Event& e = GameMap.events.emplace_back();
        SetBase(e, base);
        e.passThrough = passThrough ? 1 : 0;
        e.aboveOthers = above ? 1 : 0;
        return e;
    }

    // The whole iteration for row offset `offset`, at most `limit` items.
    std::vector<int> Order(int offset, size_t limit = 100000)
    {
        scene->BuildCharacterDrawOrder();
        std::vector<int> items;
        for (int code; items.size() < limit && (code = scene->NextCharacterDrawItem(offset)) != DRAW_ITEM_END;)
            items.push_back(code);
        return items;
    }

    // The items that are characters, in order.
    std::vector<int> Characters(int offset)
    {
        std::vector<int> out;
        for (int code : Order(offset))
            if (code > DRAW_ITEM_TILE_ROW) out.push_back(code);
        return out;
    }

    std::unique_ptr<MainScene> scene;
};

TEST_F(DrawOrderTest, TileRowsFollowEveryTilesWorthOfBands)
{
    SetBase(Hero, 100);  // band 25
    for (auto& follower : Hero.followers) SetBase(follower, T);  // band 8
    const auto items = Order(0, 11);
    const int H = GameMap.GetHeight();
    EXPECT_EQ(items, (std::vector<int>{DRAW_ITEM_TILE_ROW - (H - 1), -15, -14, -13, -12, -11, DRAW_ITEM_TILE_ROW,
                                       DRAW_ITEM_TILE_ROW - 1, DRAW_ITEM_TILE_ROW - 2, DRAW_ITEM_HERO,
                                       DRAW_ITEM_TILE_ROW - 3}));
}

TEST_F(DrawOrderTest, TheHeroIsNeverCulledAnEventAboveTheScreenIs)
{
    SetBase(Hero, -10);
    AddEvent(-3);  // within the first band
    AddEvent(-4);  // a band above the screen
    const auto chars = Characters(0);
    EXPECT_EQ(chars, (std::vector<int>{0, DRAW_ITEM_HERO}));
}

TEST_F(DrawOrderTest, ListsAndBandsOrderTheCharacters)
{
    AddEvent(200, true);            // 0: passes through, drawn first
    AddEvent(100);                  // 1
    AddEvent(100);                  // 2: same band, map order
    AddEvent(60, false, true);      // 3: above others, drawn last
    SetBase(Hero, 100);
    SetBase(Hero.followers[1], 100);
    EXPECT_EQ(Characters(0), (std::vector<int>{0, 1, 2, -12, DRAW_ITEM_HERO, 3}));
    // A hero above others takes the followers with it, ahead of the
    // events of that list.
    Hero.aboveOthers = 1;
    SetBase(Hero, 60);
    SetBase(Hero.followers[1], 60);
    EXPECT_EQ(Characters(0), (std::vector<int>{0, 1, 2, -12, DRAW_ITEM_HERO, 3}));
    SetBase(GameMap.events[1], 300);
    EXPECT_EQ(Characters(0), (std::vector<int>{0, 2, 1, -12, DRAW_ITEM_HERO, 3}));
}

TEST_F(DrawOrderTest, AMapNoTallerThanTheScreenGetsTwoTilesOfBands)
{
    for (const auto& [height, buckets] : {std::pair{30, 1 + 8 * 31}, {16, 1 + 8 * 17}, {15, 1 + 8 * 16 + 16},
                                         {4, 1 + 8 * 5 + 16}}) {
        gamekit::ShowMap(gamekit::OpenMap(20, height), gamekit::FixtureTileSet());
        scene->BuildCharacterDrawOrder();
        for (const auto& list : scene->drawBuckets) EXPECT_EQ(list.size(), static_cast<size_t>(buckets)) << height;
    }
}

TEST_F(DrawOrderTest, ATileSizeSettingStartUpRefusesRunsAt32)
{
    for (int setting : {0, 24}) {
        BasicGameData.TileSizeSetting() = static_cast<int8_t>(setting);
        TileSize = TileSizeForSetting(setting);
        scene = std::make_unique<MainScene>();
        SetBase(Hero, 100);
        EXPECT_EQ(scene->BandPixels, 4);
        const auto items = Order(0);
        EXPECT_FALSE(items.empty());
        EXPECT_EQ(Characters(0), std::vector<int>{DRAW_ITEM_HERO}) << setting;
    }
}

// A zoomed view: 640 x 480, tiles of 32 (bands of 4 pixels, 8 a tile), a
// map of 40 rows (B = 328 bands), the zoom centred on the screen. Events at
// screen base rows on both sides of each edge of the zoomed views; the
// hero at 240, the followers left out of the comparison.
//
// Zoom 50 shows rows -240 to 720, zoom 200 rows 120 to 360. In tile mode 1
// the chip-image-list window starts at row y0 = ((z - 100) x 240 / 32) / z
// - 100 / min(z, 100) - 10: -19 at zoom 50 (E = 152 bands), -8 at zoom 200
// (E = 64). Row limit R: 15 + 2 = 17 rows, in tile mode 1 (480 x 100 / z)
// / 32 + 200 / z = 34 at zoom 50, and at zoom 200 the 17 of the screen
// (the formula's 8 would drop characters on the screen). The walk stops at
// (15 + 30) x 8 = 360 bands, in the scaled view at (30 + 3000 / 50) x 8 =
// 720. An event is placed at bucket E + base / 4 unless that is below 0 or
// base / 4 > 8R.
TEST_F(DrawOrderTest, ZoomedViewsKeepTheCharactersOfTheirRows)
{
    const std::vector<int> bases = {-200, -700, -300, 700, 900, 1150, 100, 300, 400};
    struct Case {
        int tileMode;
        int zoom;
        int scaledView;
        std::vector<int> order;
    };
    const Case cases[] = {
        // E 0, R 17 (136 bands): above the screen, or below row 17, out.
        {0, 50, 0, {6, DRAW_ITEM_HERO, 7, 8}},
        {0, 200, 0, {6, DRAW_ITEM_HERO, 7, 8}},
        // E 152, R 34 (272 bands): -700 is below bucket 0, 1150 beyond R,
        // 900 (bucket 377) beyond the walk's 360.
        {1, 50, 0, {2, 0, 6, DRAW_ITEM_HERO, 7, 8, 3}},
        // The scaled view walks 720 bands: 900 is drawn too.
        {1, 50, 1, {2, 0, 6, DRAW_ITEM_HERO, 7, 8, 3, 4}},
        // E 64, R 17: -300 and -700 below bucket 0, 700 and beyond out.
        {1, 200, 0, {0, 6, DRAW_ITEM_HERO, 7, 8}},
    };
    gamekit::ShowMap(gamekit::OpenMap(20, 40), gamekit::FixtureTileSet());
    for (const Case& c : cases) {
        SCOPED_TRACE("tile mode " + std::to_string(c.tileMode) + ", zoom " + std::to_string(c.zoom) +
                     ", scaled view " + std::to_string(c.scaledView));
        GameMap.events.clear();
        for (int base : bases) AddEvent(base);
        SetBase(Hero, 240);
        scene = std::make_unique<MainScene>();
        SystemState.tileLayerMode = c.tileMode;
        GameMap.zoom = c.zoom;
        GameMap.zoomCentreX = 320;
        GameMap.zoomCentreY = 240;
        // As a frame does: the tiles below the characters first, which
        // work out the window's first row.
        Display.TileMarker = -99999;
        Display.ViewRowOffset = 0;
        if (c.tileMode == 1) scene->tilemap.DrawLayers(0, -1);
        SystemState.drawOrderOption = c.scaledView;
        std::vector<int> order;
        for (int code : Characters(0))
            if (code >= 0 || code == DRAW_ITEM_HERO) order.push_back(code);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(DrawOrderTest, AFarZoomCentreKeepsTheBandsAboveTheScreenBounded)
{
    SystemState.tileLayerMode = 1;
    GameMap.zoom = 50;
    GameMap.zoomCentreY = 2'000'000'000;
    scene->tilemap.DrawLayers(0, -1);
    EXPECT_LT(Display.ViewRowOffset, -1'000'000);
    scene->BuildCharacterDrawOrder();
    EXPECT_EQ(scene->ExtraBands, 150 * 8);
    for (const auto& list : scene->drawBuckets) EXPECT_EQ(list.size(), static_cast<size_t>(150 * 8 + 1 + 8 * 31));
}

TEST_F(DrawOrderTest, ARefreshGivesEveryCharacterItsSpriteInTheScene)
{
    AddEvent(100);
    AddEvent(200);
    scene->panorama.shownNumber = 5;
    scene->panorama.width = 300;
    SystemState.fogExtra = 7;
    scene->RefreshMapGraphics();
    ASSERT_EQ(scene->eventSprites.size(), 2u);
    EXPECT_EQ(GameMap.events[0].sprite, &scene->eventSprites[0]);
    EXPECT_EQ(GameMap.events[1].sprite, &scene->eventSprites[1]);
    EXPECT_EQ(Hero.sprite, &scene->heroSprite);
    ASSERT_EQ(scene->followerSprites.size(), 5u);
    EXPECT_EQ(Hero.followers[4].sprite, &scene->followerSprites[4]);
    // The layers start over: nothing shown yet, 2 x 2 until loaded.
    EXPECT_EQ(scene->panorama.shownNumber, -1);
    EXPECT_EQ(scene->panorama.width, 2);
    EXPECT_EQ(SystemState.fogExtra, 0);
    // Gone with the scene, the characters point at nothing.
    scene.reset();
    EXPECT_EQ(Hero.sprite, nullptr);
    EXPECT_EQ(GameMap.events[1].sprite, nullptr);
}

} // namespace
