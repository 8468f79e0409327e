#pragma once
// The one owner of the running game's objects, and their one reset.
//
// Each subsystem keeps its own types and declares its objects under their
// own names (`Display` in picture/display_state.h, `GameMap` in
// map/game_map.h ...) as references; they are bound here, to members of
// `RunningGame`. Subsystem code therefore includes only its own headers,
// while this file, at the top with the program's spine, may include them
// all. A new object is a member here, a reference in its subsystem's header
// and a reference definition in game_state.cpp; the reset needs no edit.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/save/save_slot.h"
#include "data/tile_set.h"
#include "data/variable_store.h"
#include "files/encoding.h"
#include "files/http_download.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_list.h"
#include "sound/sound_manager.h"
#include "text/choice_window.h"
#include "text/fonts.h"
#include "text/message_window.h"
#include "text/icons.h"
#include "runtime/status_line.h"

// What start-up builds and a return to the title keeps (the title set-up
// reloads the data files into it).
struct ProgramObjects {
    StartupValues Startup;
    GameIniValues GameSettings;
    BasicGameDataType BasicGameData;
    Database UserDatabase;
    Database SystemDatabase;
    int32_t DatabaseFormatVersion = 0xC1;
    int32_t DatabaseReadErrorFlag = 0;
    std::vector<int32_t> ChangeableDatabaseLoadedDataCounts;
    std::vector<std::vector<int32_t>> ChangeableDatabaseLoadedItemKinds;
    std::vector<std::vector<int32_t>> ChangeableDatabaseLoadedItemDefaults;
    std::array<std::map<std::string, int32_t>, 3> DatabaseTypeNameMaps;
    std::array<std::vector<std::map<std::string, int32_t>>, 3> DatabaseDataNameMaps;
    std::array<std::vector<std::map<std::string, int32_t>>, 3> DatabaseItemNameMaps;
    CommonEventListType CommonEventList;
    std::map<std::string, int32_t> CommonEventNameIndex;
    std::map<std::string, int32_t> ImportedCommonFiles;
    TileSetListType TileSetList;
    int32_t TilesetFormat = 4;
    MaskScreen Masks;
    IconTable Icons;
    InputState Input;
    ReplayRecord Replay{ReplayRecord::Empty{}};
    bool ReplayPlaying = false;
    bool ReplayEnded = false;
    int32_t CommandCounter = 0;
    Game_Interpreter* RunningInterpreter = nullptr;
    int32_t RunningMapEventId = -1;
    int32_t RunningCommonEventId = -1;
    int32_t RunningLine = 0;
    int32_t BookedCommonEventId = -1;
    uint64_t MessageRequester = 0;
    uint64_t ChoiceRequester = 0;
    std::set<int32_t> ValWatchIds;
    std::set<int32_t> PictureWatchIds;
    uint8_t EventRefreshPending = 0;
    uint8_t PositionErrorReportPending = 1;
    std::string LastErrorText;
    std::string DebugLogText;
    int DebugWindowOpen = 0;
    int DebugLogTextChanged = 0;
    int32_t PictureOverlayPage = 0;
    int32_t VariableOverlayOffset = 0;
    // The game's language (Game.dat) for text encodings and for the
    // system messages; read by worker threads too.
    CopyableAtomic<int> GameLanguage{1};
    CopyableAtomic<int> MessageLanguage{1};
    HttpDownloadState ActiveDownload;
    DownloadLimits DownloadLimitSettings;
    FontHandleCache FontCache;
    int32_t TextScale = 100;
    int32_t TextCodePage = 65001;
    // The windows of the running scene, set while one is up.
    MessageWindow* SceneMessageWindow = nullptr;
    ChoiceWindow* SceneChoiceWindow = nullptr;
    // When the frame being run started (microsecond tick).
    int64_t FrameStartUs = 0;
    std::array<int32_t, 7> AnimationThresholds = THREE_PATTERN_THRESHOLDS;
    // The frame counter's and the status line's own values.
    StatusLineState StatusLine;
};

// What a return to the title builds afresh. Members are built in this
// order, so each finds the ones it reads already in place (the variable
// store sizes itself after the loaded common events and system database).
struct SessionObjects {
    DisplayState Display;
    Database ChangeableDatabase;
    VariableStore Variables;
    Game_SystemState SystemState;
    Game_Player Hero;
    Game_Map GameMap;
    PictureList Pictures;
    PictureImageCache PictureCache;
    std::map<std::string, int32_t> ReleaseCandidateNames;
    std::map<std::string, int32_t> ReleaseCandidateOwners;
    LoadedGraphicTable LoadedGraphicsTable;
    SoundManager MainSoundManager;
    // The save cache never outlives a return to the title.
    SaveDataManager SaveManager;
};

struct GameState {
    // Declared first: the session's objects read program objects while
    // they are built and destroyed.
    ProgramObjects program;
    SessionObjects session;
};

extern GameState RunningGame;

enum class ResetScope {
    // Everything, as at process start: tests, tools, a fresh run.
    Program,
    // The running game, as the title set-up needs it: the session is built
    // afresh after the data files were reloaded; the input keeps its
    // devices' state; a replay being played back goes on.
    Title,
    // The session only, built afresh after the data it sizes itself from
    // (common events, databases, screen size) were put in place by hand:
    // the in-memory test game and tools that load a game folder.
    Session,
};

// The one reset of the game's objects.
void ResetGameState(ResetScope scope);
