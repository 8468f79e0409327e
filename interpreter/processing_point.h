#pragma once
// The texts that tell a game's author where in the scripts an error arose:
// the running event and line, and the chain of events that called it.
#include <string>

class Game_Interpreter;

enum class CallChainDirection { Upward, Downward };

// The opening text, the map and common event of the running command and
// its line, then the callers when the running interpreter was called. The
// layers below reach it through FormatProcessingPoint (core/error_message.h).
std::string FormatRunningProcessingPoint();

// One entry per interpreter ("Ev4  line10", "Common12 line2"), joined by
// " <- " or " -> " and CR LF. Upward runs from the given interpreter
// through its callers; downward from the outermost caller through each
// first child. A null interpreter gives "".
std::string FormatEventCallChain(const Game_Interpreter* interpreter, CallChainDirection direction);
