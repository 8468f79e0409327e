#pragma once
// One map event at run time: a character built from its map record, with
// the page it shows and its parallel interpreter.
#include <cstdint>
#include <vector>

#include "data/event_command.h"
#include "data/map_data.h"
#include "interpreter/game_interpreter.h"
#include "map/game_character.h"

class Game_Event : public Game_Character {
public:
    Game_Event();
    // Placed on the record's tile; the first page may shift it half a tile
    // up or left.
    Game_Event(int32_t mapId, const MapEvent& record);

    void Update();
    // The commands of the active page; null when no page is active.
    std::vector<EventCommand>* CurrentCommands();

    std::vector<Game_Interpreter> interpreters;
    int32_t mapId = -1;
    // Index of the active page in the map record's pages, -1 none.
    int32_t activePage = -1;
    uint8_t trigger = 0;
    uint8_t startFlag = 0;
    // -1 while the event is not fading out.
    int32_t fadeEraseRemaining = -1;
    int32_t fadeEraseTotal = -1;
};
