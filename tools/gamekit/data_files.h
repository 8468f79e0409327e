#pragma once
// Writers of whole data files: Game.dat, map files, CommonEvent.dat and
// ".common" files, TileSetData.dat. Each returns the file's bytes; write
// them with WriteFileBytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/map_data.h"
#include "data/tile_set.h"
#include "tools/gamekit/byte_writer.h"

namespace gamekit {

struct GameDatContent {
    std::vector<int8_t> byteSettings;
    std::vector<std::string> stringSettings;
    std::vector<int16_t> int16Settings;
    // Gathered by the reader from bytes that the two offset tables point at.
    std::string scatteredText;
    uint8_t formatByte = 0xC3;
};

// The defaults a fresh game carries (35 bytes, 13 texts, 22 int16) with the
// given title.
// The ten-byte header shared by maps, common events, tilesets and databases:
// seeds at 0, 3 and 9, the plain marker with its kind letter, the 'U' byte.
void PutShortHeader(ByteWriter& out, const DataFileOptions& options, char kindLetter);

GameDatContent DefaultGameDat(const std::string& title = "Game");

std::vector<uint8_t> WriteGameDat(const GameDatContent& content, const DataFileOptions& options = {});

struct MapFileOptions : DataFileOptions {
    // false stores the single -1 instead of the three layers.
    bool storeLayers = true;
    char formatByte = 'e';
};
// Writes Header (EventCount = number of events) and, per event, its
// PageCount and that many of its pages.
std::vector<uint8_t> WriteMapFile(const MapData& map, const MapFileOptions& options = {});

struct CommonEventFileOptions : DataFileOptions {
    uint8_t formatByte = 0x90;
    uint8_t endByte = 0x90;
    uint8_t lastSection = 0x92;
};
std::vector<uint8_t> WriteCommonEventDat(const std::vector<CommonEventData>& events,
                                          const CommonEventFileOptions& options = {});
// A ".common" file: the code-page magic unless utf8.
std::vector<uint8_t> WriteCommonFile(const std::vector<CommonEventData>& events, bool utf8 = true,
                                      int codePage = 932, uint8_t lastSection = 0x92);

struct TileSetFileOptions : DataFileOptions {
    int format = 4;
    uint8_t checkByte = 0xFF;
    uint8_t endByte = 0xCF;
};
// Tags and TileFlags are written as stored (format 1 flags as bytes).
std::vector<uint8_t> WriteTileSetData(const std::vector<TileSet>& tileSets, const TileSetFileOptions& options = {});

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace gamekit
