/*
 * Builds map fixtures in memory and either installs them into the runtime's global state or writes
 * them as game files. OpenMap gives a floor-filled map, FixtureMap places chosen chips at known
 * tiles, and FixtureTileSet gives those chips their flags and tags. ShowMap copies a map and
 * tileset into GameMap so tests can set up without files, while SetMapSettings fills the system
 * database's map rows.
 */
#include "tools/gamekit/map_fixture.h"

#include <climits>
#include <string>

#include "runtime/game_state.h"
#include "tools/gamekit/data_files.h"

namespace gamekit {

MapData OpenMap(int32_t width, int32_t height)
{
    MapData map;
    map.Header.TilesetNumber = 0;
    map.Header.Width = width;
    map.Header.Height = height;
    // Reset sizes the layers from the header, so width and height must be set before it.
    map.Reset();
    for (int32_t& chip : map.Layers[0].Chips()) chip = FIXTURE_FLOOR;
    return map;
}

MapData FixtureMap()
{
    MapData map = OpenMap(10, 8);
    auto put = [&](int layer, int x, int y, int32_t chip) {
        // Layers are indexed by layer, then x, then y.
        map.Layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][static_cast<size_t>(y)] = chip;
    };
    put(0, 1, 1, FIXTURE_WALL);
    put(0, 2, 1, FIXTURE_WALL);
    put(1, 2, 1, FIXTURE_LOOK_BELOW);
    put(0, 3, 1, FIXTURE_WALL);
    put(1, 3, 1, FIXTURE_FLOOR);
    put(2, 3, 1, EMPTY_CHIP);
    put(0, 4, 1, FIXTURE_QUARTER);
    put(0, 5, 1, FIXTURE_COUNTER);
    put(0, 6, 1, FIXTURE_BUSH);
    put(0, 7, 1, FIXTURE_RIGHT_CLOSED);
    put(0, 1, 3, FIXTURE_TAG5);
    put(1, 1, 3, FIXTURE_TAG2);
    // Both values fall outside the 48-entry flag table, whose index is chip + 32.
    put(0, 8, 3, -40);
    put(0, 8, 4, INT_MAX);
    return map;
}

TileSet FixtureTileSet()
{
    TileSet t;
    t.Name = "Fixture";
    t.Files[0] = "MapChip/fixture.png";
    // With index chip + 32, chip -32 maps to entry 0 and chip 15 to entry 47.
    t.TileFlags.assign(48, 0);
    t.Tags.assign(48, 0);
    auto flag = [&](int32_t chip, int32_t f) { t.TileFlags[static_cast<size_t>(chip + 32)] = f; };
    flag(FIXTURE_WALL, 0x0F);
    flag(FIXTURE_LOOK_BELOW, 0x200);
    flag(FIXTURE_QUARTER, 0x20 | 0x08);
    flag(FIXTURE_COUNTER, 0x80 | 0x0F);
    flag(FIXTURE_BUSH, 0x40);
    flag(FIXTURE_RIGHT_CLOSED, 0x04);
    t.Tags[static_cast<size_t>(FIXTURE_BUSH + 32)] = 3;
    t.Tags[static_cast<size_t>(FIXTURE_TAG5 + 32)] = 5;
    t.Tags[static_cast<size_t>(FIXTURE_TAG2 + 32)] = 2;
    return t;
}

void SetMapSettings(int32_t mapId, const std::string& fileName, const std::array<int32_t, 4>& numbers,
                    const std::array<std::string, 3>& texts)
{
    // Type 0 is created when the database is empty, and its item codes are set again on each call.
    if (SystemDatabase.typeData.empty()) SystemDatabase.typeData.resize(1);
    DatabaseTypeData& type = SystemDatabase.typeData[0];
    type.itemCodes = {2000, 1000, 1001, 1002, 1003, 2001, 2002, 2003};
    // Rows are grown so `mapId` indexes one; rows skipped over stay default.
    if (type.rows.size() <= static_cast<size_t>(mapId)) type.rows.resize(static_cast<size_t>(mapId) + 1);
    DatabaseRow& row = type.rows[static_cast<size_t>(mapId)];
    row.numbers.assign(numbers.begin(), numbers.end());
    // The file name comes first, then the three texts.
    row.strings = {fileName, texts[0], texts[1], texts[2]};
}

void ShowMap(const MapData& map, const TileSet& tileSet, int32_t mapId)
{
    GameMap.mapId = mapId;
    GameMap.data = map;
    GameMap.tileset = tileSet;
    GameMap.tileFlags = tileSet.TileFlags;
    GameMap.loadedTileFlags = tileSet.TileFlags;
    GameMap.tileTags = tileSet.Tags;
    GameMap.tilesetImageName = tileSet.Files[0];
    // Autotile names come from Files[1] onward, so Files must hold one more entry than
    // autotileImageNames.
    for (size_t i = 0; i < GameMap.autotileImageNames.size(); ++i) GameMap.autotileImageNames[i] = tileSet.Files[i + 1];
    // Events are cleared so the previous map's events do not carry over.
    GameMap.events.clear();
}

void WriteMapFiles(const std::filesystem::path& folder, const std::string& fileName, const MapData& map,
                   const TileSet& tileSet)
{
    const auto mapPath = folder / "Data" / "MapData" / fileName;
    std::filesystem::create_directories(mapPath.parent_path());
    WriteFileBytes(mapPath, WriteMapFile(map));
    const auto basic = folder / "Data" / "BasicData";
    std::filesystem::create_directories(basic);
    // TileSetData.dat is written with this single tileset as its only entry.
    WriteFileBytes(basic / "TileSetData.dat", WriteTileSetData({tileSet}));
}

} // namespace gamekit
