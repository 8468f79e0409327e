#include "runtime/load_game.h"

#include "core/startup.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/precompile.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_list.h"
#include "picture/save_slot_world.h"
#include "platform/graphics.h"
#include "sound/sound_manager.h"
#include "text/fonts.h"
#include "text/icons.h"

namespace {

constexpr int32_t STATUS_LINE_AFTER_START = -10;

// The editor may have changed the common events since the save was made:
// test play reads them again (the pre-pass follows once the loaded
// variables it points into are in place).
void ReloadCommonEventsForTestPlay()
{
    ImportedCommonFiles.clear();
    CommonEventNameIndex.clear();
    if (CommonEventList.empty()) CommonEventList = CommonEventListType();
    LoadCommonEvents("BasicData/CommonEvent.dat");
    RebuildCommonEventNameIndex();
}

} // namespace

void ResetRunningGameForLoad()
{
    // Every interpreter of the frame has returned; none is running now.
    RunningInterpreter = nullptr;
    MainSoundManager.Play(0, -1, 0, 0, -1);
    MainSoundManager.Play(1, -1, 0, 0, -1);
    ReleaseLoadedGraphics();
    platform::ReleaseAllImages();
    Display.CreateWorkScreens();

    GameMap.Clear();
    ClearFontHandles();
    LoadIcons();

    SystemState = Game_SystemState();
    Variables = VariableStore();
    Hero = Game_Player();
    Pictures.Clear(true);
    ChangeableDatabase = Database();
    if (TestPlay) ReloadCommonEventsForTestPlay();

    // The player's frame-skip choice outlives every save (the new state
    // took it from the setting).
    ApplyFrameSkipSetting();
    // Playing effects are forgotten, not stopped.
    MainSoundManager.seEntries.clear();

    LoadDatabases(false);
    BuildDatabaseNameMaps();
}

void InstallLoadedSlot(SaveSlot& slot)
{
    SaveSlotWorld* world = slot.world.Find<SaveSlotWorld>();
    if (world) {
        // The saved map is entered (its file, tileset and events, with the
        // new game's fresh state) before the block's state goes over it.
        GameMap.ReadSave(world->mapBlock, true);
        const int32_t frameSkipMode = SystemState.frameSkipMode;
        const float frameSkipRate = SystemState.frameSkipRate;
        SystemState = world->systemState;
        SystemState.frameSkipMode = frameSkipMode;
        SystemState.frameSkipRate = frameSkipRate;
        // Only a state held in a save reads as save data.
        SystemState.saveDataFlag = 0;
        if (SystemState.messageLanguageOverride != -1) MessageLanguage = SystemState.messageLanguageOverride <= 0 ? 0 : 1;
    }
    Variables = std::move(slot.variables);
    Variables.systemState = &SystemState;
    if (TestPlay) PrecompileCommonEvents(Variables);
    if (world) {
        Hero = std::move(world->hero);
        // Images, private copies and filters are made now that the loaded
        // system state and variables are in place.
        Pictures.ReadSave(world->picturesBlock, true);
    }
    // The type definitions stay those of the database file; the rows are
    // the save's.
    ChangeableDatabase.typeData = std::move(slot.database.typeData);
    ChangeableDatabase.SetLinks(&SystemDatabase, &UserDatabase, &ChangeableDatabase);

    EventRefreshPending = 1;
    if (Hero.shadowOptionBytes.empty()) Hero.shadowOptionBytes.resize(1);
    Hero.shadowOptionBytes[0] = static_cast<uint8_t>(SystemState.partyDisplayValue);
    Display.SetTransition(SystemState.transitionSettingNumber, SystemState.transitionSettingFrames,
                          SystemState.transitionSettingWait);
    ApplySavedFontFaces();
    if (!TestPlay) Display.InfoMode = STATUS_LINE_AFTER_START;
    if (slot.replayRead) Replay = slot.replay;

    // Set last: the block readers' own reports (fewer events than saved,
    // a picture that cannot be made) must still reach the screen.
    Display.RestartPending = 1;
}

void ApplyLoadAtFrameEnd()
{
    if (!SaveManager.pendingLoad) return;
    if (Display.SceneState == -1) {
        SaveManager.pendingLoad.reset();
        return;
    }
    // The transition captures into the work screens the load made anew.
    if (SaveManager.ApplyPendingLoad()) PrepareTransition();
}
