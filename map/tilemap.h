#pragma once
#include <cstdint>
// Placeholder of the tilemap: the chip layers with their scroll position in
// pixels. The map and characters issue replaces this file in place.
class Tilemap {
public:
    void RefreshTileset() { ++refreshCount; }
    void LoadTileset() {}
    // pass 0 below the characters, 1 one row among them, 2 above them.
    void DrawLayers(int, int) {}

    int scrollX = 0;
    int scrollY = 0;
    int refreshCount = 0;

    // Autotile query `query` (0-5) about tile `id` (1-31) of `layer` at
    // (x, y), tiles or cells. The stand-in knows no autotile shapes and
    // answers 0.
    int32_t QueryTile(int32_t query, int32_t id, int32_t x, int32_t y, int32_t layer, bool cells) const
    {
        (void)query, (void)id, (void)x, (void)y, (void)layer, (void)cells;
        return 0;
    }
};

// The main scene's tilemap while the scene lives, else null.
extern Tilemap* SceneTilemap;
