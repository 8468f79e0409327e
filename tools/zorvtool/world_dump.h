#pragma once
// The saved members of a map and of the hero, by their names, for the
// `save` kind of `zorvtool dump`.
#include "tools/zorvtool/dump_kinds.h"

class Game_Character;
class MoveRoute;
class Game_Map;
class Game_Player;

namespace zorvtool {

// A move route as the data files and the saves hold it.
void DumpRouteJson(const MoveRoute& route, JsonWriter& j);
void DumpCharacterJson(const Game_Character& c, JsonWriter& j);
void DumpMapJson(const Game_Map& map, JsonWriter& j);
void DumpHeroJson(const Game_Player& hero, JsonWriter& j);

} // namespace zorvtool
