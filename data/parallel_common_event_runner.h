#pragma once
// Placeholder of a parallel common event of the current map: its number and
// its interpreter (none while its condition does not hold). The variables
// issue replaces this file in place.
#include <vector>

#include "interpreter/game_interpreter.h"

struct ParallelCommonEventRunner {
    int CommonEventNumber = 0;
    std::vector<Game_Interpreter> Interpreters;
};
