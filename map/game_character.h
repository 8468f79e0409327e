#pragma once
// Placeholder of a character on the map: the members the runtime core
// touches. The map and characters issue replaces this file in place.
#include <cstdint>
#include <string>

class Game_Character {
public:
    void SetGraphic(const std::string& name)
    {
        graphicName = name;
        GraphicChanged = 1;
    }
    void ApplySystemSettings() {}
    void TurnTowardPlayer() {}

    std::string graphicName;
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t realX = 0;
    int32_t realY = 0;
    int16_t direction = 2;
    int32_t CellHeight = 0;
    int32_t GraphicChanged = 0;
    // A forced move route is running (the interpreter's move waits).
    uint8_t forcedRoute = 0;
    uint8_t directionFixed = 0;
};
