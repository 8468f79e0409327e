#include "data/move_route.h"
#include "data/save_buffer.h"
#include "fuzz/data_fuzz_support.h"

// The save-stream reader of routes, and a write of what it read that must
// read back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    SaveBuffer in;
    in.LoadForRead(std::vector<uint8_t>(data, data + size));
    MoveRoute route;
    if (!route.Read(in)) return 0;
    SaveBuffer out;
    out.BeginMeasure();
    route.WriteSave(out);
    out.BeginWrite();
    route.WriteSave(out);
    SaveBuffer again;
    again.LoadForRead(out.Data);
    MoveRoute back;
    if (!back.Read(again) || back.Commands.size() != route.Commands.size()) __builtin_trap();
    return 0;
}
