#pragma once
// The program-wide values that start-up establishes, and the pure rules it
// derives them by. Everything here lives for the whole run.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// No real game's pictures come near it: a cap against a game whose images
// would take all memory, not a tuning knob.
inline constexpr int64_t DEFAULT_IMAGE_MEMORY_LIMIT = int64_t{1} << 30;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The program-wide values that start-up establishes, in one record so that
// one assignment resets them all (see runtime/game_state.h).
struct StartupValues {
    // The command line as given: `CommandLine` is the tokens joined by
    // blanks (for messages and logs), `CommandLineArgs` the argument vector
    // that the restart executes again unchanged.
    std::string CommandLine;
    std::vector<std::string> CommandLineArgs;
    // The working directory at start-up; the restart returns to it.
    std::string StartDirectory;

    int TestPlay = 0;
    std::string DataFolderName = "Data/";  // unless "-f NAME" gave "NAME/"
    std::string ExeFolder;                 // the game folder, with a trailing "/"
    std::string DataFolderPath;            // ExeFolder + DataFolderName
    std::string ArchiveExtension = ".zorv";
    int PosErrorStopFlags = 0;

    int DrawScreenWidth = 640;
    int DrawScreenHeight = 480;
    int DrawScreenZoom = 1;
    int TileSize = 32;
    int FrameStep = 1;

    int MainWindowHandle = 0;
    int WindowMaximised = 0;
    // How the game last came back to the title: 0 not at all, 1 by the
    // reset key, 2 by the return-to-title command.
    int TitleReturnCause = 0;
    // The millisecond tick at which the current second of play time began.
    int PlaySecondStartMs = 0;
    // The Windows key was pressed: full screen is set up again once the
    // window is active.
    int FullScreenRestorePending = 0;
    Rect MonitorRect;

    std::vector<std::u16string> RegisteredFonts;
    std::vector<std::string> PreloadedArchives;
    int MidiLibraryLoaded = 0;

    // Flags through which other subsystems steer the frame update.
    uint8_t SaveLoadedThisFrame = 0;
    int KeepEventGraphics = 0;
    int SmoothScaling = 0;
    int RunInBackgroundState = 1;
    std::array<int, 3> SoundSpareStart = {0, 0, 0};
    std::array<int, 3> SoundSpareUsed = {0, 0, 0};
    // Milliseconds the slow pacing mode has waited beyond its budget; never
    // above 0 (see the frame loop).
    int WaitBalance = 0;
    // The decoded bytes the picture image cache may hold (see
    // core/memory_budget.h); "--image-memory=MiB" on the command line.
    int64_t ImageMemoryLimit = DEFAULT_IMAGE_MEMORY_LIMIT;
};

extern StartupValues& Startup;

// Each value under its own name.
extern std::string& CommandLine;
extern std::vector<std::string>& CommandLineArgs;
extern std::string& StartDirectory;
extern int& TestPlay;
extern std::string& DataFolderName;
extern std::string& ExeFolder;
extern std::string& DataFolderPath;
extern std::string& ArchiveExtension;
extern int& PosErrorStopFlags;
extern int& DrawScreenWidth;
extern int& DrawScreenHeight;
extern int& DrawScreenZoom;
extern int& TileSize;
extern int& FrameStep;
extern int& MainWindowHandle;
extern int& WindowMaximised;
extern int& TitleReturnCause;
extern int& PlaySecondStartMs;
extern int& FullScreenRestorePending;
extern Rect& MonitorRect;
extern std::vector<std::u16string>& RegisteredFonts;
extern std::vector<std::string>& PreloadedArchives;
extern int& MidiLibraryLoaded;
extern uint8_t& SaveLoadedThisFrame;
extern int& KeepEventGraphics;
extern int& SmoothScaling;
extern int& RunInBackgroundState;
extern std::array<int, 3>& SoundSpareStart;
extern std::array<int, 3>& SoundSpareUsed;
extern int& WaitBalance;
extern int64_t& ImageMemoryLimit;

void AddRegisteredFont(std::u16string name);
void ClearRegisteredFonts();
int CountRegisteredFonts();

// ---- Pure rules of start-up ----

inline constexpr size_t MAX_COMMAND_TOKENS = 50;
inline constexpr size_t EXAMINED_COMMAND_TOKENS = 40;
inline constexpr size_t MAX_TOKEN_BYTES = 255;

// argv[1..] as tokens: at most 50 kept, each cut to 255 bytes.
std::vector<std::string> SplitCommandTokens(const std::vector<std::string>& args);

struct CommandLineOptions {
    int testPlay = 0;
    std::string dataFolderName = "Data/";
    int64_t imageMemoryLimit = DEFAULT_IMAGE_MEMORY_LIMIT;
    // The largest body one download may take, in bytes; 0 when not given.
    int64_t downloadLimitBytes = 0;
};
// The tokens that set the image memory limit and the download limit, each
// followed by a count of MiB (1 to 1048576; anything else keeps the
// default).
inline constexpr std::string_view IMAGE_MEMORY_TOKEN = "--image-memory=";
inline constexpr std::string_view DOWNLOAD_LIMIT_TOKEN = "--download-limit=";
// Examines at most the first 40 tokens, stopping at the first empty one.
CommandLineOptions ParseCommandTokens(const std::vector<std::string>& tokens);
// True when "Use_Debug_Window" lies among the examined tokens.
bool HasDebugWindowToken(const std::vector<std::string>& tokens);

struct ScreenGeometry {
    int width = 640;   // drawing screen, game pixels times zoom
    int height = 480;
    int zoom = 1;
};
// The game's stored size, snapped to the nearest fixed size when asked.
ScreenGeometry ChooseScreenGeometry(int width, int height, bool snap);

int FrameStepForRate(int frameRate);
int TileSizeForSetting(int tileSizeSetting);
// Height of one row band of the character draw order.
int BandPixelsForSetting(int tileSizeSetting);
