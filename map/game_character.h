#pragma once
// Placeholder of a character on the map: the members the runtime core
// touches. The map and characters issue replaces this file in place.
#include <cstdint>
#include <string>
#include <vector>

class Game_Character {
public:
    void SetGraphic(const std::string& name)
    {
        graphicName = name;
        GraphicChanged = 1;
        ++setGraphicCount;
    }
    void ApplySystemSettings() {}
    void TurnTowardPlayer() {}
    // Slides by whole pixels; this stand-in only moves the pixel offsets.
    void MoveByPixels(int32_t dx, int32_t dy)
    {
        pixelOffsetX = static_cast<int32_t>(static_cast<uint32_t>(pixelOffsetX) + static_cast<uint32_t>(dx));
        pixelOffsetY = static_cast<int32_t>(static_cast<uint32_t>(pixelOffsetY) + static_cast<uint32_t>(dy));
        ++moveByPixelsCount;
    }

    std::string graphicName;
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t realX = 0;
    int32_t realY = 0;
    int16_t direction = 2;
    uint8_t eightDirections = 0;
    int32_t heightOffset = 0;
    int32_t CellHeight = 0;
    int32_t GraphicChanged = 0;
    // A forced move route is running (the interpreter's move waits).
    uint8_t forcedRoute = 0;
    uint8_t directionFixed = 0;
    // One byte: the system-database entry drawn with the character, 255 none.
    std::vector<uint8_t> attachedGraphics = std::vector<uint8_t>(1, 255);
    int32_t pixelOffsetX = 0;
    int32_t pixelOffsetY = 0;
    uint8_t betweenCells = 0;

    // Calls seen by tests.
    int setGraphicCount = 0;
    int moveByPixelsCount = 0;
};
