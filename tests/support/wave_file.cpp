/*
 * Reads the left channel by skipping a fixed 44-byte header and taking the first little-endian
 * 16-bit value of each 4-byte frame; a partial last frame is dropped.
 */
#include "tests/support/wave_file.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::vector<int16_t> ReadWaveLeft(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    return left;
}

} // namespace testsupport
