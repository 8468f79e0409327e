/*
 * Writes PNG files without an image library. WritePngRgba puts a zero filter byte before each RGBA
 * row, deflates the rows with zlib's compress2, and wraps the result in IHDR, IDAT and IEND
 * chunks. PutChunk gives each chunk its length and CRC. The three picture makers build RGBA
 * buffers pixel by pixel and pass them through WritePngRgba, so size checks and exceptions come
 * from there.
 */
#include "tools/gamekit/png_writer.h"

#include <algorithm>

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace gamekit {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Big-endian: 6 becomes 00 00 00 06.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts only the data. The CRC covers the type and data but not the length, which
    // is why start is taken after the length is written.
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}

} // namespace

std::vector<uint8_t> WritePngRgba(const std::vector<uint8_t>& rgba, int width, int height)
{
    // Throws before writing anything if the buffer does not hold exactly 4 bytes per pixel; a 2x2
    // image needs 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw std::invalid_argument("WritePngRgba: " + std::to_string(rgba.size()) + " bytes for " +
                                    std::to_string(width) + "x" + std::to_string(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Filter type 0 starts every scanline, so raw ends up height * (stride + 1) bytes long.
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<long>(stride * static_cast<size_t>(y)),
                   rgba.begin() + static_cast<long>(stride * static_cast<size_t>(y + 1)));
    }
    // compressBound is the largest possible output. compress2 sets packedSize to the real size,
    // and the vector is trimmed to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    // Compression level 6. Any zlib error becomes a runtime_error.
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("WritePngRgba: zlib failed");
    packed.resize(packedSize);

    // The fixed eight-byte PNG signature.
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> GradientPng(int width, int height, uint8_t blue)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), blue, 255});
    return WritePngRgba(rgba, width, height);
}

std::vector<uint8_t> HorizontalRampPng(int width, int height)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Dividing by width - 1 makes the last column 255: width 5 gives 0, 63, 127, 191, 255. The max
    // with 1 keeps width 1 from dividing by zero.
    const int last = std::max(1, width - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto grey = static_cast<uint8_t>(x * 255 / last);
            rgba.insert(rgba.end(), {grey, grey, grey, 255});
        }
    }
    return WritePngRgba(rgba, width, height);
}

std::vector<uint8_t> MaskRectanglePng(int width, int height, int x1, int y1, int x2, int y2)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rectangle is half-open: x2 and y2 themselves are black.
            const uint8_t v = x >= x1 && x < x2 && y >= y1 && y < y2 ? 255 : 0;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    }
    return WritePngRgba(rgba, width, height);
}

} // namespace gamekit
