#pragma once
// Sounds loaded from the game's data by path: the file is read through the
// data-file layer and its bytes go to the platform's mixer.
#include <string_view>

// Loads a data path as streamed music (decoded while it plays); -1 when the
// file is missing, unreadable or not a sound the mixer decodes.
int LoadMusicFile(std::string_view dataPath);
