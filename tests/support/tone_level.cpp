/*
 * Measures one frequency's amplitude with a Goertzel recursion over a Hann-windowed span, and
 * converts stereo or 16-bit samples into the mono floats it takes.
 */
#include "tests/support/tone_level.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testsupport {

double ToneLevel(const std::vector<float>& samples, size_t from, size_t count, double hz, int rate)
{
    // An empty span gives 0 instead of dividing by zero.
    if (count == 0) return 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double k = 2.0 * std::cos(w);
    double a = 0;
    double b = 0;
    // a and b keep the last two resonator outputs. After the loop, a² + b² − k·a·b is the squared
    // magnitude, clamped at 0 against rounding. A sine of amplitude 0.5 over 1000 samples gives
    // about 125, and 125 · 4 / 1000 = 0.5.
    for (size_t i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count));
        const double x = from + i < samples.size() ? samples[from + i] : 0.0;
        const double v = hann * x + k * a - b;
        b = a;
        a = v;
    }
    // The window keeps half of a sine's amplitude on average.
    return std::sqrt(std::max(0.0, a * a + b * b - k * a * b)) * 4.0 / static_cast<double>(count);
}

std::vector<float> LeftChannel(const std::vector<float>& stereo)
{
    // An odd last value, half a frame, is dropped.
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
}

std::vector<float> ToFloat(const std::vector<int16_t>& samples)
{
    std::vector<float> out(samples.size());
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    std::transform(samples.begin(), samples.end(), out.begin(), [](int16_t s) { return s / 32768.0f; });
    return out;
}

} // namespace testsupport
