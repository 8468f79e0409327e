/*
 * Drives MainScene::UpdateFrame against a RecordingServices that notes each service call as a
 * short string, then compares the notes with the expected order. The tests cover the update order
 * for each data version, how a load, restart or quit raised inside the main interpreter cuts the
 * frame short and skips its draw pass, the order of the draw layers, tone and flash, counters,
 * transitions, first map setup, and the restart setup that reloads common events and resumes
 * sounds. Each test starts from reset globals, one parallel common event numbered 7 and a fresh
 * scene with drawing on. Tests use Only to keep just the calls they check.
 */
#include <gtest/gtest.h>

#include "runtime/main_scene.h"
#include "runtime/run_game.h"
#include "core/startup.h"
#include "data/save/save_slot.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/path_utilities.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "sound/sound_manager.h"
#include "tests/runtime/recording_services.h"
#include "tests/support/sound_recorder.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/map_fixture.h"

namespace {

// Prefixes that pick the update steps out of the whole call list. "load common" and "precompile"
// come from the restart setup. "pictures" also matches the draw pass's layer calls, which
// UpdateCalls removes.
const std::vector<std::string> UPDATE_CALLS = {"map",   "player",  "panorama", "fog",      "download",
                                               "main",  "parallel", "transfer", "choice",  "message",
                                               "pictures", "sound", "clip",    "effects", "load common", "precompile"};

class FrameUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene works on global state (Display, GameMap, SystemState), so a reset before and
        // after each test keeps one test's values out of the next.
        ResetProgramState();
        // Any scene state other than -1 lets the frame run on; -1 is one of the early endings
        // checked in EveryWayOfEndingEarlyDrawsNothing.
        Display.SceneState = 1;
        // A map id of -1 makes the frame set up the booked map first, as
        // NoMapYetSetsUpTheBookedMapFirst shows; 3 skips that step.
        GameMap.mapId = 3;
        // One runner with one interpreter is why "parallel 7" appears right after "main
        // interpreter" in every expected order.
        ParallelCommonEventRunner runner;
        runner.CommonEventNumber = 7;
        runner.Interpreters.emplace_back();
        GameMap.parallelCommonEvents.push_back(runner);
        scene = std::make_unique<MainScene>();
        // With DrawThisFrame on, every frame runs the draw pass;
        // HeldScreenAndUndrawnFramesPresentNothing turns it off.
        scene->DrawThisFrame = true;
    }
    void TearDown() override
    {
        // The scene is destroyed before the globals are reset, the reverse of the order in which
        // SetUp builds them.
        scene.reset();
        ResetProgramState();
    }

    std::vector<std::string> UpdateCalls() const
    {
        // Only keeps any call that starts with a prefix. The erase then removes "pictures 0" and
        // "pictures 1" from DrawPictureLayer and keeps the bare "pictures" from UpdatePictures,
        // because the erase requires the trailing space.
        auto r = Only(services.calls, UPDATE_CALLS);
        // "pictures" also prefixes the picture layers of the draw pass.
        std::erase_if(r, [](const std::string& c) { return c.rfind("pictures ", 0) == 0; });
        return r;
    }

    // Declared before scene, so it registers itself as the frame services before the scene exists
    // and is destroyed only after the scene is gone.
    RecordingServices services;
    std::unique_ptr<MainScene> scene;
};

// The expected lists show two orders. For 231 and 10000, player motion, the scrolls and the
// download poll come before the interpreters, and player input comes after them. For 230, the
// interpreters run first, input and motion go in one call, and panorama, fog and download come
// last.
TEST_F(FrameUpdateTest, UpdateOrderFollowsDataVersion)
{
    struct Case {
        int dataVersion;
        bool endTest;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {231, false, {"map", "player motion", "panorama", "fog", "download", "main interpreter", "parallel 7",
                      "player input", "choice", "message", "pictures", "sound", "clip mouse", "effects"}},
        {230, false, {"map", "main interpreter", "parallel 7", "player input+motion", "choice", "message",
                      "pictures", "sound", "clip mouse", "effects", "panorama", "fog", "download"}},
        {231, true, {"map", "player motion", "panorama", "fog", "download", "main interpreter", "parallel 7"}},
        // The older order's end test also skips the scroll and the download poll.
        {230, true, {"map", "main interpreter", "parallel 7"}},
        {10000, false, {"map", "player motion", "panorama", "fog", "download", "main interpreter", "parallel 7",
                        "player input", "choice", "message", "pictures", "sound", "clip mouse", "effects"}},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so each comparison sees only the frame of that case.
        services.calls.clear();
        // DataVersion() returns a reference that the frame reads back; the value is cast to the
        // stored 16-bit type.
        BasicGameData.DataVersion() = static_cast<int16_t>(c.dataVersion);
        // Cleared because the previous case's hook may have left the flag set.
        SaveLoadedThisFrame = 0;
        // Raising the load flag inside the main interpreter ends the frame right after the
        // parallel events. The lambda captures c by reference, and c is still alive while
        // UpdateFrame runs.
        services.duringMainInterpreter = [&] {
            if (c.endTest) SaveLoadedThisFrame = 1;
        };
        scene->UpdateFrame();
        EXPECT_EQ(UpdateCalls(), c.expected) << "version " << c.dataVersion << " end test " << c.endTest;
    }
}

// A script that both asks for a load and quits in one frame: the quit takes over, so the booked
// load is dropped and neither transition flag is raised.
TEST_F(FrameUpdateTest, AQuittingFrameDropsTheLoadItsScriptAskedFor)
{
    services.duringMainInterpreter = [] {
        SaveLoadedThisFrame = 1;
        SaveManager.pendingLoad = PendingLoad{2, "Save/SaveData02.sav", {}};
        Display.SceneState = -1;
    };
    // Version 250 picks the newer update order, which the expected call list below follows.
    BasicGameData.DataVersion() = 250;
    scene->UpdateFrame();
    EXPECT_FALSE(SaveManager.pendingLoad.has_value());
    EXPECT_EQ(Display.transitionRunning, 0);
    EXPECT_EQ(Display.transitionHeld, 0);
    // The parallel events still had their turn; nothing after them ran.
    EXPECT_EQ(UpdateCalls(), (std::vector<std::string>{"map", "player motion", "panorama", "fog", "download",
                                                       "main interpreter", "parallel 7"}));
}

// Each ender runs inside the main interpreter. For all three, no target, filter, draw or present
// call is made, and a present that was already pending stays pending.
TEST_F(FrameUpdateTest, EveryWayOfEndingEarlyDrawsNothing)
{
    const std::function<void()> enders[] = {
        [] { SaveLoadedThisFrame = 1; },
        [] { Display.RestartPending = 1; },
        [] { Display.SceneState = -1; },
    };
    for (const auto& end : enders) {
        services.calls.clear();
        // All three end conditions are cleared on each pass, so only the current ender is active.
        SaveLoadedThisFrame = 0;
        Display.RestartPending = 0;
        Display.SceneState = 1;
        // Set before the frame to show that an early end leaves a pending present untouched.
        scene->PresentPending = true;
        services.duringMainInterpreter = end;
        scene->UpdateFrame();
        EXPECT_TRUE(Only(services.calls, {"target", "filter", "draw", "present"}).empty());
        // The frame drawn before is shown once more by the next iteration.
        EXPECT_TRUE(scene->PresentPending);
    }
}

// The draw pass is taken from "filter 0" to the end of the call list, so the update calls before
// it are not compared. The expected order is the map, then tone, a one-pixel blended rectangle,
// the capture, picture layer 0, the message and choice windows, picture layer 1, transition, text
// input, status line and debug window, with filter stages 0, 1 and 2 between them.
TEST_F(FrameUpdateTest, DrawPassLayerOrder)
{
    SmoothScaling = 1;
    scene->UpdateFrame();
    auto it = std::find(services.calls.begin(), services.calls.end(), "filter 0");
    ASSERT_NE(it, services.calls.end());
    std::vector<std::string> draw(it, services.calls.end());
    const std::vector<std::string> expected = {
        "filter 0", "clear", "sampling 0", "multiplier 255,255,255", "draw map", "tone",
        "multiplier 255,255,255", "sampling 1", "blend 2,255", "rectangle 0,0,1,1 0", "blend 0,255",
        "filter 1", "capture", "pictures 0", "multiplier 255,255,255", "draw message", "draw choice",
        "pictures 1", "sampling 0", "transition", "text input", "status line", "filter 2", "debug window"};
    EXPECT_EQ(draw, expected);
    // After a full draw, a present is left pending for the loop to make.
    EXPECT_TRUE(scene->PresentPending);
}

// The first multiplier carries 255 plus each negative tone component; positive components stay at
// 255 and are left to the tone pass. For example, G -100 gives 155 and R -255 gives 0.
// All-positive tones emit no first multiplier. The flash opacity is 255 × left / duration: 15/30
// gives 127 (127.5 truncated), and 40/20 gives 510, which is clamped to 255.
TEST_F(FrameUpdateTest, ToneAndFlash)
{
    struct Case {
        int r, g, b;
        int flashLeft, flashTotal;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Darkening goes through the multiplier, brightening is left to the tone.
        {0, -100, 40, 0, 30, {"multiplier 255,155,255", "multiplier 255,255,255", "multiplier 255,255,255"}},
        {10, 20, 30, 0, 30, {"multiplier 255,255,255", "multiplier 255,255,255"}},
        {-255, 0, 0, 0, 30, {"multiplier 0,255,255", "multiplier 255,255,255", "multiplier 255,255,255"}},
        {10, 20, 30, 15, 30, {"multiplier 255,255,255", "multiplier 255,255,255", "blend 1,127", "multiplier 255,255,255"}},
        // A flash without a length is not drawn; an opacity above 255 is clamped.
        {10, 20, 30, 15, 0, {"multiplier 255,255,255", "multiplier 255,255,255"}},
        {10, 20, 30, 40, 20, {"multiplier 255,255,255", "multiplier 255,255,255", "blend 1,255", "multiplier 255,255,255"}},
    };
    for (const auto& c : cases) {
        services.calls.clear();
        SystemState.toneR = static_cast<int16_t>(c.r);
        SystemState.toneG = static_cast<int16_t>(c.g);
        SystemState.toneB = static_cast<int16_t>(c.b);
        SystemState.flashFramesLeft = static_cast<int16_t>(c.flashLeft);
        SystemState.flashDuration = static_cast<int16_t>(c.flashTotal);
        // Out-of-range flash colour components: 300 clamps to 255, -5 to 0, and 16 stays as it is.
        SystemState.flashR = 300;
        SystemState.flashG = -5;
        SystemState.flashB = 16;
        scene->UpdateFrame();
        // Keeping only "blend 1" drops the draw pass's own "blend 2,255" and "blend 0,255" calls.
        auto got = Only(services.calls, {"multiplier", "blend 1"});
        EXPECT_EQ(got, c.expected) << c.r << "," << c.g << "," << c.b << " flash " << c.flashLeft << "/" << c.flashTotal;
    }
    // The flash colour is clamped into 0..255 per component.
    auto rects = Only(services.calls, {"rectangle 0,0,640"});
    ASSERT_EQ(rects.size(), 1u);
    // The colour is packed as 0xRRGGBB from the clamped 255, 0, 16.
    EXPECT_EQ(rects[0], "rectangle 0,0,640,480 " + std::to_string((255u << 16) | (0u << 8) | 16u));
}

// One frame wraps the frame counter from 9,999,999 to 0. It steps the transition from 30 to 29
// frames left, with the draw counter at 28. After 50 more frames, both transition counters stop at
// -10 rather than going on to -21, and the frame counter reads 50.
TEST_F(FrameUpdateTest, CountersAndTransition)
{
    SystemState.frameCounter = 9'999'999;
    Display.transitionFramesLeft = 30;
    FrameStep = 1;
    scene->UpdateFrame();
    EXPECT_EQ(SystemState.frameCounter, 0);
    EXPECT_EQ(Display.transitionFramesLeft, 29);
    EXPECT_EQ(Display.transitionDrawCounter, 28);
    for (int i = 0; i < 50; ++i) scene->UpdateFrame();
    EXPECT_EQ(Display.transitionFramesLeft, -10);
    EXPECT_EQ(Display.transitionDrawCounter, -10);
    EXPECT_EQ(SystemState.frameCounter, 50);
}

// A held transition clears the pending present and skips target, filter and draw calls. A frame
// that is not drawn also clears it.
TEST_F(FrameUpdateTest, HeldScreenAndUndrawnFramesPresentNothing)
{
    Display.transitionHeld = 1;
    scene->PresentPending = true;
    scene->UpdateFrame();
    EXPECT_FALSE(scene->PresentPending);
    EXPECT_TRUE(Only(services.calls, {"target", "filter", "draw"}).empty());

    Display.transitionHeld = 0;
    scene->DrawThisFrame = false;
    scene->PresentPending = true;
    scene->UpdateFrame();
    EXPECT_FALSE(scene->PresentPending);
}

// While a two-phase transition runs, the draw pass keeps only clear, sampling, the transition, the
// status line, the last filter and the debug window. Map, tone, pictures and windows are skipped.
TEST_F(FrameUpdateTest, TwoPhaseTransitionDrawsOnlyTheTransitionWhileItRuns)
{
    Display.transitionTwoPhase = 1;
    Display.transitionRunning = 1;
    scene->UpdateFrame();
    auto it = std::find(services.calls.begin(), services.calls.end(), "filter 0");
    ASSERT_NE(it, services.calls.end());
    std::vector<std::string> draw(it, services.calls.end());
    EXPECT_EQ(draw, (std::vector<std::string>{"filter 0", "clear", "sampling 0", "transition", "status line",
                                              "filter 2", "debug window"}));

    // A two-phase flag that no running transition goes with (a transfer
    // whose transition an open window refused) leaves the frame as usual.
    Display.transitionRunning = 0;
    services.calls.clear();
    scene->UpdateFrame();
    // Seeing "draw map" again shows the full draw pass is back.
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "draw map"), services.calls.end());
}

// The map and tile files are written into a temporary game folder. Map 4 is registered as the
// given .mps file. With no map loaded and map 4 booked, the first noted call is "transfer".
// RecordingServices passes that call on to the base, which loads the map, so GameMap.mapId ends as
// 4.
TEST_F(FrameUpdateTest, NoMapYetSetsUpTheBookedMapFirst)
{
    testsupport::TempFolder game("map");
    gamekit::WriteMapFiles(game.Path(), "Four.mps", gamekit::OpenMap(6, 5), gamekit::FixtureTileSet());
    // DataFolderPath ends in "Data/" so that the map file path set below resolves inside the
    // temporary folder.
    DataFolderPath = game.Str() + "Data/";
    gamekit::SetMapSettings(4, "MapData/Four.mps");
    GameMap.mapId = -1;
    Display.TransferMapId = 4;
    scene->UpdateFrame();
    ASSERT_FALSE(services.calls.empty());
    EXPECT_EQ(services.calls.front(), "transfer");
    EXPECT_EQ(GameMap.mapId, 4);
}

// Builds the database the restart's sound resume writes into. Type 1 goes with sound kind 0 and
// type 2 with kind 1, as the test below reads them. Each type has four item codes and 13 rows. A
// pending restart makes every frame start with the restart setup.
class RestartSetupTest : public FrameUpdateTest {
protected:
    void SetUp() override
    {
        FrameUpdateTest::SetUp();
        // System database types 1 and 2: the sound lists, items name, volume,
        // tempo, loop; 3 game rows and 10 spare rows.
        SystemDatabase.typeData.resize(3);
        for (int t = 1; t <= 2; ++t) {
            auto& type = SystemDatabase.typeData[static_cast<size_t>(t)];
            type.itemCodes = {2000, 1000, 1001, 1002};
            type.rows.resize(13);
        }
        // For kinds 0 and 1, the spare rows start at row 3, just after the game rows;
        // SoundSpareUsed counts the spare rows taken per kind.
        SoundSpareStart = {3, 3, 0};
        SoundSpareUsed = {0, 0, 0};
        DataFolderName = "Data/";
        Display.RestartPending = 1;
    }
};

// A BGM played by name (index -3) is written into the first spare row: name, volume, tempo and
// loop in columns 0 to 3 of type 1, row 3. That takes one spare row. The file does not exist, so
// no handle or cache entry is made, the index becomes -1 and the name is cleared. The restart also
// clears RestartPending and the load flag.
TEST_F(RestartSetupTest, SoundPlayedByNameResumesInASpareRow)
{
    SystemState.currentBgmIndex = -3;
    SystemState.currentBgmName = "x.ogg";
    SystemState.currentBgmVolume = 80;
    SystemState.currentBgmTempo = 110;
    SystemState.currentBgmLoopMs = 5;
    SystemState.currentBgsIndex = 2;  // a listed sound resumes as it is
    // Also set, to show that the restart setup clears the load flag as well.
    SaveLoadedThisFrame = 1;
    scene->UpdateFrame();

    EXPECT_EQ(Only(services.calls, {"load common"}).size(), 1u);
    EXPECT_EQ(SystemDatabase.GetString(1, 3, 0), "x.ogg");
    EXPECT_EQ(SystemDatabase.GetNumber(1, 3, 1), 80);
    EXPECT_EQ(SystemDatabase.GetNumber(1, 3, 2), 110);
    EXPECT_EQ(SystemDatabase.GetNumber(1, 3, 3), 5);
    EXPECT_EQ(SoundSpareUsed[0], 1);
    EXPECT_EQ(SoundSpareUsed[1], 0);
    // x.ogg is not in the game: the spare row is played and holds nothing.
    EXPECT_EQ(MainSoundManager.soundHandles[0][3], 0);
    EXPECT_EQ(SoundShared.SoundNameCache[0].count("Data/x.ogg"), 0u);
    EXPECT_EQ(SystemState.currentBgmIndex, -1);
    EXPECT_EQ(Display.RestartPending, 0);
    EXPECT_EQ(SaveLoadedThisFrame, 0);

    // The failed load left no name to resume by: the next restart stops
    // the music and takes no spare row.
    EXPECT_EQ(SystemState.currentBgmName, "");
    Display.RestartPending = 1;
    SystemState.currentBgmIndex = 3;
    scene->UpdateFrame();
    EXPECT_EQ(SoundSpareUsed[0], 1);
    EXPECT_EQ(SystemState.currentBgmIndex, -1);
}

// The executable folder is switched to a temporary game that holds Data/x.ogg, so the restart can
// load it, and SoundRecorder records the loads. The first restart takes spare row 3 and keeps the
// name. The second reuses the same handle with a single recorded Load, and the use count rises to
// 2. The folder is restored at the end; only EXPECTs come before that.
TEST_F(RestartSetupTest, EachRestartResumesALoadedSoundInTheFirstSpareRow)
{
    testsupport::SoundRecorder recorder;
    testsupport::TempFolder game("restart");
    const std::string savedFolder = GetExeFolderUtf8();
    ExeFolder = game.Str();
    SetExeFolder(ExeFolder);
    DataFolderPath = ExeFolder + DataFolderName;
    gamekit::WriteFileBytes(game.Path() / "Data" / "x.ogg", std::vector<uint8_t>(64, 'x'));
    SystemState.currentBgmIndex = -3;
    SystemState.currentBgmName = "x.ogg";
    SystemState.currentBgmVolume = 80;
    scene->UpdateFrame();
    const int handle = MainSoundManager.soundHandles[0][3];
    EXPECT_NE(handle, 0);
    EXPECT_EQ(SystemState.currentBgmIndex, 3);
    EXPECT_EQ(SystemState.currentBgmName, "x.ogg");
    EXPECT_EQ(SoundSpareUsed[0], 1);

    // The name survives the play: a second restart enters it in the same
    // row again, from the cache, and counts one more use.
    Display.RestartPending = 1;
    scene->UpdateFrame();
    EXPECT_EQ(SoundSpareUsed[0], 2);
    EXPECT_EQ(SystemState.currentBgmIndex, 3);
    EXPECT_EQ(MainSoundManager.soundHandles[0][3], handle);
    EXPECT_EQ(testsupport::SoundRecorder::Calls("Load").size(), 1u);
    SetExeFolder(savedFolder);
}

// None of these cases takes a spare row. An empty name at index -3, -1 or a spare row (5) stops
// the sound and sets -1; a game row (2) keeps its index.
TEST_F(RestartSetupTest, EmptyNameOrNoSpareRowsStopTheSound)
{
    struct Case {
        int spareStart;
        int index;
        std::string name;
        int expectedIndex;
    };
    const Case cases[] = {
        {3, -3, "", -1},
        {3, 5, "", -1},      // a spare row without a kept name
        {3, 2, "x.ogg", 2},  // a game row
        {3, -1, "", -1},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each case to reset the globals, rebuild the database and replace
        // the scene with a new one.
        SetUp();
        SoundSpareStart[0] = c.spareStart;
        SoundSpareUsed[0] = 0;
        SystemState.currentBgmIndex = c.index;
        SystemState.currentBgmName = c.name;
        scene->UpdateFrame();
        EXPECT_EQ(SystemState.currentBgmIndex, c.expectedIndex) << c.spareStart << " " << c.index;
        EXPECT_EQ(SoundSpareUsed[0], 0);
    }
}

// The restart setup runs before the frame's own steps. It loads and precompiles common events,
// then updates the map with KeepEventGraphics raised, and the flag is back to 0 afterwards. The
// prefix "map" also matches "map keeping graphics", and "main" matches "main interpreter".
TEST_F(RestartSetupTest, RunsBeforeTheFrameAndUpdatesTheMapKeepingGraphics)
{
    services.calls.clear();
    scene->UpdateFrame();
    auto calls = Only(services.calls, {"load common", "precompile", "map", "main"});
    EXPECT_EQ(calls, (std::vector<std::string>{"load common events", "precompile", "map keeping graphics", "map",
                                               "main interpreter"}));
    EXPECT_EQ(KeepEventGraphics, 0);
}

} // namespace
