#pragma once
// The first steps every zorvtool command that opens a game takes: a fresh
// game state, headless, and the game folder as the working folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/path_utilities.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "runtime/game_state.h"

namespace zorvtool {

// False, after saying so, when the folder cannot be entered.
inline bool EnterGameFolder(const std::string& gameDir, const char* command)
{
    platform::SetHeadless(true);
    ResetGameState(ResetScope::Program);
    std::string folder = std::filesystem::absolute(gameDir).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    SetExeFolder(folder);
    if (!platform::SetCurrentDirectory(folder)) {
        std::fprintf(stderr, "zorvtool %s: cannot enter %s\n", command, folder.c_str());
        return false;
    }
    return true;
}

} // namespace zorvtool
