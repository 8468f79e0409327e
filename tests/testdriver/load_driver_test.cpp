// Loading a save in a whole game run headless: a start event saves and
// then changes the game, a script loads the save (from a parallel common
// event, or deep in calls made by a parallel map event), and the frames
// around the load are watched from the driver's frame hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/common_event.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/picture_list.h"
#include "platform/log.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

using gamekit::Cmd;

constexpr int32_t V1 = 2'000'001;
constexpr int32_t STARTED = 2'000'098;
constexpr int32_t SAVED_SLOT = 2;
constexpr int32_t LATER_SLOT = 3;
// Where the start event puts the hero and picture 1 before it saves (tiles
// and pixels), and where it sends them afterwards.
constexpr int32_t SAVED_X = 6, SAVED_Y = 5;
constexpr int32_t PICTURE_X = 100, PICTURE_Y = 60;
constexpr int32_t MOVED_PICTURE_X = 300, MOVED_PICTURE_Y = 200;
constexpr int32_t FIELD_X = 30, FIELD_Y = 20;
constexpr int FRAMES = 40;

// Lines the scripts write as message boxes: each command after a load on
// the loader's call chain, and a parallel common event numbered after the
// loader.
constexpr const char* AFTER_LOAD = "after the load";
constexpr const char* LATER_EVENT = "later parallel event";

enum class Loader { ParallelCommonEvent, DeepInAParallelMapEvent };

Cmd Set(int32_t variable, int32_t value) { return Cmd(121, {variable, value, 0, 0}); }
Cmd Save(int32_t slot) { return Cmd(220, {0, slot}); }
Cmd Load(int32_t slot) { return Cmd(220, {1, slot}); }
Cmd Call(int32_t commonEvent) { return Cmd(210, {500'000 + commonEvent, 0}); }
Cmd Box(const std::string& text) { return Cmd(106, {}, 0, {"MessageBox:" + text}); }
Cmd ShowPicture(int32_t x, int32_t y)
{
    constexpr int32_t NEUTRAL_COLOUR = 0x646464;
    return Cmd(150, {0, 1, 0, 1, 1, 1, 255, x, y, 100, 0, 0, NEUTRAL_COLOUR}, 0, {gamekit::DEMO_PICTURE_FILE});
}
Cmd TransferHero(int32_t x, int32_t y, int32_t map) { return Cmd(130, {-1, x, y, map}); }

CommonEventData Event(int32_t id, uint8_t trigger, int32_t conditionVariable, int32_t conditionValue,
                      const std::vector<Cmd>& commands)
{
    CommonEventData e;
    e.Id = id;
    e.Name = "Event" + std::to_string(id);
    e.Trigger = trigger;
    e.ConditionVariable = conditionVariable;
    e.ConditionValue = conditionValue;
    e.Commands = gamekit::MakeCommands(commands);
    return e;
}

// The demo's maps and images with these scripts:
//  0 (autorun once): the hero to (SAVED_X, SAVED_Y) of map 0; the door
//    opened; picture 1 at (PICTURE_X, PICTURE_Y); V1 := 5; save slot 2;
//    V1 := 9; picture 1 moved away; the hero to the field (map 1).
//  1 (parallel while V1 = 9, first loader): load slot 2, then a line.
//  2 (parallel while V1 = 9): a line every frame.
//  3 (parallel while V1 = 5, only after the load): save slot 3, V1 := 6.
//  4 -> 5 -> 6: the second loader's calls, from a parallel event of the
//    field (while V1 = 9): 6 loads slot 2; each caller writes a line after
//    its call.
void WriteLoadGame(const testsupport::TempFolder& game, Loader loader)
{
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);

    constexpr uint8_t AUTORUN_WHILE_EQUAL = 0x21, PARALLEL_WHILE_EQUAL = 0x22, NEVER = 0x20;
    std::vector<CommonEventData> events;
    events.push_back(Event(0, AUTORUN_WHILE_EQUAL, STARTED, 0,
                           {Set(STARTED, 1), TransferHero(SAVED_X, SAVED_Y, 0),
                            Cmd(242, {1, gamekit::DEMO_DOOR_X, gamekit::DEMO_DOOR_Y, 1, 1, 8 + gamekit::FIXTURE_FLOOR}),
                            ShowPicture(PICTURE_X, PICTURE_Y), Set(V1, 5), Save(SAVED_SLOT), Set(V1, 9),
                            ShowPicture(MOVED_PICTURE_X, MOVED_PICTURE_Y),
                            TransferHero(FIELD_X, FIELD_Y, gamekit::DEMO_FIELD_MAP)}));
    const bool first = loader == Loader::ParallelCommonEvent;
    events.push_back(Event(1, first ? PARALLEL_WHILE_EQUAL : NEVER, V1, 9,
                           {gamekit::Wait(3), Load(SAVED_SLOT), Box(AFTER_LOAD)}));
    events.push_back(Event(2, PARALLEL_WHILE_EQUAL, V1, 9, {Box(LATER_EVENT)}));
    events.push_back(Event(3, PARALLEL_WHILE_EQUAL, V1, 5, {Save(LATER_SLOT), Set(V1, 6)}));
    events.push_back(Event(4, NEVER, V1, 0, {Call(5), Box(AFTER_LOAD)}));
    events.push_back(Event(5, NEVER, V1, 0, {Call(6), Box(AFTER_LOAD)}));
    events.push_back(Event(6, NEVER, V1, 0, {Load(SAVED_SLOT), Box(AFTER_LOAD)}));
    gamekit::WriteFileBytes(game.Path() / "Data" / "BasicData" / "CommonEvent.dat",
                            gamekit::WriteCommonEventDat(events));

    if (loader == Loader::DeepInAParallelMapEvent) {
        MapData field = gamekit::DemoFieldMap();
        EventPage page = gamekit::MakePage(2, {gamekit::Wait(3), Call(4), Box(AFTER_LOAD)});
        gamekit::SetPageCondition(page, 0, V1, 2, 9);
        field.Events.push_back(gamekit::MakeMapEvent(1, 0, 0, {page}));
        // The demo's tileset, with its water autotile.
        TileSet tiles = gamekit::FixtureTileSet();
        tiles.Files[1] = gamekit::DEMO_WATER_FILE;
        const std::string file = gamekit::DEMO_FIELD_FILE;
        gamekit::WriteMapFiles(game.Path(), file.substr(file.find('/') + 1), field, tiles);
    }
}

size_t CountLines(const std::string& text)
{
    const std::vector<std::string> lines = platform::LogLines();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == "[Message] " + text; }));
}

// What the frame hook sees at the start of each frame.
struct Seen {
    int32_t mapId = 0;
    int32_t heroX = 0, heroY = 0;
    int32_t v1 = 0;
    int restartPending = 0;
    int loadedThisFrame = 0;
    int transitionRunning = 0;
    size_t afterLoad = 0, laterEvent = 0;
    bool pictureShown = false;
    int32_t pictureX = 0, pictureY = 0;
    int32_t pictureImage = 0;
    int32_t doorChip = -1;
    bool laterSaveExists = false;
};

struct LoadRun {
    testdriver::DriverResult result;
    std::vector<Seen> frames;  // index = frame - 1
    int32_t laterSaveV1 = -1;
};

LoadRun RunLoadGame(const testsupport::TempFolder& game)
{
    LoadRun run;
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = FRAMES;
    o.onFrame = [&](int frame) {
        Seen s;
        s.mapId = GameMap.mapId;
        s.heroX = Hero.cellX;
        s.heroY = Hero.cellY;
        s.v1 = Variables.GetVariable(V1);
        s.restartPending = Display.RestartPending;
        s.loadedThisFrame = SaveLoadedThisFrame;
        s.transitionRunning = Display.transitionRunning;
        s.afterLoad = CountLines(AFTER_LOAD);
        s.laterEvent = CountLines(LATER_EVENT);
        if (const Game_ScreenPicture* p = FindShownPicture(1)) {
            s.pictureShown = true;
            s.pictureX = static_cast<int32_t>(p->x);
            s.pictureY = static_cast<int32_t>(p->y);
            s.pictureImage = p->imageHandle;
        }
        if (GameMap.mapId == 0 && GameMap.data.Layers.size() == 3)
            s.doorChip = GameMap.data.Layers[0][gamekit::DEMO_DOOR_X][gamekit::DEMO_DOOR_Y];
        s.laterSaveExists = std::filesystem::exists(game.Path() / "Save" / "SaveData03.sav");
        run.frames.push_back(s);
        // The later save read back through the game's own reader, at the
        // start of the last frame.
        if (frame == FRAMES) run.laterSaveV1 = ReadSaveNumber(LATER_SLOT, V1, "Save/SaveData");
    };
    run.result = testdriver::RunGameHeadless(o);
    return run;
}

class LoadDriver : public ::testing::TestWithParam<Loader> {};

TEST_P(LoadDriver, ALoadFromAParallelScriptReplacesTheGameAtTheFrameEnd)
{
    testsupport::TempFolder game(GetParam() == Loader::ParallelCommonEvent ? "loadparallel" : "loaddeep");
    WriteLoadGame(game, GetParam());
    const LoadRun run = RunLoadGame(game);
    EXPECT_EQ(run.result.exitStatus, 0);
    for (const std::string& box : run.result.messageBoxes) EXPECT_EQ(box, std::string("[Message] ") + LATER_EVENT);
    for (const std::string& line : run.result.logLines) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(FRAMES));

    // The load frame L: the frame hook of L + 1 finds the load applied.
    const auto applied = std::find_if(run.frames.begin(), run.frames.end(),
                                      [](const Seen& s) { return s.loadedThisFrame != 0; });
    ASSERT_NE(applied, run.frames.end()) << "no load happened";
    const size_t next = static_cast<size_t>(applied - run.frames.begin());
    ASSERT_GE(next, 2u);
    ASSERT_LT(next + 2, run.frames.size());
    const Seen& before = run.frames[next - 1];  // the start of the load frame
    const Seen& after = run.frames[next];       // its end, the start of the next
    const Seen& settled = run.frames[next + 1];

    // Before the load the game had moved on: the field, the picture moved,
    // V1 = 9, the later event running every frame, no later save yet.
    EXPECT_EQ(before.mapId, gamekit::DEMO_FIELD_MAP);
    EXPECT_EQ(before.heroX, 2 * FIELD_X);
    EXPECT_EQ(before.v1, 9);
    EXPECT_EQ(before.pictureX, MOVED_PICTURE_X);
    EXPECT_GT(before.laterEvent, run.frames[next - 2].laterEvent);
    EXPECT_FALSE(before.laterSaveExists);

    // In the load frame neither the loader's chain nor the later event ran
    // on, and never afterwards; the load is applied at its end with a
    // transition, and the restart set-up runs in the next frame.
    EXPECT_EQ(after.afterLoad, 0u);
    EXPECT_EQ(run.frames.back().afterLoad, 0u);
    EXPECT_EQ(after.laterEvent, before.laterEvent);
    EXPECT_EQ(run.frames.back().laterEvent, before.laterEvent);
    EXPECT_EQ(after.restartPending, 1);
    EXPECT_EQ(after.transitionRunning, 1);
    EXPECT_EQ(after.v1, 5);
    EXPECT_EQ(settled.restartPending, 0);
    EXPECT_EQ(settled.loadedThisFrame, 0);

    // The saved map, hero and picture are back: map 0 with the opened
    // door of the save (not the wall of its file), the hero where he was
    // saved, picture 1 at its saved place with its image made again.
    for (const Seen* s : {&after, &settled}) {
        EXPECT_EQ(s->mapId, 0);
        EXPECT_EQ(s->heroX, 2 * SAVED_X);
        EXPECT_EQ(s->heroY, 2 * SAVED_Y);
        EXPECT_EQ(s->doorChip, gamekit::FIXTURE_FLOOR);
        EXPECT_TRUE(s->pictureShown);
        EXPECT_EQ(s->pictureX, PICTURE_X);
        EXPECT_EQ(s->pictureY, PICTURE_Y);
        EXPECT_NE(s->pictureImage, 0);
    }

    // The loaded game goes on: its later save holds the loaded V1.
    EXPECT_TRUE(run.frames.back().laterSaveExists);
    EXPECT_EQ(run.laterSaveV1, 5);
    EXPECT_EQ(run.frames.back().v1, 6);
}

// A game saves with 100 normal variables; an update gives it 300; the old
// save loads into the 300, and the new variables can be written into the
// running game and into the old save alike.
TEST(LoadDriverGrownGame, AnOldSaveLoadsIntoTheVariablesTheGameHasNow)
{
    constexpr int32_t V5 = 2'000'005;
    constexpr int32_t SLOT = 1;
    constexpr int32_t NEW_VARIABLE = 2'000'250, READ_BACK = 2'000'251, WRITTEN_INTO_SAVE = 2'000'150;
    testsupport::TempFolder game("loadgrown");
    gamekit::DemoGameOptions demo;
    demo.greeting = false;
    demo.playMusic = false;
    demo.writeMusic = false;
    demo.writeMidi = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    const auto writeNormalVariables = [&](size_t count) {
        gamekit::DatabaseSpec system = gamekit::DemoSystemDatabase();
        system.types[14].rows.resize(count, gamekit::DatabaseRowSpec{{}, {""}});
        gamekit::WriteDatabaseFiles(game.Path() / "Data" / "BasicData", "SysDataBase", system);
    };
    constexpr uint8_t AUTORUN_WHILE_EQUAL = 0x21;
    writeNormalVariables(100);
    gamekit::WriteCommonEvents(game.Path(), {Event(0, AUTORUN_WHILE_EQUAL, STARTED, 0,
                                                   {Set(STARTED, 1), Set(V5, 55), Save(SLOT)})});
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 10;
    size_t savedVariables = 0;
    o.onFrame = [&](int frame) {
        if (frame == o.frames) savedVariables = Variables.numberSets.at(0).size();
    };
    testdriver::DriverResult first = testdriver::RunGameHeadless(o);
    ASSERT_EQ(first.exitStatus, 0);
    ASSERT_TRUE(std::filesystem::exists(game.Path() / "Save" / "SaveData01.sav"));
    EXPECT_EQ(savedVariables, 100u);

    // The update: 300 normal variables, and scripts that load the save and
    // then use the new variables.
    writeNormalVariables(300);
    gamekit::WriteCommonEvents(
        game.Path(),
        {Event(0, AUTORUN_WHILE_EQUAL, STARTED, 0, {Set(STARTED, 1), Load(SLOT)}),
         Event(1, AUTORUN_WHILE_EQUAL, V5, 55,
               {Set(NEW_VARIABLE, 250), Cmd(222, {77, SLOT, WRITTEN_INTO_SAVE}),
                Cmd(221, {READ_BACK, SLOT, WRITTEN_INTO_SAVE}), Set(V5, 56)})});
    struct Seen {
        size_t normalVariables = 0;
        int32_t v5 = 0, newVariable = 0, readBack = 0, inSave = 0;
    } seen;
    o.frames = 20;
    o.onFrame = [&](int frame) {
        if (frame != o.frames) return;
        seen.normalVariables = Variables.numberSets.at(0).size();
        seen.v5 = Variables.GetVariable(V5);
        seen.newVariable = Variables.GetVariable(NEW_VARIABLE);
        seen.readBack = Variables.GetVariable(READ_BACK);
        SaveManager.Clear();
        seen.inSave = ReadSaveNumber(SLOT, WRITTEN_INTO_SAVE, "Save/SaveData");
    };
    testdriver::DriverResult second = testdriver::RunGameHeadless(o);
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_TRUE(second.messageBoxes.empty());
    for (const std::string& line : second.logLines) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    EXPECT_EQ(seen.v5, 56) << "the loaded game ran its script to the end";
    EXPECT_EQ(seen.normalVariables, 300u);
    EXPECT_EQ(seen.newVariable, 250);
    EXPECT_EQ(seen.readBack, 77);
    EXPECT_EQ(seen.inSave, 77);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadDriver,
                         ::testing::Values(Loader::ParallelCommonEvent, Loader::DeepInAParallelMapEvent),
                         [](const ::testing::TestParamInfo<Loader>& info) {
                             return info.param == Loader::ParallelCommonEvent ? std::string("ParallelCommonEvent")
                                                                              : std::string("DeepInAParallelMapEvent");
                         });

} // namespace
