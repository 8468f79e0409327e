/*
 * Decides whether the run is headless: a value set through SetHeadless wins, otherwise the
 * environment is read on the first call and kept.
 */
#include "platform/headless.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
int ReadHeadlessEnvironment()
{
    const char* flag = std::getenv("ZORV_HEADLESS");
    if (flag && std::strcmp(flag, "1") == 0) return 1;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "offscreen") == 0) return 1;
    return 0;
}
std::atomic<int> headlessOverride{-1};
} // namespace

bool IsHeadless()
{
    int o = headlessOverride.load();
    if (o >= 0) return o == 1;
    // A function-local static, so later changes to the environment are not seen.
    static const int fromEnvironment = ReadHeadlessEnvironment();
    return fromEnvironment == 1;
}

void SetHeadless(bool on) { headlessOverride.store(on ? 1 : 0); }

} // namespace platform
