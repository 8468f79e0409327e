/*
 * Implements the data-file scramble: a rand-style generator, XOR passes over a byte range and a
 * modulo-256 checksum. SealDataFile sums the body before scrambling it, so the stored checksum is
 * that of the plain bytes.
 */
#include "tools/gamekit/scramble.h"

namespace gamekit {

std::vector<int> RandSequence(unsigned seed, int count)
{
    std::vector<int> out;
    uint64_t state = seed;
    for (int i = 0; i < count; ++i) {
        // The 64-bit state keeps the product exact before the modulus wraps it to 32 bits.
        state = (state * 214013 + 2531011) % 4294967296ull;
        out.push_back(static_cast<int>((state / 65536) % 32768));
    }
    return out;
}

void ScrambleBody(std::vector<uint8_t>& bytes, size_t start, size_t end, const uint8_t seeds[3])
{
    if (seeds[0] == 0 && seeds[1] == 0 && seeds[2] == 0) return;
    if (end > bytes.size()) end = bytes.size();
    const size_t strides[3] = {1, 2, 5};
    for (int pass = 0; pass < 3; ++pass) {
        if (start >= end) break;
        // Rounds up: a 10-byte range with stride 5 touches 2 bytes, at offsets 0 and 5.
        size_t touched = (end - start + strides[pass] - 1) / strides[pass];
        auto draws = RandSequence(seeds[pass], static_cast<int>(touched));
        // Each draw is below 32768, so the XOR value is 0 to 7.
        for (size_t k = 0; k < touched; ++k) bytes[start + k * strides[pass]] ^= static_cast<uint8_t>(draws[k] / 4096);
    }
}

uint8_t BodySum(const std::vector<uint8_t>& bytes, size_t start, size_t end)
{
    unsigned sum = 0;
    for (size_t i = start; i < end && i < bytes.size(); ++i) sum = (sum + bytes[i]) % 256;
    return static_cast<uint8_t>(sum);
}

void SealDataFile(std::vector<uint8_t>& bytes, size_t headerSize, int checksumOffset, const uint8_t seeds[3],
                  bool plainMarker)
{
    bool seeded = seeds[0] || seeds[1] || seeds[2];
    if (checksumOffset >= 0) bytes.at(checksumOffset) = seeded ? BodySum(bytes, headerSize, bytes.size()) : 0;
    if (!plainMarker) ScrambleBody(bytes, headerSize, bytes.size(), seeds);
}

} // namespace gamekit
