/*
 * Reads arbitrary bytes as a map image from memory; a platform exit throws FuzzExit, swallowed by
 * the catch below.
 */
#include "data/data_read_buffer.h"
#include "data/map_data.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::vector<uint8_t>(data, data + size));
    MapData map;
    try {
        map.LoadFromImage(in, "fuzz.mps", "fuzz-does-not-exist/fuzz.mps");
    } catch (const FuzzExit&) {
    }
    return 0;
}
