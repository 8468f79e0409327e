// The character draw order: bands by screen row, three lists, and the tile
// rows of the middle pass between the bands. Characters are placed by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "map/game_player.h"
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
