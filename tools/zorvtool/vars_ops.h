#pragma once
// What `zorvtool vars` and `zorvtool save write` share: loading a game's
// data the way a running game has it, and the ops that read and write
// variables through reference numbers.
#include <cstdint>
#include <string>
#include <vector>

namespace zorvtool {

struct VarsOp {
    std::string name;
    int32_t n = 0;
    int32_t value = 0;
    std::string text;
    // expand and codes
    bool valuesOnly = false, valueLine = false, addPrefixSuffix = false;
    std::string prefix, suffix;
    int32_t event = 0, common = 0, map = 0;
};

bool ParseInt32(const std::string& text, int32_t& value);

// Reads the ops in args[from...]; false after naming the bad one. Every op
// is checked before anything runs, so a typo runs nothing.
bool ParseVarsOps(const std::vector<std::string>& args, size_t from, const char* command, std::vector<VarsOp>& ops);

// Enters the game folder, loads Game.dat, the common events and the
// databases, and starts a fresh system state and variable store.
bool LoadGameForVars(const std::string& gameDir, const char* command);

// Runs the ops: one line per result, and "error: L1|L2|L3" for each
// on-screen report.
void RunVarsOps(const std::vector<VarsOp>& ops);

// The on-screen reports since the last call, one "error:" line each.
void PrintReports();

} // namespace zorvtool
