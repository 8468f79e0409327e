#pragma once
// Decoding and encoding of image files in memory. Decoded pixels are always
// 8-bit RGBA, straight (not premultiplied) alpha, top row first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes
    bool hasAlpha = false;     // the file carried transparency
};

enum class ImageFileKind { Unknown, Png, Jpeg, Tiff, Bmp };

// Largest side and pixel count a decoder accepts; a header asking for more
// is treated as damaged instead of being allocated.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr int64_t MAX_IMAGE_PIXELS = int64_t{1} << 26;

ImageFileKind DetectImageFileKind(const uint8_t* data, size_t size);

// Decodes PNG, JPEG, TIFF or BMP by its leading bytes; nothing when the
// bytes are not a complete image of a known kind.
std::optional<DecodedImage> DecodeImageFile(const uint8_t* data, size_t size);

std::optional<DecodedImage> DecodePng(const uint8_t* data, size_t size);
std::optional<DecodedImage> DecodeJpeg(const uint8_t* data, size_t size);
std::optional<DecodedImage> DecodeTiff(const uint8_t* data, size_t size);
std::optional<DecodedImage> DecodeBmp(const uint8_t* data, size_t size);

// rgba holds width * height * 4 bytes. compression 0-9 (zlib level);
// withAlpha false writes an RGB file.
std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* rgba, int width, int height, int compression,
                                              bool withAlpha);
// quality 1-100; fullChroma true keeps colour at full resolution (4:4:4).
std::optional<std::vector<uint8_t>> EncodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                               bool fullChroma);

} // namespace platform
