#pragma once
// The function keys of the player and, in test play, of the game's author:
// window size and mode, frame skip, the title bar's information, mouse
// locking, return to the title, screenshots, the debug window and
// overlays, and the reload of changed data files. The frame loop calls
// HandleSystemKeys once a frame, after the frame's update and drawing.
#include <string>

#include "platform/clock.h"

void HandleSystemKeys();

// "ScreenShot_2024_0203_14_05_09.png" for that local time.
std::string ScreenshotFileName(const platform::LocalDateTime& when);
// The name in the folder (with its trailing '/') that no file holds yet:
// the plain name, else "_2", "_3" ... before ".png".
std::string FreeScreenshotPath(const std::string& folder, const std::string& name);
