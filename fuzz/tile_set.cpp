/*
 * Loads arbitrary bytes as tile-set data through a DataReadBuffer; a FuzzExit thrown while loading
 * ends the run quietly, and anything else reaches the fuzzer.
 */
#include "data/data_read_buffer.h"
#include "data/tile_set.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::vector<uint8_t>(data, data + size));
    TileSetListType list;
    try {
        list.LoadFromImage(in, "fuzz-does-not-exist/TileSetData.dat");
    } catch (const FuzzExit&) {
    }
    return 0;
}
