#pragma once
// What the system sub-commands (10001) need from the program's spine.
#include <cstdint>
#include <functional>

// Starts the program again; does not return when it works. The spine
// registers it. Without it, restart only closes the debug window and stops
// the download.
std::function<void()>& ProgramRestartHook();

// The highest tile id an image-list entry can stand for; a map setting
// naming a higher slot changes nothing.
inline constexpr int64_t MAX_TILE_IMAGE_SLOT = 100032;
