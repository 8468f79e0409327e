// Decoding of PNG, JPEG, TIFF and BMP fixtures written here by independent
// writers (hand-made chunks and headers, libtiff), damaged input, and a
// third-party PNG set.
#include "platform/image_codec.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Every fixture is 5 x 3 pixels; the odd width makes BMP rows need padding.
constexpr int W = 5, H = 3;

struct Px {
    uint8_t r, g, b, a;
};

// Gives each pixel a distinct opaque colour; at the largest x = 4, y = 2 the channels are 210, 200
// and 185, so nothing wraps past 255.
Px Colour(int x, int y) { return {uint8_t(x * 50 + 10), uint8_t(y * 90 + 20), uint8_t((x + y) * 30 + 5), 255}; }

void Put32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }
void Put16(std::vector<uint8_t>& v, uint16_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void PutBE32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)}); }

// ---- A hand-made PNG writer: chunks, CRCs and a zlib stream ------------------

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // Chunk layout: big-endian data length, four-byte type, data, then a CRC-32 taken over type
    // and data but not the length.
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// rows: already packed scanlines without the filter byte.
std::vector<uint8_t> HandPng(int colourType, int bitDepth, const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<uint8_t>& plte = {}, const std::vector<uint8_t>& trns = {})
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    // Width is always W and height is the number of rows; colourType and bitDepth go straight into
    // IHDR, so the caller's packed rows must already match them.
    PutBE32(ihdr, W);
    PutBE32(ihdr, static_cast<uint32_t>(rows.size()));
    // The three zeros are the compression, filter and interlace methods, so rows are stored
    // unfiltered and in plain order.
    ihdr.insert(ihdr.end(), {uint8_t(bitDepth), uint8_t(colourType), 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    if (!plte.empty()) Chunk(out, "PLTE", plte);
    if (!trns.empty()) Chunk(out, "tRNS", trns);
    std::vector<uint8_t> raw;
    for (auto& row : rows) {
        // Filter type 0 (None) before each scanline, so the compressed data is the rows exactly as
        // given.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compress writes a zlib stream, the form IDAT carries; compressBound sizes the buffer and
    // size is cut back to the bytes actually written.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> RgbaPng()
{
    std::vector<std::vector<uint8_t>> rows(H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Px c = Colour(x, y);
            // Alpha falls by 40 per column, from 255 at x = 0 to 95 at x = 4, matching
            // FadingAlpha; colour type 6 is 8-bit RGBA.
            rows[y].insert(rows[y].end(), {c.r, c.g, c.b, uint8_t(255 - x * 40)});
        }
    return HandPng(6, 8, rows);
}

std::vector<uint8_t> PalettePng()
{
    // Pixel (x, y) uses palette entry x + y * W; entry 0 is see-through.
    std::vector<uint8_t> plte, trns = {0};
    // The single tRNS byte gives entry 0 alpha 0; PNG treats entries past the end of tRNS as
    // opaque, so the other 14 stay at 255.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Px c = Colour(x, y);
            plte.insert(plte.end(), {c.r, c.g, c.b});
        }
    std::vector<std::vector<uint8_t>> rows(H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) rows[y].push_back(uint8_t(x + y * W));
    // Colour type 3 is palette-indexed; 15 entries of 3 bytes make a 45-byte PLTE.
    return HandPng(3, 8, rows, plte, trns);
}

std::vector<uint8_t> Grey16Png()
{
    std::vector<std::vector<uint8_t>> rows(H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Multiplying by 257 repeats the byte: x = 1 gives 60 * 257 = 15420 = 0x3C3C, so
            // reducing to 8 bits by the high byte or by dividing by 257 gives 60 either way.
            uint16_t v = uint16_t((x * 50 + 10) * 257);
            rows[y].insert(rows[y].end(), {uint8_t(v >> 8), uint8_t(v)});
        }
    return HandPng(0, 16, rows);
}

// ---- A hand-made BMP writer ----------------------------------------------------

std::vector<uint8_t> HandBmp(int bpp, bool topDown, bool bitfieldsV5 = false, uint8_t alphaByte = 0)
{
    // Rows are padded to a multiple of four bytes: for W = 5, 24 bpp gives (120 + 31) / 32 * 4 =
    // 16 bytes with one pad byte, 8 bpp gives 8 and 32 bpp gives 20.
    const int stride = ((W * bpp + 31) / 32) * 4;
    const int paletteBytes = bpp == 8 ? 256 * 4 : 0;
    const uint32_t headerSize = bitfieldsV5 ? 124 : 40;
    // Pixel data begins after the 14-byte file header, the info header and the palette: 14 + 40 +
    // 1024 = 1078 for 8 bpp, 14 + 124 = 138 for the V5 header.
    const uint32_t offset = 14 + headerSize + paletteBytes;
    std::vector<uint8_t> out;
    Put16(out, 0x4D42);
    Put32(out, offset + stride * H);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, headerSize);
    Put32(out, W);
    // A negative height marks a top-down image; a positive one means the bottom row is stored
    // first.
    Put32(out, static_cast<uint32_t>(topDown ? -H : H));
    Put16(out, 1);
    Put16(out, uint16_t(bpp));
    // Compression 3 (bitfields) tells the reader to use the four masks written below; 0 is plain
    // RGB.
    Put32(out, bitfieldsV5 ? 3 : 0);
    Put32(out, stride * H);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, bpp == 8 ? 256 : 0);
    Put32(out, 0);
    if (bitfieldsV5) {
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        // Pads the rest of the 124-byte header with zeros after the 16 mask bytes.
        out.resize(14 + headerSize, 0);
    }
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) {
            Px c = i < W * H ? Colour(i % W, i / W) : Px{0, 0, 0, 0};
            // Palette entries are stored blue, green, red, then a reserved byte; entries past the
            // 15 used ones are black.
            out.insert(out.end(), {c.b, c.g, c.r, 0});
        }
    }
    for (int row = 0; row < H; ++row) {
        int y = topDown ? row : H - 1 - row;
        std::vector<uint8_t> line;
        for (int x = 0; x < W; ++x) {
            Px c = Colour(x, y);
            if (bpp == 8) line.push_back(uint8_t(x + y * W));
            if (bpp == 24) line.insert(line.end(), {c.b, c.g, c.r});
            // Without the V5 masks the fourth byte is alphaByte, 0 by default; the fixture table
            // expects that image to decode opaque with hasAlpha false.
            if (bpp == 32) line.insert(line.end(), {c.b, c.g, c.r, bitfieldsV5 ? uint8_t(x * 60) : alphaByte});
        }
        line.resize(static_cast<size_t>(stride), 0);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// ---- TIFF through libtiff's writer ----------------------------------------------

std::vector<uint8_t> LibTiff(bool withAlpha, uint16_t compression)
{
    // libtiff writes to a path, so the file goes to a temporary folder and is read back into
    // memory below; an empty result on open failure trips the caller's empty check.
    testsupport::TempFolder folder("tiff");
    const std::string path = (folder.Path() / "f.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return {};
    const int spp = withAlpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    if (withAlpha) {
        // Unassociated alpha means the colour samples are not premultiplied by alpha.
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int y = 0; y < H; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < W; ++x) {
            Px c = Colour(x, y);
            row.insert(row.end(), {c.r, c.g, c.b});
            if (withAlpha) row.push_back(uint8_t(255 - x * 40));
        }
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One decode case: a name for the trace, a maker of the file bytes, the expected colour at each
// (x, y), whether the image should report alpha, and the largest per-channel difference allowed.
struct Fixture {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    std::function<Px(int, int)> expect;
    bool hasAlpha;
    int tolerance;
};

Px Opaque(int x, int y) { return Colour(x, y); }
Px FadingAlpha(int x, int y)
{
    Px c = Colour(x, y);
    c.a = uint8_t(255 - x * 40);
    return c;
}

TEST(ImageCodec, FixturesOfEveryFormatDecodeToTheirPixels)
{
    // JPEG is lossy, so its case allows 6 per channel even at quality 100; the RGBA TIFF allows 1
    // and the rest must match exactly.
    const Fixture fixtures[] = {
        {"png rgba", RgbaPng, FadingAlpha, true, 0},
        {"png palette with tRNS",
         PalettePng,
         [](int x, int y) {
             Px c = Colour(x, y);
             if (x == 0 && y == 0) c.a = 0;
             return c;
         },
         true, 0},
        {"png grey 16-bit", Grey16Png,
         [](int x, int) {
             uint8_t v = uint8_t(x * 50 + 10);
             return Px{v, v, v, 255};
         },
         false, 0},
        {"bmp 8-bit bottom-up", [] { return HandBmp(8, false); }, Opaque, false, 0},
        {"bmp 24-bit padded rows", [] { return HandBmp(24, false); }, Opaque, false, 0},
        {"bmp 24-bit top-down", [] { return HandBmp(24, true); }, Opaque, false, 0},
        {"bmp 32-bit zero alpha byte", [] { return HandBmp(32, false); }, Opaque, false, 0},
        {"bmp 32-bit V5 alpha mask",
         [] { return HandBmp(32, false, true); },
         [](int x, int y) {
             Px c = Colour(x, y);
             c.a = uint8_t(x * 60);
             return c;
         },
         true, 0},
        {"tiff rgb lzw", [] { return LibTiff(false, COMPRESSION_LZW); }, Opaque, false, 0},
        {"tiff rgba uncompressed", [] { return LibTiff(true, COMPRESSION_NONE); }, FadingAlpha, true, 1},
        {"jpeg q100 4:4:4",
         [] {
             std::vector<uint8_t> rgba;
             for (int y = 0; y < H; ++y)
                 for (int x = 0; x < W; ++x) {
                     Px c = Colour(x, y);
                     rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
                 }
             return *platform::EncodeJpeg(rgba.data(), W, H, 100, true);
         },
         Opaque, false, 6},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        auto bytes = f.make();
        ASSERT_FALSE(bytes.empty());
        auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, W);
        ASSERT_EQ(image->height, H);
        EXPECT_EQ(image->hasAlpha, f.hasAlpha);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Decoded pixels are row-major RGBA, four bytes each with no row padding.
                const uint8_t* p = image->rgba.data() + (y * W + x) * 4;
                Px want = f.expect(x, y);
                EXPECT_NEAR(p[0], want.r, f.tolerance) << "(" << x << ", " << y << ") red";
                EXPECT_NEAR(p[1], want.g, f.tolerance) << "(" << x << ", " << y << ") green";
                EXPECT_NEAR(p[2], want.b, f.tolerance) << "(" << x << ", " << y << ") blue";
                EXPECT_NEAR(p[3], want.a, f.tolerance) << "(" << x << ", " << y << ") alpha";
            }
    }
}

// A little-endian TIFF with one strip, written by hand: a grey image that
// declares width x height pixels and stores `stored` bytes of strip data
// at `stripOffset` (0: right after the directory).
std::vector<uint8_t> HandTiff(uint32_t width, uint32_t height, uint16_t compression, uint32_t stored,
                              uint32_t stripOffset = 0)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t SHORT = 3, LONG = 4;
    // Strip data starts after the 8-byte header, the 2-byte entry count, nine 12-byte entries and
    // the 4-byte next-directory offset: 8 + 2 + 108 + 4 = 122.
    const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
    // Baseline tags: width, length, bits per sample, compression, photometric (1, black is zero),
    // strip offset, samples per pixel, rows per strip (the whole image is one strip) and strip
    // byte count.
    const Entry entries[] = {{256, LONG, width},       {257, LONG, height},
                             {258, SHORT, 8},          {259, SHORT, compression},
                             {262, SHORT, 1},          {273, LONG, stripOffset ? stripOffset : dataAt},
                             {277, SHORT, 1},          {278, LONG, height},
                             {279, LONG, stored}};
    // 'II' for little-endian, 42, the first directory at offset 8, then the two-byte entry count
    // 9.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        put(e.value, 4);
    }
    put(0, 4);
    out.resize(out.size() + stored, 0x80);
    return out;
}

TEST(ImageCodec, HandTiffOfItsOwnSizeDecodes)
{
    // 4 x 3 grey pixels at one byte each need exactly the 12 bytes stored.
    auto small = HandTiff(4, 3, COMPRESSION_NONE, 12);
    auto image = platform::DecodeImageFile(small.data(), small.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
}

TEST(ImageCodec, DamagedInputFailsCleanly)
{
    auto png = RgbaPng();
    auto bmp = HandBmp(24, false);
    auto tiff = LibTiff(false, COMPRESSION_LZW);
    std::vector<uint8_t> rgba(W * H * 4, 128);
    auto jpeg = *platform::EncodeJpeg(rgba.data(), W, H, 90, false);
    // Every prefix of each file is a truncated file.
    for (auto* file : {&png, &bmp, &tiff, &jpeg}) {
        // cut runs from 0 to size - 1, so every strict prefix, the empty one included, must fail;
        // the whole file is not tried here.
        for (size_t cut = 0; cut < file->size(); ++cut) {
            auto result = platform::DecodeImageFile(file->data(), cut);
            EXPECT_FALSE(result.has_value()) << "prefix of " << cut << " of " << file->size() << " bytes";
        }
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {{"empty", {}}, {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o'}}};
    {
        auto huge = bmp;
        // Bytes 18 to 21 are the info header's little-endian width: FF FF FF 00 makes 0x00FFFFFF =
        // 16,777,215.
        huge[18] = huge[19] = huge[20] = 0xFF; // width 16M
        huge[21] = 0x00;
        cases.push_back({"bmp with a huge width", huge});
        auto zero = bmp;
        std::memset(zero.data() + 18, 0, 4);
        cases.push_back({"bmp of zero width", zero});
        auto rle = bmp;
        // Byte 30 is the compression field; 1 is an RLE mode.
        rle[30] = 1;
        cases.push_back({"bmp with RLE compression", rle});
        auto bigPng = png;
        // Byte 16 is the high byte of IHDR's big-endian width, after the 8-byte signature and the
        // chunk's length and type: 0x7F makes the width 0x7F000005.
        bigPng[16] = 0x7F; // width far beyond the limit (the CRC is wrong too)
        cases.push_back({"png with a huge width", bigPng});
        auto badCrc = png;
        // Twenty bytes from the end passes the 12-byte IEND chunk and IDAT's 4-byte CRC, landing
        // in IDAT's data, whose CRC then no longer matches.
        badCrc[png.size() - 20] ^= 0xFF; // inside IDAT
        cases.push_back({"png with a damaged data chunk", badCrc});
        // A few hundred bytes that claim 1373 x 10755 pixels.
        cases.push_back({"uncompressed tiff far larger than its file", HandTiff(1373, 10755, COMPRESSION_NONE, 50)});
        cases.push_back({"lzw tiff whose strip lies past the end",
                         HandTiff(1373, 10755, COMPRESSION_LZW, 50, 1u << 20)});
        cases.push_back({"lzw tiff of undecodable bytes", HandTiff(1373, 10755, COMPRESSION_LZW, 50)});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(platform::DecodeImageFile(c.bytes.data(), c.bytes.size()).has_value()) << c.name;
}

TEST(ImageCodec, PngAndJpegWritersRoundTrip)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Px c = FadingAlpha(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    for (bool alpha : {true, false}) {
        // Encodes at level 9 once with alpha and once without, then decodes with DecodePng
        // directly.
        auto png = platform::EncodePng(rgba.data(), W, H, 9, alpha);
        ASSERT_TRUE(png.has_value());
        auto back = platform::DecodePng(png->data(), png->size());
        ASSERT_TRUE(back.has_value());
        // Without alpha every fourth byte must come back 255, while the colour bytes match exactly
        // since PNG is lossless.
        for (size_t i = 0; i < rgba.size(); ++i)
            EXPECT_EQ(back->rgba[i], (i % 4 == 3 && !alpha) ? 255 : rgba[i]) << "byte " << i;
    }
}

// The PNG files that Debian's packages install (icon themes, documentation)
// are a real set from other writers; every one must decode. The Adwaita
// icon theme, which scripts/install-deps installs, alone holds thousands.
TEST(ImageCodec, ThirdPartyPngSetDecodes)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const char* root : {"/usr/share/icons", "/usr/share/doc", "/usr/share/pixmaps"}) {
        if (!fs::is_directory(root, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec) && it->path().extension() == ".png") files.push_back(it->path());
        }
    }
    // At least 20 files are required, so a machine without the icon set fails instead of passing
    // on nothing.
    ASSERT_GE(files.size(), 20u) << "no third-party PNG set: scripts/install-deps installs adwaita-icon-theme";
    // An even spread over the set keeps the test short under sanitizers.
    std::sort(files.begin(), files.end());
    const size_t keep = 400;
    if (files.size() > keep) {
        std::vector<fs::path> spread;
        // Index i * size / keep spreads the picks over the whole list: with 1000 files they are 0,
        // 2, 5, 7, 10 and so on.
        for (size_t i = 0; i < keep; ++i) spread.push_back(files[i * files.size() / keep]);
        files.swap(spread);
    }
    int decoded = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
        EXPECT_TRUE(image.has_value()) << path;
        if (image) ++decoded;
    }
    EXPECT_EQ(decoded, static_cast<int>(files.size()));
}

} // namespace
