#include "runtime/run_game.h"

#include "runtime/frame_services.h"
#include "runtime/game_state.h"
#include "core/debug_log.h"
#include "core/game_fonts.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/random.h"
#include "core/replay_record.h"
#include "runtime/main_scene.h"
#include "core/startup.h"
#include "runtime/startup_screen.h"
#include "data/basic_game_data.h"
#include "data/broken_data_file.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "files/data_source.h"
#include "files/encoding.h"
#include "files/game_folder.h"
#include "files/http_download.h"
#include "files/path_utilities.h"
#include "data/tile_set.h"
#include "interpreter/commands_system.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/graphics_reload.h"
#include "picture/loaded_graphics.h"
#include "picture/mask_screen.h"
#include "picture/picture_list.h"
#include "platform/dialog.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/system_services.h"
#include "platform/window.h"
#include "sound/midi_player.h"
#include "sound/sound_manager.h"
#include "sound/sound_platform.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "interpreter/precompile.h"

namespace {

// Whether this run has read Game.ini; only then does shutdown write it.
bool gameIniRead = false;
// The command-line tokens of this run (after the game folder).
std::vector<std::string> commandTokens;

void TestPlayLog(std::string_view key)
{
    if (TestPlay) platform::LogLine(SystemMessage(key));
}

// Whether this run wrote Start 1 and has not cleared it yet.
bool startMarkPending = false;

void WriteGameIni(int start, int frameSkip)
{
    if (WriteGameIniIn(ExeFolder, start, frameSkip)) startMarkPending = start == 1;
}

// Start-up, steps 1 to 5: the command line and the folders.
void ReadCommandLine(const std::vector<std::string>& argv)
{
    CommandLineArgs = argv;
    StartDirectory = CurrentDirectoryPath();
    std::vector<std::string> rest(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    std::string gameFolder = StartDirectory;
    if (!rest.empty() && IsGameFolderArgument(rest.front())) {
        gameFolder = rest.front();
        if (gameFolder.back() != '/') gameFolder += '/';
        if (gameFolder.front() != '/') gameFolder = StartDirectory + gameFolder;
        rest.erase(rest.begin());
    }
    commandTokens = SplitCommandTokens(rest);
    CommandLine.clear();
    for (const auto& t : commandTokens) CommandLine += (CommandLine.empty() ? "" : " ") + t;
    CommandLineOptions options = ParseCommandTokens(commandTokens);
    TestPlay = options.testPlay;
    DataFolderName = options.dataFolderName;
    ImageMemoryLimit = options.imageMemoryLimit;
    if (options.downloadLimitBytes > 0) DownloadLimitSettings.maxBytes = options.downloadLimitBytes;
    MessageLanguage = platform::GetLocaleLanguageName() == "Japanese" ? 0 : 1;
    TestPlayLog("Main 初期化開始\n");
    ExeFolder = gameFolder;
    SetExeFolder(ExeFolder);
    platform::SetCurrentDirectory(ExeFolder);
    DataFolderPath = ExeFolder + DataFolderName;
    PosErrorStopFlags = 0;
    if (TestPlay && FileExists(ExeFolder + "Game_PosErrorStop.txt")) PosErrorStopFlags |= 1;
}

// Steps 7 to 9: Game.dat and the screen geometry.
void ReadGameDataAndGeometry()
{
    BasicGameData.Load(ExeFolder + DataFolderName + "BasicData/" + "Game.dat", true);
    // Old games' volumes were percentages: 100 is full volume there.
    platform::UseLegacyVolumeCurve(BasicGameData.DataVersion() <= 210 ? 1 : 0);
    MidiLibraryLoaded = 1;
    for (size_t i : {size_t{15}, size_t{16}}) {
        if (i < BasicGameData.ByteSettings.size() && BasicGameData.ByteSettings[i] < 4) BasicGameData.ByteSettings[i] = 4;
    }
    TestPlayLog("ゲーム基本情報ファイル読み込み完了\n");

    const int colourDepth = platform::GetDesktopColourDepth() == 16 ? 16 : 32;
    TileSize = TileSizeForSetting(BasicGameData.TileSizeSetting());
    ScreenGeometry g = ChooseScreenGeometry(BasicGameData.ScreenWidth(), BasicGameData.ScreenHeight(),
                                            BasicGameData.ScreenSizeMode() >= 1);
    DrawScreenZoom = g.zoom;
    DrawScreenWidth = g.width;
    DrawScreenHeight = g.height;
    for (int i = 0; i < 10; ++i) BasicGameData.EnableSwitch(i) = 1;
    platform::ConfigureScreen(DrawScreenWidth, DrawScreenHeight, colourDepth, 60);
    platform::AllowWindowResize(1, 1);
    // A scaled or maximised window shows the screen smoothly only when the
    // game asks for it.
    platform::SetPresentFilter(BasicGameData.FullscreenScaling() == 1 ? 1 : 0);
    FrameStep = FrameStepForRate(BasicGameData.FrameRate());
}

// Steps 11 to 14: the settings file, the window and the platform start.
bool StartPlatform()
{
    int start = 0;
    ReadGameIniIn(ExeFolder, &start, &SoftModeFlag, &WindowModeFlag, &SEandBGM, &FrameSkip);
    gameIniRead = true;
    if (platform::GetDesktopColourDepth() == 24 && WindowModeFlag == 1) {
        WindowModeFlag = 0;
        platform::ShowMessageBox(
            SystemMessage("24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。"),
            SystemMessage("画面モード調整"));
    }
    if (Display_Number >= 1) {
        platform::ChooseDisplay(Display_Number - 1);
    } else {
        platform::ChooseDisplay(-1);
        platform::ScreenRect r = platform::GetMonitorRectUnderCursor();
        MonitorRect = {r.left, r.top, r.right, r.bottom};
    }

    platform::SwitchWindowMode(WindowModeFlag == 1 ? 1 : 0);
    bool softwareSetUp = false;
    if (start == 1) {
        WindowModeFlag = 1;
        platform::SwitchWindowMode(1);
        platform::ShowMessageBox(
            SystemMessage("前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試しください。"
                          "\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- "
                          "または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。"),
            SystemMessage("起動中です、初期化処理を行っています"));
        softwareSetUp = true;
    } else if (SoftModeFlag == 1) {
        softwareSetUp = true;
    } else {
        WriteGameIni(1, 0);
    }
    if (softwareSetUp) {
        WriteGameIni(1, 0);
        SoftModeFlag = 1;
    }
    platform::ChooseWindowStyle(7);
    DrawStartupScreen(-1);
    platform::SetWindowScale(1.0, -1.0);

    if (platform::StartUp() == -1 || platform::InitGraphics(DrawScreenWidth, DrawScreenHeight) != 0) {
        platform::ShowMessageBox(
            SystemMessage("起動に失敗しました。\r\nすでにTovu.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもTovuを確認できない場合は、"
                          "\r\n　Ctrl+Alt+Delの「タスクマネージャ」からTovuプロセスを切ってください。"),
            SystemMessage("エラー"));
        WriteGameIni(0, 0);
        return false;
    }
    DrawStartupScreen(0);
    for (int i = 0; i < 11; ++i) GetFrameServices().WaitMilliseconds(16);
    return true;
}

void StartMidi()
{
    if (BasicGameData.MidiMode() != 1) return;
    if (!GetMidiPlayer().Start()) {
        platform::ShowMessageBox(
            SystemMessage("実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。"),
            SystemMessage("初期化失敗"), platform::MessageBoxButtons::OkCancel);
        MidiLibraryLoaded = 0;
        return;
    }
    const MidiEntries& midi = GetMidiPlayer().entries;
    if (midi.GGS4OpenDevice) midi.GGS4OpenDevice(BasicGameData.MidiDevice() == 0 ? -1 : -1100, 0);
}


// ---- The title set-up, step by step ----

// Graphics of the previous run go; the scene's window frames come back.
void ReleaseScreens(MainScene& scene)
{
    ReleaseLoadedGraphics();
    Masks.Clear();
    Display.CreateWorkScreens();
    Pictures.Clear(true);
    scene.InitWindowGraphicsAndMask();
}

void ReloadGameDat()
{
    if (BasicGameData.Load(ExeFolder + DataFolderName + "BasicData/" + "Game.dat", false) == 0) {
        BasicGameData.Load(ExeFolder + "Game.dat", true);
    }
    SmoothScaling = BasicGameData.FullscreenScaling();
    RunInBackgroundState = BasicGameData.RunInBackground();
    platform::SetRunInBackground(RunInBackgroundState);
    // Read before the reset below: the cursor stays as the last run left it.
    platform::ShowMouseCursor(SystemState.mouseCursorVisible);
}

// A game without its common events cannot run: the program ends.
void LoadCommonEventsOrQuit()
{
    CommonEventList = CommonEventListType();
    if (!LoadCommonEvents("BasicData/CommonEvent.dat")) ShutdownGame(1);
    RebuildCommonEventNameIndex();
    DrawStartupScreen(2);
}

void StopAllSounds()
{
    for (int type = 0; type < 3; ++type) MainSoundManager.Play(type, -1, 0, 0, -1);
    for (int i = 0; i < 3; ++i) MainSoundManager.Update();
    GetSoundPlatform().ReleaseAllSounds();
}

// The databases loaded at start-up serve the first title set-up, except in
// test play, where edits made since must show.
void LoadDatabasesUnlessFresh(bool& databasesFresh)
{
    if (ReplayPlaying && !Replay.Values.empty()) GenerateRandom(2, Replay.Values.front());
    if (!(databasesFresh && !TestPlay)) LoadDatabases(false);
    databasesFresh = false;
}

void LoadFontsAndIcons()
{
    SetupLanguageFonts();
    LoadIcons();
}

// The new session's objects take the loaded data: sound slots, spare sound
// rows, the changeable database, the hero's look, the window positions and
// the frame-skip mode.
void StartNewSession()
{
    MainSoundManager.SizeSlotTables();
    MainSoundManager.Update();
    StartSpareSoundRows();
    ChangeableDatabase.Load("BasicData/CDataBase");
    Hero.SetGraphic(BasicGameData.HeroGraphic());
    // The window positions start automatic: the write stores what the
    // windows would compute for -1.
    for (int index = 1; index <= 4; ++index) Variables.SetSpecialValue(index, -1);
    Hero.ApplySystemSettings();

    GetFrameServices().SelectRenderTarget(BACK_BUFFER_TARGET);
    ApplyFrameSkipSetting();
}

// The game starts on the title: running, and a transfer to the start
// position of the system database booked.
void BookStartTransfer()
{
    Display.SceneState = 1;
    GameMap.mapId = -1;
    Display.TransferRequested = 0;
    Display.TransferMapId = SystemDatabase.GetNumber(7, 0, 0);
    Display.TransferX = 2 * SystemDatabase.GetNumber(7, 0, 1);
    Display.TransferY = 2 * SystemDatabase.GetNumber(7, 0, 2);
    Display.CreateWorkScreens();
    TileSetList.Load();
    if (TestPlay) {
        BuildDatabaseNameMaps();
        Display.InfoMode = 1;
    } else {
        Display.InfoMode = -10;
    }
}

void PrepareInterpreters()
{
    DrawStartupScreen(3);
    PrecompileCommonEvents(Variables);
    DrawStartupScreen(4);
    SystemState.mainInterpreter.Setup(true);
    for (Database* db : {&SystemDatabase, &UserDatabase, &ChangeableDatabase}) {
        db->SetLinks(&SystemDatabase, &UserDatabase, &ChangeableDatabase);
    }
}

// The title set-up: rebuilds the running game from the data files.
void RunTitleSetup(MainScene& scene, bool& databasesFresh)
{
    ReleaseScreens(scene);
    ReloadGameDat();
    LoadCommonEventsOrQuit();
    StopAllSounds();
    LoadDatabasesUnlessFresh(databasesFresh);
    LoadFontsAndIcons();
    // A fresh session also clears the RestartPending that the outer loop
    // set: this set-up has already done the restart's work.
    ResetGameState(ResetScope::Title);
    StartNewSession();
    BookStartTransfer();
    PrepareInterpreters();
}

} // namespace

void ClearPendingStartMark()
{
    if (startMarkPending) WriteGameIni(0, 0);
}

namespace {
// A broken data file ends the program from the data layer, below the spine.
[[maybe_unused]] const bool brokenFileHookRegistered = [] {
    SetBeforeBrokenFileExit(ClearPendingStartMark);
    return true;
}();
} // namespace

bool IsGameFolderArgument(const std::string& arg)
{
    if (arg.empty() || arg[0] == '-' || arg == "Test_Of_Main" || arg == "Use_Debug_Window") return false;
    return arg.find('/') != std::string::npos || IsFolder(arg);
}

int RunGame(const std::vector<std::string>& argv)
{
    gameIniRead = false;
    ReadCommandLine(argv);
    // What an earlier run left half written when it was killed.
    RemoveStaleSaveTemporaries();
    RemoveStaleDownloadFiles(ExeFolder);
    if (!LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension)) return -1;
    ReadGameDataAndGeometry();
    SystemState.ResetDefaults();
    SetupLanguageFonts();
    if (!StartPlatform()) return -1;

    RegisterGameFonts();
    PreloadGameArchives({ExeFolder, DataFolderName}, PreloadedArchives);
    platform::SetWindowMessageHook([](platform::WindowNotification n) {
        if (n == platform::WindowNotification::Maximised) WindowMaximised = 1;
        if (n == platform::WindowNotification::Restored) WindowMaximised = 0;
    });
    platform::SetDeviceRestoreHandler(RestoreLostGraphics);
    MainWindowHandle = 1;
    RemoveFileIfPresent(ExeFolder + "Game_ErrorLog.txt");
    DrawStartupScreen(1);
    if (WindowModeFlag != 0 && HasDebugWindowToken(commandTokens)) OpenDebugWindow();
    StartMidi();
    WriteGameIni(0, 0);

    LoadDatabases(false);
    BuildDatabaseNameMaps();
    bool databasesFresh = true;

    MainScene scene;
    scene.PresentPending = false;
    TestPlayLog("タイトル処理開始\n");

    for (;;) {
        RunTitleSetup(scene, databasesFresh);
        for (;;) {
            if (GetFrameServices().PumpMessages() != 0) return 0;
            if (Display.SceneState == 1) scene.EnterFrameLoop();
            if (Display.SceneState == 0) {
                Display.RestartPending = 1;
                break;
            }
            if (Display.SceneState == -1) return TakeMapFailureExit() ? -1 : 0;
        }
    }
}

void ShutdownGame(int status)
{
    if (DebugWindowOpen) CloseDebugWindow();
    CancelHttpDownload();
    ReleasePreloadedArchives(PreloadedArchives);
    platform::ReleaseAllFonts();
    platform::ShutdownGraphics();
    // The sounds go while the mixer still exists.
    MainSoundManager.ReleaseSounds(true);
    MainSoundManager = SoundManager();
    platform::ShutDown();
    if (MidiLibraryLoaded == 1) GetMidiPlayer().ClearList();
    if (gameIniRead) WriteGameIni(0, SystemState.frameSkipMode);
    GetFrameServices().WaitMilliseconds(100);
    UnregisterGameFonts();
    platform::ExitProcess(status);
}

void RestartProcess()
{
    if (DebugWindowOpen) CloseDebugWindow();
    platform::ReleaseAllFonts();
    platform::ShutdownGraphics();
    platform::ShutDown();
    WriteGameIni(0, SystemState.frameSkipMode);
    UnregisterGameFonts();
    platform::ExecuteSelf(StartDirectory, CommandLineArgs);
    platform::LogLine("restart failed: " + CommandLineArgs.front());
    ShutdownGame(1);
}

namespace {
// System sub-command 14 sits below the spine; it restarts through here.
[[maybe_unused]] const bool restartHookRegistered = [] {
    ProgramRestartHook() = [] { RestartProcess(); };
    return true;
}();
} // namespace

void ResetProgramState()
{
    // Registered fonts live in the platform's font set, outside the game
    // state, so they are unregistered before the state forgets them.
    UnregisterGameFonts();
    // A download left running by the previous run is stopped before its
    // record is forgotten.
    InitHttpDownloadState();
    // The MIDI library's entries are empty until start-up loads it; the
    // synth itself may stay made, as loading it again changes nothing.
    GetMidiPlayer().entries = {};
    ResetGameState(ResetScope::Program);
    ResetSoundSharedState();
    gameIniRead = false;
}
