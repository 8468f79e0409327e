#pragma once
// Stand-in for the test-play debug window: the program-wide debug text
// that error reports append to. The debug window issue replaces this file
// in place (keep the names).
#include <string>

// In the game's code page.
extern std::string& DebugLogText;

// 1 while the test-play debug window is open.
extern int& DebugWindowOpen;
// Set when DebugLogText changed, so the window shows it again.
extern int& DebugLogTextChanged;

// Opens the debug window (stand-in: marks it open).
void OpenDebugWindow();
// Closes the debug window (stand-in: marks it closed).
void CloseDebugWindow();
