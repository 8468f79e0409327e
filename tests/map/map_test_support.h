#pragma once
// The map tests' world: the in-memory game with a map shown on the
// fixture tileset, and the error reports read back from the log.
#include <string>
#include <vector>

#include "map/game_map.h"
#include "map/game_player.h"
#include "platform/log.h"
#include "tests/support/reports.h"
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

} // namespace map_test
