#pragma once
// Reading back the 16-bit stereo WAVE files that the driver's audio output
// and zorvtool write (a 44-byte header, then interleaved samples).
#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// The left channel's samples.
std::vector<int16_t> ReadWaveLeft(const std::filesystem::path& path);

} // namespace testsupport
