/*
 * Converts a rectangle of planar 8-bit Y'CbCr to packed RGBA through lookup tables in 16.16 fixed
 * point. One table set exists per matrix and range, built on first use and chosen by TablesFor.
 * For each pixel the luma term is added to one or two chroma terms per channel, and Clip shifts
 * the sum back to a byte and clamps it. When chroma is halved across and the picture starts on an
 * even column, pairs of pixels share one chroma lookup; any remaining pixels go through the
 * general loop.
 */
#include "platform/yuv_to_rgba.h"

#include <cmath>

namespace platform {
namespace {

// Each table holds one term of a channel for every byte value, in 16.16
// fixed point; the luma table carries the rounding half.
struct YuvTables {
    int32_t y[256];
    int32_t rCr[256];
    int32_t gCb[256];
    int32_t gCr[256];
    int32_t bCb[256];
};

// Each entry is the channel's term for that byte value. In studio range Y' 16 gives 0 and Y' 235
// gives 255 once shifted; chroma 240 gives c = 112 × 255/224 = 127.5. For that c under BT.601 the
// red term is 2 × 0.701 × 127.5 ≈ 178.8.
YuvTables MakeTables(YuvMatrix matrix, bool fullRange)
{
    const double kr = matrix == YuvMatrix::Bt709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvMatrix::Bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double yOffset = fullRange ? 0.0 : 16.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
    YuvTables t{};
    for (int v = 0; v < 256; ++v) {
        const double c = (v - 128) * cScale;
        // 32768 is one half in 16.16, so the later shift by 16 rounds to nearest instead of
        // truncating. It sits only in the luma table, which every channel sum includes exactly
        // once.
        t.y[v] = fixed(yScale * (v - yOffset)) + 32768;
        t.rCr[v] = fixed(2.0 * (1.0 - kr) * c);
        t.gCb[v] = fixed(-2.0 * kb * (1.0 - kb) / kg * c);
        t.gCr[v] = fixed(-2.0 * kr * (1.0 - kr) / kg * c);
        t.bCb[v] = fixed(2.0 * (1.0 - kb) * c);
    }
    return t;
}

const YuvTables& TablesFor(YuvMatrix matrix, bool fullRange)
{
    // Function-local static, built once on first call. The index is 2 for BT.709 plus 1 for full
    // range, matching this order.
    static const YuvTables tables[4] = {MakeTables(YuvMatrix::Bt601, false), MakeTables(YuvMatrix::Bt601, true),
                                        MakeTables(YuvMatrix::Bt709, false), MakeTables(YuvMatrix::Bt709, true)};
    return tables[(matrix == YuvMatrix::Bt709 ? 2 : 0) + (fullRange ? 1 : 0)];
}

inline uint8_t Clip(int32_t v)
{
    // Drops the 16 fraction bits; sums outside 0..255 come from out-of-gamut Y'CbCr and are
    // clamped.
    v >>= 16;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline void Put(uint8_t* out, int32_t l, int32_t r, int32_t g, int32_t b)
{
    out[0] = Clip(l + r);
    out[1] = Clip(l + g);
    out[2] = Clip(l + b);
    out[3] = 255;
}

} // namespace

void YuvToRgba(const YuvPlanes& planes, int left, int top, int width, int height, uint8_t* rgba)
{
    const YuvTables& t = TablesFor(planes.matrix, planes.fullRange);
    const int sx = planes.chromaShiftX;
    const int sy = planes.chromaShiftY;
    for (int y = 0; y < height; ++y) {
        // Chroma rows are the luma row shifted down by chromaShiftY, so in 4:2:0 rows 2n and 2n+1
        // share chroma row n. The luma row pointer already includes left, while chroma columns are
        // computed from left + x below.
        const int cy = (top + y) >> sy;
        const uint8_t* yRow = planes.data[0] + static_cast<ptrdiff_t>(top + y) * planes.stride[0] + left;
        const uint8_t* cbRow = planes.data[1] + static_cast<ptrdiff_t>(cy) * planes.stride[1];
        const uint8_t* crRow = planes.data[2] + static_cast<ptrdiff_t>(cy) * planes.stride[2];
        // Output rows are packed: width × 4 bytes each, with no stride of their own.
        uint8_t* out = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        int x = 0;
        // Two pixels share each chroma sample across in 4:2:0 and 4:2:2:
        // their chroma terms are looked up once.
        if (sx == 1 && left % 2 == 0) {
            // The loop stops one short on an odd width. The last pixel then falls through to the
            // general loop, which also handles every pixel when chroma is not halved across or
            // left is odd.
            for (; x + 1 < width; x += 2, out += 8) {
                const int cx = (left + x) >> 1;
                const uint8_t cb = cbRow[cx];
                const uint8_t cr = crRow[cx];
                const int32_t r = t.rCr[cr];
                const int32_t g = t.gCb[cb] + t.gCr[cr];
                const int32_t b = t.bCb[cb];
                Put(out, t.y[yRow[x]], r, g, b);
                Put(out + 4, t.y[yRow[x + 1]], r, g, b);
            }
        }
        for (; x < width; ++x, out += 4) {
            const int cx = (left + x) >> sx;
            const uint8_t cb = cbRow[cx];
            const uint8_t cr = crRow[cx];
            Put(out, t.y[yRow[x]], t.rCr[cr], t.gCb[cb] + t.gCr[cr], t.bCb[cb]);
        }
    }
}

} // namespace platform
