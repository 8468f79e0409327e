// The system-state block of a save read into a slot's state; the first
// byte picks the save version and whether the texts are UTF-8.
#include "data/save_buffer.h"
#include "fuzz/data_fuzz_support.h"
#include "picture/game_system_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    if (size < 1) return 0;
    static const int16_t versions[8] = {90, 96, 97, 100, 108, 124, 137, 138};
    SaveBuffer buffer;
    buffer.LoadForRead(std::vector<uint8_t>(data + 1, data + size));
    buffer.Version = versions[data[0] & 7];
    buffer.Utf8 = (data[0] >> 3) & 1;
    Game_SystemState state;
    const bool ok = state.ReadSave(buffer);
    if (buffer.Position > buffer.Size || (!ok && !buffer.Overrun)) __builtin_trap();
    return 0;
}
