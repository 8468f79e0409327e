#pragma once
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
};
