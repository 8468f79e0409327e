#pragma once
// Stand-in for the test-play debug window: the program-wide debug text
// that error reports append to. The debug window issue replaces this file
// in place (keep the names).
#include <string>

// In the game's code page.
extern std::string DebugLogText;
