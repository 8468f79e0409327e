#include "data/replay_block.h"

#include <cstddef>
#include <cstdint>

#include "core/replay_record.h"
#include "data/save_buffer.h"

bool ReadReplayBlock(SaveBuffer& buffer, ReplayRecord& record)
{
    uint8_t flag = 0;
    if (!buffer.ReadInt8(flag)) return false;
    if (flag != 1) return true;
    int32_t storedCount = 0;
    if (!buffer.ReadInt32(storedCount)) return false;
    const uint32_t count = static_cast<uint32_t>(storedCount);
    // Every entry takes at least two bytes: a count beyond that cannot be
    // real, and allocating it first would let a damaged save exhaust memory.
    const int64_t left = int64_t{buffer.Size} - buffer.Position;
    if (int64_t{count} * 2 > left) {
        buffer.Overrun = 1;
        return false;
    }
    record.Codes.assign(count, 0);
    record.Values.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        uint8_t code = 0;
        if (!buffer.ReadInt8(code)) return false;
        record.Codes[i] = code;
        if (code >= ReplayRecord::CODE_SEED) {
            int32_t value = 0;
            if (!buffer.ReadInt32(value)) return false;
            record.Values[i] = value;
        } else {
            uint8_t value = 0;
            if (!buffer.ReadInt8(value)) return false;
            record.Values[i] = value;
        }
    }
    return true;
}
