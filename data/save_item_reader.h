#pragma once
// Reads the items of a save block group by group: a group is read only when
// all of its bytes are there (tested as bytes left, so no sum overflows),
// and any shortfall sets the buffer's Overrun flag, which the save reader
// tests. The blocks' readers add their own kinds of items on top.
#include <cstdint>

#include "data/save_buffer.h"

class SaveItemReader {
public:
    explicit SaveItemReader(SaveBuffer& buffer) : b_(buffer) {}

    int64_t Left() const { return int64_t{b_.Size} - b_.Position; }

    bool Need(int64_t bytes)
    {
        if (bytes < 0 || b_.Position < 0 || bytes > Left()) return Fail();
        return true;
    }

    // int8, int16 and int32 items by the size of each field.
    template <class... T>
    bool Ints(T&... fields)
    {
        if (!Need((int64_t{0} + ... + static_cast<int64_t>(sizeof(T))))) return false;
        (Read(fields), ...);
        return true;
    }

protected:
    bool Fail()
    {
        b_.Overrun = 1;
        return false;
    }

    template <class T>
    void Read(T& field)
    {
        if constexpr (sizeof(T) == 1) {
            b_.ReadInt8(field);
        } else if constexpr (sizeof(T) == 2) {
            b_.ReadInt16(field);
        } else {
            b_.ReadInt32(field);
        }
    }

    SaveBuffer& b_;
};
