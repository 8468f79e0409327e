#pragma once
// The code table of the dispatcher: what runs each command code and
// whether the run goes straight on afterwards.
#include <cstdint>

#include "interpreter/game_interpreter.h"

enum class CommandFlow {
    // The next command runs at once, without the waits being checked.
    GoOn,
    // The handler's result ends the pass (false: stop for this frame).
    ReturnsResult,
    // Done; the waits are checked before the next command.
    ReturnsTrue,
};

struct CommandRow {
    bool (Game_Interpreter::*handler)();
    CommandFlow flow;
};

// Constant time: a dense table for -1..499, a few ranges above 1000.
// Codes that the table does not list do nothing and go on.
const CommandRow& LookUpCommand(int32_t code);
