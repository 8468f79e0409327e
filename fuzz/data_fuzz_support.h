#pragma once
// Shared set-up of the data-file fuzz targets: quiet headless reports, and a
// failed checksum that throws instead of ending the fuzzer.
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"

struct FuzzExit {};

inline void PrepareDataFuzzing()
{
    static bool done = false;
    if (done) return;
    done = true;
    platform::SetHeadless(true);
    platform::SetLogEcho(false);
    platform::SetExitInterceptor([](int) { throw FuzzExit{}; });
}
