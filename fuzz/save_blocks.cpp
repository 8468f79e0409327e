// The variables and database blocks of a save read straight from the
// stream; the first byte picks the block and the version.
#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"
#include "fuzz/data_fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    if (size < 1) return 0;
    static SaveSlot slot;
    slot.variables = VariableStore(VariableStore::Unloaded{});
    slot.database.typeData.clear();
    SaveBuffer buffer;
    buffer.LoadForRead(std::vector<uint8_t>(data + 1, data + size));
    static const int16_t versions[4] = {95, 110, 124, 138};
    buffer.Version = versions[(data[0] >> 1) & 3];
    buffer.Utf8 = (data[0] >> 3) & 1;
    const bool ok = (data[0] & 1) ? ReadDatabaseBlock(buffer, slot, false) : ReadVariablesBlock(buffer, slot, false);
    if (buffer.Position > buffer.Size) __builtin_trap();
    (void)ok;
    return 0;
}
