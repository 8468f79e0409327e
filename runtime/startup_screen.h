#pragma once
#include <string>

// Shows the loading progress in the window title: step -1 the game's title
// with the key hints, steps 0 to 4 the loading text with a gauge of that
// many filled marks out of four.
void DrawStartupScreen(int step);

// The title text that DrawStartupScreen sets for a step.
std::string StartupScreenText(int step);
