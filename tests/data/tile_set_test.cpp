/*
 * Loads tile-set data built by gamekit::WriteTileSetData through TileSetListType::LoadFromImage,
 * and checks format upgrades, pass-flag conversion, damage handling and chip-number conversion.
 * LoadImage runs every load headless on a cleared log, so boxes that would be shown become log
 * lines the tests can count. Stored numbers a set's files, tags and flags, so after a load each
 * value shows which stored slot it came from.
 */
#include "core/error_message.h"
#include "data/chip_number.h"
#include "data/data_read_buffer.h"
#include "data/tile_set.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/exit_trap.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>

namespace {

using testsupport::LogContains;

// Returns LoadFromImage's result: 1 when the data loads, 0 when it is refused.
int32_t LoadImage(std::vector<uint8_t> bytes, TileSetListType& list)
{
    platform::SetHeadless(true);
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    return list.LoadFromImage(in, "Data/BasicData/TileSetData.dat");
}

// Tags run 1 to flagCount, and so do flags unless they are given, which makes a loaded value name
// its stored index plus one.
TileSet Stored(size_t flagCount, std::vector<int32_t> flags = {})
{
    TileSet t;
    t.Name = "Field";
    // Appended, not `"f" + std::to_string(i)`: gcc 12 -O3 warns falsely (-Wrestrict).
    for (int i = 0; i < 32; ++i) {
        std::string name(1, 'f');
        name += std::to_string(i);
        t.Files[static_cast<size_t>(i)] = std::move(name);
    }
    t.Tags.resize(flagCount);
    std::iota(t.Tags.begin(), t.Tags.end(), 1);
    t.TileFlags = flags.empty() ? std::vector<int32_t>(flagCount) : flags;
    if (flags.empty()) std::iota(t.TileFlags.begin(), t.TileFlags.end(), 1);
    return t;
}

} // namespace

TEST(TileSets, OlderFormatsGainTheirAutotileSlots)
{
    gamekit::TileSetFileOptions f1;
    f1.format = 1;
    TileSetListType list;
    // Format 1 stores 8 autotile slots; loading inserts 24 empty ones after them, so 40 flags
    // become 64 and stored index k (k of 8 or more) lands at k + 24.
    ASSERT_EQ(LoadImage(gamekit::WriteTileSetData({Stored(40)}, f1), list), 1);
    EXPECT_EQ(TilesetFormat, 1);
    const auto& t = list[0];
    ASSERT_EQ(t.TileFlags.size(), 64u);
    ASSERT_EQ(t.Tags.size(), 64u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.TileFlags[i], i + 1);
    for (int i = 8; i < 32; ++i) EXPECT_EQ(t.TileFlags[i], 0) << i;
    // Format 1 also raises 0x200 on every flag with 0x010 or 0x100.
    for (int i = 32; i < 64; ++i) {
        // Example: slot 32 holds stored index 8, value 9; any of the 0x110 bits also raises 0x200.
        int32_t stored = i - 24 + 1;
        EXPECT_EQ(t.TileFlags[i], stored | ((stored & 0x110) ? 0x200 : 0)) << i;
    }
    EXPECT_EQ(t.Tags[32], 9);
    EXPECT_EQ(t.Files[7], "f7");
    // Format 1 keeps only the first 8 file names.
    EXPECT_EQ(t.Files[8], "");

    // Format 1 with only three flags still loads, padded where slots go in.
    ASSERT_EQ(LoadImage(gamekit::WriteTileSetData({Stored(3)}, f1), list), 1);
    // With only 3 flags the result still has 32 entries, and index 2 keeps its stored 3.
    EXPECT_EQ(list[0].TileFlags.size(), 32u);
    EXPECT_EQ(list[0].TileFlags[2], 3);
}

TEST(TileSets, PassFlagsAreRaisedOnlyInOldFormats)
{
    struct Case {
        int format;
        std::vector<int32_t> expected;
        size_t size;
        std::string lastFile;
    };
    // Format 2 raises 0x200 and inserts 24 slots (56), format 3 inserts 16 (48), format 4 neither
    // (32); file 15 is named from format 3 and file 31 only in format 4.
    const Case cases[] = {
        {2, {0x210, 0x301, 0x001}, 56, ""},
        {3, {0x010, 0x101, 0x001}, 48, ""},
        {4, {0x010, 0x101, 0x001}, 32, "f31"},
    };
    for (const auto& c : cases) {
        gamekit::TileSetFileOptions options;
        options.format = c.format;
        options.seeds[0] = 9;
        options.plainMarker = false;
        std::vector<int32_t> flags(32, 0);
        flags[0] = 0x010;
        flags[1] = 0x101;
        flags[2] = 0x001;
        TileSetListType list;
        // Two records: the second one reads correctly only if the first was read to its exact end.
        ASSERT_EQ(LoadImage(gamekit::WriteTileSetData({Stored(32, flags), Stored(32, flags)}, options), list), 1);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(TilesetFormat, c.format);
        EXPECT_EQ(std::vector<int32_t>(list[1].TileFlags.begin(), list[1].TileFlags.begin() + 3), c.expected)
            << c.format;
        EXPECT_EQ(list[1].TileFlags.size(), c.size) << c.format;
        EXPECT_EQ(list[1].Files[31], c.lastFile) << c.format;
        EXPECT_EQ(list[1].Files[15], c.format >= 3 ? "f15" : "") << c.format;
    }
}

TEST(TileSets, CheckByteEndByteAndDamage)
{
    const std::string endBox = GetSystemMessage("タイルセットデータの読み込みに失敗しました");
    const std::string checkBox = GetSystemMessage("タイルセットのロードに失敗しました、ファイル破損の可能性があります");

    gamekit::TileSetFileOptions badCheck;
    // A wrong check byte still loads (1) but shows the damage box exactly once.
    badCheck.checkByte = 0;
    TileSetListType list;
    EXPECT_EQ(LoadImage(gamekit::WriteTileSetData({Stored(32)}, badCheck), list), 1);
    int boxes = 0;
    for (const auto& line : platform::LogLines()) boxes += line.find(checkBox) != std::string::npos;
    EXPECT_EQ(boxes, 1);

    // Data with no records loads as an empty list.
    EXPECT_EQ(LoadImage(gamekit::WriteTileSetData({}), list), 1);
    EXPECT_TRUE(list.empty());

    auto good = gamekit::WriteTileSetData({Stored(40), Stored(40)});
    std::vector<std::pair<std::string, std::vector<uint8_t>>> endCases;
    gamekit::TileSetFileOptions badEnd;
    badEnd.endByte = 0xD0;
    endCases.push_back({"end byte 0xD0", gamekit::WriteTileSetData({Stored(32)}, badEnd)});
    auto huge = good;
    // Bytes 11 to 14 hold the record count low byte first; a count of 0x7FFFFFFF must fail with
    // the read-failure box.
    huge[11] = 0xFF, huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0x7F;
    endCases.push_back({"count 0x7FFFFFFF", huge});
    // Truncates every 11 bytes from 15 up to one byte short of the end; each cut fails with the
    // read-failure box.
    for (size_t cut = 15; cut + 1 < good.size(); cut += 11)
        endCases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    for (const auto& [name, bytes] : endCases) {
        TileSetListType damaged;
        EXPECT_EQ(LoadImage(bytes, damaged), 0) << name;
        EXPECT_TRUE(LogContains(endBox)) << name;
    }

    auto badFormat = good;
    // A different format byte at offset 10 is refused without any log line.
    badFormat[10] = 0xD3;
    EXPECT_EQ(LoadImage(badFormat, list), 0);
    EXPECT_TRUE(platform::LogLines().empty());

    // With the third seed set, flipping bit 0 of byte 20 ends the program, which ExitTrap turns
    // into a ProgramExit throw.
    testsupport::ExitTrap trap;
    gamekit::TileSetFileOptions seeded;
    seeded.seeds[2] = 4;
    auto flipped = gamekit::WriteTileSetData({Stored(32)}, seeded);
    flipped[20] ^= 1;
    EXPECT_THROW(LoadImage(flipped, list), testsupport::ProgramExit);
}

TEST(ChipNumbers, ConvertToTileIndexes)
{
    platform::SetHeadless(true);
    struct Case {
        int32_t chip;
        int32_t index;
        bool reported;
    };
    // Chips 0 to 7 keep their number, 8 and up add 24 (100 gives 124), -11 to -34 map to 8 to 31
    // (-11 gives 8); -1 to -10 and -35 return 0 and log both the failure and the chip number.
    const Case cases[] = {{8, 32, false},  {100, 124, false}, {7, 7, false},  {0, 0, false},  {-11, 8, false},
                          {-34, 31, false}, {-5, 0, true},     {-1, 0, true}, {-10, 0, true}, {-35, 0, true}};
    for (const auto& c : cases) {
        platform::ClearLog();
        EXPECT_EQ(ConvertChipNumber(c.chip), c.index) << c.chip;
        EXPECT_EQ(LogContains(GetSystemMessage("チップ番号変換に失敗しました、開発者に連絡してください")), c.reported)
            << c.chip;
        if (c.reported) {
            EXPECT_TRUE(LogContains(FormatSystemMessage("変換しようとしたチップ番号 [%d]", c.chip))) << c.chip;
        }
    }
}

TEST(TileSets, ADamagedMarkInEveryRecordShowsOneBoxAndACount)
{
    gamekit::TileSetFileOptions damaged;
    damaged.checkByte = 0x00;
    // 500 records, each with a bad check byte: the first report is boxed (the "[] " prefix), the
    // other 499 are plain log lines, and one closing box gives their count.
    const std::vector<TileSet> sets(500, Stored(64));
    const std::string text = GetSystemMessage("タイルセットのロードに失敗しました、ファイル破損の可能性があります");
    const std::string closing =
        FormatSystemMessage("同じ内容のメッセージがあと %d 件ありました。\r\n2件目以降はログにのみ記録しています。", 499);
    // Loading twice checks that the count starts over with each load.
    for (int load = 0; load < 2; ++load) {
        TileSetListType list;
        LoadImage(gamekit::WriteTileSetData(sets, damaged), list);
        const auto lines = platform::LogLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "[] " + text), 1) << "load " << load;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), text), 499) << "load " << load;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "[] " + closing), 1) << "load " << load;
    }
}
