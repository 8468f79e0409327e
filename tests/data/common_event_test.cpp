/*
 * Exercises the loaders for common event data by writing events to byte images with the gamekit
 * writers and reading them back. LoadCommonEventsFromImage reads whole data files and is checked
 * on every section layout, unknown section bytes, damaged images, checksum failure and a missing
 * file. ImportCommonEventsFromImage reads ".common" files into a list at a chosen first number and
 * must leave the list untouched on failure. Each load goes through LoadImage, which clears the
 * shared log first, so CountLog and LogContains see only the lines from that load.
 */
#include "files/path_utilities.h"
#include "core/startup.h"
#include "data/common_event.h"
#include "data/data_read_buffer.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/exit_trap.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/data_records.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LogContains;

// Passed through GetSystemMessage before it is searched for in the log, so the comparison uses the
// text the loader actually logs in the current message language.
const char* VERSION_BOX = "コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、最新ツールでロードしてください。";

// Every field gets a value other than its default, so a section the loader skipped shows up as a
// default after the read. n goes into both Name and ConditionValue so records can be told apart.
CommonEventData Sample(int n)
{
    CommonEventData e;
    e.Name = "event " + std::to_string(n);
    e.Trigger = 0x12;
    e.ConditionVariable = 2000001;
    e.ConditionValue = n;
    EventCommand show;
    show.Numbers = {101};
    show.Strings = {"hello"};
    // The second command is default-constructed; after a load its first number is expected to read
    // as -1.
    e.Commands = {show, EventCommand{}};
    e.NoteBytes = {1, 2};
    e.NoteText = "note";
    e.TextList = {"t0", "t1"};
    e.ByteList = {9, 8, 7};
    e.TextLists = {{"a", "b"}};
    e.ValueLists = {{1, 2, 3}};
    e.ValueList = {4};
    e.Section3Value = 33;
    // Only the last of the 100 entries is set, so checking both the size and entry 99 proves that
    // the whole table was read.
    e.TextTable.resize(100);
    e.TextTable[99] = "last";
    e.Section4Text = "four";
    e.Section5Text = "five";
    e.ReturnVariable = 7;
    return e;
}

// Headless mode and the log are reset before every load, so log checks count only this load's
// lines. The path argument is the name the loader puts in its messages; DamagedFiles expects it
// inside the "broken" message.
int32_t LoadImage(std::vector<uint8_t> bytes, CommonEventListType& list)
{
    platform::SetHeadless(true);
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    return LoadCommonEventsFromImage(in, list, "Data/BasicData/CommonEvent.dat");
}

// Counts matching lines, not occurrences: each line adds the bool result of its find, which is 0
// or 1.
int CountLog(std::string_view text)
{
    int n = 0;
    for (const auto& line : platform::LogLines()) n += line.find(text) != std::string::npos;
    return n;
}

} // namespace

// Each case makes the writer stop after a different last section byte. Fields of later sections
// must keep their defaults. With 0x8E, TextList comes back as 11 empty entries and ByteList as 10.
// From 0x90 the 100-entry TextTable is present, from 0x91 Section4Text, and only 0x92 carries
// ReturnVariable 7; otherwise it stays -1.
TEST(CommonEvents, EverySectionEndReadsItsFields)
{
    struct Case {
        uint8_t lastSection;
        size_t textListSize;
        int32_t returnVariable;
        std::string section4;
    };
    const Case cases[] = {
        {0x8E, 11, -1, ""}, {0x8F, 11, -1, ""}, {0x90, 11, -1, ""}, {0x91, 11, -1, "four"}, {0x92, 11, 7, "four"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastSection);
        gamekit::CommonEventFileOptions options;
        options.lastSection = c.lastSection;
        options.seeds[0] = 3;
        options.seeds[2] = 200;
        // Even last-section bytes use the plain marker and odd ones the other form, so both marker
        // forms are read across the cases.
        options.plainMarker = c.lastSection % 2 == 0;
        auto bytes = gamekit::WriteCommonEventDat({Sample(0), Sample(1)}, options);
        CommonEventListType list;
        ASSERT_EQ(LoadImage(bytes, list), 1);
        EXPECT_EQ(CountLog(std::string(GetSystemMessage(VERSION_BOX))), 0);
        ASSERT_EQ(list.size(), 2u);
        // The second record is checked, so the first record must have been consumed exactly to its
        // end, whatever its layout.
        const auto& e = list[1];
        EXPECT_EQ(e.Id, 1);
        EXPECT_EQ(e.Name, "event 1");
        EXPECT_EQ(e.Trigger, 0x12);
        EXPECT_EQ(e.ConditionVariable, 2000001);
        EXPECT_EQ(e.ConditionValue, 1);
        ASSERT_EQ(e.Commands.size(), 2u);
        EXPECT_EQ(e.Commands[0].Strings, (std::vector<std::string>{"hello"}));
        EXPECT_EQ(e.Commands[1].Numbers[0], -1);
        EXPECT_EQ(e.NoteText, "note");
        EXPECT_EQ(e.TextList.size(), c.textListSize);
        EXPECT_EQ(e.TextList[0], c.lastSection == 0x8E ? "" : "t0");
        EXPECT_EQ(e.ByteList.size(), c.lastSection == 0x8E ? 10u : 3u);
        EXPECT_EQ(e.TextTable.size(), c.lastSection >= 0x90 ? 100u : 0u);
        if (c.lastSection >= 0x90) {
            EXPECT_EQ(e.TextTable[99], "last");
        }
        EXPECT_EQ(e.Section4Text, c.section4);
        EXPECT_EQ(e.ReturnVariable, c.returnVariable);
    }
}

TEST(CommonEvents, UnknownSectionByteWarnsOnceAndReadsOn)
{
    gamekit::ByteWriter record;
    // The record is written up to 0x8F. A second record stopped at 0x8E gives the offset where its
    // first optional section byte lies.
    gamekit::WriteCommonEventRecord(record, Sample(0), 0x8F);
    gamekit::ByteWriter head;
    gamekit::WriteCommonEventRecord(head, Sample(0), 0x8E);
    // The first section byte sits where the 0x8E-only record ends.
    record.bytes[head.bytes.size() - 1] = 0x77;
    // The file is built by hand: an empty file without its last byte, the event count at offset 11
    // set to 1, the damaged record, and 0x90 appended in place of the removed byte.
    gamekit::ByteWriter file;
    file.bytes = gamekit::WriteCommonEventDat({}, {});
    file.bytes.pop_back();
    file.PutI32At(11, 1);
    file.Raw(record.bytes).U8(0x90);
    CommonEventListType list;
    ASSERT_EQ(LoadImage(file.bytes, list), 1);
    // The unknown byte produces exactly one version warning, yet the load still returns 1.
    EXPECT_EQ(CountLog(std::string(GetSystemMessage(VERSION_BOX))), 1);
    EXPECT_EQ(list[0].TextList[1], "t1") << "section 2 is still read";
}

TEST(CommonEvents, DamagedFiles)
{
    // Every case must make the load return 0. brokenBox marks the cases where the "broken" message
    // naming the file must also appear in the log.
    auto good = gamekit::WriteCommonEventDat({Sample(0), Sample(1)});
    const std::string broken = FormatSystemMessage("コモンイベントファイル \"%s\"が破損しています。",
                                                   "Data/BasicData/CommonEvent.dat");
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool brokenBox;
    };
    std::vector<Case> cases;
    auto badFormat = good;
    badFormat[10] = 0x91;
    cases.push_back({"format byte", badFormat, false});
    auto badEnd = good;
    badEnd.back() = 0x8E;
    cases.push_back({"end byte", badEnd, false});
    auto hugeCount = good;
    // Writes 0x7FFFFFFF in little-endian order over the event count at offsets 11 to 14.
    hugeCount[11] = 0xFF, hugeCount[12] = 0xFF, hugeCount[13] = 0xFF, hugeCount[14] = 0x7F;
    cases.push_back({"count 0x7FFFFFFF", hugeCount, true});
    auto zeroStart = good;
    zeroStart[15] = 0;
    cases.push_back({"start byte 0", zeroStart, true});
    // Every third length from 0 up to the file minus two bytes. Only cuts longer than 15 bytes are
    // expected to log the "broken" message.
    for (size_t cut = 0; cut + 1 < good.size(); cut += 3)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut),
                         cut > 15});
    // An event with no commands at all is refused as broken.
    CommonEventData emptyScript = Sample(0);
    emptyScript.Commands.clear();
    cases.push_back({"N = 0", gamekit::WriteCommonEventDat({emptyScript}), true});
    for (const auto& c : cases) {
        CommonEventListType list;
        EXPECT_EQ(LoadImage(c.bytes, list), 0) << c.name;
        if (c.brokenBox) {
            EXPECT_TRUE(LogContains(broken)) << c.name;
        }
    }
}

TEST(CommonEvents, ChecksumAndMissingFile)
{
    testsupport::ExitTrap trap;
    gamekit::CommonEventFileOptions options;
    options.seeds[1] = 5;
    options.plainMarker = false;
    auto bytes = gamekit::WriteCommonEventDat({Sample(0)}, options);
    // The file is written with a nonzero seed and without the plain marker, and byte 40 gets its
    // top bit flipped. The load must end the program, which ExitTrap turns into a ProgramExit
    // throw.
    bytes[40] ^= 0x80;
    CommonEventListType list;
    EXPECT_THROW(LoadImage(bytes, list), testsupport::ProgramExit);

    testsupport::TempFolder folder("common");
    // DataFolderName is pointed at an empty temp folder, so the first load finds no file and
    // returns 0. After the file is written, the same call returns 1 and fills the global
    // CommonEventList. The default "Data/" is restored at the end for later tests.
    DataFolderName = folder.Str();
    platform::ClearLog();
    EXPECT_EQ(LoadCommonEvents("BasicData/CommonEvent.dat"), 0);
    EXPECT_TRUE(LogContains(GetSystemMessage("コモンイベントデータの読み込みに失敗しました")));
    gamekit::WriteFileBytes(folder.Path() / "BasicData" / "CommonEvent.dat", gamekit::WriteCommonEventDat({Sample(0)}));
    EXPECT_EQ(LoadCommonEvents("BasicData/CommonEvent.dat"), 1);
    EXPECT_EQ(CommonEventList.size(), 1u);
    EXPECT_EQ(CommonEventList[0].Name, "event 0");
    DataFolderName = "Data/";
}

TEST(CommonEvents, ResizeRenumbers)
{
    CommonEventListType list;
    // Resize gives every entry its index as Id. Shrinking and then growing yields a fresh entry 3
    // with the default ReturnVariable of -1.
    list.Resize(5);
    list[3].Name = "three";
    list.Resize(3);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].Id, i);
    list.Resize(4);
    EXPECT_EQ(list[3].Id, 3);
    EXPECT_EQ(list[3].ReturnVariable, -1);
}

TEST(CommonEvents, ImportCommonFile)
{
    testsupport::TempFolder folder("import");
    CommonEventListType list;
    list.Resize(4);
    DataReadBuffer in;
    in.LoadBytes(gamekit::WriteCommonFile({Sample(0), Sample(1)}));
    // Two events imported at first number 10 into a list of 4. The return value is the number
    // imported, the list grows to 12, and entries 4 to 9 are filled with empty, numbered events.
    ASSERT_EQ(ImportCommonEventsFromImage(in, list, 10), 2);
    ASSERT_EQ(list.size(), 12u);
    for (int i = 4; i < 10; ++i) {
        EXPECT_EQ(list[i].Id, i);
        EXPECT_EQ(list[i].Name, "");
    }
    EXPECT_EQ(list[10].Id, 10);
    EXPECT_EQ(list[11].Name, "event 1");

    // The code-page magic converts; the UTF-8 one copies.
    auto withText = [](std::string_view raw, int32_t magic) {
        gamekit::ByteWriter out;
        CommonEventData e;
        e.Name = "x";
        gamekit::WriteCommonEventRecord(out, e, 0x8E);
        auto record = out.bytes;
        gamekit::ByteWriter file;
        // The header is only the magic and a count of 1, written by hand so that the name bytes
        // can be swapped.
        file.I32(magic).I32(1);
        // Replace the UTF-8 name "x" with the raw bytes.
        size_t nameAt = 1 + 4 + 1 + 4 + 4 + 1 + 1;
        file.Raw(std::vector<uint8_t>(record.begin(), record.begin() + nameAt));
        file.RawStr(raw);
        file.Raw(std::vector<uint8_t>(record.begin() + nameAt + 6, record.end()));
        return file.bytes;
    };
    // The expectation below pairs GameLanguage 1 with code page 932 for the code-page magic.
    GameLanguage = 1;
    CommonEventListType texts;
    DataReadBuffer cp;
    cp.LoadBytes(withText("\x82\xA0", COMMON_EVENT_FILE_CP));
    ASSERT_EQ(ImportCommonEventsFromImage(cp, texts, 0), 1);
    EXPECT_EQ(texts[0].Name, DecodeCodePage("\x82\xA0", 932));
    DataReadBuffer utf8;
    utf8.LoadBytes(withText("\x82\xA0", COMMON_EVENT_FILE_UTF8));
    // Importing again at first number 0 overwrites entry 0 of the same list.
    ASSERT_EQ(ImportCommonEventsFromImage(utf8, texts, 0), 1);
    EXPECT_EQ(texts[0].Name, "\x82\xA0");

    // Failures leave the list as it was.
    auto good = gamekit::WriteCommonFile({Sample(0), Sample(1)});
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        int32_t first;
    };
    // "first + N overflows" starts two events at INT32_MAX - 1. The last case would place the
    // second event at MAX_COMMON_EVENTS. Each case expects -1 and a target still of size 2 with
    // "kept".
    std::vector<Case> cases = {{"wrong magic", {1, 2, 3, 4, 0, 0, 0, 0}, 0},
                               {"negative first", good, -1},
                               {"first + N overflows", good, INT32_MAX - 1},
                               {"numbers past the last a script can name", good, MAX_COMMON_EVENTS - 1}};
    // Every fifth prefix of a valid file, from empty up to two bytes short.
    for (size_t cut = 0; cut + 1 < good.size(); cut += 5)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut), 0});
    for (const auto& c : cases) {
        CommonEventListType target;
        target.Resize(2);
        target[1].Name = "kept";
        DataReadBuffer bad;
        bad.LoadBytes(c.bytes);
        EXPECT_EQ(ImportCommonEventsFromImage(bad, target, c.first), -1) << c.name;
        EXPECT_EQ(target.size(), 2u) << c.name;
        EXPECT_EQ(target[1].Name, "kept") << c.name;
    }

    // Paths outside the game's folders are refused before any open.
    EXPECT_EQ(ImportCommonEventFile("../x.common", 0), -1);
    EXPECT_EQ(ImportCommonEventFile("/etc/hostname", 0), -1);
    gamekit::WriteFileBytes(folder.Path() / "one.common", gamekit::WriteCommonFile({Sample(3)}));
    // Relative paths name files of the game folder.
    const std::string previousGameFolder = GetExeFolderUtf8();
    // A relative import path resolves against the exe folder, so it is pointed at the temp folder.
    // The event is imported at the current end of the global list. Afterwards the list is trimmed
    // to one entry and the previous folder is restored.
    SetExeFolder(folder.Str());
    size_t before = CommonEventList.size();
    EXPECT_EQ(ImportCommonEventFile("one.common", static_cast<int32_t>(before)), 1);
    EXPECT_EQ(CommonEventList.back().Name, "event 3");
    CommonEventList.Resize(1);
    SetExeFolder(previousGameFolder);
}
