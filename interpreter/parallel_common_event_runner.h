#pragma once
// A parallel common event of the current map: its number and its
// interpreter, held only while its start condition holds.
#include <cstdint>
#include <vector>

#include "interpreter/game_interpreter.h"

struct ParallelCommonEventRunner {
    int32_t CommonEventNumber = 0;
    // Zero or one interpreter.
    std::vector<Game_Interpreter> Interpreters;

    // Gives the runner an interpreter while the condition holds and takes it
    // away when it does not.
    void TestCommonEventCondition();

    // The frame update brackets the interpreter's run with these, so that a
    // stop ordered from inside that run waits until the run has returned.
    void BeginUpdate() { updating = true; }
    void EndUpdate();

    bool updating = false;
    bool stopPending = false;
};
