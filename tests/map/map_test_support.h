#pragma once
// The map tests' world: the in-memory game with a map shown on the
// fixture tileset, and the error reports read back from the log.
#include <string>
#include <vector>

#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"
#include "platform/log.h"
#include "tests/support/reports.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/test_game.h"

namespace map_test {

inline void StartWithMap(const MapData& map)
{
    gamekit::StartInMemoryGame();
    platform::ClearLog();
    gamekit::ShowMap(map, gamekit::FixtureTileSet());
}

using testsupport::TakeReports;

// The event as a map set-up builds it, from a record added to the map.
inline Game_Event& PlaceEvent(const MapEvent& record)
{
    GameMap.data.Events.push_back(record);
    return GameMap.events.emplace_back(GameMap.mapId, record);
}

// One frame of the game world in the frame update's order: the map (with
// its events), the main interpreter, the hero.
inline void RunFrame()
{
    GameMap.Update();
    SystemState.mainInterpreter.Update();
    Hero.Update(true, true);
}

inline void RunFrames(int n)
{
    for (int i = 0; i < n; ++i) RunFrame();
}

} // namespace map_test
