#include "core/random.h"

#include "platform/clock.h"

#include <mutex>

namespace {

uint32_t seed = 0;
std::once_flag seedOnce;

constexpr uint64_t MULTIPLIER = 16807;
constexpr uint64_t MODULUS = 2147483647;
// Values above this are drawn again, so a result always fits the game's
// variable range with room for arithmetic.
constexpr uint32_t RESULT_LIMIT = 2000000000;

} // namespace

int GenerateRandom(int mode, int value)
{
    std::call_once(seedOnce, [] { seed = platform::GetTickCount(); });
    if (mode == 0) {
        do {
            seed = static_cast<uint32_t>((uint64_t{seed} * MULTIPLIER) % MODULUS);
        } while (seed > RESULT_LIMIT);
    } else if (mode == 2) {
        seed = static_cast<uint32_t>(value);
    }
    if (seed == 0) seed = platform::GetTickCount();
    return static_cast<int>(seed);
}
