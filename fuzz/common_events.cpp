/*
 * Reads arbitrary bytes as a common-event image held in memory; a platform exit throws FuzzExit,
 * which the catch swallows.
 */
#include "data/common_event.h"
#include "data/data_read_buffer.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the first call does the set-up.
    PrepareDataFuzzing();
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::vector<uint8_t>(data, data + size));
    CommonEventListType list;
    try {
        LoadCommonEventsFromImage(in, list, "fuzz-does-not-exist/CommonEvent.dat");
    } catch (const FuzzExit&) {
    }
    return 0;
}
