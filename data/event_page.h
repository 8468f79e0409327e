#pragma once
// One page of a map event: appearance conditions, graphic, trigger, route
// and script.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"
#include "data/move_route.h"

class DataReadBuffer;

class EventPage {
public:
    int32_t TileGraphic = -1;
    std::string GraphicFile;
    uint8_t Direction = 2;
    uint8_t Pattern = 1;
    uint8_t Opacity = 255;
    uint8_t BlendMode = 0;
    uint8_t Trigger = 0;
    std::array<uint8_t, 4> ConditionFlags{0x20, 0x20, 0x20, 0x20};
    std::array<int32_t, 4> ConditionLeft{};
    std::array<int32_t, 4> ConditionRight{};
    MoveRoute Route;
    int32_t CommandCount = 0;
    std::vector<EventCommand> Commands{EventCommand{}};
    // Never shrinks on reading: a page keeps at least its three bytes.
    std::vector<uint8_t> GraphicOptions{0, 0, 0};

    // Throws DataFileDamaged on a damaged page.
    bool Read(DataReadBuffer& in);
};
