#pragma once
// How loud one frequency is in a run of mono samples, for tests that listen
// to the mixer's output.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// The amplitude of a sine of `hz` over samples [from, from + count) at
// `rate` (Goertzel over a Hann window, so a tone an octave away leaks
// nothing that counts). Samples past the end count as silence.
double ToneLevel(const std::vector<float>& samples, size_t from, size_t count, double hz, int rate);

// The left channel of interleaved stereo frames, or of a 16-bit WAVE's
// samples (scaled to -1..1).
std::vector<float> LeftChannel(const std::vector<float>& stereo);
std::vector<float> ToFloat(const std::vector<int16_t>& samples);

} // namespace testsupport
