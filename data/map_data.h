#pragma once
// One map as read from its file: header, three chip layers and the events
// sorted by id.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/event_page.h"

class DataReadBuffer;

// The value every chip of an empty layer holds.
constexpr int32_t EMPTY_CHIP = 100000;
// Width x Height above this is a damaged map, even with no layer bytes:
// a layer-less file could otherwise ask for gigabytes.
constexpr int64_t MAX_MAP_CHIPS = 4194304;

class MapHeader {
public:
    MapHeader();
    std::string Name;
    int32_t TilesetNumber = 0;
    int32_t Width = 20;
    int32_t Height = 15;
    int32_t EventCount = 0;

    bool Read(DataReadBuffer& in);
};

class MapEvent {
public:
    int32_t Id = -1;
    std::string Name;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t PageCount = 1;
    std::vector<uint8_t> ExtraBytes;
    std::vector<EventPage> Pages{EventPage{}};

    // The event's own fields, not its pages.
    bool Read(DataReadBuffer& in);
};

// One chip layer, addressed layer[x][y]: columns of Height chips, held in
// one block so a wide map is not a vector per column.
class MapLayer {
public:
    MapLayer() = default;
    MapLayer(int32_t width, int32_t height, int32_t fill);
    size_t size() const { return static_cast<size_t>(width_); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    std::span<int32_t> operator[](size_t x) { return {chips_.data() + x * height_, static_cast<size_t>(height_)}; }
    std::span<const int32_t> operator[](size_t x) const
    {
        return {chips_.data() + x * height_, static_cast<size_t>(height_)};
    }
    std::vector<int32_t>& Chips() { return chips_; }
    const std::vector<int32_t>& Chips() const { return chips_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<int32_t> chips_;
};

class MapData {
public:
    MapData();
    MapHeader Header;
    std::vector<MapLayer> Layers;
    std::vector<MapEvent> Events;

    // Three layers of Header.Width x Header.Height empty chips.
    bool Reset();
    // Reads DataFolderPath + file name, with its own messages; false when
    // the map cannot be used (the caller ends the game).
    bool Load(std::string_view fileName);
    // Reads an image already in memory; `fileName` is what the messages
    // and the checksum report name.
    bool LoadFromImage(DataReadBuffer& in, std::string_view fileName, const std::string& fullPath);
    int32_t FindEventIndex(int32_t id) const;
};
