#pragma once
// File names that game data hands to the readers (a map's file name, a
// script's ".common" path) must name a file inside the data folder.
#include <string_view>

// Relative, no "..", no drive or network prefix, no NUL.
bool IsSafeDataFileName(std::string_view name);
