/*
 * Defines the one GameState, RunningGame, and binds global reference names to its program and
 * session members, so other files reach each object by a plain name. Static initialisers in this
 * file hand the lower layers hooks into those objects: world access for the variable store, error
 * report callbacks, the debug log's backslash restorer, the sound state fields, the save blocks
 * and load steps, and the HTTP download callbacks. ResetGameState rebuilds the program objects,
 * the session objects or both by assignment; because the references name members of RunningGame,
 * they stay bound to the rebuilt objects.
 */
#include "runtime/game_state.h"

#include "core/debug_log.h"
#include "runtime/debug_overlays.h"
#include "core/error_message.h"
#include "core/random.h"
#include "core/game_ini.h"
#include "core/startup.h"
#include "files/http_download.h"
#include "data/game_world_access.h"
#include "data/save/save_blocks.h"
#include "interpreter/commands_variable.h"
#include "interpreter/system_values.h"
#include "map/character_fields.h"
#include "map/map_save_blocks.h"
#include "picture/save_slot_world.h"
#include "runtime/load_game.h"
#include "platform/default_font.h"
#include "text/text_codes.h"

namespace {
// The variable store sits below the game world; it reads and writes the
// world's objects through these. Registered before RunningGame is built,
// in this file, so the stores it builds already point at the system state
// and every program that has the objects has the hooks.
[[maybe_unused]] const bool worldAccessRegistered = [] {
    GameWorldAccess& access = GetGameWorldAccess();
    // A pointer to the session's system state member; its address stays put when the session is
    // rebuilt by assignment.
    access.runningSystemState = &SystemState;
    // Read at call time, so it always gives the current map id.
    access.currentMapId = [] { return GameMap.mapId; };
    // Special values and strings, character fields and character graphics are read and written
    // through functions from the interpreter and map layers.
    access.getSpecialValue = GetSpecialValue;
    access.setSpecialValue = SetSpecialValue;
    access.getSpecialString = GetSpecialString;
    access.setSpecialString = SetSpecialString;
    access.getCharacterField = GetCharacterField;
    access.setCharacterField = SetCharacterField;
    access.getCharacterGraphic = GetCharacterGraphic;
    access.setCharacterGraphic = SetCharacterGraphic;
    return true;
}();
} // namespace

// The references below are bound at constant initialisation, so a name is
// valid even before RunningGame is built; the objects themselves are built
// with RunningGame, in member order.
GameState RunningGame;

// Each name binds to a member of RunningGame rather than to a copy, so writing through it changes
// the running game directly.
StartupValues& Startup = RunningGame.program.Startup;
std::string& CommandLine = RunningGame.program.Startup.CommandLine;
std::vector<std::string>& CommandLineArgs = RunningGame.program.Startup.CommandLineArgs;
std::string& StartDirectory = RunningGame.program.Startup.StartDirectory;
int& TestPlay = RunningGame.program.Startup.TestPlay;
std::string& DataFolderName = RunningGame.program.Startup.DataFolderName;
std::string& ExeFolder = RunningGame.program.Startup.ExeFolder;
std::string& DataFolderPath = RunningGame.program.Startup.DataFolderPath;
std::string& ArchiveExtension = RunningGame.program.Startup.ArchiveExtension;
int& PosErrorStopFlags = RunningGame.program.Startup.PosErrorStopFlags;
int& DrawScreenWidth = RunningGame.program.Startup.DrawScreenWidth;
int& DrawScreenHeight = RunningGame.program.Startup.DrawScreenHeight;
int& DrawScreenZoom = RunningGame.program.Startup.DrawScreenZoom;
int& TileSize = RunningGame.program.Startup.TileSize;
int& FrameStep = RunningGame.program.Startup.FrameStep;
int& MainWindowHandle = RunningGame.program.Startup.MainWindowHandle;
int& WindowMaximised = RunningGame.program.Startup.WindowMaximised;
int& TitleReturnCause = RunningGame.program.Startup.TitleReturnCause;
int& PlaySecondStartMs = RunningGame.program.Startup.PlaySecondStartMs;
int& FullScreenRestorePending = RunningGame.program.Startup.FullScreenRestorePending;
Rect& MonitorRect = RunningGame.program.Startup.MonitorRect;
std::vector<std::u16string>& RegisteredFonts = RunningGame.program.Startup.RegisteredFonts;
std::vector<std::string>& PreloadedArchives = RunningGame.program.Startup.PreloadedArchives;
int& MidiLibraryLoaded = RunningGame.program.Startup.MidiLibraryLoaded;
uint8_t& SaveLoadedThisFrame = RunningGame.program.Startup.SaveLoadedThisFrame;
int& KeepEventGraphics = RunningGame.program.Startup.KeepEventGraphics;
int& SmoothScaling = RunningGame.program.Startup.SmoothScaling;
int& RunInBackgroundState = RunningGame.program.Startup.RunInBackgroundState;
std::array<int, 3>& SoundSpareStart = RunningGame.program.Startup.SoundSpareStart;
std::array<int, 3>& SoundSpareUsed = RunningGame.program.Startup.SoundSpareUsed;
// WaitBalance lives with the startup values, so a session reset leaves it as it was.
int& WaitBalance = RunningGame.program.Startup.WaitBalance;
int64_t& ImageMemoryLimit = RunningGame.program.Startup.ImageMemoryLimit;


// The game settings are program objects: a session or title reset leaves them as they are.
GameIniValues& GameSettings = RunningGame.program.GameSettings;
int& SoftModeFlag = RunningGame.program.GameSettings.SoftModeFlag;
int& WindowModeFlag = RunningGame.program.GameSettings.WindowModeFlag;
int& SEandBGM = RunningGame.program.GameSettings.SEandBGM;
int& FrameSkip = RunningGame.program.GameSettings.FrameSkip;
int& ScreenShotFlag = RunningGame.program.GameSettings.ScreenShotFlag;
int& F12_Reset = RunningGame.program.GameSettings.F12_Reset;
int& Display_Number = RunningGame.program.GameSettings.Display_Number;
int& Old_DirectX_Use = RunningGame.program.GameSettings.Old_DirectX_Use;
int& ClipBoard_Use = RunningGame.program.GameSettings.ClipBoard_Use;
int& MainText_to_ClipBoard = RunningGame.program.GameSettings.MainText_to_ClipBoard;

// The databases, common events and tilesets loaded at start are program objects that survive
// session resets; the changeable database below is session state.
BasicGameDataType& BasicGameData = RunningGame.program.BasicGameData;
Database& UserDatabase = RunningGame.program.UserDatabase;
Database& SystemDatabase = RunningGame.program.SystemDatabase;
int32_t& DatabaseFormatVersion = RunningGame.program.DatabaseFormatVersion;
int32_t& DatabaseReadErrorFlag = RunningGame.program.DatabaseReadErrorFlag;
std::vector<int32_t>& ChangeableDatabaseLoadedDataCounts = RunningGame.program.ChangeableDatabaseLoadedDataCounts;
std::vector<std::vector<int32_t>>& ChangeableDatabaseLoadedItemKinds = RunningGame.program.ChangeableDatabaseLoadedItemKinds;
std::vector<std::vector<int32_t>>& ChangeableDatabaseLoadedItemDefaults = RunningGame.program.ChangeableDatabaseLoadedItemDefaults;
std::array<std::map<std::string, int32_t>, 3>& DatabaseTypeNameMaps = RunningGame.program.DatabaseTypeNameMaps;
std::array<std::vector<std::map<std::string, int32_t>>, 3>& DatabaseDataNameMaps = RunningGame.program.DatabaseDataNameMaps;
std::array<std::vector<std::map<std::string, int32_t>>, 3>& DatabaseItemNameMaps = RunningGame.program.DatabaseItemNameMaps;
CommonEventListType& CommonEventList = RunningGame.program.CommonEventList;
std::map<std::string, int32_t>& CommonEventNameIndex = RunningGame.program.CommonEventNameIndex;
std::map<std::string, int32_t>& ImportedCommonFiles = RunningGame.program.ImportedCommonFiles;
TileSetListType& TileSetList = RunningGame.program.TileSetList;
int32_t& TilesetFormat = RunningGame.program.TilesetFormat;
MaskScreen& Masks = RunningGame.program.Masks;
IconTable& Icons = RunningGame.program.Icons;
InputState& Input = RunningGame.program.Input;
ReplayRecord& Replay = RunningGame.program.Replay;
// ReplayPlaying is a program object, so it survives the title reset that checks it.
bool& ReplayPlaying = RunningGame.program.ReplayPlaying;
bool& ReplayEnded = RunningGame.program.ReplayEnded;
int32_t& CommandCounter = RunningGame.program.CommandCounter;
Game_Interpreter*& RunningInterpreter = RunningGame.program.RunningInterpreter;
int32_t& RunningMapEventId = RunningGame.program.RunningMapEventId;
int32_t& RunningCommonEventId = RunningGame.program.RunningCommonEventId;
int32_t& RunningLine = RunningGame.program.RunningLine;
int32_t& BookedCommonEventId = RunningGame.program.BookedCommonEventId;
uint64_t& MessageRequester = RunningGame.program.MessageRequester;
uint64_t& ChoiceRequester = RunningGame.program.ChoiceRequester;
std::set<int32_t>& ValWatchIds = RunningGame.program.ValWatchIds;
std::set<int32_t>& PictureWatchIds = RunningGame.program.PictureWatchIds;
uint8_t& EventRefreshPending = RunningGame.program.EventRefreshPending;
uint8_t& PositionErrorReportPending = RunningGame.program.PositionErrorReportPending;
std::string& LastErrorText = RunningGame.program.LastErrorText;
std::string& DebugLogText = RunningGame.program.DebugLogText;
int& DebugWindowOpen = RunningGame.program.DebugWindowOpen;
int& DebugLogTextChanged = RunningGame.program.DebugLogTextChanged;
int32_t& PictureOverlayPage = RunningGame.program.PictureOverlayPage;
int32_t& VariableOverlayOffset = RunningGame.program.VariableOverlayOffset;
CopyableAtomic<int>& GameLanguage = RunningGame.program.GameLanguage;
CopyableAtomic<int>& MessageLanguage = RunningGame.program.MessageLanguage;
HttpDownloadState& ActiveDownload = RunningGame.program.ActiveDownload;
DownloadLimits& DownloadLimitSettings = RunningGame.program.DownloadLimitSettings;
FontHandleCache& FontCache = RunningGame.program.FontCache;
int32_t& TextScale = RunningGame.program.TextScale;
int32_t& TextCodePage = RunningGame.program.TextCodePage;
// While these are null, the frame services skip the window updates and draws.
MessageWindow*& SceneMessageWindow = RunningGame.program.SceneMessageWindow;
ChoiceWindow*& SceneChoiceWindow = RunningGame.program.SceneChoiceWindow;
int64_t& FrameStartUs = RunningGame.program.FrameStartUs;
std::array<int32_t, 7>& AnimationThresholds = RunningGame.program.AnimationThresholds;
StatusLineState& StatusLine = RunningGame.program.StatusLine;
// The names from here on refer to session objects, which every ResetGameState scope rebuilds.
DisplayState& Display = RunningGame.session.Display;
Database& ChangeableDatabase = RunningGame.session.ChangeableDatabase;
VariableStore& Variables = RunningGame.session.Variables;
Game_SystemState& SystemState = RunningGame.session.SystemState;
// Binds the InputSettings part of the same system state, so both names show the same values.
InputSettings& SystemInputSettings = RunningGame.session.SystemState;
Game_Player& Hero = RunningGame.session.Hero;
Game_Map& GameMap = RunningGame.session.GameMap;
PictureList& Pictures = RunningGame.session.Pictures;
PictureImageCache& PictureCache = RunningGame.session.PictureCache;
std::map<std::string, int32_t>& ReleaseCandidateNames = RunningGame.session.ReleaseCandidateNames;
std::map<std::string, int32_t>& ReleaseCandidateOwners = RunningGame.session.ReleaseCandidateOwners;
// The loaded graphics table is spread over four names, all parts of one session member.
std::vector<std::vector<int32_t>>& LoadedGraphics = RunningGame.session.LoadedGraphicsTable.lists;
std::map<std::string, int32_t>& LoadedGraphicIndex = RunningGame.session.LoadedGraphicsTable.index;
std::vector<int32_t>& LoadedGraphicCellsAcross = RunningGame.session.LoadedGraphicsTable.cellsAcross;
std::vector<int32_t>& LoadedGraphicCellsDown = RunningGame.session.LoadedGraphicsTable.cellsDown;
// The sound manager is a session object, so each session rebuild replaces it too.
SoundManager& MainSoundManager = RunningGame.session.MainSoundManager;
SaveDataManager& SaveManager = RunningGame.session.SaveManager;

namespace {
// The error report sits below the display and the system state; it learns
// from here whether the game screen is up, how to end the scene and which
// font size to hand back when a box is dismissed. Registered beside the
// objects' definitions, so every program that has them has the hooks.
[[maybe_unused]] const bool errorHooksRegistered = [] {
    ErrorReportHooks& hooks = GetErrorReportHooks();
    // Reports appear on the game screen only while the scene is at state 1 or above and no restart
    // is pending.
    hooks.gameScreenShowsReports = [] { return Display.SceneState >= 1 && !Display.RestartPending; };
    // The frame loop and the frame update stop on state -1.
    hooks.closeScene = [] { Display.SceneState = -1; };
    // A dismissed box puts the font back to the system state's default size.
    hooks.restoreFont = [] { platform::SetDefaultFontSize(SystemState.defaultFontSize); };
    return true;
}();

// The debug log keeps literal backslashes as the text layer's markers.
[[maybe_unused]] const bool debugLogHookRegistered = [] {
    SetDebugTextBackslashRestorer(RestoreBackslashes);
    return true;
}();

// The sound manager sits below the system state; it plays and records the
// music in the running game's record.
[[maybe_unused]] const bool soundHooksRegistered = [] {
    // The pointers are taken on each call, so they point into whichever system state the session
    // holds at that moment.
    SetSoundStateHook([] {
        Game_SystemState& s = SystemState;
        return SoundStateFields{&s.currentBgmIndex,  &s.currentBgsIndex,     &s.bgmMasterVolume,  &s.bgsMasterVolume,
                                &s.seMasterVolume,   &s.currentBgmName,      &s.currentBgsName,   &s.currentBgmVolume,
                                &s.currentBgmTempo,  &s.currentBgmLoopMs,    &s.currentBgsVolume, &s.currentBgsFrequency,
                                &s.currentBgsLoopMs};
    });
    return true;
}();

// The save files sit below the running game's objects and the text codes:
// they reach them through these.
[[maybe_unused]] const bool saveHooksRegistered = [] {
    SetSaveTextMarkerUpgrade(UpgradeTextMarkers);
    // Each block is registered under its id with a name, a writer and a reader.
    SaveBlocks()[static_cast<size_t>(SaveBlockId::SystemState)] = {"systemState", WriteSystemStateBlock,
                                                                   ReadSystemStateBlock};
    SaveBlocks()[static_cast<size_t>(SaveBlockId::Map)] = {"map", WriteMapBlock, ReadMapBlock};
    SaveBlocks()[static_cast<size_t>(SaveBlockId::Hero)] = {"hero", WriteHeroBlock, ReadHeroBlock};
    SaveBlocks()[static_cast<size_t>(SaveBlockId::Pictures)] = {"pictures", WritePicturesBlock, ReadPicturesBlock};
    // Capturing stores the system state, map, hero, pictures, variables and changeable database
    // into the slot, together with a seed from GenerateRandom.
    SetCaptureRunningGame([](SaveSlot& slot) {
        SlotWorld(slot).systemState = SystemState;
        SlotWorld(slot).map = GameMap;
        SlotWorld(slot).hero = Hero;
        SlotWorld(slot).pictures = Pictures;
        slot.variables = Variables;
        slot.seed = GenerateRandom(1, 0);
        slot.database = ChangeableDatabase;
    });
    LoadHooks& load = GetLoadHooks();
    load.resetRunningGame = ResetRunningGameForLoad;
    load.installSlot = InstallLoadedSlot;
    load.slotSystemState = [](SaveSlot& slot) {
        // The flag a script reads through the slot follows the slot's.
        Game_SystemState& state = SlotWorld(slot).systemState;
        state.saveDataFlag = slot.saveDataFlag;
        return &state;
    };
    // The load layer reports the slot number, which the system state keeps as the last save slot.
    load.setLastSaveSlot = [](int32_t slot) { SystemState.lastSaveSlot = slot; };
    return true;
}();

// The download service sits in the file layer; it reports, finds its
// waiting interpreter, stores its text and publishes the status code
// through here. The status code comes from the worker thread: the display
// keeps it atomic.
[[maybe_unused]] const bool downloadHooksRegistered = [] {
    HttpDownloadHooks& hooks = GetHttpDownloadHooks();
    hooks.showError = [](const std::string& l1, const std::string& l2, const std::string& l3) {
        ShowErrorMessage(l1, l2, l3);
    };
    hooks.processingPoint = [] { return FormatProcessingPoint(); };
    // Any non-zero TestPlay counts as test play.
    hooks.testPlay = [] { return TestPlay != 0; };
    // An empty proxy or "NO" is returned unchanged; any other host gets the port appended, so a
    // host with port 8080 gives host:8080.
    hooks.proxy = [] {
        const std::string proxy = GetProxy();
        if (proxy.empty() || proxy == "NO") return proxy;
        return proxy + ":" + GetProxyPort();
    };
    hooks.setCallerFlag = [](uint64_t serial, int32_t value) {
        // Interpreters are found by serial; when none is live any more, the flag is dropped.
        if (Game_Interpreter* waiting = FindLiveInterpreter(serial)) waiting->downloadWait = value;
    };
    hooks.storeText = [](int32_t variable, const std::string& text) { Variables.SetStringVariable(variable, nullptr, text); };
    hooks.statusCode = [](int32_t status) { Display.HttpStatusCode.store(status); };
    return true;
}();
} // namespace

// There are three scopes: Program rebuilds everything, Session rebuilds only the session objects,
// and any other scope performs the title's reset.
void ResetGameState(ResetScope scope)
{
    if (scope == ResetScope::Program) {
        // The program objects go first: building the session reads them.
        RunningGame.program = ProgramObjects();
        RunningGame.session = SessionObjects();
        return;
    }
    if (scope == ResetScope::Session) {
        RunningGame.session = SessionObjects();
        return;
    }
    // The title's: the session, and what a new run starts afresh beside it.
    if (!ReplayPlaying) Replay = ReplayRecord();
    RunningGame.session = SessionObjects();
    // Input and the load flag are program objects, so the session rebuild above leaves them alone
    // and they are reset here.
    Input.Reset();
    SaveLoadedThisFrame = 0;
}
