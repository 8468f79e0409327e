// Handlers whose commands are not built yet: each finishes at once and
// changes nothing, so scripts that use them run on. Each moves to its own
// commands_*.cpp file when it is built.
#include "interpreter/game_interpreter.h"

// Transfer (130).
bool Game_Interpreter::CommandTransfer() { return true; }


// Party operation (270).
bool Game_Interpreter::CommandPartyOperation() { return true; }
