/*
 * Builds key file bytes: index, seed, length, then 4n bytes XORed with seeded draws, then 0x5A.
 */
#include "tools/gamekit/key_file.h"

#include "tools/gamekit/scramble.h"

namespace gamekit {

std::vector<uint8_t> WriteKeyFile(uint8_t extensionIndex, uint8_t seed, std::string_view key)
{
    const size_t n = key.size();
    std::vector<uint8_t> bytes = {extensionIndex, seed, static_cast<uint8_t>(n)};
    std::vector<int> draws = RandSequence(seed, static_cast<int>(4 * n));
    for (size_t i = 0; i < 4 * n; ++i) {
        uint8_t plain = i % 4 == 1 ? static_cast<uint8_t>(key[i / 4]) : 0;
        // Each draw's bits from 12 upward are cut to a byte.
        bytes.push_back(static_cast<uint8_t>(plain ^ (draws[i] >> 12)));
    }
    bytes.push_back(0x5A);
    return bytes;
}

} // namespace gamekit
