#pragma once
// Placeholder of the current map at run time. The map and characters issue
// replaces this file in place.
#include <array>
#include <cstdint>
#include <vector>

#include "data/map_data.h"
#include "interpreter/parallel_common_event_runner.h"
#include "data/tile_set.h"
#include "map/game_event.h"

class Game_Map {
public:
    // Loads the map; a map that cannot be read sets SceneState to -1.
    void Setup(int id);
    void Clear();
    void Update();
    void ReloadLayers(int id);
    void AutoplayAudio() {}
    // Start flags follow the latest variables.
    void RefreshEvents() { ++refreshCount; }
    // The event with this id, or null.
    Game_Event* FindEvent(int32_t id);
    // The map record of the event with this id, or null.
    MapEvent* FindEventRecord(int32_t id);

    int32_t mapId = -1;
    int32_t width = 20;
    int32_t height = 15;
    int32_t displayX = 0;  // quarter pixels
    int32_t displayY = 0;
    uint8_t loopHorizontal = 0;
    uint8_t loopVertical = 0;
    std::vector<Game_Event> events;
    std::vector<ParallelCommonEventRunner> parallelCommonEvents;
    // The loaded map: header, layers and event records.
    MapData data;
    // Scroll still to go (the scroll command's wait).
    int32_t scrollRestX = 0;
    int32_t scrollRestY = 0;
    int refreshCount = 0;
    // The tileset in use, its flags (and the copy the flags restore from)
    // and its tags.
    TileSet tileset;
    std::vector<int32_t> tileFlags = std::vector<int32_t>(32, 0);
    std::vector<int32_t> savedTileFlags = std::vector<int32_t>(32, 0);
    std::vector<uint8_t> tileTags = std::vector<uint8_t>(32, 0);
    uint8_t tilemapCacheRedraw = 0;
    // Screen shake: 0 vertical, 1 horizontal.
    struct Shake {
        int32_t power = 0;
        int32_t speed = 0;
        int32_t direction = 1;
        int32_t duration = 0;
    };
    std::array<Shake, 2> shakes{};
};

// Set by script activity; the map re-evaluates its event pages.
extern uint8_t& EventRefreshPending;

extern Game_Map& GameMap;
