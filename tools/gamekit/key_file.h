#pragma once
// Writes archive key files from the layout alone (extension index, seed,
// key length n, a 4n-byte region scrambled with the C runtime generator,
// key byte i at 4i + 1, then the marker 0x5A), sharing no code with the
// runtime's reader.
#include <cstdint>
#include <string_view>
#include <vector>

namespace gamekit {

// The filler bytes of the region are zero before scrambling.
std::vector<uint8_t> WriteKeyFile(uint8_t extensionIndex, uint8_t seed, std::string_view key);

} // namespace gamekit
