#pragma once
// One line of an event script. Numbers[0] is the command code.
#include <cstdint>
#include <string>
#include <vector>

#include "data/fast_operand.h"
#include "data/move_route.h"

class DataReadBuffer;

class EventCommand {
public:
    std::vector<int32_t> Numbers{0};
    int8_t Indent = 0;
    std::vector<std::string> Strings;
    // Run-time caches of the interpreter and its pre-pass: empty after reading.
    std::vector<std::u16string> WideTexts;
    std::vector<MoveRoute> Routes;
    // Filled by the common-event pre-pass: jump lines and small operator
    // codes, and the prepared operands. A prepared command reads an operand
    // with FastPointers[k].Get() and writes it with FastPointers[k].Set(v);
    // both are bounds-checked on every use (data/fast_operand.h).
    std::vector<int32_t> FastValues;
    std::vector<FastOperand> FastPointers;

    // The command code and the stored arguments; a missing one reads 0 or "",
    // so damaged or short commands never index past their lists.
    int32_t Code() const { return Number(0); }
    int32_t Number(size_t i) const { return i < Numbers.size() ? Numbers[i] : 0; }
    const std::string& Text(size_t i) const;

    // Throws DataFileDamaged on a damaged command.
    bool Read(DataReadBuffer& in);
};

// The smallest stored command: its three counts and the indent.
constexpr int32_t MIN_EVENT_COMMAND_BYTES = 4;

// Reads a stored command count and that many commands. Every script ends
// with code -1 whatever the editor stored last, so a count below 1 is a
// damaged file.
void ReadCommandList(DataReadBuffer& in, int32_t count, std::vector<EventCommand>& commands);
