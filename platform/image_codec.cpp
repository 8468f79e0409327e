/*
 * Turns in-memory PNG, JPEG, TIFF and BMP files into 8-bit RGBA, and writes RGBA pixels out as PNG
 * or JPEG. DecodeImageFile picks a decoder from the leading bytes. PNG, JPEG and TIFF go through
 * libpng, libjpeg and libtiff, using callbacks that read from the caller's buffer; BMP is parsed
 * by hand with a MemoryReader. The libpng and libjpeg error callbacks longjmp back to a setjmp in
 * the calling function, which destroys the library state and returns nothing. Dimensions pass
 * through SizeAcceptable, and a decoder sets hasAlpha only when some decoded pixel has alpha below
 * 255.
 */
#include "platform/image_codec.h"

#include "platform/memory_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace platform {
namespace {

// The side limit alone would allow 16384 x 16384 = 2^28 pixels, so the pixel limit is the one that
// binds. For example, 16384 x 4096 is exactly 2^26 and is accepted, while 16384 x 4097 is refused.
// The int64 product cannot overflow for sides that passed the side checks.
bool SizeAcceptable(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

// Scans every fourth byte, starting at index 3, which is the alpha of each RGBA pixel. An empty
// buffer counts as opaque.
bool AnyTransparency(const std::vector<uint8_t>& rgba)
{
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return true;
    return false;
}

// ---- PNG ----------------------------------------------------------------

struct PngReadState {
    // Both the read callback and the error callback reach this state through the pointer given to
    // libpng. The jump buffer is set by DecodePng before any libpng call that can fail.
    MemoryReader reader;
    std::jmp_buf jump;
};

// A short read turns into png_error, which ends in PngError's longjmp, so a truncated file never
// yields partial rows.
void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (!state->reader.Read(out, count)) png_error(png, "truncated");
}

// Does not return to libpng. It jumps straight back to the setjmp in DecodePng, which frees the
// read struct.
void PngError(png_structp png, png_const_charp)
{
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::longjmp(state->jump, 1);
}

// Warnings are dropped. Only errors abort decoding or encoding.
void PngWarning(png_structp, png_const_charp) {}

struct PngWriteState {
    std::vector<uint8_t> bytes;
    std::jmp_buf jump;
};

// The encoded stream grows in memory chunk by chunk. With nothing to flush, PngFlush is empty.
void PngWrite(png_structp png, png_bytep data, png_size_t count)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->bytes.insert(state->bytes.end(), data, data + count);
}

void PngFlush(png_structp) {}

// Jumps back to the setjmp in EncodePng, which frees the write struct and returns nothing.
void PngWriteError(png_structp png, png_const_charp)
{
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::longjmp(state->jump, 1);
}

// ---- JPEG ---------------------------------------------------------------

struct JpegError {
    // Must stay the first member, so that the jpeg_error_mgr pointer libjpeg holds in info->err
    // can be cast back to the whole JpegError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default exit with a jump back to the setjmp of the calling decoder or
// encoder.
void JpegErrorExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings (damaged or truncated data) are counted, not printed.
void JpegQuiet(j_common_ptr info, int level)
{
    // Negative levels are warnings and positive levels are trace messages, which are ignored.
    // DecodeJpeg reads num_warnings afterwards to reject damaged data.
    if (level < 0) ++info->err->num_warnings;
}

// ---- TIFF ---------------------------------------------------------------

struct TiffSource {
    // The caller's bytes, read in place. The decoder must not outlive them.
    const uint8_t* data;
    toff_t size;
    toff_t pos;
};

// Copies at most what is left after pos. It returns 0 at or past the end, or for a non-positive
// count, which libtiff sees as end of data.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t count)
{
    auto* src = static_cast<TiffSource*>(h);
    if (count <= 0 || src->pos >= src->size) return 0;
    toff_t n = std::min<toff_t>(static_cast<toff_t>(count), src->size - src->pos);
    std::memcpy(buf, src->data + src->pos, n);
    src->pos += n;
    return static_cast<tsize_t>(n);
}

// Writing is refused, because the file is opened read-only.
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* src = static_cast<TiffSource*>(h);
    // Any whence other than SEEK_SET or SEEK_CUR is treated as SEEK_END.
    toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? src->pos : src->size;
    toff_t target = base + offset;
    // Seeking to exactly size is allowed; beyond it, -1 reports failure to libtiff.
    if (target > src->size) return static_cast<toff_t>(-1);
    src->pos = target;
    return target;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// Returning 0 tells libtiff that mapping is unavailable, so every read goes through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Clears libtiff's global error and warning handlers, once per process, so that decoding failures
// print nothing.
void TiffSilence()
{
    static bool done = false;
    if (done) return;
    done = true;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

} // namespace

ImageFileKind DetectImageFileKind(const uint8_t* data, size_t size)
{
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The eight-byte PNG signature is checked first. Each test requires enough bytes before it
    // reads them.
    if (size >= 8 && std::memcmp(data, pngSig, 8) == 0) return ImageFileKind::Png;
    // JPEG starts with the start-of-image marker FF D8, followed by the FF of the next marker.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFileKind::Jpeg;
    // TIFF header: "II" with 42 as a little-endian 16-bit number, or "MM" with 42 big-endian.
    if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)))
        return ImageFileKind::Tiff;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFileKind::Bmp;
    return ImageFileKind::Unknown;
}

std::optional<DecodedImage> DecodeImageFile(const uint8_t* data, size_t size)
{
    // A null or empty buffer, or a kind that is not recognised, yields nothing without calling any
    // decoder.
    if (!data || size == 0) return std::nullopt;
    switch (DetectImageFileKind(data, size)) {
    case ImageFileKind::Png: return DecodePng(data, size);
    case ImageFileKind::Jpeg: return DecodeJpeg(data, size);
    case ImageFileKind::Tiff: return DecodeTiff(data, size);
    case ImageFileKind::Bmp: return DecodeBmp(data, size);
    case ImageFileKind::Unknown: break;
    }
    return std::nullopt;
}

std::optional<DecodedImage> DecodePng(const uint8_t* data, size_t size)
{
    // The state, output and row pointers live on the heap behind pointers fixed before setjmp.
    // After a longjmp these locals still hold their values, and the unique_ptrs free everything on
    // return.
    auto state = std::make_unique<PngReadState>(PngReadState{MemoryReader(data, size), {}});
    auto out = std::make_unique<DecodedImage>();
    auto rows = std::make_unique<std::vector<png_bytep>>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), PngError, PngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    if (setjmp(state->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, state.get(), PngRead);
    // libpng itself rejects a header whose sides exceed the limit. SizeAcceptable below adds the
    // total pixel limit.
    png_set_user_limits(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    if (!SizeAcceptable(width, height)) png_error(png, "size");
    // Taken from the colour type as stored in the file, before any transforms, so a tRNS chunk
    // counts as alpha.
    bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Together these transforms give 8-bit RGB or RGBA for every colour type. The filler then adds
    // an opaque alpha byte where the file has no alpha channel.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image run all interlace passes, so Adam7 files end up fully assembled.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After png_read_update_info, rows must be exactly 4 bytes per pixel. A transform combination
    // that gives anything else is treated as an error rather than overrunning the rows.
    if (png_get_rowbytes(png, info) != width * 4) png_error(png, "layout");
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgba.resize(static_cast<size_t>(width) * height * 4);
    rows->resize(height);
    // Row pointers aim straight into the output buffer, so libpng writes the pixels in place, top
    // row first.
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = out->rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows->data());
    // Reads the chunks after the image data. A file cut off there still fails through the error
    // jump.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // An RGBA file whose pixels are all 255 reports no alpha.
    out->hasAlpha = hasAlpha && AnyTransparency(out->rgba);
    return std::move(*out);
}

std::optional<DecodedImage> DecodeJpeg(const uint8_t* data, size_t size)
{
    // As in DecodePng, heap objects behind unchanging pointers keep their values across the
    // longjmp from JpegErrorExit.
    auto err = std::make_unique<JpegError>();
    auto info = std::make_unique<jpeg_decompress_struct>();
    auto out = std::make_unique<DecodedImage>();
    auto row = std::make_unique<std::vector<uint8_t>>();
    // jpeg_std_error fills in the defaults. Then the exit and message hooks are replaced.
    info->err = jpeg_std_error(&err->base);
    err->base.error_exit = JpegErrorExit;
    err->base.emit_message = JpegQuiet;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(info.get());
        return std::nullopt;
    }
    jpeg_create_decompress(info.get());
    jpeg_mem_src(info.get(), data, static_cast<unsigned long>(size));
    // With require_image TRUE, a stream holding only tables is not accepted.
    if (jpeg_read_header(info.get(), TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(info.get());
        return std::nullopt;
    }
    if (!SizeAcceptable(info->image_width, info->image_height)) {
        jpeg_destroy_decompress(info.get());
        return std::nullopt;
    }
    // Asks libjpeg to convert YCbCr or greyscale to RGB. A colour space it cannot convert to RGB
    // fails, either through the error jump or through the check on output_components.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info.get());
    if (info->output_components != 3) {
        jpeg_destroy_decompress(info.get());
        return std::nullopt;
    }
    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    out->width = width;
    out->height = height;
    out->rgba.resize(static_cast<size_t>(width) * height * 4);
    // One 3-byte-per-pixel scanline at a time, widened to RGBA with opaque alpha.
    row->resize(static_cast<size_t>(width) * 3);
    while (info->output_scanline < info->output_height) {
        const int y = static_cast<int>(info->output_scanline);
        JSAMPROW rowPtr = row->data();
        // A truncated file ends in the library's own fill of grey rows and
        // a warning; the data are damaged either way, so treat it as a failure.
        if (jpeg_read_scanlines(info.get(), &rowPtr, 1) != 1) break;
        uint8_t* dst = out->rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            dst[x * 4 + 0] = (*row)[static_cast<size_t>(x) * 3 + 0];
            dst[x * 4 + 1] = (*row)[static_cast<size_t>(x) * 3 + 1];
            dst[x * 4 + 2] = (*row)[static_cast<size_t>(x) * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    // Any warning, such as the one for a truncated file, or an early stop rejects the image before
    // jpeg_finish_decompress is called.
    const bool truncated = info->err->num_warnings > 0 || info->output_scanline < info->output_height;
    if (truncated) {
        jpeg_destroy_decompress(info.get());
        return std::nullopt;
    }
    jpeg_finish_decompress(info.get());
    jpeg_destroy_decompress(info.get());
    return std::move(*out);
}

// Every strip or tile must lie inside the file, and an uncompressed image
// must hold the bytes its size claims: a file of a few hundred bytes that
// declares millions of pixels is refused before a raster is allocated and
// libtiff works through row after missing row.
bool TiffStorageFits(TIFF* tif, uint32_t height, uint64_t fileSize)
{
    // Each strip or tile is a "strile". With none, there is no image data to read.
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0) return false;
    uint64_t stored = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
        // offset is checked against fileSize first, so that fileSize - offset cannot wrap.
        if (bytes == 0 || offset > fileSize || bytes > fileSize - offset) return false;
        stored += bytes;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Compressed data need not be as long as the raster, so only uncompressed images get the
    // length test. For example, with 1000 rows of 3000 bytes, stored strips of 2,999,999 bytes
    // give 2999 per row and are refused. height is non-zero because the caller checks
    // SizeAcceptable first.
    return compression != COMPRESSION_NONE || stored / height >= TIFFScanlineSize64(tif);
}

std::optional<DecodedImage> DecodeTiff(const uint8_t* data, size_t size)
{
    TiffSilence();
    TiffSource src{data, static_cast<toff_t>(size), 0};
    // Mode "rm" opens for reading and turns off memory mapping. src stays on the stack until
    // TIFFClose.
    TIFF* tif = TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                               TiffUnmap);
    if (!tif) return std::nullopt;
    uint32_t width = 0, height = 0;
    // A missing tag leaves 0, which SizeAcceptable refuses.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!SizeAcceptable(width, height) || !TiffStorageFits(tif, height, size)) {
        TIFFClose(tif);
        return std::nullopt;
    }
    // One packed 32-bit ABGR value per pixel. TIFFGetR and the other accessors unpack it.
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // Stop at the first strip that fails to decode rather than going on
    // through the rest of a damaged image.
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
        TIFFClose(tif);
        return std::nullopt;
    }
    TIFFClose(tif);
    DecodedImage out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.resize(raster.size() * 4);
    for (size_t i = 0; i < raster.size(); ++i) {
        uint32_t p = raster[i];
        uint8_t a = static_cast<uint8_t>(TIFFGetA(p));
        uint8_t r = static_cast<uint8_t>(TIFFGetR(p));
        uint8_t g = static_cast<uint8_t>(TIFFGetG(p));
        uint8_t b = static_cast<uint8_t>(TIFFGetB(p));
        // libtiff hands back premultiplied colour for associated alpha.
        if (a != 0 && a != 255) {
            // Divides out the alpha, rounding to nearest. For example, a = 128 and r = 64 gives
            // (16320 + 64) / 128 = 128. Values where colour exceeds alpha are clamped to 255, and
            // a = 0 or 255 is left unchanged.
            r = static_cast<uint8_t>(std::min(255, (r * 255 + a / 2) / a));
            g = static_cast<uint8_t>(std::min(255, (g * 255 + a / 2) / a));
            b = static_cast<uint8_t>(std::min(255, (b * 255 + a / 2) / a));
        }
        out.rgba[i * 4 + 0] = r;
        out.rgba[i * 4 + 1] = g;
        out.rgba[i * 4 + 2] = b;
        out.rgba[i * 4 + 3] = a;
    }
    out.hasAlpha = AnyTransparency(out.rgba);
    return out;
}

// Windows bitmaps: 8-bit paletted, 24-bit and 32-bit, uncompressed (32-bit
// also with bit-field masks), bottom-up or top-down rows.
std::optional<DecodedImage> DecodeBmp(const uint8_t* data, size_t size)
{
    MemoryReader r(data, size);
    uint16_t magic = 0, planes = 0, bpp = 0;
    uint32_t fileSize = 0, reserved = 0, pixelOffset = 0, headerSize = 0, compression = 0, imageSize = 0;
    uint32_t paletteCount = 0;
    int32_t width = 0, height = 0, ppmX = 0, ppmY = 0;
    uint32_t important = 0;
    // The 14-byte file header, then the header size. The magic must read "BM" as a little-endian
    // 16-bit number.
    if (!r.ReadU16LE(magic) || magic != 0x4D42 || !r.ReadU32LE(fileSize) || !r.ReadU32LE(reserved) ||
        !r.ReadU32LE(pixelOffset) || !r.ReadU32LE(headerSize))
        return std::nullopt;
    // Headers shorter than the 40-byte info header are refused, and so are header sizes larger
    // than the whole file.
    if (headerSize < 40 || headerSize > size) return std::nullopt;
    if (!r.ReadI32LE(width) || !r.ReadI32LE(height) || !r.ReadU16LE(planes) || !r.ReadU16LE(bpp) ||
        !r.ReadU32LE(compression) || !r.ReadU32LE(imageSize) || !r.ReadI32LE(ppmX) || !r.ReadI32LE(ppmY) ||
        !r.ReadU32LE(paletteCount) || !r.ReadU32LE(important))
        return std::nullopt;
    // A negative height marks rows stored top-down. The sign is removed in 64 bits, so INT32_MIN
    // does not overflow.
    const bool topDown = height < 0;
    const int64_t w = width;
    const int64_t h = topDown ? -static_cast<int64_t>(height) : height;
    if (!SizeAcceptable(w, h) || planes != 1) return std::nullopt;
    if (bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
    const uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
    // The default 32-bit layout: little-endian B, G, R, A bytes in memory, which is red in bits 16
    // to 23.
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    bool explicitAlphaMask = false;
    // The reader now sits 54 bytes in, right after the 40-byte header fields. In both layouts,
    // that is where the red, green and blue masks come next.
    if (compression == BI_BITFIELDS && bpp == 32) {
        // The masks follow a 40-byte header, or sit inside a V4/V5 header.
        if (!r.ReadU32LE(masks[0]) || !r.ReadU32LE(masks[1]) || !r.ReadU32LE(masks[2])) return std::nullopt;
        // Only a header of at least 56 bytes holds an alpha mask. Without one, alpha is set to 0
        // here, and maskValue then yields 255.
        if (headerSize >= 56) {
            if (!r.ReadU32LE(masks[3])) return std::nullopt;
            explicitAlphaMask = masks[3] != 0;
        } else {
            masks[3] = 0;
        }
    } else if (compression != BI_RGB) {
        return std::nullopt;
    }
    std::vector<uint8_t> palette;
    if (bpp == 8) {
        // A count of 0 means the full 256 entries. Each entry is 4 bytes, blue, green, red,
        // unused, and sits right after the header.
        uint32_t count = paletteCount == 0 ? 256 : paletteCount;
        if (count > 256) return std::nullopt;
        if (!r.Seek(14 + headerSize)) return std::nullopt;
        if (static_cast<uint64_t>(count) * 4 > r.Remaining()) return std::nullopt;
        palette.resize(static_cast<size_t>(count) * 4);
        if (!r.Read(palette.data(), palette.size())) return std::nullopt;
    }
    // Rows are padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits take 72 bits,
    // giving (72 + 31) / 32 * 4 = 12 bytes, which is 9 bytes of data and 3 of padding.
    const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    // pixelOffset is checked first, so that size - pixelOffset cannot wrap. Every row must then
    // lie wholly inside the file.
    if (pixelOffset > size || stride * static_cast<uint64_t>(h) > size - pixelOffset) return std::nullopt;

    // Counts the trailing zero bits of a mask. A zero mask gives 0.
    auto maskShift = [](uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    // Extracts a channel and scales its maximum to 255, with rounding. For example, with mask
    // 0x7C00 the shift is 10 and the maximum is 31, so v = 16 gives (4080 + 15) / 31 = 132. A zero
    // mask gives 0 for colour and 255 for alpha.
    auto maskValue = [&](uint32_t pixel, int channel) -> uint8_t {
        uint32_t m = masks[channel];
        if (!m) return channel == 3 ? 255 : 0;
        uint32_t v = (pixel & m) >> maskShift(m);
        uint32_t max = m >> maskShift(m);
        return static_cast<uint8_t>(max ? (v * 255 + max / 2) / max : 0);
    };

    DecodedImage out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba.resize(static_cast<size_t>(w * h * 4));
    bool anyAlpha = false;
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* src = data + pixelOffset + stride * static_cast<uint64_t>(row);
        // For bottom-up files, the first stored row becomes the last output row.
        const int64_t y = topDown ? row : h - 1 - row;
        uint8_t* dst = out.rgba.data() + static_cast<size_t>(y * w * 4);
        for (int64_t x = 0; x < w; ++x) {
            uint8_t* p = dst + x * 4;
            if (bpp == 8) {
                size_t idx = src[x];
                // An index past the palette it was given becomes black rather than being read out
                // of range.
                if (idx * 4 + 3 >= palette.size()) {
                    p[0] = p[1] = p[2] = 0;
                } else {
                    p[0] = palette[idx * 4 + 2];
                    p[1] = palette[idx * 4 + 1];
                    p[2] = palette[idx * 4 + 0];
                }
                p[3] = 255;
            } else if (bpp == 24) {
                p[0] = src[x * 3 + 2];
                p[1] = src[x * 3 + 1];
                p[2] = src[x * 3 + 0];
                p[3] = 255;
            } else {
                const uint8_t* s = src + x * 4;
                uint32_t pixel = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                                 (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
                p[0] = maskValue(pixel, 0);
                p[1] = maskValue(pixel, 1);
                p[2] = maskValue(pixel, 2);
                p[3] = maskValue(pixel, 3);
                // Records whether any pixel had non-zero alpha, for the opaque fix-up after the
                // loop.
                if (p[3] != 0) anyAlpha = true;
            }
        }
    }
    // Many writers leave the fourth byte of 32-bit bitmaps at zero; unless
    // the header names an alpha mask, an all-zero alpha means opaque.
    if (bpp == 32 && !explicitAlphaMask && !anyAlpha)
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    out.hasAlpha = AnyTransparency(out.rgba);
    return out;
}

std::optional<std::vector<uint8_t>> EncodePng(const uint8_t* rgba, int width, int height, int compression,
                                              bool withAlpha)
{
    // A null buffer or unacceptable size fails before libpng is touched.
    if (!rgba || !SizeAcceptable(width, height)) return std::nullopt;
    auto state = std::make_unique<PngWriteState>();
    // Sized for RGBA, which also fits the 3-byte RGB rows.
    auto rowBuffer = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(width) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), PngWriteError, PngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(state->jump)) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, state.get(), PngWrite, PngFlush);
    // An out-of-range level is clamped into zlib's 0 to 9, rather than refused.
    png_set_compression_level(png, std::clamp(compression, 0, 9));
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
        if (withAlpha) {
            std::memcpy(rowBuffer->data(), src, static_cast<size_t>(width) * 4);
        } else {
            // Keeps the first three bytes of each source pixel and drops alpha.
            for (int x = 0; x < width; ++x) std::memcpy(rowBuffer->data() + x * 3, src + x * 4, 3);
        }
        png_write_row(png, rowBuffer->data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The encoded bytes gathered by PngWrite are moved out. The state is freed when state goes out
    // of scope.
    return std::move(state->bytes);
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const uint8_t* rgba, int width, int height, int quality,
                                               bool fullChroma)
{
    if (!rgba || !SizeAcceptable(width, height)) return std::nullopt;
    auto err = std::make_unique<JpegError>();
    auto info = std::make_unique<jpeg_compress_struct>();
    auto row = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(width) * 3);
    // jpeg_mem_dest allocates this buffer with malloc and may grow it. The caller frees it on both
    // paths.
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    info->err = jpeg_std_error(&err->base);
    err->base.error_exit = JpegErrorExit;
    err->base.emit_message = JpegQuiet;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(info.get());
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(info.get());
    jpeg_mem_dest(info.get(), &buffer, &bufferSize);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    // The input colour space must be set before jpeg_set_defaults, which chooses its settings from
    // it.
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info.get());
    // Quality is clamped into 1 to 100. TRUE limits quantisation tables to baseline values.
    jpeg_set_quality(info.get(), std::clamp(quality, 1, 100), TRUE);
    if (fullChroma) {
        // Sampling factors of 1 for every component mean no chroma subsampling; the defaults
        // subsample chroma.
        for (int c = 0; c < info->num_components; ++c) {
            info->comp_info[c].h_samp_factor = 1;
            info->comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(info.get(), TRUE);
    while (info->next_scanline < info->image_height) {
        const uint8_t* src = rgba + static_cast<size_t>(info->next_scanline) * width * 4;
        // Drops alpha. JPEG holds only the three colour channels given to it.
        for (int x = 0; x < width; ++x) std::memcpy(row->data() + x * 3, src + x * 4, 3);
        JSAMPROW rowPtr = row->data();
        jpeg_write_scanlines(info.get(), &rowPtr, 1);
    }
    jpeg_finish_compress(info.get());
    // Copied out before jpeg_destroy_compress and free release the library's buffer.
    std::vector<uint8_t> bytes(buffer, buffer + bufferSize);
    jpeg_destroy_compress(info.get());
    std::free(buffer);
    return bytes;
}

} // namespace platform
