#pragma once
// Shared set-up of the data-file fuzz targets: quiet headless reports, and a
// failed checksum that throws instead of ending the fuzzer.
#include "files/data_file_scramble.h"
#include "platform/headless.h"
#include "platform/log.h"

struct FuzzExit {};

inline void PrepareDataFuzzing()
{
    static bool done = false;
    if (done) return;
    done = true;
    platform::SetHeadless(true);
    platform::SetLogEcho(false);
    SetDataFileExitHook([](int) { throw FuzzExit{}; });
}
