#pragma once
// Game.ini: the player's settings file next to the executable. The reader
// keeps loose rules (spaces dropped, first "Key=" anywhere wins, fixed
// value widths) because players and outside setup tools write files that
// rely on them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Proxy and ProxyPort are read by the download worker while scripts may
// replace them, so they sit behind a lock. The setters drop CR, LF, NUL and
// "=", which would otherwise let a value plant other keys in the file.
std::string GetProxy();
std::string GetProxyPort();
void SetProxy(std::string_view value);
void SetProxyPort(std::string_view value);

// Everything one Game.ini holds, as read or about to be written.
struct GameIniValues {
    int Start = 0;
    int SoftModeFlag = 0;
    int WindowModeFlag = 1;
    int SEandBGM = 3;
    int FrameSkip = 0;
    std::string Proxy;
    std::string ProxyPort;
    int ScreenShotFlag = 1;
    int F12_Reset = 1;
    int Display_Number = 0;
    int Old_DirectX_Use = 0;
    int ClipBoard_Use = 1;
    int MainText_to_ClipBoard = 0;

    bool operator==(const GameIniValues&) const = default;
};

// The settings of this run, as start-up read them and the game changed
// them since. Start is not kept here (each write names its own), and
// Proxy/ProxyPort live behind their lock: those members stay unused.
extern GameIniValues& GameSettings;
// Each setting under its key's name.
extern int& SoftModeFlag;
extern int& WindowModeFlag;
extern int& SEandBGM;
extern int& FrameSkip;
extern int& ScreenShotFlag;
extern int& F12_Reset;
extern int& Display_Number;
extern int& Old_DirectX_Use;
extern int& ClipBoard_Use;
extern int& MainText_to_ClipBoard;

// The reader never looks past this many bytes of the file.
constexpr int64_t GAME_INI_READ_LIMIT = 5000;

// Parses the bytes of a Game.ini (already cut to the read limit).
GameIniValues ParseGameIni(std::span<const uint8_t> bytes);

// The file text: the catalogue's format in the current message language,
// every line ending in CR LF.
std::string FormatGameIni(const GameIniValues& values);

// Reads folder + "Game.ini" into the five out-parameters and the other
// setting globals; a missing file gives the defaults. Always returns 1.
int ReadGameIniIn(const std::string& folder, int* start, int* softModeFlag, int* windowModeFlag,
                  int* seAndBgm, int* frameSkip);
// Writes folder + "Game.ini" whole from the globals with the given Start
// and FrameSkip. On failure shows the write-error box and returns false;
// the old file is left as it was.
bool WriteGameIniIn(const std::string& folder, int start, int frameSkip);
