#pragma once
// Placeholder of the current map at run time. The map and characters issue
// replaces this file in place.
#include <cstdint>
#include <vector>

#include "data/map_data.h"
#include "data/parallel_common_event_runner.h"
#include "map/game_event.h"

class Game_Map {
public:
    // Loads the map; a map that cannot be read sets SceneState to -1.
    void Setup(int id);
    void Clear();
    void Update();
    void ReloadLayers(int id);
    void AutoplayAudio() {}

    int32_t mapId = -1;
    int32_t width = 20;
    int32_t height = 15;
    int32_t displayX = 0;  // quarter pixels
    int32_t displayY = 0;
    uint8_t loopHorizontal = 0;
    uint8_t loopVertical = 0;
    // The loaded map file; its events are parallel to `events`.
    MapData mapData;
    std::vector<Game_Event> events;
    std::vector<ParallelCommonEventRunner> parallelCommonEvents;
};

extern Game_Map GameMap;
