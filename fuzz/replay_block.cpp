// The replay block of a save file, read through the save stream.
#include "core/replay_record.h"
#include "data/replay_block.h"
#include "data/save_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveBuffer buffer;
    buffer.LoadForRead(std::vector<uint8_t>(data, data + size));
    ReplayRecord record(ReplayRecord::Empty{});
    bool ok = ReadReplayBlock(buffer, record);
    if (buffer.Position > buffer.Size) __builtin_trap();
    if (ok && record.Codes.size() != record.Values.size()) __builtin_trap();
    return 0;
}
