#pragma once
// The saved members of a map, the system state and the hero, by their
// names, for the `save` and `sysstate` kinds of `zorvtool dump`.
#include "tools/zorvtool/dump_kinds.h"

class Game_Character;
class MoveRoute;
class Game_Map;
class Game_Player;
class Game_SystemState;

namespace zorvtool {

// A move route as the data files and the saves hold it.
void DumpRouteJson(const MoveRoute& route, JsonWriter& j);
void DumpCharacterJson(const Game_Character& c, JsonWriter& j);
void DumpMapJson(const Game_Map& map, JsonWriter& j);
void DumpHeroJson(const Game_Player& hero, JsonWriter& j);
// The members the system-state block saves.
void DumpSystemStateJson(const Game_SystemState& state, JsonWriter& j);

} // namespace zorvtool
