// zorvtool map query GAME MAP
// Loads a game's map the way the player enters it and prints, per cell,
// the tile ids of the three layers, whether a character may step from it
// in each of the four directions with half and full steps, whether the
// action key reaches across it, and its terrain tag.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "tools/zorvtool/enter_game.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/tile_set.h"
#include "files/path_utilities.h"
#include "map/game_map.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "runtime/game_state.h"
#include "tools/zorvtool/command.h"

namespace {

bool ParseMapId(const std::string& text, int32_t& id)
{
    try {
        size_t used = 0;
        id = std::stoi(text, &used);
        return used == text.size() && id >= 0;
    } catch (...) {
        return false;
    }
}

bool LoadMap(const std::string& gameDir, int32_t mapId)
{
    if (!zorvtool::EnterGameFolder(gameDir, "map")) return false;
    DataFolderPath = ExeFolder + DataFolderName;
    if (BasicGameData.Load(ExeFolder + DataFolderName + "BasicData/Game.dat", false) != 0)
        TileSize = TileSizeForSetting(BasicGameData.TileSizeSetting());
    LoadDatabases(false);
    TileSetList.Load();
    GameMap.Setup(mapId);
    if (GameMap.mapId != mapId) {
        std::fprintf(stderr, "zorvtool map: map %d cannot be read\n", mapId);
        return false;
    }
    return true;
}

void PrintQuery()
{
    std::printf("# x y layer0 layer1 layer2 step1:2468 step2:2468 counter tag\n");
    const int64_t w2 = 2 * int64_t{GameMap.GetWidth()}, h2 = 2 * int64_t{GameMap.GetHeight()};
    for (int32_t y = 0; y < h2; ++y) {
        for (int32_t x = 0; x < w2; ++x) {
            std::string steps[2];
            for (int32_t s = 1; s <= 2; ++s)
                for (int32_t d : {2, 4, 6, 8}) steps[s - 1] += GameMap.IsPassable(x, y, d, s) ? '1' : '0';
            std::printf("%d %d %d %d %d %s %s %d %d\n", x, y, GameMap.GetTileId(x, y, 0), GameMap.GetTileId(x, y, 1),
                        GameMap.GetTileId(x, y, 2), steps[0].c_str(), steps[1].c_str(), GameMap.IsCounter(x, y) ? 1 : 0,
                        GameMap.GetTerrainTag(x, y));
        }
    }
}

int RunMap(const std::vector<std::string>& args)
{
    int32_t mapId = 0;
    if (args.size() != 3 || args[0] != "query" || !ParseMapId(args[2], mapId)) {
        std::fprintf(stderr, "usage: zorvtool map query GAME MAP\n");
        return 2;
    }
    if (!LoadMap(args[1], mapId)) return 1;
    PrintQuery();
    return 0;
}

zorvtool::CommandRegistrar reg{"map", "map query GAME MAP", RunMap};

} // namespace
