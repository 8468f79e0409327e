#pragma once
// The arithmetic the picture commands share: values that run from a start
// value to a target, the packed percent colour, the anchor offsets, and
// conversions that never overflow. Stored games and saves may hold any
// int32 in these fields, so every step is done wide and saturated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace picture_arithmetic {

// Toward zero, limited to int32; NaN gives 0.
inline int32_t SaturateInt32(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int32_t SaturateInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Divisions by a duration never divide by 0 (a save may hold frames left
// with duration 0).
inline int64_t SafeDuration(int32_t duration) { return std::max<int64_t>(1, duration); }

// target + (start - target) * left / duration, in reals.
inline double Between(double target, double start, int64_t left, int32_t duration)
{
    return target + (start - target) * static_cast<double>(left) / static_cast<double>(SafeDuration(duration));
}

// The same in integers: product first, division truncating toward zero.
inline int32_t BetweenInt(int32_t target, int32_t start, int64_t left, int32_t duration)
{
    const int64_t span = static_cast<int64_t>(start) - target;
    // |span| < 2^33 and |left| < 2^32 keep the product inside 64 bits.
    const int64_t l = std::clamp<int64_t>(left, -(int64_t{1} << 32), int64_t{1} << 32);
    return SaturateInt32(static_cast<int64_t>(target) + span * l / SafeDuration(duration));
}

// A frame counter lowered by `step`, never below -1.
inline int32_t LowerCounter(int32_t framesLeft, int32_t step)
{
    return SaturateInt32(std::max<int64_t>(static_cast<int64_t>(framesLeft) - step, -1));
}

// A packed percent colour's channel as the offset a picture stores:
// trunc((percent - 100) * 2.55), so 100 gives 0 and 0 gives -254.
inline int32_t ColourOffset(int32_t percent) { return SaturateInt32((static_cast<double>(percent) - 100.0) * 2.55); }

struct Channels {
    int32_t r, g, b;
};

// The channel offsets of red * 65536 + green * 256 + blue, each channel
// taken with truncating division and remainder.
inline Channels ColourOffsets(int32_t colour)
{
    return {ColourOffset(colour / 65536), ColourOffset((colour % 65536) / 256), ColourOffset(colour % 256)};
}

struct Offset {
    int64_t x, y;
};

// The point an anchor kind names, from the top left of a w x h cell, with
// the halves in integers.
inline Offset AnchorOffset(int32_t anchor, int32_t w, int32_t h)
{
    const int64_t W = w;
    const int64_t H = h;
    switch (anchor) {
    case 1: return {W / 2, H / 2};
    case 2: return {0, H};
    case 3: return {W, 0};
    case 4: return {W, H};
    case 5: return {W / 2, 0};
    case 6: return {W / 2, H};
    default: return {0, 0};
    }
}

// The same for a size in reals, halved in reals.
inline void AnchorOffsetReal(int32_t anchor, double w, double h, double& ox, double& oy)
{
    switch (anchor) {
    case 1: ox = w / 2; oy = h / 2; return;
    case 2: ox = 0; oy = h; return;
    case 3: ox = w; oy = 0; return;
    case 4: ox = w; oy = h; return;
    case 5: ox = w / 2; oy = 0; return;
    case 6: ox = w / 2; oy = h; return;
    default: ox = 0; oy = 0; return;
    }
}

} // namespace picture_arithmetic
