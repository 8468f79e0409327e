/*
 * Exercises saving and loading in a temporary game folder, from single blocks up to the whole
 * file. It covers the variables and database blocks, version-dependent text lengths, the scrambled
 * file with its header and sum, name checks, damage handling, failed and interrupted writes, and
 * SaveManager's in-memory cache. gamekit writes expected files and blocks independently, so tests
 * either build bytes with it and read them with the program's readers, or write with the program
 * and compare against it. File-system faults come from FileSeam subclasses installed with
 * ScopedFileSeam for one scope, and TakeReports collects the logged errors and clears the log.
 */
#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"

#include "core/error_message.h"
#include "core/random.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "data/common_event.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/file_seam.h"
#include "platform/log.h"
#include "picture/game_system_state.h"
#include "runtime/game_state.h"
#include "tests/support/exit_trap.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/save_files.h"
#include "tools/gamekit/scramble.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the text after "ERROR: " of each logged error line and drops lines without that prefix.
// It clears the log, so each call sees only the reports made since the previous call.
std::vector<std::string> TakeReports()
{
    std::vector<std::string> reports;
    for (const std::string& line : platform::LogLines())
        if (line.rfind("ERROR: ", 0) == 0) reports.push_back(line.substr(7));
    platform::ClearLog();
    return reports;
}


// Each test runs in its own temporary folder, set as the executable's folder, so relative names
// such as "Save/SaveData" land inside it. SetUp sets the title to "Zorv Demo", which a save's
// title must match, and defines two common events, matching DemoSpec's two sets of common-event
// values.
struct SaveFileTest : ::testing::Test {
    testsupport::TempFolder game{"save"};

    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        ResetSaveBlocks();
        MessageLanguage = 1;
        BasicGameData.StringSettings.assign(3, std::string());
        BasicGameData.GameTitle() = "Zorv Demo";
        SetExeFolder(game.Str());
        ExeFolder = game.Str();
        CommonEventList.Resize(2);
        platform::ClearLog();
    }
    void TearDown() override { ResetSaveBlocks(); }

    fs::path Path(const std::string& relative) const { return game.Path() / relative; }

    // A save of the demo's layout: one map of self variables, two sets, a
    // string, the common-event rows, two database types.
    static gamekit::SaveFileSpec DemoSpec()
    {
        // Nonzero seeds make gamekit scramble the body. Each database entry reads as the data name
        // mode, the item codes, and rows of numbers (first) and texts (second).
        gamekit::SaveFileSpec spec;
        spec.seeds[0] = 3;
        spec.seeds[1] = 7;
        spec.seeds[2] = 11;
        spec.variables.seed = 4242;
        spec.variables.mapSelf = {{}, {{1, 2, 3, 4}}};
        spec.variables.numberSets = {{5, 6, 7}, {-1}};
        spec.variables.strings = {"hello", ""};
        spec.variables.commonNumbers = {std::vector<int32_t>(100, 0), std::vector<int32_t>(100, 9)};
        spec.variables.commonStrings = {{"a", "", "", "", ""}, {"", "", "", "", "z"}};
        spec.database = {{0, {1000, 2000}, {{{5}, {"a"}}}}, {1, {2000, 1000, 1001}, {{{1, 2}, {"x"}}, {{3, 4}, {"y"}}}}};
        return spec;
    }
};

// ---- the body's blocks ------------------------------------------------------

TEST_F(SaveFileTest, DatabaseTypeBlockFollowsTheTable)
{
    // One type with item codes 1000 and 2000 and one row (5, "a"), written after a measuring pass.
    SaveSlot slot;
    slot.database.typeData.assign(1, DatabaseTypeData());
    slot.database.typeData[0].itemCodes = {1000, 2000};
    slot.database.typeData[0].rows.assign(1, DatabaseRow());
    slot.database.typeData[0].rows[0].numbers = {5};
    slot.database.typeData[0].rows[0].strings = {"a"};
    SaveBuffer buffer;
    buffer.BeginMeasure();
    WriteDatabaseBlock(buffer, slot);
    buffer.BeginWrite();
    WriteDatabaseBlock(buffer, slot);
    // After the block's first five bytes come the type's bytes: four-byte values -2 and 0, a count
    // of 2, item codes 1000 and 2000, one row, the number 5, and "a" as a four-byte length 2 with
    // its zero.
    const Bytes expected = {111, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0, 0xE8, 3, 0, 0, 0xD0, 7,
                            0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0x61, 0};
    EXPECT_EQ(Bytes(buffer.Data.begin(), buffer.Data.begin() + buffer.Position), expected);
    // The independent writer agrees.
    const Bytes kit = gamekit::SaveDatabaseTypeBlock({0, {1000, 2000}, {{{5}, {"a"}}}}, true, 932);
    // gamekit's output covers one type only, so it matches the expected bytes from offset 5 on.
    EXPECT_EQ(Bytes(expected.begin() + 5, expected.end()), kit);
}

// Row texts have a 4-byte length in saves of every version: only the
// variables block's texts had an int16 one before version 111.
TEST_F(SaveFileTest, DatabaseTextsReadBackInEveryVersion)
{
    for (int16_t version : {95, 110, 111, 125, 138}) {
        // The block alone: one type, one row (7, "abc"), read to its end.
        Bytes block = {111, 1, 0, 0, 0};
        const Bytes type = gamekit::SaveDatabaseTypeBlock({0, {1000, 2000}, {{{7}, {"abc"}}}}, true, 932);
        block.insert(block.end(), type.begin(), type.end());
        SaveSlot slot;
        SaveBuffer buffer;
        buffer.LoadForRead(block);
        buffer.Version = version;
        ASSERT_TRUE(ReadDatabaseBlock(buffer, slot, false)) << version;
        EXPECT_FALSE(buffer.Overrun) << version;
        EXPECT_EQ(buffer.Position, static_cast<int32_t>(block.size())) << version;
        ASSERT_EQ(slot.database.typeData.size(), 1u) << version;
        ASSERT_EQ(slot.database.typeData[0].rows.size(), 1u) << version;
        EXPECT_EQ(slot.database.typeData[0].rows[0].numbers, std::vector<int32_t>{7}) << version;
        EXPECT_EQ(slot.database.typeData[0].rows[0].strings, std::vector<std::string>{"abc"}) << version;

        // A whole save, UTF-8 and in the code page: every cell as written.
        for (uint8_t utf8Flag : {uint8_t{'U'}, uint8_t{0}}) {
            gamekit::SaveFileSpec spec = DemoSpec();
            spec.version = version;
            spec.utf8Flag = utf8Flag;
            spec.database = {{0, {1000, 2000, 2001}, {{{5}, {"", "abc"}}, {{-6}, {"あいう", std::string(300, 'q')}}}},
                             {2, {2000, 1000, 1001}, {{{1, 2}, {"x"}}}}};
            gamekit::WriteFileBytes(Path("Save/SaveData07.sav"), gamekit::SaveFile(spec));
            SaveManager.Clear();
            platform::ClearLog();
            // Slot 7 with base "Save/SaveData" opens Save/SaveData07.sav. After the Clear, the
            // read leaves just this one entry in SaveManager's cache.
            ASSERT_TRUE(SaveManager.ReadSaveFile(7, false, false, "Save/SaveData")) << version;
            EXPECT_TRUE(TakeReports().empty()) << version;
            const Database& db = SaveManager.cache.begin()->second.database;
            ASSERT_EQ(db.typeData.size(), spec.database.size()) << version;
            for (size_t t = 0; t < spec.database.size(); ++t) {
                const gamekit::SaveDatabaseType& want = spec.database[t];
                const DatabaseTypeData& got = db.typeData[t];
                EXPECT_EQ(got.dataNameMode, want.dataNameMode) << version << " " << t;
                EXPECT_EQ(got.itemCodes, want.itemCodes) << version << " " << t;
                ASSERT_EQ(got.rows.size(), want.rows.size()) << version << " " << t;
                for (size_t r = 0; r < want.rows.size(); ++r) {
                    EXPECT_EQ(got.rows[r].numbers, want.rows[r].first) << version << " " << t << " " << r;
                    EXPECT_EQ(got.rows[r].strings, want.rows[r].second) << version << " " << t << " " << r;
                }
            }
        }
    }
}

TEST_F(SaveFileTest, TextLengthsFollowTheVersion)
{
    // Below version 111 a text has a two-byte length; from 111 on, a four-byte one. The length
    // counts the terminating zero, the text ends at its first zero, and every counted byte is
    // consumed, so 4, 0, 0, 0 followed by a, 0, b, 0 gives "a" at position 8. With Utf8 0 the
    // bytes are code-page text converted to UTF-8.
    struct Case {
        int16_t version;
        Bytes bytes;
        int utf8;
        std::string text;
    } cases[] = {
        {110, {3, 0, 'a', 'b', 0}, 1, "ab"},
        {95, {3, 0, 'a', 'b', 0}, 1, "ab"},
        {111, {3, 0, 0, 0, 'a', 'b', 0}, 1, "ab"},
        {138, {4, 0, 0, 0, 'a', 0, 'b', 0}, 1, "a"},
        {138, {3, 0, 0, 0, 0x82, 0xA0, 0}, 0, "あ"},
    };
    for (const Case& c : cases) {
        SaveBuffer buffer;
        buffer.LoadForRead(c.bytes);
        buffer.Version = c.version;
        buffer.Utf8 = c.utf8;
        std::string text;
        EXPECT_TRUE(ReadSaveText(buffer, text)) << c.version;
        EXPECT_EQ(text, c.text) << c.version;
        EXPECT_EQ(buffer.Position, static_cast<int32_t>(c.bytes.size()));
    }
    // A negative int16 length is damage, not 65,535 bytes.
    SaveBuffer buffer;
    buffer.LoadForRead({0xFF, 0xFF, 'a'});
    buffer.Version = 110;
    std::string text;
    // 0xFFFF as an int16 is -1, so the read fails and sets Overrun.
    EXPECT_FALSE(ReadSaveText(buffer, text));
    EXPECT_TRUE(buffer.Overrun);
}

// Brackets the text so the test can see whether the upgrade ran.
std::string (*recordedUpgrade)(std::string) = [](std::string text) { return "<" + text + ">"; };

TEST_F(SaveFileTest, OldMarkersAreUpgradedBelowVersion125Only)
{
    // The upgrade hook applies to the whole process, so it is cleared again after the loop.
    SetSaveTextMarkerUpgrade(recordedUpgrade);
    for (int16_t version : {124, 125}) {
        SaveBuffer buffer;
        buffer.LoadForRead({2, 0, 0, 0, 'q', 0});
        buffer.Version = version;
        std::string text;
        ASSERT_TRUE(ReadSaveText(buffer, text));
        EXPECT_EQ(text, version < 125 ? "<q>" : "q");
    }
    SetSaveTextMarkerUpgrade(nullptr);
}

TEST_F(SaveFileTest, VariablesBlockReadRules)
{
    // The block holds one map of self variables, a 100-number set, no texts, and common-event
    // values for one event only. It is read into a slot that already has a 200-number set and two
    // texts, with three common events defined.
    gamekit::SaveVariables v;
    v.mapSelf = {{{1, 2, 3, 4}}};
    v.numberSets = {std::vector<int32_t>(100, 7)};
    v.strings = {};
    v.commonNumbers = {{1, 2}};
    v.commonStrings = {{"s"}};
    SaveSlot slot;
    slot.variables.numberSets = {std::vector<int32_t>(200, 1)};
    slot.variables.stringVariables = {"x", "y"};
    CommonEventList.Resize(3);
    SaveBuffer buffer;
    buffer.LoadForRead(gamekit::SaveVariablesBlock(v, 138, true, 932));
    buffer.Version = 138;
    // GenerateRandom(1, 0) serves as a probe of the current seed before and after each read.
    const int before = GenerateRandom(1, 0);
    ASSERT_TRUE(ReadVariablesBlock(buffer, slot, false));
    EXPECT_EQ(GenerateRandom(1, 0), before) << "a cache read keeps the seed";
    EXPECT_EQ(slot.variables.mapSelfVariables[0][0], (std::vector<int32_t>{1, 2, 3, 4}));
    // The slot keeps its 200-number set: the first 100 come from the file as 7 and the rest are 0.
    // Its two texts stay two in number but are emptied.
    ASSERT_EQ(slot.variables.numberSets[0].size(), 200u);
    EXPECT_EQ(slot.variables.numberSets[0][99], 7);
    EXPECT_EQ(slot.variables.numberSets[0][100], 0);
    EXPECT_EQ(slot.variables.stringVariables, (std::vector<std::string>{"", ""}));
    // Common-event rows are sized to the three events. Event 0 keeps the stored {1, 2}, and event
    // 2, absent from the file, gets 100 numbers and 5 texts.
    ASSERT_EQ(slot.variables.commonSelfNumbers.size(), 3u);
    EXPECT_EQ(slot.variables.commonSelfNumbers[0], (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(slot.variables.commonSelfNumbers[2].size(), 100u);
    EXPECT_EQ(slot.variables.commonSelfStrings[2].size(), 5u);

    // Rewound to read the same bytes again, this time applying the block, so the seed it carries
    // becomes current; for this spec, that seed is 12345.
    buffer.Position = 0;
    ASSERT_TRUE(ReadVariablesBlock(buffer, slot, true));
    EXPECT_EQ(GenerateRandom(1, 0), 12345) << "an applied read restores the seed";
}

TEST_F(SaveFileTest, VariablesBlockRefusesImpossibleCounts)
{
    // (field offset after the seed, value): M, S, C
    struct Case {
        const char* what;
        gamekit::SaveVariables v;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"negative M", {}, 4, -1},
        {"huge M", {}, 4, 0x7FFFFFFF},
        {"S 10,000", {}, 8, 10'000},
        {"huge S", {}, 8, 0x7FFFFFFF},
        {"C 10,001", {}, 16, 10'001},
        {"huge K", {}, 12, 0x7FFFFFFF},
    };
    for (Case& c : cases) {
        Bytes bytes = gamekit::SaveVariablesBlock(c.v, 138, true, 932);
        bytes.resize(bytes.size() + 10, 0);
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        SaveSlot slot;
        SaveBuffer buffer;
        buffer.LoadForRead(bytes);
        buffer.Version = 138;
        EXPECT_FALSE(ReadVariablesBlock(buffer, slot, false)) << c.what;
        EXPECT_LE(slot.variables.mapSelfVariables.size(), 10u) << c.what;
    }
    // Each truncation of a full block fails.
    Bytes whole = gamekit::SaveVariablesBlock(DemoSpec().variables, 138, true, 932);
    // Every proper prefix of a full block, from 0 bytes up, must fail.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SaveSlot slot;
        SaveBuffer buffer;
        buffer.LoadForRead(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        buffer.Version = 138;
        EXPECT_FALSE(ReadVariablesBlock(buffer, slot, false)) << cut;
    }
}

TEST_F(SaveFileTest, MissingTypesGetTheLoadTimeLayout)
{
    // Five database types are defined now, with item kinds and defaults as at load time; the save
    // holds only three types.
    ChangeableDatabase.typeDefs.resize(5);
    ChangeableDatabaseLoadedItemKinds = {{1}, {1}, {1, 2, 1}, {1, 2}, {2}};
    ChangeableDatabaseLoadedItemDefaults = {{0}, {0}, {0, 0, 9}, {4, 0}, {0}};
    gamekit::SaveFileSpec spec;
    spec.database = {{0, {1000}, {{{1}, {}}}}, {0, {1000}, {{{2}, {}}}}, {0, {1000, 2000}, {{{3}, {"t"}}}}};
    SaveSlot slot;
    SaveBuffer buffer;
    Bytes body = gamekit::SaveBody(spec);
    // From the database marker: after the pictures' int16 count.
    const Bytes vars = gamekit::SaveVariablesBlock(spec.variables, 138, true, 932);
    // The body starts with the opening marker byte, the two-byte title length, the title and its
    // zero, two more bytes, the variables block, and the pictures' two-byte count. The database
    // block starts right after these.
    const size_t at = 1 + 2 + spec.title.size() + 1 + 2 + vars.size() + 2;
    buffer.LoadForRead(Bytes(body.begin() + static_cast<long>(at), body.end()));
    buffer.Version = 138;
    ASSERT_TRUE(ReadDatabaseBlock(buffer, slot, false));
    const auto& types = slot.database.typeData;
    ASSERT_EQ(types.size(), 5u);
    // Type 2 is defined with kinds 1, 2, 1. The save's codes 1000 and 2000 gain 1001 for the
    // missing third item, and its row gains that item's load-time default 9, giving {3, 9}.
    EXPECT_EQ(types[2].itemCodes, (std::vector<int32_t>{1000, 2000, 1001}));
    EXPECT_EQ(types[2].rows[0].numbers, (std::vector<int32_t>{3, 9}));
    // Types 3 and 4 are not in the save, so they get codes from their kinds (kind 1 gives 1000,
    // kind 2 gives 2000) and one row of defaults. That is {4} and one text for type 3, and no
    // numbers for type 4.
    EXPECT_EQ(types[3].itemCodes, (std::vector<int32_t>{1000, 2000}));
    ASSERT_EQ(types[3].rows.size(), 1u);
    EXPECT_EQ(types[3].rows[0].numbers, (std::vector<int32_t>{4}));
    EXPECT_EQ(types[3].rows[0].strings.size(), 1u);
    EXPECT_EQ(types[4].itemCodes, (std::vector<int32_t>{2000}));
    EXPECT_TRUE(types[4].rows[0].numbers.empty());
}

// ---- the file --------------------------------------------------------------

TEST_F(SaveFileTest, WriteFollowsTheHeaderAndBodyTables)
{
    // The clock is pinned, and apart from byte 2 the test expects a fixed 20-byte header.
    platform::FakeClock clock;
    clock.SetLocalDateTime({1970, 1, 1, 0, 0, 1, 0});
    ASSERT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    const Bytes file = testsupport::ReadFileBytes(Path("Save/SaveData01.sav"));
    ASSERT_GT(file.size(), 40u);
    Bytes header(file.begin(), file.begin() + 20);
    Bytes expected = {0x02, 0x4A, 0, 0x82, 0x72, 0x69, 0x55, 0x16, 0x00, 0x8B,
                      0x41, 0x26, 0x01, 0x0B, 0x2E, 0x12, 0x15, 0x7E, 0x39, 0x0F};
    Bytes plain = file;
    // Bytes 0, 3 and 9 of the header are the three seeds. ScrambleBody with them turns the body
    // from offset 20 back to plain, and byte 2 must equal BodySum of that plain body.
    const uint8_t seeds[3] = {plain[0], plain[3], plain[9]};
    gamekit::ScrambleBody(plain, 20, plain.size(), seeds);
    expected[2] = gamekit::BodySum(plain, 20, plain.size());
    EXPECT_EQ(header, expected);
    const std::string title = "Zorv Demo";
    // The plain body opens with 25, then a two-byte title length counting the zero (10 for "Zorv
    // Demo"), the title, its zero, and 0x8A. It ends with 0 and a closing 25.
    EXPECT_EQ(plain[20], 25);
    EXPECT_EQ(plain[21], title.size() + 1);
    EXPECT_EQ(std::string(plain.begin() + 23, plain.begin() + 23 + static_cast<long>(title.size())), title);
    EXPECT_EQ(plain[23 + title.size()], 0);
    EXPECT_EQ(plain[24 + title.size()], 0x8A);
    EXPECT_EQ(plain[plain.size() - 2], 0);
    EXPECT_EQ(plain.back(), 25);
    // A freshly written file is marked up to date.
    EXPECT_TRUE(SaveManager.upToDate[Path("Save/SaveData01.sav").string()]);
    EXPECT_EQ(testsupport::FilesUnder(game.Path()), std::vector<std::string>{"Save/SaveData01.sav"}) << "no temporary left";
}

TEST_F(SaveFileTest, NamesStayInsideTheGameFolder)
{
    // Save/out links to a folder outside the game folder, and SaveData02.sav links to a file
    // outside it, so a write through either link would leave the game folder.
    fs::create_directories(Path("Save"));
    fs::create_directories(game.Path().parent_path() / "outside");
    fs::create_directory_symlink(game.Path().parent_path() / "outside", Path("Save/out"));
    gamekit::WriteFileBytes(game.Path().parent_path() / "outside.sav", {'o'});
    fs::create_symlink(game.Path().parent_path() / "outside.sav", Path("Save/SaveData02.sav"));
    // The test-play report ends with where the script stands.
    const std::string point = FormatProcessingPoint();
    ASSERT_FALSE(point.empty());
    const std::string testOnly =
        "[Save process] Test error specify the absolute address specified level folder(..) | cannot output file to "
        "external game folder. | " +
        point;
    const auto refused = [](const std::string& name) {
        return "ERROR: Saved data could not be saved, please check file access permissions. | " + name + " | ";
    };
    // Slot 100 gives three digits and -1 gives "-01". With slot 0 the base is the whole name, and
    // save\x.dat is written as Save/x.dat. Absolute paths, ".." and "a:b" are refused and reported
    // only in test play; writes through a link are refused and reported in both modes.
    struct Case {
        int slot;
        std::string base;
        std::string written;
        // Reported in test play; outside it only a link's refusal is.
        std::string report;
    } cases[] = {
        {100, "Save/SaveData", "Save/SaveData100.sav", ""},
        {-1, "Save/SaveData", "Save/SaveData-01.sav", ""},
        {0, "save\\x.dat", "Save/x.dat", ""},
        {0, "/tmp/x", "", testOnly},
        {0, "../x", "", testOnly},
        {0, "a:b", "", testOnly},
        {0, "Save/out/x.sav", "", refused("Save/out/x.sav")},
        {2, "Save/SaveData", "", refused("Save/SaveData02.sav")},
    };
    for (const int testPlay : {0, 1}) {
        TestPlay = testPlay;
        for (const Case& c : cases) {
            // Reports go to the error log as well.
            fs::remove(Path("Game_ErrorLog.txt"));
            const auto before = testsupport::FilesUnder(game.Path());
            const bool ok = WriteSaveFile(c.slot, true, c.base);
            EXPECT_EQ(ok, !c.written.empty()) << c.base;
            fs::remove(Path("Game_ErrorLog.txt"));
            auto after = testsupport::FilesUnder(game.Path());
            if (!c.written.empty()) {
                EXPECT_TRUE(fs::is_regular_file(Path(c.written))) << c.base;
            } else {
                EXPECT_EQ(after, before) << c.base;
            }
            // A report is expected in test play, or outside it when it is a link refusal. Cases
            // with no report expect none in either mode.
            const bool shown = testPlay == 1 || c.report != testOnly;
            EXPECT_EQ(TakeReports(), shown && !c.report.empty() ? std::vector<std::string>{c.report}
                                                                : std::vector<std::string>{})
                << c.base;
        }
    }
    TestPlay = 0;
    // A variable written into a refused file says so once, as a save does.
    WriteSaveNumber(2, 2'000'001, 7, "Save/SaveData");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{refused("Save/SaveData02.sav")});
    EXPECT_TRUE(fs::is_empty(game.Path().parent_path() / "outside"));
    EXPECT_EQ(testsupport::ReadFileBytes(game.Path().parent_path() / "outside.sav"), Bytes{'o'});
    // These paths sit beside the game folder, so the test removes them itself.
    fs::remove_all(game.Path().parent_path() / "outside");
    fs::remove(game.Path().parent_path() / "outside.sav");
}

TEST_F(SaveFileTest, DemoLayoutRoundTripsByteIdentical)
{
    for (bool scrambled : {false, true}) {
        gamekit::SaveFileSpec spec = DemoSpec();
        // All-zero seeds give an unscrambled body, so both the plain and the scrambled form are
        // round-tripped.
        if (!scrambled) spec.seeds[0] = spec.seeds[1] = spec.seeds[2] = 0;
        const Bytes file = gamekit::SaveFile(spec);
        gamekit::WriteFileBytes(Path("Save/SaveData03.sav"), file);
        SaveManager.Clear();
        ASSERT_TRUE(SaveManager.ReadSaveFile(3, false, false, "Save/SaveData")) << TakeReports().size();
        SaveSlot& slot = SaveManager.cache.begin()->second;
        EXPECT_EQ(slot.variables.stringVariables[0], "hello");
        EXPECT_EQ(slot.saveDataFlag, 1);
        // Written back from the cache: the same body.
        ASSERT_TRUE(WriteSaveFile(3, false, "Save/SaveData"));
        Bytes again = testsupport::ReadFileBytes(Path("Save/SaveData03.sav"));
        // The header's seeds at bytes 0, 3 and 9 unscramble the rewritten body, which must equal
        // gamekit's body byte for byte.
        const uint8_t seeds[3] = {again[0], again[3], again[9]};
        gamekit::ScrambleBody(again, 20, again.size(), seeds);
        EXPECT_EQ(Bytes(again.begin() + 20, again.end()), gamekit::SaveBody(spec)) << scrambled;
    }
}

TEST_F(SaveFileTest, DamagedFilesAreRenamedOrRefused)
{
    // Each case edits the spec before writing, or the bytes after it. It then expects a read
    // result, the suffix the file is renamed with (empty when the file stays), and text the first
    // report must contain (empty when nothing is logged).
    struct Case {
        const char* what;
        std::function<void(gamekit::SaveFileSpec&)> change;
        std::function<void(Bytes&)> damage;
        bool result;
        std::string renamedTo;
        std::string report;
    } cases[] = {
        {"199 trailing bytes", [](auto& s) { s.trailing.assign(199, 0xEE); }, nullptr, true, "", ""},
        {"200 trailing bytes", [](auto& s) { s.trailing.assign(200, 0xEE); }, nullptr, false, ".broken",
         "Save data is corrupted. Save data has been renamed."},
        {"opening byte 24", [](auto& s) { s.openingMarker = 24; }, nullptr, false, "",
         "Save data is corrupted. Save data has been renamed."},
        {"closing byte 24", [](auto& s) { s.closingMarker = 24; }, nullptr, false, "",
         "Save data is corrupted. Save data has been renamed."},
        {"10 bytes", nullptr, [](Bytes& b) { b.resize(10); }, false, "", ""},
        {"another game", [](auto& s) { s.title = "T"; }, nullptr, false, ".anotherGame", "[Save Error]"},
        // The newer program's line is shown as it stands in every language.
        {"version 139", [](auto& s) { s.version = 139; }, nullptr, false, ".anotherGame",
         "[Save Error] | 新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。 | Please delete file ["},
        {"negative title length",
         [](auto& s) { s.seeds[0] = s.seeds[1] = s.seeds[2] = 0; },
         [](Bytes& b) { b[21] = 0xF0, b[22] = 0xFF; }, false, "", ""},
        {"version 110 text of 40,000 bytes: a negative int16 length",
         [](auto& s) {
             s.version = 110;
             s.variables.strings = {std::string(40'000, 'x')};
         },
         nullptr, false, ".broken", "Save data is corrupted. Save data has been renamed."},
        {"version 110 text of 32,765 bytes", [](auto& s) {
             s.version = 110;
             s.variables.strings = {std::string(32'765, 'x')};
         },
         nullptr, true, "", ""},
        {"negative M, 10 bytes left",
         [](auto& s) {
             s.rawVariables = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
             s.rawDatabase.clear();
         },
         [](Bytes& b) { b.resize(20 + 1 + 2 + 10 + 2 + 8 + 10); }, false, ".broken",
         "Save data is corrupted. Save data has been renamed."},
    };
    for (Case& c : cases) {
        gamekit::SaveFileSpec spec = DemoSpec();
        if (c.change) c.change(spec);
        Bytes file = gamekit::SaveFile(spec);
        if (c.damage) c.damage(file);
        // The Save folder is cleared so files renamed by earlier cases do not affect the checks.
        fs::remove_all(Path("Save"));
        gamekit::WriteFileBytes(Path("Save/SaveData01.sav"), file);
        SaveManager.Clear();
        platform::ClearLog();
        EXPECT_EQ(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"), c.result) << c.what;
        const auto reports = TakeReports();
        if (c.report.empty()) {
            EXPECT_TRUE(reports.empty()) << c.what;
        } else {
            ASSERT_FALSE(reports.empty()) << c.what;
        }
        if (!reports.empty()) {
            EXPECT_NE(reports[0].find(c.report), std::string::npos) << c.what << ": " << reports[0];
        }
        // The file is found under its old name or, when renamed, only under the new name, and the
        // report names that new name.
        const std::string name = "Save/SaveData01.sav" + c.renamedTo;
        EXPECT_TRUE(fs::exists(Path(name))) << c.what;
        if (!c.renamedTo.empty()) {
            EXPECT_FALSE(fs::exists(Path("Save/SaveData01.sav"))) << c.what;
            EXPECT_NE(reports[0].find(name), std::string::npos) << c.what;
        }
        // A failed read leaves nothing in the cache.
        if (!c.result) {
            EXPECT_TRUE(SaveManager.cache.empty()) << c.what;
        }
    }
}

TEST_F(SaveFileTest, AnotherGamesFileIsRenamedWithoutReplacingAnOlderOne)
{
    gamekit::SaveFileSpec spec = DemoSpec();
    spec.title = "T";
    // The first rename gives .anotherGame. With that name taken, the second rename appends x
    // rather than replacing the older file.
    for (const char* expected : {"Save/SaveData01.sav.anotherGame", "Save/SaveData01.sav.anotherGamex"}) {
        gamekit::WriteFileBytes(Path("Save/SaveData01.sav"), gamekit::SaveFile(spec));
        platform::ClearLog();
        EXPECT_FALSE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"));
        EXPECT_TRUE(fs::exists(Path(expected)));
        const auto reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("Attempted to load save data from a different game [T]"), std::string::npos);
        EXPECT_NE(reports[0].find("Please delete file [" + Path(expected).string() + "]"), std::string::npos)
            << reports[0];
    }
}

TEST_F(SaveFileTest, AFlippedBodyByteEndsTheProgram)
{
    Bytes file = gamekit::SaveFile(DemoSpec());
    file[35] ^= 0x10; // inside the stored seed: a valid body with a wrong sum
    gamekit::WriteFileBytes(Path("Save/SaveData01.sav"), file);
    // ExitTrap turns the program's exit into a ProgramExit exception, so the test can see code 1
    // and carry on.
    testsupport::ExitTrap trap;
    try {
        SaveManager.ReadSaveFile(1, false, false, "Save/SaveData");
        ADD_FAILURE() << "read went on";
    } catch (const testsupport::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    // Before exiting, the reader has renamed the file to .broken and left the cache empty.
    EXPECT_TRUE(fs::exists(Path("Save/SaveData01.sav.broken")));
    EXPECT_TRUE(SaveManager.cache.empty());
}

// Fails the chosen call of the save writer, or reports a nearly full disk.
struct FailingSeam : platform::FileSeam {
    // what picks the single call to fail, error is the errno that call leaves, and freeBytes is
    // what StatFs reports when what is FreeSpace.
    enum What { None, FailOpen, FailWrite, FailSync, FailRename, FreeSpace } what = None;
    int error = EACCES;
    uint64_t freeBytes = 0;
    int Open(const char* path, int flags, mode_t mode) override
    {
        // Sets errno and returns -1, as a failing system call does.
        if (what == FailOpen) return errno = error, -1;
        return FileSeam::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (what == FailWrite) return errno = error, -1;
        return FileSeam::Write(fd, data, size);
    }
    int Sync(int fd) override
    {
        if (what == FailSync) return errno = error, -1;
        return FileSeam::Sync(fd);
    }
    int Rename(const char* from, const char* to) override
    {
        if (what == FailRename) return errno = error, -1;
        return FileSeam::Rename(from, to);
    }
    int StatFs(const char* path, struct statvfs* info) override
    {
        const int result = FileSeam::StatFs(path, info);
        if (what == FreeSpace) {
            // With f_frsize at 1, f_bavail is the free space in bytes.
            info->f_frsize = 1;
            info->f_bavail = freeBytes;
        }
        return result;
    }
};

TEST_F(SaveFileTest, AFailedWriteKeepsTheOldFileAndDropsTheEntry)
{
    // A first save holds {1, 2, 3}; each case then tries to save {7, 8, 9} over it through a
    // failing seam.
    Variables.numberSets = {{1, 2, 3}};
    ASSERT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    const Bytes old = testsupport::ReadFileBytes(Path("Save/SaveData01.sav"));
    const std::string path = Path("Save/SaveData01.sav").string();
    // The log names files inside the game folder from there.
    const std::string access =
        "ERROR: Saved data could not be saved, please check file access permissions. | Save/SaveData01.sav | ";
    const std::string space = "Save error: Not enough space on HDD | Please delete unnecessary files to clear space. | ";
    // The same state again measures the same length.
    const uint64_t length = old.size();
    struct Case {
        FailingSeam::What what;
        int error;
        uint64_t freeBytes;
        std::string report;
    } cases[] = {
        {FailingSeam::FailOpen, EACCES, 0, access},
        {FailingSeam::FailWrite, ENOSPC, 0, space},
        {FailingSeam::FailSync, EIO, 0, access},
        {FailingSeam::FailRename, EACCES, 0, access},
        {FailingSeam::FreeSpace, 0, length - 201, space},
    };
    for (const Case& c : cases) {
        SaveManager.Clear();
        // Each case starts with the old file's state cached, so the failure can be seen dropping a
        // live entry.
        ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"));
        ASSERT_EQ(SaveManager.Entry(path).variables.numberSets[0][1], 2);
        // The state that fails to reach the disk, and what an earlier
        // killed write left: the failure sweeps it away.
        Variables.numberSets = {{7, 8, 9}};
        // After the failure, only SaveData01.sav may remain in Save.
        gamekit::WriteFileBytes(Path("Save/SaveData01.sav.00000000cafe.tmp"), Bytes(4096, 1));
        FailingSeam seam;
        seam.what = c.what;
        seam.error = c.error;
        seam.freeBytes = c.freeBytes;
        {
            // The seam applies only inside this scope, so the rereads below use the real file
            // system.
            platform::ScopedFileSeam scoped(seam);
            EXPECT_FALSE(WriteSaveFile(1, true, "Save/SaveData"));
        }
        // The live state goes back to {1, 2, 3}, so the next case saves the same length.
        Variables.numberSets = {{1, 2, 3}};
        const auto reports = platform::LogLines();
        platform::ClearLog();
        ASSERT_EQ(reports.size(), 1u) << c.what;
        // Exactly one line is logged, and it carries the ERROR prefix.
        EXPECT_EQ(reports[0], "ERROR: " + c.report) << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(Path("Save/SaveData01.sav")), old) << c.what;
        EXPECT_EQ(testsupport::FilesUnder(game.Path() / "Save"), std::vector<std::string>{"SaveData01.sav"}) << c.what;
        // The captured state is gone with its marks: the next read opens
        // the file and finds what it holds.
        EXPECT_EQ(SaveManager.cache.count(path), 0u) << c.what;
        EXPECT_EQ(SaveManager.upToDate.count(path), 0u) << c.what;
        EXPECT_EQ(SaveManager.missing.count(path), 0u) << c.what;
        ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData")) << c.what;
        EXPECT_EQ(SaveManager.Entry(path).variables.numberSets[0][1], 2) << c.what;
    }
    // Exactly the margin left is enough.
    FailingSeam seam;
    seam.what = FailingSeam::FreeSpace;
    seam.freeBytes = length - 200;
    platform::ScopedFileSeam scoped(seam);
    EXPECT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    EXPECT_TRUE(platform::LogLines().empty());
}

// Denies the open of one file, as a file without read permission does; the
// writer's own files beside it open as usual.
struct DeniedFileSeam : platform::FileSeam {
    std::string deniedSuffix;
    int opens = 0;
    // Counts each denied open; other paths, such as the writer's own files, go to the real open.
    int Open(const char* path, int flags, mode_t mode) override
    {
        if (std::string_view(path).ends_with(deniedSuffix)) return ++opens, errno = EACCES, -1;
        return FileSeam::Open(path, flags, mode);
    }
};

TEST_F(SaveFileTest, AVariableWriteIntoASaveThatCannotBeOpenedWritesNothing)
{
    Variables.numberSets = {{1, 2, 3}};
    Variables.stringVariables = {"kept"};
    ASSERT_TRUE(WriteSaveFile(6, true, "Save/SaveData"));
    const Bytes saved = testsupport::ReadFileBytes(Path("Save/SaveData06.sav"));
    SaveManager.Clear();
    platform::ClearLog();
    // Each refused write logs this line once, with the ERROR prefix appearing twice in it.
    const std::string access =
        "ERROR: ERROR: Saved data could not be saved, please check file access permissions. | Save/SaveData06.sav | ";
    DeniedFileSeam seam;
    // The suffix matches only the slot 6 save itself.
    seam.deniedSuffix = "/Save/SaveData06.sav";
    {
        platform::ScopedFileSeam scoped(seam);
        WriteSaveNumber(6, 2'000'001, 7, "Save/SaveData");
        WriteSaveString(6, 3'000'000, "lost", "Save/SaveData");
        // A read of the file gives nothing and says nothing.
        EXPECT_EQ(ReadSaveNumber(6, 2'000'002, "Save/SaveData"), 0);
    }
    // At least one open was denied, the two writes logged one line each, the file is unchanged,
    // and no temporary is left in Save.
    EXPECT_GE(seam.opens, 1);
    EXPECT_EQ(platform::LogLines(), (std::vector<std::string>{access, access}));
    EXPECT_EQ(testsupport::ReadFileBytes(Path("Save/SaveData06.sav")), saved);
    EXPECT_EQ(testsupport::FilesUnder(game.Path() / "Save"), std::vector<std::string>{"SaveData06.sav"});
    // Once the file can be read again it holds what it held.
    SaveManager.Clear();
    EXPECT_EQ(ReadSaveNumber(6, 2'000'001, "Save/SaveData"), 2);
    EXPECT_EQ(ReadSaveString(6, 3'000'000, "Save/SaveData"), "kept");
}

TEST_F(SaveFileTest, RefusedWritesLeaveNoFileAndNoEntry)
{
    struct Case {
        const char* what;
        // An empty base is refused. A 32,766-byte title plus its zero gives 32,767, the largest
        // two-byte length; a 32,767-byte title would need 32,768, so it is refused, leaving no
        // file, cache entry or up-to-date mark.
        int slot;
        std::string base;
        std::string title;
        bool result;
    } cases[] = {
        {"empty name", 0, "", "Zorv Demo", false},
        {"title of 32,767 bytes", 1, "Save/SaveData", std::string(32'767, 't'), false},
        {"title of 32,766 bytes", 1, "Save/SaveData", std::string(32'766, 't'), true},
    };
    for (const Case& c : cases) {
        // Each case starts with no Save folder and an empty cache.
        fs::remove_all(Path("Save"));
        SaveManager.Clear();
        BasicGameData.GameTitle() = c.title;
        EXPECT_EQ(WriteSaveFile(c.slot, true, c.base), c.result) << c.what;
        EXPECT_EQ(fs::exists(Path("Save/SaveData01.sav")), c.result) << c.what;
        if (c.result) {
            // The longest title a two-byte length holds reads back.
            SaveManager.Clear();
            EXPECT_TRUE(SaveManager.ReadSaveFile(c.slot, false, false, c.base)) << c.what;
            EXPECT_EQ(SaveManager.cache.begin()->second.saveDataFlag, 1) << c.what;
        } else {
            EXPECT_TRUE(SaveManager.cache.empty()) << c.what;
            EXPECT_TRUE(SaveManager.upToDate.empty()) << c.what;
        }
    }
}

// Writes half of what it is given, then the process dies as a killed one
// does: nothing after the write runs.
struct DyingSeam : platform::FileSeam {
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        // Writes half the data, then SIGKILL ends the process, so the -1 is never returned.
        FileSeam::Write(fd, data, size / 2);
        ::raise(SIGKILL);
        return -1;
    }
};

TEST_F(SaveFileTest, ASaveKilledMidWriteLeavesTheOldFile)
{
    ASSERT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    const Bytes old = testsupport::ReadFileBytes(Path("Save/SaveData01.sav"));
    Variables.numberSets = {std::vector<int32_t>(5000, 4)};
    // The killing write runs in a forked child, so only that process dies; the parent waits and
    // checks it ended by SIGKILL.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingSeam seam;
        platform::ScopedFileSeam scoped(seam);
        WriteSaveFile(1, true, "Save/SaveData");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The old file is byte for byte what it was, and it still reads.
    EXPECT_EQ(testsupport::ReadFileBytes(Path("Save/SaveData01.sav")), old);
    SaveManager.Clear();
    EXPECT_TRUE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"));
    // The half-written temporary stays until the next start sweeps it.
    EXPECT_EQ(testsupport::FilesUnder(Path("Save")).size(), 2u);
    RemoveStaleSaveTemporaries();
    EXPECT_EQ(testsupport::FilesUnder(Path("Save")), std::vector<std::string>{"SaveData01.sav"});
}

// ---- the cache -------------------------------------------------------------

// A game updated since its save (100 normal variables, now 300): a save
// is read into the sizes the game has now, so the new variables can be
// written into it.
TEST_F(SaveFileTest, ASaveReadsIntoTheSizesOfTheGameAsItIsNow)
{
    // Type 14 of the system database now has 300 rows, and the cache check shows the number set
    // from a 100-number save is sized to 300.
    SystemDatabase.typeData.resize(24);
    SystemDatabase.typeData[14].rows.resize(300);
    gamekit::SaveFileSpec spec = DemoSpec();
    spec.variables.numberSets = {std::vector<int32_t>(100, 4)};
    gamekit::WriteFileBytes(Path("Save/SaveData02.sav"), gamekit::SaveFile(spec));
    platform::ClearLog();
    // 2,000,099 reads the save's last stored value, 4; 2,000,250, beyond what the save held, reads
    // 0.
    EXPECT_EQ(ReadSaveNumber(2, 2'000'099, "Save/SaveData"), 4);
    EXPECT_EQ(ReadSaveNumber(2, 2'000'250, "Save/SaveData"), 0);
    ASSERT_EQ(SaveManager.cache.size(), 1u);
    EXPECT_EQ(SaveManager.cache.begin()->second.variables.numberSets[0].size(), 300u);
    // Writing 2,000,150, inside the new size, is accepted without a report and survives a cleared
    // cache.
    WriteSaveNumber(2, 2'000'150, 7, "Save/SaveData");
    EXPECT_EQ(TakeReports(), std::vector<std::string>());
    SaveManager.Clear();
    EXPECT_EQ(ReadSaveNumber(2, 2'000'150, "Save/SaveData"), 7);
    EXPECT_EQ(ReadSaveNumber(2, 2'000'099, "Save/SaveData"), 4);
}

// A save without replay data replays from the seed its cache entry was
// made with.
TEST_F(SaveFileTest, AReplayOfOurOwnSaveStartsFromTheSeedOfItsEntry)
{
    // GenerateRandom(2, n) is called before the write and again before the read; the replay must
    // begin from the value in place at the write.
    GenerateRandom(2, 777);
    ASSERT_TRUE(WriteSaveFile(1, true, "Save/SaveData"));
    GenerateRandom(2, 999);
    // The third argument true starts a replay: a single CODE_SEED record holding the entry's 777,
    // not the 999 set since.
    ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, true, "Save/SaveData"));
    EXPECT_TRUE(ReplayPlaying);
    EXPECT_EQ(Replay.Codes, std::vector<uint8_t>{ReplayRecord::CODE_SEED});
    EXPECT_EQ(Replay.Values, std::vector<int32_t>{777});
    // A file the cache has not met yet: the seed of the read.
    SaveManager.Clear();
    GenerateRandom(2, 555);
    ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, true, "Save/SaveData"));
    EXPECT_EQ(Replay.Values, std::vector<int32_t>{555});
    // ReplayPlaying is global, so it is turned off for later tests.
    ReplayPlaying = false;
}

TEST_F(SaveFileTest, CacheReadsAnswerFromMemoryAndTouchNoGlobal)
{
    gamekit::WriteFileBytes(Path("Save/SaveData01.sav"), gamekit::SaveFile(DemoSpec()));
    // The globals a full read could change are recorded first: the seed, the number sets, the play
    // time and the replay records. MessageLanguage is 1 from SetUp.
    const int seed = GenerateRandom(1, 0);
    const auto variables = Variables.numberSets;
    SystemState.playTimeSeconds = 321;
    const auto replayCodes = Replay.Codes;
    const auto replayValues = Replay.Values;
    ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"));
    // Later reads never open the file: it may even be gone.
    fs::rename(Path("Save/SaveData01.sav"), Path("Save/elsewhere"));
    ASSERT_TRUE(SaveManager.ReadSaveFile(1, false, false, "Save/SaveData"));
    fs::rename(Path("Save/elsewhere"), Path("Save/SaveData01.sav"));
    // With slot 0 the base is the full name; written here in other letter cases, it still finds
    // the same entry.
    ASSERT_TRUE(SaveManager.ReadSaveFile(0, false, false, "save/savedata01.SAV"));
    EXPECT_EQ(SaveManager.cache.size(), 1u) << "every spelling shares the entry";
    EXPECT_EQ(GenerateRandom(1, 0), seed);
    EXPECT_EQ(Variables.numberSets, variables);
    EXPECT_EQ(MessageLanguage, 1);
    EXPECT_EQ(SystemState.playTimeSeconds, 321);
    EXPECT_EQ(Replay.Codes, replayCodes);
    EXPECT_EQ(Replay.Values, replayValues);
    EXPECT_FALSE(ReplayPlaying);
    EXPECT_EQ(SaveManager.cache.begin()->second.saveDataFlag, 1);

    // A missing file is tried once until it is written.
    EXPECT_FALSE(SaveManager.ReadSaveFile(2, false, false, "Save/SaveData"));
    EXPECT_TRUE(SaveManager.missing[Path("Save/SaveData02.sav").string()]);
    EXPECT_FALSE(SaveManager.ReadSaveFile(2, false, false, "Save/SaveData"));
    ASSERT_TRUE(WriteSaveFile(2, true, "Save/SaveData"));
    EXPECT_TRUE(SaveManager.ReadSaveFile(2, false, false, "Save/SaveData"));

    // A return to the title leaves the cache empty.
    ResetGameState(ResetScope::Title);
    EXPECT_TRUE(SaveManager.cache.empty());
    EXPECT_TRUE(SaveManager.upToDate.empty());
}

} // namespace
