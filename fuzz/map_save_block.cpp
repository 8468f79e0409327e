// The map's block of a save read into a fresh map, as a save slot reads
// it; the first byte picks the save version and whether the texts are
// UTF-8.
#include "data/save_buffer.h"
#include "fuzz/data_fuzz_support.h"
#include "map/game_map.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    if (size < 1) return 0;
    static const int16_t versions[8] = {99, 100, 104, 105, 114, 115, 137, 138};
    SaveBuffer buffer;
    buffer.LoadForRead(std::vector<uint8_t>(data + 1, data + size));
    buffer.Version = versions[data[0] & 7];
    buffer.Utf8 = (data[0] >> 3) & 1;
    Game_Map map;
    const bool ok = map.ReadSave(buffer, false);
    if (buffer.Position > buffer.Size || (!ok && !buffer.Overrun)) __builtin_trap();
    return 0;
}
