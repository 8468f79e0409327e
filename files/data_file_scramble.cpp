/*
 * Computes the one-byte checksum and runs the XOR scramble passes. Each pass reseeds the generator
 * and XORs bytes at that pass's step, so running the same seeds again restores the buffer.
 */
#include "files/data_file_scramble.h"

#include <algorithm>

namespace {

// Every second pass touches every second byte, the third every fifth one.
constexpr int32_t PASS_STEPS[3] = {1, 2, 5};

} // namespace

uint8_t DataFileChecksum(std::span<const uint8_t> buffer, int32_t start, int32_t end)
{
    int64_t size = static_cast<int64_t>(buffer.size());
    int64_t from = std::clamp<int64_t>(start, 0, size), to = std::clamp<int64_t>(end, 0, size);
    uint32_t sum = 0;
    // The sum wraps and only its low byte is kept: bytes 200 and 100 give 44.
    for (int64_t i = from; i < to; ++i) sum += buffer[static_cast<size_t>(i)];
    return static_cast<uint8_t>(sum);
}

bool ScrambleDataFile(std::span<uint8_t> buffer, int32_t start, int32_t end, int32_t seedCount, const uint8_t* seeds,
                      int32_t mode, uint8_t* checksum)
{
    // At most three passes run, and a null seed array runs none. When every used seed is zero, the
    // buffer is returned untouched, with no checksum stored or compared.
    int32_t passes = std::min(seedCount, 3);
    if (passes > 0 && seeds == nullptr) passes = 0;
    if (seedCount > 0 && seeds != nullptr) {
        bool allZero = true;
        for (int32_t i = 0; i < passes; ++i) allZero = allZero && seeds[i] == 0;
        if (allZero) return true;
    }
    int64_t size = static_cast<int64_t>(buffer.size());
    int64_t from = std::clamp<int64_t>(start, 0, size), to = std::clamp<int64_t>(end, 0, size);
    // This sum is taken before the passes, while the mode > 0 check below sums after them.
    if (mode < 0 && checksum) *checksum = DataFileChecksum(buffer, start, end);
    CRuntimeRandom random;
    for (int32_t pass = 0; pass < passes; ++pass) {
        random.Seed(seeds[pass]);
        for (int64_t i = from; i < to; i += PASS_STEPS[pass])
            buffer[static_cast<size_t>(i)] ^= static_cast<uint8_t>(random.Next() >> 12);
    }
    return !(mode > 0 && checksum) || DataFileChecksum(buffer, start, end) == *checksum;
}
