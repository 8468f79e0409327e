#pragma once
// The map tests' world: the in-memory game with a map shown on the
// fixture tileset, and the error reports read back from the log.
#include <string>
#include <vector>

#include "map/game_map.h"
#include "map/game_player.h"
#include "platform/log.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/test_game.h"

namespace map_test {

inline void StartWithMap(const MapData& map)
{
    gamekit::StartInMemoryGame();
    platform::ClearLog();
    gamekit::ShowMap(map, gamekit::FixtureTileSet());
}

// The reports since the last call, as "line1|line2|line3".
inline std::vector<std::string> TakeReports()
{
    std::vector<std::string> reports;
    for (const std::string& line : platform::LogLines()) {
        if (line.rfind("ERROR: ", 0) != 0) continue;
        std::string r = line.substr(7);
        for (size_t at; (at = r.find(" | ")) != std::string::npos;) r.replace(at, 3, "|");
        reports.push_back(r);
    }
    platform::ClearLog();
    return reports;
}

} // namespace map_test
