#pragma once
// A character's move route: six option bytes and its steps. Read from the
// data files and, in the same layout, from and into save files.
#include <cstdint>
#include <string>
#include <vector>

class DataReadBuffer;
class SaveBuffer;

constexpr uint8_t MOVE_ROUTE_REPEAT = 0x01;
constexpr uint8_t MOVE_ROUTE_SKIP_BLOCKED = 0x02;
// A larger stored count cannot be a route; reading on would misparse.
constexpr int32_t MAX_MOVE_ROUTE_STEPS = 0x10000;

class MoveCommand {
public:
    uint8_t Code = 0;
    std::vector<int32_t> Arguments;
    // Taken as stored, without code-page conversion.
    std::string Text;

    // Data stream: throws DataFileDamaged on a short file.
    bool Read(DataReadBuffer& in);
    // Save stream: false (and Overrun set) at the first failed read.
    bool Read(SaveBuffer& in);
};

class MoveRoute {
public:
    uint8_t MoveType = 0;
    uint8_t AnimationSpeed = 3;
    uint8_t Speed = 3;
    uint8_t Frequency = 3;
    uint8_t Flags = 3;
    uint8_t Options = 2;
    std::vector<MoveCommand> Commands;

    // False when the stored step count is above MAX_MOVE_ROUTE_STEPS (the
    // options stay read, the steps as they were).
    bool Read(DataReadBuffer& in);
    bool Read(SaveBuffer& in);
    // Appends the route in the save layout. Counts that do not fit their
    // byte are clamped, so writer and reader stay in step.
    bool WriteSave(SaveBuffer& out) const;
};
