#pragma once
// Tilesets: the images a map's chips come from, and a tag and flag word per
// tile index (0-31 the autotiles, 32 and up the base image's cells).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DataReadBuffer;

class TileSet {
public:
    std::string Name;
    std::array<std::string, 32> Files;
    std::vector<uint8_t> Tags = std::vector<uint8_t>(32, 0);
    std::vector<int32_t> TileFlags = std::vector<int32_t>(32, 0);

    // One record in the layout of TilesetFormat; older formats are brought
    // to the 32-autotile layout. Throws DataFileDamaged on a short file.
    bool Read(DataReadBuffer& in);
};

class TileSetListType : public std::vector<TileSet> {
public:
    TileSetListType() : std::vector<TileSet>(1) {}
    // DataFolderPath + "BasicData/TileSetData.dat": 1 read, 0 failed.
    int32_t Load();
    int32_t LoadFromImage(DataReadBuffer& in, const std::string& reportName);
};

extern TileSetListType& TileSetList;
// 1 to 4: the format of the tileset file being read.
extern int32_t& TilesetFormat;
