/*
 * Tests PerformHeroTransfer, which moves the hero to the map and cell booked in Display, loads
 * that map, places the view and clears the request. The fixture builds an in-memory game with
 * three map settings: map 2 is 40×30 with one event, map 3 is 10×8, and map 4 names a missing
 * file. SetUp asserts 32-pixel tiles and a 640-pixel-wide screen, because the expected view
 * positions below are worked from those sizes. MainScene::UpdateTransferAndCamera is checked for
 * keeping or rebuilding the event sprites.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/startup.h"
#include "data/tile_set.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "runtime/main_scene.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/test_game.h"

namespace {

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gamekit::StartInMemoryGame();
        DataFolderPath = game.Str() + "Data/";
        MapData wide = gamekit::OpenMap(40, 30);
        // A graphicless event-touch event on tile (5, 3) of map 2.
        wide.Events.push_back(gamekit::MakeMapEvent(1, 5, 3, {gamekit::MakePage(4, {gamekit::Wait(1)})}));
        gamekit::WriteMapFiles(game.Path(), "Wide.mps", wide, gamekit::FixtureTileSet());
        gamekit::WriteMapFiles(game.Path(), "Narrow.mps", gamekit::OpenMap(10, 8), gamekit::FixtureTileSet());
        ASSERT_EQ(TileSetList.Load(), 1);
        gamekit::SetMapSettings(2, "MapData/Wide.mps");
        gamekit::SetMapSettings(3, "MapData/Narrow.mps");
        // The settings entry points at a file that is never written, so loading map 4 fails.
        gamekit::SetMapSettings(4, "MapData/Missing.mps");
        ASSERT_EQ(TileSize, 32);
        ASSERT_EQ(DrawScreenWidth / DrawScreenZoom, 640);
        Display.SceneState = 1;
    }

    // Books a transfer the way game code requests one. PerformHeroTransfer reads these fields and
    // clears TransferRequested.
    static void Book(int32_t map, int32_t x, int32_t y)
    {
        Display.TransferRequested = 1;
        Display.TransferMapId = map;
        Display.TransferX = x;
        Display.TransferY = y;
    }

    testsupport::TempFolder game{"transfer"};
};

TEST_F(TransferTest, TheViewCentresOnTheHeroWithinTheMap)
{
    Book(2, 20, 2);
    PerformHeroTransfer(nullptr);
    EXPECT_EQ(Display.TransferRequested, 0);
    EXPECT_EQ(GameMap.mapId, 2);
    EXPECT_EQ(Hero.cellX, 20);
    // 42 * 32 - 1280 = 64. Y = 2 gives a negative value, so the view clamps to 0.
    EXPECT_EQ(GameMap.displayX, 64) << "(2 * 20 + 2) * 32 - 2 * 640";
    EXPECT_EQ(GameMap.displayY, 0) << "clamped at the top";

    Book(2, 79, 59);
    PerformHeroTransfer(nullptr);
    // Cell (79, 59) pushes the view past the map's far edge, so it clamps to (map pixels - screen
    // pixels) * 4 on each axis.
    EXPECT_EQ(GameMap.displayX, (40 * 32 - 640) * 4);
    EXPECT_EQ(GameMap.displayY, (30 * 32 - 480) * 4);

    // A map narrower than the screen stays at 0 unless it loops.
    Book(3, 15, 11);
    PerformHeroTransfer(nullptr);
    // The 10×8 map is smaller than the screen, so both axes stay at 0.
    EXPECT_EQ(GameMap.displayX, 0);
    EXPECT_EQ(GameMap.displayY, 0);
    GameMap.loopX = 1;
    Book(3, 2, 11);
    PerformHeroTransfer(nullptr);
    // With looping on, no clamp applies: (2 * 2 + 2) * 32 - 1280 = -1088.
    EXPECT_EQ(GameMap.displayX, 6 * 32 - 1280);

    SystemState.cameraOffsetX = 16;
    GameMap.loopX = 0;
    Book(2, 40, 2);
    PerformHeroTransfer(nullptr);
    // A camera offset of 16 takes another 64 off the centred position of 82 * 32 - 1280.
    EXPECT_EQ(GameMap.displayX, 82 * 32 - 1280 - 64);
}

TEST_F(TransferTest, AnEventTouchOnTheArrivalCellStartsInTheTransfer)
{
    // Cell (10, 6) is twice the event's tile (5, 3).
    Book(2, 10, 6);
    PerformHeroTransfer(nullptr);
    ASSERT_EQ(GameMap.events.size(), 1u);
    EXPECT_EQ(GameMap.events[0].startFlag, 1);
}

TEST_F(TransferTest, ASameMapTransferKeepsTheEventsAndGathersTheFollowers)
{
    Book(2, 2, 2);
    PerformHeroTransfer(nullptr);
    // Marks the map's event, the followers and the hero's animation state, so the next step can
    // show what a same-map transfer keeps and what it resets.
    GameMap.events[0].opacity = 7;
    Hero.followers[3].cellX = 30;
    Hero.pattern = 0;
    Hero.animationCounter = 3.5;
    Hero.loadedShadowNumber = 4;
    Book(2, 30, 20);
    PerformHeroTransfer(nullptr);
    // The same-map transfer did not reload the events, because the marked opacity survives.
    EXPECT_EQ(GameMap.events[0].opacity, 7);
    EXPECT_EQ(Hero.cellX, 30);
    EXPECT_EQ(Hero.cellY, 20);
    EXPECT_EQ(GameMap.displayX, 62 * 32 - 1280);
    EXPECT_EQ(GameMap.displayY, 42 * 32 - 960);
    for (const Game_Character& f : Hero.followers) EXPECT_EQ(f.cellX, 30);
    // The followers are gathered on the hero's cell, and the trail is refilled to 100 entries.
    EXPECT_EQ(Hero.trail.size(), 100u);
    EXPECT_EQ(Hero.pattern, Hero.pagePattern);
    EXPECT_EQ(Hero.animationCounter, 0.0);
    EXPECT_EQ(Hero.loadedShadowNumber, -1);
}

TEST_F(TransferTest, ANewMapRebuildsTheScenesSpritesAndTheSameMapKeepsThem)
{
    Book(2, 2, 2);
    PerformHeroTransfer(nullptr);
    auto scene = std::make_unique<MainScene>();
    // The first transfer loaded map 2 before the scene was built, so the scene gives its one event
    // a sprite.
    const CharacterSprite* before = GameMap.events[0].sprite;
    ASSERT_NE(before, nullptr);
    Book(2, 4, 4);
    scene->UpdateTransferAndCamera();
    EXPECT_EQ(GameMap.events[0].sprite, before);
    Book(3, 4, 4);
    scene->UpdateTransferAndCamera();
    // Map 3 has no events, so rebuilding for the new map leaves no event sprites.
    EXPECT_TRUE(scene->eventSprites.empty());
    scene.reset();
}

TEST_F(TransferTest, AMissingMapLeavesHeroAndViewAlone)
{
    Book(2, 20, 20);
    PerformHeroTransfer(nullptr);
    const int32_t x = GameMap.displayX, y = GameMap.displayY;
    Book(4, 2, 2);
    PerformHeroTransfer(nullptr);
    // The failed load sets SceneState to -1 and leaves a failure exit to be taken once.
    EXPECT_EQ(Display.SceneState, -1);
    EXPECT_TRUE(TakeMapFailureExit());
    // The map id, the hero's cell and the view are all left exactly as they were before the failed
    // transfer.
    EXPECT_EQ(GameMap.mapId, 2);
    EXPECT_EQ(Hero.cellX, 20);
    EXPECT_EQ(GameMap.displayX, x);
    EXPECT_EQ(GameMap.displayY, y);
}

} // namespace
