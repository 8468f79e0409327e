/*
 * Tests Game_Map on its own: view scrolling with and without looping, screen shake and timed zoom,
 * and, through MapSetupTest, entering a map written to a temporary game folder. MapSetupTest
 * writes One.mps with one named event and loads the tileset list. Each of its tests then registers
 * map settings with SetMapSettings and calls GameMap.Setup or AutoplayAudio, and reads the results
 * back from the globals: loop flags, tile flags, events, panorama state, parallel common events
 * and sound state. The last test loads a demo game's databases and checks what ReloadGameData
 * rebuilds and what it keeps.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/common_event.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/map/map_test_support.h"
#include "data/database.h"
#include "files/path_utilities.h"
#include "sound/sound_manager.h"
#include "tests/support/sound_recorder.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"

namespace {

class MapObjectTest : public ::testing::Test {
protected:
    // A fresh 40 by 30 open map for every test.
    void SetUp() override { map_test::StartWithMap(gamekit::OpenMap(40, 30)); }
};

TEST_F(MapObjectTest, ScrollSpeeds)
{
    // 128 units over 4 gives a speed of 128 / 4 = 32 per frame; the axis with no distance gets
    // speed 1.
    GameMap.StartScroll(128, 0, 4);
    EXPECT_EQ(GameMap.scrollSpeedX, 32);
    EXPECT_EQ(GameMap.scrollSpeedY, 1);
    for (int frame = 1; frame <= 5; ++frame) {
        GameMap.Update();
        // displayX rises by 32 a frame and stops at 128 after the fourth frame.
        EXPECT_EQ(GameMap.displayX, 32 * std::min(frame, 4)) << frame;
    }
    EXPECT_EQ(GameMap.scrollRemainingX, 0);
    GameMap.StartScroll(-128, 0, 8);
    // Going back 128 at 128 / 8 = 16 per frame would take eight frames, but a single update leaves
    // displayX at 0 with nothing left to scroll.
    GameMap.Update();
    EXPECT_EQ(GameMap.displayX, 0);
    EXPECT_EQ(GameMap.scrollRemainingX, 0);
    // No distance: speeds 1, never 0 / 0.
    GameMap.StartScroll(0, 0, 40);
    EXPECT_EQ(GameMap.scrollSpeedX, 1);
    EXPECT_EQ(GameMap.scrollSpeedY, 1);
}

TEST_F(MapObjectTest, ScrollOnALoopingMap)
{
    // One looping map width in real units: 4 * 40 * 32 = 5120.
    const int32_t full = 4 * 40 * TileSize;
    GameMap.loopX = 1;
    GameMap.displayX = full - 16;
    GameMap.StartScroll(64, 0, 8);
    GameMap.Update();
    // The whole 64 is added in one update, and displayX runs past the width (5104 + 64 = 5168)
    // without being reduced.
    EXPECT_EQ(GameMap.displayX, full + 48);
    GameMap.displayX = 16;
    GameMap.StartScroll(-64, 0, 8);
    GameMap.Update();
    // Moving left, 16 - 64 = -48 is brought back into range as full - 48.
    EXPECT_EQ(GameMap.displayX, full - 48);
}

TEST_F(MapObjectTest, ShakeSwingsAndScalesWithFrameStep)
{
    // Shake slot 1 is driven directly; its large duration keeps it going through the five frames.
    Game_Map::Shake& shake = GameMap.shakes[1];
    shake.power = 5;
    shake.speed = 5;
    shake.duration = 100000;
    std::vector<int32_t> values;
    for (int i = 0; i < 5; ++i) {
        GameMap.Update();
        values.push_back(shake.value);
    }
    // At power 5 and speed 5 the value grows by 160 a frame; the direction and the unchanged
    // duration are checked afterwards.
    EXPECT_EQ(values, (std::vector<int32_t>{160, 320, 480, 640, 800}));
    EXPECT_EQ(shake.direction, -1);
    EXPECT_EQ(shake.duration, 100000);
    GameMap.shakes[1] = {};
    shake.power = 5;
    shake.speed = 5;
    shake.duration = 10;
    GameMap.Update();
    // A single update of a fresh shake with duration 10 gives an x offset of 2.
    EXPECT_EQ(GameMap.shakeOffsetX, 2);
    // FrameStep is 2 for the next update, which brings the value to 240.
    FrameStep = 2;
    GameMap.Update();
    EXPECT_EQ(shake.value, 240);
    // A shake whose time is up stops once its value reaches zero.
    shake.duration = 1;
    // With its time up and direction -1, the value falls back; three updates bring it to 0, where
    // it stays.
    shake.direction = -1;
    for (int i = 0; i < 3; ++i) GameMap.Update();
    EXPECT_EQ(shake.value, 0);
}

TEST_F(MapObjectTest, ZoomInterpolates)
{
    GameMap.zoomStart = 100;
    GameMap.zoomTarget = 200;
    GameMap.zoomDuration = 10;
    GameMap.zoomRemaining = 10;
    // Five of ten frames from 100 to 200, taken linearly: 100 + 100 * 5 / 10 = 150.
    for (int i = 0; i < 5; ++i) GameMap.Update();
    EXPECT_EQ(GameMap.zoom, 150);
    // A duration of 0 (from a save) jumps to the target.
    GameMap.zoomDuration = 0;
    GameMap.zoomRemaining = 3;
    GameMap.Update();
    EXPECT_EQ(GameMap.zoom, 200);
}

class MapSetupTest : public MapObjectTest {
protected:
    void SetUp() override
    {
        MapObjectTest::SetUp();
        MapData map = gamekit::OpenMap(12, 10);
        MapEvent sign;
        sign.Id = 3;
        sign.Name = "Sign";
        sign.X = 2;
        sign.Y = 5;
        // The first page's 0x40 route bit shifts the sign up one cell when the map is entered.
        sign.Pages[0].Route.Flags = 0x40;
        map.Events.push_back(sign);
        // Writes One.mps with the fixture tileset into the temporary game folder; DataFolderPath
        // below points at that folder's Data/.
        gamekit::WriteMapFiles(game.Path(), "One.mps", map, gamekit::FixtureTileSet());
        DataFolderPath = game.Str() + "Data/";
        // The written tileset list must load with exactly one entry.
        ASSERT_EQ(TileSetList.Load(), 1);
    }
    testsupport::TempFolder game{"map"};
};

TEST_F(MapSetupTest, SetupEntersTheMap)
{
    // Map 1 reads One.mps; with these settings both loopX and loopY come out as 1.
    gamekit::SetMapSettings(1, "MapData/One.mps", {-1, -1, 3, -1});
    // displayX is set to 44 first, so the check below shows that Setup resets the view to 0.
    GameMap.displayX = 44;
    GameMap.Setup(1);
    EXPECT_EQ(GameMap.mapId, 1);
    EXPECT_EQ(GameMap.GetWidth(), 12);
    EXPECT_EQ(GameMap.displayX, 0);
    EXPECT_EQ(GameMap.loopX, 1);
    EXPECT_EQ(GameMap.loopY, 1);
    EXPECT_EQ(GameMap.tileFlags[gamekit::FIXTURE_WALL + 32], 0x0F);
    EXPECT_EQ(GameMap.tilesetImageName, "MapChip/fixture.png");
    ASSERT_EQ(GameMap.events.size(), 1u);
    EXPECT_EQ(GameMap.events[0].id, 3);
    // The sign at tile (2, 5) starts at cell (4, 10), and the 0x40 bit makes its row 9.
    EXPECT_EQ(GameMap.events[0].cellX, 4);
    // The first page's option moves the event half a tile up.
    EXPECT_EQ(GameMap.events[0].cellY, 9);
    // Events are also indexed by name, mapping "Sign" to id 3.
    EXPECT_EQ(GameMap.eventNameIndex.at("Sign"), 3);
}

TEST_F(MapSetupTest, AMissingMapEndsTheGameAndChangesNothing)
{
    gamekit::SetMapSettings(1, "MapData/One.mps");
    GameMap.Setup(1);
    gamekit::SetMapSettings(2, "MapData/Missing.mps");
    Display.SceneState = 1;
    GameMap.displayX = 12;
    // Setup of map 2 fails to find its file.
    GameMap.Setup(2);
    EXPECT_EQ(Display.SceneState, -1);
    // The failure exit can be taken once; the second call reports false.
    EXPECT_TRUE(TakeMapFailureExit());
    EXPECT_FALSE(TakeMapFailureExit());
    // Map 1 stays in place, with the same id, width, view and single event.
    EXPECT_EQ(GameMap.mapId, 1);
    EXPECT_EQ(GameMap.GetWidth(), 12);
    EXPECT_EQ(GameMap.displayX, 12);
    EXPECT_EQ(GameMap.events.size(), 1u);
}

TEST_F(MapSetupTest, PanoramaTexts)
{
    struct Case {
        std::string text;
        std::string file;
        int32_t number, x, y, parallax;
    };
    // Text split at CRLF gives the file, x scroll, y scroll and parallax, in that order; empty
    // text clears the name and sets the number to -1; text without line breaks is taken whole as
    // the file name, digits included, and the other values are 0.
    const Case cases[] = {
        {"sky.png\r\n2\r\n3\r\n4", "sky.png", 5, 2, 3, 4},
        {"", "", -1, 0, 0, 0},
        {"12sky.png", "12sky.png", 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The number is 5 before each case: a named panorama keeps it, and an empty text replaces
        // it with -1.
        SystemState.panoramaNumber = 5;
        gamekit::SetMapSettings(1, "MapData/One.mps", {-1, -1, 0, -3}, {"", "", c.text});
        GameMap.Setup(1);
        EXPECT_EQ(SystemState.panoramaName, c.file) << c.text;
        EXPECT_EQ(SystemState.panoramaNumber, c.number) << c.text;
        EXPECT_EQ(SystemState.panoramaScrollX, c.x) << c.text;
        EXPECT_EQ(SystemState.panoramaScrollY, c.y) << c.text;
        EXPECT_EQ(SystemState.panoramaExtra, c.parallax) << c.text;
        // The change flag is raised only when a file is named.
        EXPECT_EQ(Display.PanoramaChanged, c.file.empty() ? 0 : 1) << c.text;
    }
}

TEST_F(MapSetupTest, ASecondSetupKeepsParallelCommonEventsRunning)
{
    // Trigger 0x03 on common event 2 gives the map one parallel runner after Setup.
    CommonEventList[2].Trigger = 0x03;
    gamekit::SetMapSettings(1, "MapData/One.mps");
    GameMap.Setup(1);
    ASSERT_EQ(GameMap.parallelCommonEvents.size(), 1u);
    ASSERT_EQ(GameMap.parallelCommonEvents[0].Interpreters.size(), 1u);
    // The runner's position is set to 7, so the check below shows that a second Setup of the same
    // map keeps the runner instead of restarting it.
    GameMap.parallelCommonEvents[0].Interpreters[0].pc = 7;
    GameMap.Setup(1);
    ASSERT_EQ(GameMap.parallelCommonEvents.size(), 1u);
    ASSERT_EQ(GameMap.parallelCommonEvents[0].Interpreters.size(), 1u);
    EXPECT_EQ(GameMap.parallelCommonEvents[0].Interpreters[0].pc, 7);
}

TEST_F(MapSetupTest, AnUnknownTilesetTakesTheDefault)
{
    MapData map = gamekit::OpenMap(4, 4);
    // Tileset 99 is not in the loaded list, which has a single entry.
    map.Header.TilesetNumber = 99;
    gamekit::WriteMapFiles(game.Path(), "Odd.mps", map, gamekit::FixtureTileSet());
    gamekit::SetMapSettings(1, "MapData/Odd.mps");
    GameMap.Setup(1);
    EXPECT_EQ(GameMap.mapId, 1);
    // The map still loads, and its tile flags equal those of a default TileSet.
    EXPECT_EQ(GameMap.tileFlags, TileSet().TileFlags);
}

TEST_F(MapSetupTest, MapMusicStartsByNumberOrByName)
{
    // Both BGM and BGS are set to -3, each with a name: town.ogg and wind.ogg.
    gamekit::SetMapSettings(1, "MapData/One.mps", {-3, -3, 0, -1}, {"town.ogg", "wind.ogg", ""});
    GameMap.Setup(1);
    testsupport::SoundRecorder recorder;
    SystemState.bgmMasterVolume = 50;
    // Sound lists 1 to 3 need entries, and each gets 15 rows so that row 5 exists.
    if (SystemDatabase.typeData.size() < 4) SystemDatabase.typeData.resize(4);
    for (size_t t = 1; t <= 3; ++t) {
        SystemDatabase.typeData[t].itemCodes = {2000, 1000, 1001, 1002};
        SystemDatabase.typeData[t].rows.resize(15);
    }
    // The spare rows start at 5 in each list and none are used, so a name goes into row 5.
    SoundSpareStart = {5, 5, 5};
    SoundSpareUsed = {0, 0, 0};
    const int bgmSpare = 5, bgsSpare = 5;
    GameMap.AutoplayAudio();
    // Each name is entered in its list's first spare row and played there;
    // the volume comes in at once.
    EXPECT_EQ(SystemDatabase.GetString(1, bgmSpare, 0), "town.ogg");
    // A missing BGS while none plays counts as the one playing: nothing is
    // entered.
    EXPECT_EQ(SystemDatabase.GetString(2, bgsSpare, 0), "");
    // The base volume is 100, and with no fade frames left and a fade duration of 1, the BGM
    // volume equals the master volume of 50.
    EXPECT_EQ(SoundShared.CurrentBgmBaseVolume, 100);
    EXPECT_EQ(MainSoundManager.bgmFadeFramesLeft, 0);
    EXPECT_EQ(MainSoundManager.bgmFadeDuration, 1);
    EXPECT_EQ(MainSoundManager.bgmVolume, 50);
    EXPECT_EQ(MainSoundManager.bgsFadeFramesLeft, 0);

    // By number: BGM 2 is recorded as the current index, and BGS -1 stays -1.
    gamekit::SetMapSettings(1, "MapData/One.mps", {2, -1, 0, -1});
    GameMap.AutoplayAudio();
    EXPECT_EQ(SystemState.currentBgmIndex, 2);
    EXPECT_EQ(SystemState.currentBgsIndex, -1);
}

// The name's sound is missing, so it counts as the one playing and the
// name is dealt with: the background sound is silenced all the same,
// unless the wanted one is a by-name sound of a loaded game.
TEST_F(MapSetupTest, ABackgroundSoundDealtWithByNameIsSilencedUnlessALoadWantsOneByName)
{
    constexpr int32_t NO_MUSIC_CHANGE = -2;
    // The BGM is left alone, and the BGS is wanted by name as wind.ogg.
    gamekit::SetMapSettings(1, "MapData/One.mps", {NO_MUSIC_CHANGE, -3, 0, -1}, {"", "wind.ogg", ""});
    GameMap.Setup(1);
    testsupport::SoundRecorder recorder;
    struct Case {
        int32_t wanted;
        int32_t after;
    };
    // Wanted 7, a by-number sound, is silenced to -1; wanted -3, the by-name value a loaded game
    // carries, stays -3.
    for (const Case c : {Case{7, -1}, Case{-3, -3}}) {
        SystemState.currentBgsIndex = c.wanted;
        // Handle 0 means no background sound is playing, so the missing one counts as playing.
        MainSoundManager.currentBgsHandle = 0;
        GameMap.AutoplayAudio();
        EXPECT_EQ(SystemState.currentBgsIndex, c.after) << c.wanted;
    }
}

TEST_F(MapSetupTest, ReloadRebuildsFromTheFilesAndKeepsTheView)
{
    gamekit::WriteDemoGame(game.Path());
    // The databases are read from the game folder.
    struct GameFolder {
        std::string saved = ExeFolder;
        // Restores the executable folder when the test ends, even when an assert returns early.
        ~GameFolder() { SetExeFolder(saved); }
    } folder;
    SetExeFolder(game.Str());
    // The databases are read from the demo game, which ExeFolder now points to.
    ASSERT_TRUE(LoadDatabases(false));
    GameMap.Setup(0);
    ASSERT_EQ(GameMap.mapId, 0);
    // A runner for common event 9 and a moved view form state that the reload must either replace
    // or keep.
    ParallelCommonEventRunner stale;
    stale.CommonEventNumber = 9;
    GameMap.parallelCommonEvents = {stale};
    GameMap.displayX = 40;
    GameMap.displayY = 24;
    // Names and imports of the list before the reload must not survive it.
    CommonEventNameIndex = {{"Imported", 7}};
    ImportedCommonFiles = {{"sub.common", 7}};
    // The reload rebuilds the names, the imports and the parallel runners from the files.
    ReloadGameData();
    EXPECT_EQ(CommonEventNameIndex, (std::map<std::string, int32_t>{
                                        {"Start", 0}, {"Clock", 1}, {"Name Entry", 2}, {"Greeting", 3}, {"Wipe", 4}, {"Music", 5},
                                        {"Movie", 6}}));
    EXPECT_TRUE(ImportedCommonFiles.empty());
    EXPECT_EQ(GameMap.mapId, 0);
    // The map id and the view are kept across the reload.
    EXPECT_EQ(GameMap.displayX, 40);
    EXPECT_EQ(GameMap.displayY, 24);
    // The demo's common events 1, 2, 4, 5 and 6 run in parallel.
    ASSERT_EQ(GameMap.parallelCommonEvents.size(), 5u);
    EXPECT_EQ(GameMap.parallelCommonEvents[0].CommonEventNumber, 1);
    EXPECT_EQ(GameMap.parallelCommonEvents[1].CommonEventNumber, 2);
    EXPECT_EQ(GameMap.parallelCommonEvents[2].CommonEventNumber, 4);
    EXPECT_EQ(GameMap.parallelCommonEvents[3].CommonEventNumber, 5);
    EXPECT_EQ(GameMap.parallelCommonEvents[4].CommonEventNumber, 6);
    EXPECT_EQ(SystemState.panoramaNumber, -1);
}

} // namespace
