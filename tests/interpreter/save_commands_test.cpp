// The save-data commands: which file they name, the refused names, the
// read and write of single variables, and a load that waits for the end of
// the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/startup.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "files/path_utilities.h"
#include "files/text_markers.h"
#include "picture/game_system_state.h"
#include "core/game_ini.h"
#include "sound/sound_manager.h"
#include "core/replay_record.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/picture_list.h"
#include "picture/picture_range.h"
#include "picture/save_slot_world.h"
#include "platform/graphics.h"
#include "runtime/game_state.h"
#include "runtime/load_game.h"
#include "tests/interpreter/harness.h"
#include "tests/picture/recording_graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/sound_recorder.h"
#include "tests/support/file_bytes.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/scramble.h"

namespace interpreter_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t V1 = 2'000'001;
constexpr int32_t V2 = 2'000'002;
constexpr int32_t V5 = 2'000'005;
constexpr int32_t S1 = 3'000'001;
constexpr int32_t SET_CONSTANT = 0x100;

Cmd Save(int32_t fileOperand) { return Cmd(220, {0, fileOperand}); }
Cmd Load(int32_t fileOperand) { return Cmd(220, {1, fileOperand}); }
Cmd Set(int32_t target, int32_t value) { return VariableOperation(target, value, 0, SET_CONSTANT); }

struct SaveCommands : ::testing::Test {
    Harness h;
    fs::path Game() const { return fs::path(ExeFolder); }

    void SetUp() override
    {
        SetExeFolder(ExeFolder);
        // A load enters the saved map from the game's files.
        DataFolderPath = ExeFolder + DataFolderName;
        h.MakeDatabaseType(0, 2, 2);
    }

    // Saves the running game into slot `slot` with V5 = value.
    void SaveWith(int32_t slot, int32_t value)
    {
        h.SetVar(V5, value);
        h.SetCommonEvent(9, {Save(slot)});
        ASSERT_TRUE(h.RunCommonEvent(9));
        ASSERT_TRUE(fs::exists(Game() / "Save" / ("SaveData0" + std::to_string(slot) + ".sav")));
    }
};

TEST_F(SaveCommands, ASlotNumberOrAScriptNameChoosesTheFile)
{
    h.SetText(S1, std::string("Save") + std::string(BACKSLASH_MARKER) + "\\Extra");
    h.SetCommonEvent(1, {Save(3), Save(S1), Cmd(220, {7, 4}), Set(V1, 1)});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_TRUE(fs::exists(Game() / "Save" / "SaveData03.sav"));
    EXPECT_TRUE(fs::exists(Game() / "Save" / "Extra"));
    // Operation 7 does nothing and the event goes on.
    EXPECT_FALSE(fs::exists(Game() / "Save" / "SaveData04.sav"));
    EXPECT_EQ(h.Var(V1), 1);
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SaveCommands, NamesOutsideTheGameFolderAreRefusedBeforeAnyFile)
{
    for (const std::string name : {"../x", "/tmp/x", "C:x"}) {
        SCOPED_TRACE(name);
        h.reports.clear();
        h.SetText(S1, name);
        h.SetCommonEvent(1, {Save(S1), Load(S1), Cmd(221, {V1, S1, V5}), Cmd(222, {42, S1, V5})});
        ASSERT_TRUE(h.RunCommonEvent(1));
        ASSERT_EQ(h.Errors().size(), 4u);
        for (const Report& r : h.Errors()) {
            EXPECT_EQ(r.line1, "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
            EXPECT_EQ(r.line2, name);
            EXPECT_NE(r.line3.find("コモンEv"), std::string::npos);
        }
        EXPECT_FALSE(SaveManager.pendingLoad.has_value());
        EXPECT_TRUE(SaveManager.cache.empty());
    }
    EXPECT_FALSE(fs::exists(Game() / "x"));
    EXPECT_FALSE(fs::exists(Game().parent_path() / "x"));
}

TEST_F(SaveCommands, SingleVariablesAreReadAndWrittenInsideTheSave)
{
    SaveWith(2, 77);
    h.SetVar(V2, V5);
    h.SetText(S1, "word");
    // 221: argument 4 bit 0 takes the reference from the variable V2 names.
    // 222: a string variable writes its text, a literal its number.
    h.SetCommonEvent(1, {Cmd(221, {V1, 2, V2, 1}), Cmd(222, {S1, 2, 3'000'002}), Cmd(222, {42, 2, 2'000'010}),
                         Cmd(221, {3'000'003, 2, 3'000'002})});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(h.Var(V1), 77);
    EXPECT_EQ(h.Text(3'000'003), "word");
    EXPECT_EQ(ReadSaveNumber(2, 2'000'010, "Save/SaveData"), 42);
    // The running game is untouched by either write.
    EXPECT_EQ(h.Var(2'000'010), 0);
    EXPECT_EQ(h.Text(3'000'002), "");
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SaveCommands, ALoadStopsEveryInterpreterUntilTheFrameEnds)
{
    SaveWith(2, 5);
    h.SetVar(V5, 9);
    // The loader would count on in V1; a later parallel event in V2.
    h.SetCommonEvent(1, {Load(2), Set(V1, 1)});
    h.SetCommonEvent(2, {Set(V2, 1)});
    h.AddParallelCommonEvent(1);
    h.AddParallelCommonEvent(2);
    h.RunFrame();
    EXPECT_EQ(SaveLoadedThisFrame, 1);
    ASSERT_TRUE(SaveManager.pendingLoad.has_value());
    EXPECT_EQ(SaveManager.pendingLoad->slot, 2);
    EXPECT_EQ(h.Var(V1), 0);
    EXPECT_EQ(h.Var(V2), 0);
    EXPECT_FALSE(h.Main().IsRunning());
    // Nothing of the save has reached the running game yet.
    EXPECT_EQ(h.Var(V5), 9);
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SaveCommands, AFailedLoadChangesNothingAndTheEventGoesOn)
{
    h.SetVar(V5, 9);
    h.SetCommonEvent(1, {Load(6), Set(V1, 1)});
    ASSERT_TRUE(h.RunCommonEvent(1, 1));
    EXPECT_EQ(h.Var(V1), 1);
    EXPECT_EQ(SaveLoadedThisFrame, 0);
    EXPECT_FALSE(SaveManager.pendingLoad.has_value());
    EXPECT_TRUE(h.Errors().empty());
}

// The plain body of a save file, with seeds 0 (no scramble, no checksum).
std::vector<uint8_t> PlainSave(const fs::path& path)
{
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    const uint8_t seeds[3] = {bytes[0], bytes[3], bytes[9]};
    gamekit::ScrambleBody(bytes, 20, bytes.size(), seeds);
    bytes[0] = bytes[3] = bytes[9] = 0;
    return bytes;
}

TEST_F(SaveCommands, ADamagedOrForeignSaveIsSetAsideAndChangesNothing)
{
    using Bytes = std::vector<uint8_t>;
    // Title "Zorv Demo" at 23 (length at 21), the version after its NUL.
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        const char* line1;
        const char* suffix;
    } cases[] = {
        {"another title", [](Bytes& b) { b[23] = 'X'; }, "【セーブエラー】", ".anotherGame"},
        {"a newer version", [](Bytes& b) { b[23 + b[21]] = 139; }, "【セーブエラー】", ".anotherGame"},
        {"200 trailing bytes", [](Bytes& b) { b.resize(b.size() + 200, 0); },
         "セーブデータが破損しています、.brokenファイルに置き換えました", ".broken"},
        {"a truncated file", [](Bytes& b) { b.resize(b.size() / 2); },
         "セーブデータが破損しています、.brokenファイルに置き換えました", ".broken"},
    };
    SaveWith(2, 5);
    const fs::path path = Game() / "Save" / "SaveData02.sav";
    const Bytes good = PlainSave(path);
    h.AddMapEvent(7, {});
    h.AddParallelCommonEvent(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.damage(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fs::remove(fs::path(path.string() + c.suffix));
        h.reports.clear();
        h.SetVar(V5, 9);
        h.SetVar(V1, 0);
        h.SetCommonEvent(1, {Load(2), Set(V1, 1)});
        ASSERT_TRUE(h.RunCommonEvent(1, 1));
        EXPECT_EQ(h.Var(V1), 1);
        EXPECT_EQ(h.Var(V5), 9);
        EXPECT_EQ(SaveLoadedThisFrame, 0);
        EXPECT_FALSE(SaveManager.pendingLoad.has_value());
        EXPECT_EQ(GameMap.events.size(), 1u);
        EXPECT_EQ(GameMap.parallelCommonEvents.size(), 1u);
        ASSERT_EQ(h.Errors().size(), 1u);
        EXPECT_EQ(h.Errors()[0].line1, c.line1);
        EXPECT_TRUE(fs::exists(fs::path(path.string() + c.suffix)));
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(SaveCommands, ASaveWithoutDatabaseTypesIsNotLoaded)
{
    ChangeableDatabase.typeData.clear();
    ChangeableDatabase.typeDefs.clear();
    SaveWith(4, 3);
    h.SetCommonEvent(1, {Load(4), Set(V1, 1)});
    ASSERT_TRUE(h.RunCommonEvent(1, 1));
    EXPECT_EQ(h.Var(V1), 1);
    EXPECT_FALSE(SaveManager.pendingLoad.has_value());
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "可変DB情報が保存されていないセーブデータを読み込みました、ロード処理中断");
    EXPECT_NE(h.Errors()[0].line2.find("コモンEv"), std::string::npos);
}

// ---- applying a load ----------------------------------------------------------

TEST_F(SaveCommands, TheFrameEndReplacesTheRunningGameByTheSave)
{
    // A load reads the databases again from the game's files.
    gamekit::WriteDemoGame(Game());
    SystemState.partyDisplayValue = 3;
    SaveWith(2, 5);
    // What the player changed since: a variable, the frame skip, a replay
    // being recorded.
    h.SetVar(V5, 9);
    FrameSkip = 2;
    ApplyFrameSkipSetting();
    Replay.Codes = {3};
    Replay.Values = {0x11};
    SystemState.lastSaveSlot = -1;
    testsupport::SoundRecorder sound;
    SEandBGM = 3;
    SystemState.currentBgmIndex = 0;
    SystemState.currentBgsIndex = 0;
    MainSoundManager.currentBgmHandle = 5;
    MainSoundManager.currentBgsHandle = 6;
    const size_t commonEvents = CommonEventList.size();
    RecordingPictureGraphics graphics;

    h.SetCommonEvent(1, {Load(2)});
    h.AddParallelCommonEvent(1);
    h.RunFrame();
    ASSERT_TRUE(SaveManager.pendingLoad.has_value());
    ApplyLoadAtFrameEnd();

    EXPECT_EQ(h.Var(V5), 5);
    // Music and background sound stop at once, without a fade.
    EXPECT_EQ(MainSoundManager.currentBgmHandle, 0);
    EXPECT_EQ(MainSoundManager.currentBgsHandle, 0);
    EXPECT_EQ(Variables.systemState, &SystemState);
    EXPECT_EQ(h.Var(9'000'024), 0);
    EXPECT_EQ(SystemState.frameSkipMode, 2);
    EXPECT_EQ(FrameSkip, 2);
    ASSERT_FALSE(Hero.shadowOptionBytes.empty());
    EXPECT_EQ(Hero.shadowOptionBytes[0], 3);
    EXPECT_EQ(Display.InfoMode, -10);
    EXPECT_EQ(SystemState.lastSaveSlot, 2);
    EXPECT_EQ(Replay.Codes, std::vector<uint8_t>{3});
    EXPECT_TRUE(SaveManager.cache.empty());
    EXPECT_FALSE(SaveManager.pendingLoad.has_value());
    // The new game's two work screens, then the load's transition from
    // the screen captured into them.
    EXPECT_EQ(graphics.Lines("CreateEmptyImage").size(), 2u);
    EXPECT_EQ(Display.transitionRunning, 1);
    EXPECT_EQ(Display.RestartPending, 1);
    EXPECT_EQ(CommonEventList.size(), commonEvents);
    // The map's runners went with the old game: the saved map's set-up
    // made fresh ones, none of them in the middle of a script.
    EXPECT_EQ(GameMap.mapId, 1);
    ASSERT_FALSE(GameMap.parallelCommonEvents.empty());
    for (const ParallelCommonEventRunner& runner : GameMap.parallelCommonEvents)
        for (const Game_Interpreter& interpreter : runner.Interpreters) EXPECT_FALSE(interpreter.IsRunning());
}

TEST_F(SaveCommands, ALoadDeepInAParallelMapEventsCallsDestroysNoRunningInterpreter)
{
    gamekit::WriteDemoGame(Game());
    SaveWith(2, 5);
    h.SetVar(V5, 9);
    Cmd call5(210, {500'005, 0}), call3(210, {500'003, 0}), call4(210, {500'004, 0});
    // Map event 7 calls 4, which calls 3, which calls 5: the load runs at
    // call depth 3 inside an interpreter the load replaces.
    h.SetCommonEvent(5, {Load(2), Set(V1, 1)});
    h.SetCommonEvent(3, {call5, Set(V1, 2)});
    h.SetCommonEvent(4, {call3});
    h.SetCommonEvent(6, {Set(V2, 1)});
    h.AddMapEvent(7, {call4, Set(V1, 3)}, 2);
    h.AddParallelCommonEvent(6);
    h.RunFrame();
    ASSERT_TRUE(SaveManager.pendingLoad.has_value());
    EXPECT_EQ(h.Var(V1), 0);
    EXPECT_EQ(h.Var(V2), 0);
    ApplyLoadAtFrameEnd();
    EXPECT_EQ(h.Var(V5), 5);
    EXPECT_TRUE(GameMap.events.empty());
    // A later save holds the loaded game.
    SaveManager.Clear();
    WriteSaveFile(3, true, "Save/SaveData");
    EXPECT_EQ(ReadSaveNumber(3, V5, "Save/SaveData"), 5);
}

// The saved map is entered from its file, then the block goes over it; the
// pictures are made again with the loaded system state in place. The
// map-save option 0 stores the layers; 1 has them reloaded from the file
// at the next frame's restart set-up.
struct SaveCommandsByMapOption : SaveCommands, ::testing::WithParamInterface<int32_t> {};

TEST_P(SaveCommandsByMapOption, ALoadEntersTheSavedMapAndMakesThePicturesAgain)
{
    const int32_t option = GetParam();
    ASSERT_TRUE(testsupport::SetUpGraphics(640, 480));
    RecordingPictureGraphics graphics;
    gamekit::WriteDemoGame(Game());
    gamekit::SetMapSettings(0, "MapData/Demo.mps");
    gamekit::SetMapSettings(gamekit::DEMO_FIELD_MAP, gamekit::DEMO_FIELD_FILE);
    GameMap.Setup(0);
    ASSERT_EQ(GameMap.events.size(), 4u);
    GameMap.data.Layers[0][5][5] = gamekit::FIXTURE_BUSH;
    SystemState.mapSaveOption = option;
    constexpr int32_t SAVED_SPEED = 40;
    SystemState.textSpeed = SAVED_SPEED;
    constexpr int32_t NEUTRAL = 0x646464;
    ShowStringPictureRange(1, 1, "abc", 10, 20, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false);
    h.SetCommonEvent(8, {Cmd(150, {0, 2, 0, 1, 1, 1, 255, 40, 50, 100, 0, 0, NEUTRAL}, 0,
                             {gamekit::DEMO_PICTURE_FILE})});
    ASSERT_TRUE(h.RunCommonEvent(8));
    SaveWith(2, 5);

    // Since the save: another text speed, the field, and the editor took
    // three events off the saved map.
    SystemState.textSpeed = 3;
    GameMap.Setup(gamekit::DEMO_FIELD_MAP);
    MapData edited = gamekit::DemoMap();
    edited.Events.resize(1);
    gamekit::WriteMapFiles(Game(), "Demo.mps", edited, gamekit::FixtureTileSet());
    h.reports.clear();

    h.SetCommonEvent(1, {Load(2)});
    h.AddParallelCommonEvent(1);
    h.RunFrame();
    ASSERT_TRUE(SaveManager.pendingLoad.has_value());
    ApplyLoadAtFrameEnd();

    EXPECT_EQ(GameMap.mapId, 0);
    // The saved records go to the file's event and three default ones, and
    // the player is warned once.
    ASSERT_EQ(GameMap.events.size(), 4u);
    EXPECT_EQ(GameMap.events[3].id, gamekit::DEMO_PARTY_EVENT_ID);
    const std::vector<Report> errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line1, GetSystemMessage("【警告】エディットにより、これから表示しようとしているマップのイベント数"
                                                "が、セーブ時より少なくなっています！"));
    EXPECT_EQ(Display.ReloadMapLayersAfterLoad, option);
    EXPECT_EQ(GameMap.data.Layers[0][5][5], option == 0 ? gamekit::FIXTURE_BUSH : 0);
    const Game_ScreenPicture* image = FindShownPicture(2);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->imageHandle, 0);
    EXPECT_EQ(image->x, 40);
    const Game_ScreenPicture* text = FindShownPicture(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textBox.speed, SAVED_SPEED);
    EXPECT_EQ(text->y, 20);
}

INSTANTIATE_TEST_SUITE_P(MapSaveOptions, SaveCommandsByMapOption, ::testing::Values(0, 1));

TEST_F(SaveCommands, AQuittingGameDropsThePendingLoad)
{
    SaveWith(2, 5);
    h.SetVar(V5, 9);
    h.SetCommonEvent(1, {Load(2)});
    h.AddParallelCommonEvent(1);
    h.RunFrame();
    ASSERT_TRUE(SaveManager.pendingLoad.has_value());
    Display.SceneState = -1;
    ApplyLoadAtFrameEnd();
    EXPECT_FALSE(SaveManager.pendingLoad.has_value());
    EXPECT_EQ(h.Var(V5), 9);
    EXPECT_EQ(Display.transitionRunning, 0);
}

// ---- copies of slots ------------------------------------------------------------

TEST_F(SaveCommands, SlotCopiesOwnNoneOfTheRunningGamesBuffers)
{
    const int buffers = platform::CountPixelBuffers();
    SystemState.mapCapturePixels = platform::CreatePixelBuffer(4, 4);
    SystemState.screenCapturePixels = platform::CreatePixelBuffer(4, 4);
    SaveWith(1, 5);
    ASSERT_EQ(SaveManager.cache.size(), 1u);
    SaveSlot copy = SaveManager.cache.begin()->second;
    SaveManager.Clear();
    {
        SaveSlot another = copy;
        another = copy;
    }
    EXPECT_EQ(platform::CountPixelBuffers(), buffers + 2);
    EXPECT_TRUE(SystemState.mapCapturePixels.Owns());
    EXPECT_TRUE(SystemState.screenCapturePixels.Owns());

    // Assigning a slot to itself changes nothing.
    const SaveSlot& same = copy;
    copy = same;
    ASSERT_NE(FindSlotWorld(copy), nullptr);
    EXPECT_EQ(FindSlotWorld(copy)->systemState.mapCapturePixels.Get(), SystemState.mapCapturePixels.Get());
    copy.LinkOwnSystemState();
    EXPECT_EQ(copy.variables.GetVariable(V5), 5);

    // Each slot reads special values through its own system state.
    SaveSlot other = copy;
    other.LinkOwnSystemState();
    EXPECT_EQ(copy.variables.systemState, &FindSlotWorld(copy)->systemState);
    EXPECT_EQ(other.variables.systemState, &FindSlotWorld(other)->systemState);
    EXPECT_NE(other.variables.systemState, copy.variables.systemState);
}

TEST_F(SaveCommands, AMovedFromSlotKeepsItsSystemStateButNotItsContainers)
{
    SaveSlot source;
    SlotWorld(source).systemState.lastSaveSlot = 4;
    source.variables = Variables;
    source.variables.SetVariable(V5, 3);
    ASSERT_FALSE(source.variables.numberSets.empty());
    SaveSlot target = std::move(source);
    target.LinkOwnSystemState();
    EXPECT_EQ(target.variables.GetVariable(V5), 3);
    EXPECT_EQ(FindSlotWorld(target)->systemState.lastSaveSlot, 4);
    EXPECT_TRUE(source.variables.numberSets.empty());
    ASSERT_NE(FindSlotWorld(source), nullptr);
    EXPECT_EQ(FindSlotWorld(source)->systemState.lastSaveSlot, 4);

    SaveSlot fresh;
    target = std::move(fresh);
    EXPECT_EQ(FindSlotWorld(fresh)->systemState.lastSaveSlot, -1);
}

// ---- single variables of save files ------------------------------------------

TEST_F(SaveCommands, ReadsAnswerFromTheCacheAndRefuseTheRunningEventsSelfVariables)
{
    SaveWith(2, 77);
    SaveManager.Clear();
    EXPECT_EQ(ReadSaveNumber(2, V5, "Save/SaveData"), 77);
    // The second read never goes to the disk.
    fs::remove(Game() / "Save" / "SaveData02.sav");
    EXPECT_EQ(ReadSaveNumber(2, V5, "Save/SaveData"), 77);
    // Read through the slot, the save-data flag is set; in the game not.
    EXPECT_EQ(ReadSaveNumber(2, 9'000'024, "Save/SaveData"), 1);
    EXPECT_EQ(h.Var(9'000'024), 0);

    SaveManager.Clear();
    EXPECT_EQ(ReadSaveNumber(3, 1'100'003, "Save/SaveData"), 0);
    EXPECT_EQ(ReadSaveNumber(3, 1'600'002, "Save/SaveData"), 0);
    EXPECT_EQ(ReadSaveString(3, 1'600'002, "Save/SaveData"), "");
    EXPECT_TRUE(SaveManager.missing.empty());
    // A map event's string is not refused: the file is asked for.
    EXPECT_EQ(ReadSaveString(3, 1'100'005, "Save/SaveData"), "");
    EXPECT_EQ(SaveManager.missing.size(), 1u);

    EXPECT_EQ(ReadSaveNumber(-1, V5, "Save/SaveData"), 0);
    EXPECT_EQ(ReadSaveString(-1, S1, "Save/SaveData"), "ERROR -1番目以下のデータを読みに行っています");
    WriteSaveNumber(-1, V5, 1, "Save/SaveData");
    EXPECT_FALSE(fs::exists(Game() / "Save" / "SaveData-01.sav"));
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(SaveCommands, AWriteMakesAMissingFileAndKeepsTheRestOfAnExistingOne)
{
    SaveWith(4, 77);
    h.SetText(S1, "kept");
    SaveWith(4, 77);
    SaveManager.Clear();
    WriteSaveNumber(4, 2'000'010, 7, "Save/SaveData");
    SaveManager.Clear();
    EXPECT_EQ(ReadSaveNumber(4, 2'000'010, "Save/SaveData"), 7);
    EXPECT_EQ(ReadSaveNumber(4, V5, "Save/SaveData"), 77);
    EXPECT_EQ(ReadSaveString(4, S1, "Save/SaveData"), "kept");

    // (A new file's numbers are checked through zorvtool, on a game whose
    // system database sizes a new game's variables.)
    WriteSaveString(5, S1, "new", "Save/SaveData");
    ASSERT_TRUE(fs::exists(Game() / "Save" / "SaveData05.sav"));
    SaveManager.Clear();
    EXPECT_EQ(ReadSaveString(5, S1, "Save/SaveData"), "new");
    EXPECT_EQ(ReadSaveNumber(5, V5, "Save/SaveData"), 0);
    EXPECT_EQ(ReadSaveString(5, 3'000'002, "Save/SaveData"), "");
    // The running game's last save slot follows the writes.
    EXPECT_EQ(SystemState.lastSaveSlot, 5);
    EXPECT_TRUE(h.Errors().empty());
}

} // namespace
} // namespace interpreter_test
