#pragma once
// Placeholder of one map event at run time. The map and characters issue
// replaces this file in place.
#include <vector>

#include "interpreter/game_interpreter.h"
#include "map/game_character.h"

class Game_Event : public Game_Character {
public:
    std::vector<Game_Interpreter> interpreters;
};
