#pragma once
// Placeholder of one map event at run time. The map and characters issue
// replaces this file in place.
#include <cstdint>
#include <vector>

#include "data/event_command.h"

#include "interpreter/game_interpreter.h"
#include "map/game_character.h"

class Game_Event : public Game_Character {
public:
    // The commands of the active page; null when no page is active.
    std::vector<EventCommand>* CurrentCommands();

    std::vector<Game_Interpreter> interpreters;
    int32_t id = 0;
    // Index of the active page in the map record's pages, -1 none.
    int32_t activePage = -1;
    uint8_t trigger = 0;
    uint8_t startFlag = 0;
    // -1 while the event is not fading out.
    int32_t fadeEraseTotal = -1;
    uint8_t turnedForEvent = 0;
    int16_t savedDirection = 0;
};
