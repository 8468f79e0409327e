/*
 * Tests two byte-stream classes against exact byte layouts. DataReadBuffer reads little-endian
 * integers and strings with a four-byte length prefix. On damaged input it throws DataFileDamaged
 * and leaves Position where it was. SaveBuffer first runs a measuring pass and then a writing pass
 * over the same calls. It reads the data back through bool-returning calls that count failures in
 * Overrun. The small helpers below build the inputs so each table case can state its bytes inline.
 */
#include "data/data_read_buffer.h"
#include "data/save_buffer.h"

#include <gtest/gtest.h>

namespace {

// Narrows each int to a byte, so one brace list can mix hex values and character literals such as
// 'a'.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int v : list) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Returns a reader over the given bytes with Utf8 set after loading, so every test starts at
// Position 0.
DataReadBuffer Over(std::vector<uint8_t> bytes, int utf8 = 1)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    in.Utf8 = utf8;
    return in;
}

} // namespace

TEST(DataReadBuffer, IntegersAreLittleEndianAndSigned)
{
    // Trace: FF FF as int16 is -1, and FE as int8 is -2. Then 01 02 03 80, low byte first, is
    // 0x80030201, which is negative as int32. The last 80 read unsigned is 128.
    auto in = Over(Bytes({0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x80, 0x80}));
    EXPECT_EQ(in.ReadInt16(), -1);
    EXPECT_EQ(in.ReadInt8(), -2);
    EXPECT_EQ(in.ReadInt32(), static_cast<int32_t>(0x80030201u));
    EXPECT_EQ(in.ReadUInt8(), 0x80);
    EXPECT_EQ(in.BytesLeft(), 0);
}

TEST(DataReadBuffer, StringForms)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;
        int32_t consumed;
    };
    // The prefix counts every stored byte, terminator included. Text stops at the first NUL, but
    // Position still moves past the full length. With length 4 over 'a',0,'b',0, the result is "a"
    // and 8 bytes consumed, so the trailing 9 stays unread. Length 0 consumes only the prefix.
    const Case cases[] = {
        {"L=1 empty", Bytes({1, 0, 0, 0, 0}), "", 5},
        {"L=0 empty, only the length", Bytes({0, 0, 0, 0, 'x'}), "", 4},
        {"no NUL keeps all", Bytes({2, 0, 0, 0, 'a', 'b'}), "ab", 6},
        {"NUL in the middle", Bytes({4, 0, 0, 0, 'a', 0, 'b', 0, 9}), "a", 8},
    };
    for (const auto& c : cases) {
        auto in = Over(c.bytes);
        EXPECT_EQ(in.ReadString(), c.text) << c.name;
        EXPECT_EQ(in.Position, c.consumed) << c.name;
    }
}

TEST(DataReadBuffer, DamagedReadsThrowWithoutMoving)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(DataReadBuffer&)> read;
    };
    // Each bad read must throw and leave Position at 0. CheckCount(2, 4) asks for 2 items of 4
    // bytes, 8 in all, but only 4 exist. "huge string" declares 0x7FFFFFFF bytes.
    const Case cases[] = {
        {"short int32", Bytes({1, 2, 3}), [](DataReadBuffer& b) { b.ReadInt32(); }},
        {"short int16", Bytes({1}), [](DataReadBuffer& b) { b.ReadInt16(); }},
        {"empty int8", {}, [](DataReadBuffer& b) { b.ReadInt8(); }},
        {"negative string", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), [](DataReadBuffer& b) { b.ReadString(); }},
        {"string past end", Bytes({5, 0, 0, 0, 'a'}), [](DataReadBuffer& b) { b.ReadString(); }},
        {"huge string", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0}), [](DataReadBuffer& b) { b.ReadString(); }},
        {"skip past end", Bytes({1}), [](DataReadBuffer& b) { b.Skip(2); }},
        {"negative skip", Bytes({1}), [](DataReadBuffer& b) { b.Skip(-1); }},
        {"block past end", Bytes({1}), [](DataReadBuffer& b) { uint8_t x[2]; b.ReadBlock(x, 2); }},
        {"count above bytes", Bytes({1, 2}), [](DataReadBuffer& b) { b.CheckCount(3, 1); }},
        {"count of int32 above bytes", Bytes({1, 2, 3, 4}), [](DataReadBuffer& b) { b.CheckCount(2, 4); }},
        {"negative count", Bytes({1}), [](DataReadBuffer& b) { b.CheckCount(-1, 1); }},
        {"byte outside", Bytes({1}), [](DataReadBuffer& b) { b.ByteAt(1); }},
        {"seek outside", Bytes({1}), [](DataReadBuffer& b) { b.Seek(2); }},
    };
    for (const auto& c : cases) {
        auto in = Over(c.bytes);
        EXPECT_THROW(c.read(in), DataFileDamaged) << c.name;
        EXPECT_EQ(in.Position, 0) << c.name;
    }
    // Bounds are inclusive at the end: 2 one-byte items over 2 bytes pass, and seeking to exactly
    // Size is allowed.
    auto in = Over(Bytes({1, 2}));
    EXPECT_NO_THROW(in.CheckCount(2, 1));
    EXPECT_NO_THROW(in.Seek(2));
}

TEST(DataReadBuffer, LoadImageOfMissingFileChangesNothing)
{
    // A failed load returns false and keeps both the old bytes and the old Position.
    auto in = Over(Bytes({1, 2, 3}));
    in.Position = 2;
    EXPECT_FALSE(in.LoadImage("no/such/file.dat"));
    EXPECT_EQ(in.Size(), 3);
    EXPECT_EQ(in.Position, 2);
}

TEST(SaveBuffer, MeasurePassMatchesWritePass)
{
    SaveBuffer out;
    auto writeAll = [&] {
        out.WriteInt8(-1);
        out.WriteInt16(0xFFFF);
        out.WriteInt32(0x12345678);
        out.WriteString("abc", 1);
        out.WriteString("", 2);
        out.WriteString("xy", 4);
    };
    // The measure pass only advances Position and stores nothing. The write pass must land on the
    // same count, so a buffer size taken from measuring fits the real write.
    out.BeginMeasure();
    writeAll();
    int32_t measured = out.Position;
    EXPECT_TRUE(out.Data.empty());
    out.BeginWrite();
    writeAll();
    EXPECT_EQ(out.Position, measured);
    // 0xFFFF is stored as FF FF. Each string prefix is the text length plus one for the NUL: "abc"
    // gets 4 in one byte, "" gets 1,0, and "xy" gets 3,0,0,0. That makes 22 bytes in total.
    EXPECT_EQ(out.Data, Bytes({0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 4, 'a', 'b', 'c', 0, 1, 0, 0, 3, 0,
                               0, 0, 'x', 'y', 0}));

    SaveBuffer in;
    in.LoadForRead(out.Data);
    int8_t b = 0;
    int16_t s = 0;
    int32_t i = 0;
    std::string t1, t2, t3;
    // Each read returns false on failure. The && chain stops at the first one that fails.
    ASSERT_TRUE(in.ReadInt8(b) && in.ReadInt16(s) && in.ReadInt32(i));
    ASSERT_TRUE(in.ReadString(1, t1) && in.ReadString(2, t2) && in.ReadString(4, t3));
    EXPECT_EQ(b, -1);
    // The two bytes FF FF read back as a signed int16, so the written 0xFFFF returns as -1.
    EXPECT_EQ(s, -1);
    EXPECT_EQ(i, 0x12345678);
    EXPECT_EQ(t1, "abc");
    EXPECT_EQ(t2, "");
    EXPECT_EQ(t3, "xy");
    EXPECT_EQ(in.Position, in.Size);
    EXPECT_EQ(in.Overrun, 0);
}

TEST(SaveBuffer, ReadEndingAtSizeSucceedsAndTheNextOverruns)
{
    SaveBuffer in;
    // The int32 takes 4 bytes and the int8 takes the fifth, ending exactly at Size. Only the read
    // after that fails, adding 1 to Overrun and leaving Position at 5.
    in.LoadForRead(Bytes({1, 2, 3, 4, 5}));
    int32_t i = 0;
    ASSERT_TRUE(in.ReadInt32(i));
    uint8_t b = 0;
    ASSERT_TRUE(in.ReadInt8(b));
    EXPECT_EQ(in.Overrun, 0);
    EXPECT_FALSE(in.ReadInt8(b));
    EXPECT_EQ(in.Overrun, 1);
    EXPECT_EQ(in.Position, 5);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<bool(SaveBuffer&)> read;
    };
    // Every failed read returns false, adds exactly 1 to Overrun and leaves Position at 0. In
    // "string text past size", the prefix claims 5 bytes but only 2 follow it.
    const Case cases[] = {
        {"int32 of 3 bytes", Bytes({1, 2, 3}), [](SaveBuffer& s) { int32_t v; return s.ReadInt32(v); }},
        {"int16 of 1 byte", Bytes({1}), [](SaveBuffer& s) { int16_t v; return s.ReadInt16(v); }},
        {"bytes past size", Bytes({1, 2}), [](SaveBuffer& s) { uint8_t v[3]; return s.ReadBytes(v, 3); }},
        {"negative count", Bytes({1, 2}), [](SaveBuffer& s) { uint8_t v[3]; return s.ReadBytes(v, -1); }},
        {"string text past size", Bytes({5, 'a', 0}), [](SaveBuffer& s) { std::string t; return s.ReadString(1, t); }},
        {"string prefix 4 negative", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0}),
         [](SaveBuffer& s) { std::string t; return s.ReadString(4, t); }},
        // Two-byte lengths are signed: 0x9C41 is damage even with 40,001
        // bytes behind it, not a text of that length.
        {"string prefix 2 negative, bytes enough behind it",
         [] {
             // Bytes 0x41, 0x9C form 0x9C41, which is negative as an int16, so the 40,001 bytes
             // behind it must not be read as text.
             std::vector<uint8_t> b(2 + 40'001, 'x');
             b[0] = 0x41, b[1] = 0x9C;
             return b;
         }(),
         [](SaveBuffer& s) { std::string t; return s.ReadString(2, t); }},
    };
    for (const auto& c : cases) {
        SaveBuffer s;
        s.LoadForRead(c.bytes);
        EXPECT_FALSE(c.read(s)) << c.name;
        EXPECT_EQ(s.Overrun, 1) << c.name;
        EXPECT_EQ(s.Position, 0) << c.name;
    }
}

TEST(SaveBuffer, LongTextIsCutToItsPrefix)
{
    // A two-byte prefix holds at most 32,767: 32,766 bytes and the NUL.
    EXPECT_EQ(MaxSaveStringLength(2), 32'766);
    SaveBuffer wide;
    wide.BeginWrite();
    wide.WriteString(std::string(40'000, 'w'), 2);
    // The 40,000 characters are cut to 32,766 plus the NUL. The prefix is therefore 32,767 and the
    // data is 2 + 32,767 bytes.
    ASSERT_EQ(wide.Data.size(), 2u + 32'767u);
    SaveBuffer wideIn;
    wideIn.LoadForRead(wide.Data);
    std::string wideBack;
    ASSERT_TRUE(wideIn.ReadString(2, wideBack));
    EXPECT_EQ(wideBack, std::string(32'766, 'w'));

    SaveBuffer out;
    out.BeginWrite();
    out.WriteString(std::string(300, 'a'), 1);
    // A one-byte prefix cuts 300 characters to 254 plus the NUL, giving the value 255 (0xFF). The
    // text fills indices 1 to 254, and the NUL sits at index 255.
    ASSERT_EQ(out.Data.size(), 1u + 254u + 1u);
    EXPECT_EQ(out.Data[0], 0xFF);
    EXPECT_EQ(out.Data[254], 'a');
    EXPECT_EQ(out.Data[255], 0);

    // "あ" is three bytes: 85 of them are 255 bytes, one more than fits.
    std::string kana;
    for (int i = 0; i < 85; ++i) kana += "あ";
    SaveBuffer cut;
    cut.BeginWrite();
    cut.WriteString(kana, 1);
    // Only 254 text bytes fit, which would split the 85th character. The cut keeps 84 whole
    // characters, 252 bytes, and the NUL makes the prefix 253.
    EXPECT_EQ(cut.Data[0], 253);
    SaveBuffer in;
    in.LoadForRead(cut.Data);
    std::string back;
    ASSERT_TRUE(in.ReadString(1, back));
    EXPECT_EQ(back, kana.substr(0, 252));
}
