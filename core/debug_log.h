#pragma once
// The test-play debug log and the window that shows its tail. Error
// reports and the debug output of event commands append to the log; the
// window (platform/debug_window.h) shows its last bytes, and its button
// saves the whole log to DebugLog.txt and opens that file on the desktop.
#include <functional>
#include <string>

#include "core/startup.h"

// In the game's code page; each line ends in CR LF.
extern std::string& DebugLogText;

// 1 from OpenDebugWindow until the window is closed (close box, F3,
// CloseDebugWindow).
extern int& DebugWindowOpen;
// Set when DebugLogText changed, so the window shows it again.
extern int& DebugLogTextChanged;

// Bytes of the log's end that the window shows.
inline constexpr size_t DEBUG_WINDOW_TAIL_BYTES = 2000;

// Makes and shows the window beside the game window and empties the log:
// the window shows only what was logged since it opened.
void OpenDebugWindow();
void CloseDebugWindow();
// Shows the log's tail in the window while it is open; clears
// DebugLogTextChanged in every case.
void UpdateDebugWindow();
// Writes the whole log to DebugLog.txt in the game folder, opens it on the
// desktop and shows the notice like an error report. The window's button
// calls it from inside the message pump; a click during a save is ignored.
void SaveDebugLog();

// The debug window's left edge and top: beside the game window, but never
// closer than 200 pixels to the monitor's right edge.
struct DebugWindowPlace {
    int x = 0;
    int y = 0;
};
DebugWindowPlace PlaceDebugWindow(const Rect& gameWindow, const Rect& monitor);

// The log keeps literal backslashes as text markers; the text layer above
// turns them back for the window and the file (runtime/game_state.cpp
// registers it). Unset, the text passes unchanged.
void SetDebugTextBackslashRestorer(std::function<std::string(std::string)> restore);
