#include "files/archive/archive_huffman.h"
#include "files/archive/archive_key.h"
#include "files/archive/archive_key_settings.h"
#include "files/archive/archive_lz.h"
#include "tests/files/archive_test_util.h"
#include "tools/gamekit/archive_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

using archivetest::Bytes;
using archivetest::Hex;

namespace {

std::string KeyHex(const ArchiveKey& key)
{
    std::string out;
    char buf[4];
    for (uint8_t b : key) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    out.pop_back();
    return out;
}

std::vector<uint8_t> DecodeLz(const std::vector<uint8_t>& stream, int64_t* result = nullptr)
{
    int64_t size = DecodeArchiveLz(stream);
    if (result) *result = size;
    if (size < 0) return {};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    int64_t r = DecodeArchiveLz(stream, out);
    if (result) *result = r;
    return r < 0 ? std::vector<uint8_t>{} : out;
}

std::vector<uint8_t> DecodeHuffman(const std::vector<uint8_t>& stream, int64_t* result = nullptr)
{
    int64_t size = DecodeArchiveHuffman(stream);
    if (result) *result = size;
    if (size < 0) return {};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    int64_t r = DecodeArchiveHuffman(stream, out);
    if (result) *result = r;
    return r < 0 ? std::vector<uint8_t>{} : out;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& unit, size_t times)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

const std::vector<uint8_t> HUFFMAN_ONE = [] {
    std::vector<uint8_t> v = Hex("0A 01 0C 61 40");
    v.insert(v.end(), 189, 0);
    v.push_back(0x17);
    return v;
}();
const std::vector<uint8_t> HUFFMAN_TEN = [] {
    std::vector<uint8_t> v = Hex("16 80 BA 3C AA 1D");
    v.insert(v.end(), 190, 0);
    auto tail = Hex("F7 DE 7B EF BD F7 02");
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}();

} // namespace

TEST(ArchiveKey, Crc32AndDerivedKeys)
{
    EXPECT_EQ(ComputeArchiveCrc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(ComputeArchiveCrc32({}), 0u);

    struct Case { std::string_view text; const char* key; };
    const Case cases[] = {
        {"QMWTRVKN", "20 28 85 52 D5 4F 0A"},
        {"", "20 28 85 52 D5 4F 0A"},
        {"ab", "DC 5E B1 11 F9 43 9E"},
        {"QMWTRVKNA.DATMAPBASICDATA", "C7 DB 4D C3 66 BE 81"},
        {"GAME.DATBASICDATA", "EA A1 0A D4 4E F0 8C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyHex(DeriveArchiveKey(c.text)), c.key) << c.text;
        auto written = gamekit::ArchiveKeyOf(c.text);
        EXPECT_EQ(KeyHex(ArchiveKey{written[0], written[1], written[2], written[3], written[4], written[5], written[6]}), c.key);
    }
    // Below four bytes the default key string is appended; four are kept.
    EXPECT_EQ(DeriveArchiveKey("x"), DeriveArchiveKey("xQMWTRVKN"));
    EXPECT_NE(DeriveArchiveKey("abcd"), DeriveArchiveKey("abcdQMWTRVKN"));
}

TEST(ArchiveKey, KindKeyStringsArePinned)
{
    std::string kind0 = ArchiveKeySettings::KeyStringForKind(0);
    std::string kind300 = ArchiveKeySettings::KeyStringForKind(300);
    ASSERT_EQ(kind0.size(), 30u);
    ASSERT_EQ(kind300.size(), 40u);
    for (char c : kind0 + kind300) EXPECT_TRUE(c >= 0x21 && c <= 0x7E);
    // Archives already written with these strings stop opening if they change.
    EXPECT_EQ(KeyHex(DeriveArchiveKey(kind0)), "AF 2D 5F 41 8D A7 E0");
    EXPECT_EQ(KeyHex(DeriveArchiveKey(kind300)), "E3 2E F0 91 98 2B BD");
    EXPECT_EQ(ArchiveKeySettings::KeyStringForKind(10), "");
}

TEST(ArchiveKey, XorUsesKeyPositionModSeven)
{
    const ArchiveKey key{1, 2, 4, 8, 16, 32, 64};
    std::vector<uint8_t> buffer(10, 0);
    XorWithArchiveKey(buffer, 12, key);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{32, 64, 1, 2, 4, 8, 16, 32, 64, 1}));

    // Pieces give the same bytes as one pass, across the word-wise path too.
    std::vector<uint8_t> whole = archivetest::Random(1000, 7), pieces = whole;
    XorWithArchiveKey(whole, 123456789012345ull, key);
    for (size_t at : {0, 3, 200, 777}) {
        size_t end = at == 777 ? 1000 : at == 0 ? 3 : at == 3 ? 200 : 777;
        XorWithArchiveKey(std::span<uint8_t>(pieces.data() + at, end - at), 123456789012345ull + at, key);
    }
    EXPECT_EQ(whole, pieces);
}

TEST(ArchiveLz, VectorsDecode)
{
    struct Case { const char* stream; std::vector<uint8_t> expected; };
    std::vector<uint8_t> ff78 = {0xFF};
    ff78.insert(ff78.end(), 11, 0x78);
    const Case cases[] = {
        {"0C000000 0F000000 00 616263 00 29 02", Bytes("abcabcabcabc")},
        {"0C000000 0F000000 FF FFFF 78 FF 30 00", ff78},
        {"65000000 0E000000 FF 61 FF 04 03 00", std::vector<uint8_t>(101, 'a')},
        // A coded size of 9 decodes to nothing.
        {"00000000 09000000 41", {}},
        // E E is the byte E; E followed by E + 1 is the match code e = E.
        {"08000000 0F000000 10 10 10 41 10 11 00", Hex("10 41 41 41 41 41 41 41")},
        // Distance 1, length 10 repeats the last byte ten times.
        {"0B000000 0D000000 00 5A 00 31 00", std::vector<uint8_t>(11, 'Z')},
    };
    for (const Case& c : cases) {
        int64_t result = 0;
        auto out = DecodeLz(Hex(c.stream), &result);
        EXPECT_EQ(result, static_cast<int64_t>(c.expected.size())) << c.stream;
        EXPECT_EQ(out, c.expected) << c.stream;
    }
    EXPECT_EQ(gamekit::EncodeArchiveLzStream(Bytes("abcabcabcabc")), Hex("0C000000 0F000000 00 616263 00 29 02"));
}

TEST(ArchiveLz, DamageIsRefused)
{
    const char* cases[] = {
        "0C000000 0F000000 00 616263 00 2C 02", // distance bits 3
        "0C000000 0F000000 00 616263 00 29 05", // distance before the output start
        "0C000000 10000000 00 616263 00 29 02", // coded size past the input
        "0B000000 0F000000 00 616263 00 29 02", // output would overrun
        "0D000000 0F000000 00 616263 00 29 02", // output ends early
        "0C000000 0E000000 00 616263 00 29",    // match cut off inside the code
        "0C000000 08000000 00",                 // coded size below the head
        "0C000000 0F00",                        // head cut off
    };
    for (const char* c : cases) {
        std::vector<uint8_t> stream = Hex(c);
        int64_t size = DecodeArchiveLz(stream);
        std::vector<uint8_t> out(size > 0 ? static_cast<size_t>(size) : 12, 0xEE);
        int64_t result = size < 0 ? -1 : DecodeArchiveLz(stream, out);
        EXPECT_EQ(result, -1) << c;
    }
    // An output buffer of the wrong size is refused before anything is written.
    std::vector<uint8_t> small(5, 0xEE);
    EXPECT_EQ(DecodeArchiveLz(Hex("0C000000 0F000000 00 616263 00 29 02"), small), -1);
    EXPECT_EQ(small, std::vector<uint8_t>(5, 0xEE));
}

// An LZ stream written code by code (escape 0xFF), with the bytes it
// stands for beside it.
struct LzCodes {
    std::vector<uint8_t> stream = std::vector<uint8_t>(9, 0);
    std::vector<uint8_t> data;

    void Literal(uint8_t b)
    {
        stream.push_back(b);
        data.push_back(b);
    }
    void Match(size_t distance, size_t length)
    {
        const size_t extra = length - 4, value = distance - 1;
        const int distanceBytes = value < 0x100 ? 1 : value < 0x10000 ? 2 : 3;
        stream.push_back(0xFF);
        stream.push_back(static_cast<uint8_t>((extra & 31) << 3 | (extra > 31 ? 4 : 0) | (distanceBytes - 1)));
        if (extra > 31) stream.push_back(static_cast<uint8_t>(extra >> 5));
        for (int i = 0; i < distanceBytes; ++i) stream.push_back(static_cast<uint8_t>(value >> (8 * i)));
        for (size_t k = 0; k < length; ++k) data.push_back(data[data.size() - distance]);
    }
    void RunTo(size_t size)
    {
        while (data.size() + 8195 <= size) Match(1, 8195);
    }
    std::vector<uint8_t> Finish()
    {
        stream[8] = 0xFF;
        for (int i = 0; i < 4; ++i) stream[static_cast<size_t>(i)] = static_cast<uint8_t>(data.size() >> (8 * i));
        for (int i = 0; i < 4; ++i) stream[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(stream.size() >> (8 * i));
        return stream;
    }
};

// Decoded in runs through a window: the same bytes as the whole decode,
// across window slides and with a match reaching back the longest distance
// after one.
TEST(ArchiveLz, StreamedDecodeMatchesTheWholeDecode)
{
    constexpr size_t MIB = size_t{1} << 20;
    LzCodes far;
    far.Literal(1);
    far.RunTo(2 * MIB);
    uint32_t seed = 12345;
    for (size_t i = 0; i < 64 * 1024; ++i) {
        seed = seed * 1664525u + 1013904223u;
        far.Literal(static_cast<uint8_t>((seed >> 24) % 255));
    }
    far.RunTo(18 * MIB);
    far.Match(far.data.size() - (2 * MIB + 16 * 1024), 8195); // just inside the longest distance
    far.Match(20000, 5000);
    const std::vector<uint8_t> farStream = far.Finish();

    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"matches across slides", farStream, far.data},
        {"a long zero run", gamekit::EncodeArchiveLzZeros(40 * MIB + 3), std::vector<uint8_t>(40 * MIB + 3, 0)},
        {"a short stream", gamekit::EncodeArchiveLzStream(Bytes("abcabcabcabc")), Bytes("abcabcabcabc")},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> streamed;
        size_t runs = 0;
        int64_t result = DecodeArchiveLzTo(c.stream, [&](std::span<const uint8_t> run) {
            streamed.insert(streamed.end(), run.begin(), run.end());
            ++runs;
            return true;
        });
        EXPECT_EQ(result, static_cast<int64_t>(c.expected.size())) << c.what;
        EXPECT_TRUE(streamed == c.expected) << c.what;
        EXPECT_TRUE(DecodeLz(c.stream) == c.expected) << c.what;
        if (c.expected.size() > 17 * MIB) {
            EXPECT_GT(runs, 1u) << c.what << ": the window slid";
        }
    }

    // Damage and a sink that refuses end the decode.
    EXPECT_EQ(DecodeArchiveLzTo(Hex("0C000000 0F000000 00 616263 00 29 05"), [](auto) { return true; }), -1);
    EXPECT_EQ(DecodeArchiveLzTo(Hex("0D000000 0F000000 00 616263 00 29 02"), [](auto) { return true; }), -1);
    EXPECT_EQ(DecodeArchiveLzTo(cases[1].stream, [](auto) { return false; }), -1);
}

TEST(ArchiveHuffman, VectorsDecode)
{
    ASSERT_EQ(HUFFMAN_ONE.size(), 195u);
    ASSERT_EQ(HUFFMAN_TEN.size(), 203u);
    EXPECT_EQ(DecodeHuffman(HUFFMAN_ONE), Hex("00 00 00 01"));
    EXPECT_EQ(DecodeHuffman(HUFFMAN_TEN), Repeat(Hex("00 00 00 01"), 10));
    EXPECT_EQ(gamekit::EncodeArchiveHuffmanStream(Hex("00 00 00 01")), HUFFMAN_ONE);
    EXPECT_EQ(gamekit::EncodeArchiveHuffmanStream(Repeat(Hex("00 00 00 01"), 10)), HUFFMAN_TEN);

    // A decoded size of 0 outputs nothing and needs no code bytes.
    auto empty = gamekit::EncodeArchiveHuffmanStream({});
    int64_t result = 0;
    EXPECT_TRUE(DecodeHuffman(empty, &result).empty());
    EXPECT_EQ(result, 0);
}

TEST(ArchiveHuffman, DamageIsRefused)
{
    std::vector<std::vector<uint8_t>> cases;
    cases.emplace_back(HUFFMAN_ONE.begin(), HUFFMAN_ONE.end() - 1);  // no code bytes left
    cases.emplace_back(HUFFMAN_ONE.begin(), HUFFMAN_ONE.begin() + 100); // head cut off
    cases.emplace_back(HUFFMAN_TEN.begin(), HUFFMAN_TEN.end() - 2);  // code bits run out
    cases.push_back({});
    for (const auto& c : cases) {
        int64_t result = 0;
        DecodeHuffman(c, &result);
        EXPECT_EQ(result, -1) << c.size();
    }
    // A size that the code bytes cannot hold at eight per byte.
    std::vector<uint8_t> big = HUFFMAN_ONE;
    big[0] = 0x0E; // decoded size 5 bits long: 4 → 16, more than 8 per code byte
    EXPECT_EQ(DecodeArchiveHuffman(big), -1);
    std::vector<uint8_t> wrong(3);
    EXPECT_EQ(DecodeArchiveHuffman(HUFFMAN_ONE, wrong), -1);
}

TEST(ArchiveHuffman, ReadBitsMostSignificantFirst)
{
    std::vector<uint8_t> bytes = Hex("A5 0F");
    HuffmanBitReader reader{bytes};
    EXPECT_EQ(ReadHuffmanBits(reader, 0), 0u);
    EXPECT_EQ(ReadHuffmanBits(reader, 3), 0b101u);
    EXPECT_EQ(ReadHuffmanBits(reader, 9), 0b001010000u);
    EXPECT_EQ(reader.bytePosition, 1u);
    EXPECT_EQ(reader.bitPosition, 4);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(ReadHuffmanBits(reader, 8), 0xF0u);
    EXPECT_TRUE(reader.failed);
}

// The writer's encoders and the reader's decoders meet on every kind of
// input: skewed and flat byte counts, runs, long and far matches, and
// counts above 65535 that the writer scales down.
TEST(ArchiveCodecs, RoundTrip)
{
    struct Case { const char* name; std::vector<uint8_t> data; };
    std::vector<uint8_t> ramp(70000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> far = archivetest::Random(300, 3);
    std::vector<uint8_t> gap = archivetest::Random(70000, 4);
    far.insert(far.end(), gap.begin(), gap.end());
    far.insert(far.end(), far.begin(), far.begin() + 300); // distance needs three bytes
    std::vector<uint8_t> everyValue;
    for (int i = 0; i < 256; ++i) everyValue.push_back(static_cast<uint8_t>(i));
    // One four-byte start followed by ever other bytes, far more often than
    // the encoder keeps candidates, with the first copy's longer match
    // behind all of them.
    std::vector<uint8_t> crowded = archivetest::Random(100, 5);
    crowded[0] = 'W', crowded[1] = 'X', crowded[2] = 'Y', crowded[3] = 'Z';
    const std::vector<uint8_t> block = crowded;
    for (int k = 0; k < 300; ++k) {
        crowded.insert(crowded.end(), {'W', 'X', 'Y', 'Z', static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)});
    }
    crowded.insert(crowded.end(), block.begin(), block.end());
    const Case cases[] = {
        {"one byte", {0x41}},
        {"single value run", std::vector<uint8_t>(200000, 0x00)},
        {"every value once", everyValue},
        {"random", archivetest::Random(50000, 1)},
        {"text", archivetest::TextLike(100000, 2)},
        {"ramp", ramp},
        {"far match", far},
        {"short values in repeated records", archivetest::RecordLike(300000, 6)},
        {"one start, many continuations", crowded},
    };
    for (const Case& c : cases) {
        auto lz = gamekit::EncodeArchiveLzStream(c.data);
        EXPECT_EQ(DecodeLz(lz), c.data) << c.name;
        auto huffman = gamekit::EncodeArchiveHuffmanStream(c.data);
        EXPECT_EQ(DecodeHuffman(huffman), c.data) << c.name;
        EXPECT_EQ(DecodeLz(DecodeHuffman(gamekit::EncodeArchiveHuffmanStream(lz))), c.data) << c.name;
    }
}

// A match is coded only where its code is no longer than the bytes it
// stands for: bytes without five-byte repeats cost their literals and the
// doubled escape bytes, though their four-byte strings repeat (at
// distances that need two or three distance bytes).
TEST(ArchiveLz, FarShortRepeatsStayLiterals)
{
    const std::vector<uint8_t> data = archivetest::Random(300000, 7); // about ten four-byte repeats
    const auto lz = gamekit::EncodeArchiveLzStream(data);
    const uint8_t escape = lz[8];
    const size_t escapes = static_cast<size_t>(std::count(data.begin(), data.end(), escape));
    EXPECT_LE(lz.size(), 9 + data.size() + escapes);
    EXPECT_EQ(DecodeLz(lz), data);
}
