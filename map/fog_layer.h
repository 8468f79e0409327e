#pragma once
// Placeholder of the fog overlay layer. The map and characters issue
// replaces this file in place.
struct FogLayer {
    void UpdateScroll() {}
    void Draw() {}

    int image = -1;
    int secondImage = -1;
    int width = 0;
    int height = 0;
    int scrollSpeedX = 0;
    int scrollSpeedY = 0;
    int offsetX = 0;
    int offsetY = 0;
};
