#pragma once
// The in-memory game that tests, benchmarks, fuzz targets and tools run
// scripts in: every game object reset through the one reset, then a small
// running game built in code (no files), and scripts written as tables of
// commands or with the named builders below.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/event_command.h"

namespace gamekit {

// One line of a script: {code, {arguments after the code}, indent, {texts}}.
struct Cmd {
    Cmd(int32_t c, std::vector<int32_t> a = {}, int i = 0, std::vector<std::string> s = {})
        : code(c), args(std::move(a)), indent(i), strings(std::move(s))
    {
    }
    int32_t code;
    std::vector<int32_t> args;
    int indent;
    std::vector<std::string> strings;
};

// The list with a closing -1 added (as the readers do) unless the table
// already ends with one. Pass `close` false for a deliberately open list.
std::vector<EventCommand> MakeCommands(const std::vector<Cmd>& table, bool close = true);

// ---- Named builders of common commands ----
inline Cmd EndEvent(int indent = 0) { return Cmd(-1, {}, indent); }
// target = left (operator) right; `flags` holds the assignment and
// operator bits of the variable operation.
inline Cmd VariableOperation(int32_t target, int32_t left, int32_t right, int32_t flags, int indent = 0)
{
    return Cmd(121, {target, left, right, flags}, indent);
}
inline Cmd Wait(int32_t frames, int indent = 0) { return Cmd(180, {frames}, indent); }
inline Cmd LoopStart(int indent = 0) { return Cmd(170, {}, indent); }
inline Cmd BreakLoop(int indent = 0) { return Cmd(171, {}, indent); }
inline Cmd LoopEnd(int indent = 0) { return Cmd(498, {}, indent); }
inline Cmd BranchEnd(int indent = 0) { return Cmd(499, {}, indent); }
// The removed voice command: it reports itself with its processing point,
// so it marks the lines a run passed.
inline Cmd RemovedVoice(int indent = 0) { return Cmd(141, {}, indent); }
// A loop that runs its body `count` times (a literal or a variable
// reference), and the jump to the next round.
inline Cmd CountedLoop(int32_t count, int indent = 0) { return Cmd(179, {count}, indent); }
inline Cmd LoopContinue(int indent = 0) { return Cmd(176, {}, indent); }
inline Cmd Label(const std::string& name, int indent = 0) { return Cmd(212, {}, indent, {name}); }
inline Cmd JumpToLabel(const std::string& name, int indent = 0) { return Cmd(213, {}, indent, {name}); }
// The case of the branch above that runs when the branch's outcome is
// `number`, and its "else" case.
inline Cmd BranchCase(int32_t number, int indent = 0) { return Cmd(401, {number}, indent); }
inline Cmd BranchElse(int indent = 0) { return Cmd(420, {0}, indent); }

struct InMemoryGameOptions {
    int commonEvents = 20;
    int normalVariables = 1000;
    // Game.dat's data version; -1 keeps the default of a fresh Game.dat.
    int dataVersion = -1;
    bool testPlay = false;
};

// Resets every game object (ResetGameState) and builds a running game:
// `commonEvents` empty common events, `normalVariables` normal variables,
// map 1 with no events, the scene running, FrameStep 1.
void StartInMemoryGame(const InMemoryGameOptions& options = {});

} // namespace gamekit
