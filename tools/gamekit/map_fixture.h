#pragma once
// Maps and tilesets for the map tests, the map query tool and the demo:
// built in code, written with the file writers.
#include <array>
#include <filesystem>
#include <string>

#include "data/map_data.h"
#include "data/tile_set.h"

namespace gamekit {

// An empty W x H map on tileset 0: every chip of layer 0 is chip 0 (tile
// id 32), layers 1 and 2 are empty.
MapData OpenMap(int32_t width, int32_t height);

// A 10 x 8 map on FixtureTileSet whose cells show each passability rule:
//   (1,1) wall on layer 0;        (2,1) 0x200 tile on layer 1 over a wall;
//   (3,1) empty tile on layer 2 over open floor on layer 1 over a wall; (4,1) quarter tile
//   with its top-left quarter closed; (5,1) counter; (6,1) bush, tag 3;
//   (7,1) right side closed; (1,3) tag 5 on layer 0 and tag 2 on layer 1;
//   (8,3) a negative chip (-40) and (8,4) chip 2^31 - 1 (both outside the
//   flag table).
MapData FixtureMap();
TileSet FixtureTileSet();

// Tile ids of FixtureTileSet: chip c has tile id c + 32.
constexpr int32_t FIXTURE_FLOOR = 0;
constexpr int32_t FIXTURE_WALL = 1;
constexpr int32_t FIXTURE_LOOK_BELOW = 2;
constexpr int32_t FIXTURE_QUARTER = 3;
constexpr int32_t FIXTURE_COUNTER = 4;
constexpr int32_t FIXTURE_BUSH = 5;
constexpr int32_t FIXTURE_RIGHT_CLOSED = 6;
constexpr int32_t FIXTURE_TAG5 = 7;
constexpr int32_t FIXTURE_TAG2 = 8;

// SystemDatabase type 0 (map settings) gets its eight items and a row for
// `mapId`: the file name, `numbers` for items 1-4 (music, sound, loop,
// panorama) and `texts` for items 5-7.
void SetMapSettings(int32_t mapId, const std::string& fileName, const std::array<int32_t, 4>& numbers = {-1, -1, 0, -1},
                    const std::array<std::string, 3>& texts = {});

// GameMap shows `map` on `tileSet` as map `mapId`, as a set-up would leave
// it, without files and without events.
void ShowMap(const MapData& map, const TileSet& tileSet, int32_t mapId = 1);

// Writes Data/MapData/<fileName> and Data/BasicData/TileSetData.dat (the
// fixture tileset as entry 0) under `folder`.
void WriteMapFiles(const std::filesystem::path& folder, const std::string& fileName, const MapData& map,
                   const TileSet& tileSet);

} // namespace gamekit
