// The database pair read from files written by gamekit, cell access with its
// reports, resizing, the text export and import, and the global load.
#include "data/database.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/error_message.h"
#include "core/startup.h"
#include "messages/system_message.h"
#include "data/data_read_buffer.h"
#include "files/path_utilities.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"
#include "runtime/game_state.h"
#include "tests/support/exit_trap.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/data_files.h"

namespace fs = std::filesystem;
using gamekit::DatabaseFileOptions;
using gamekit::DatabaseSpec;
using gamekit::DatabaseTypeSpec;

namespace {

// Keeps only the log lines that start with "ERROR: " and strips that 7-character prefix, so tests
// compare only the report text.
std::vector<std::string> Reports()
{
    std::vector<std::string> out;
    for (const auto& line : platform::LogLines())
        if (line.rfind("ERROR: ", 0) == 0) out.push_back(line.substr(7));
    return out;
}

// Log lines that start with a bracketed tag, such as "[MsgBox]" or the load-error tag, are the
// message boxes a headless run records.
std::vector<std::string> Boxes()
{
    std::vector<std::string> out;
    for (const auto& line : platform::LogLines())
        if (line.rfind("[", 0) == 0) out.push_back(line);
    return out;
}

// Fresh game objects for one test, Japanese messages, an empty log.
struct Quiet {
    // Headless mode and an empty log come first, then a full reset of program state.
    // MessageLanguage 0 is set last, because the expected texts are the Japanese ones. The
    // destructor resets the state again so that globals set by a test do not reach the next test.
    // Copying is deleted because the object guards one scope.
    Quiet()
    {
        platform::SetHeadless(true);
        platform::ClearLog();
        ResetGameState(ResetScope::Program);
        MessageLanguage = 0;
    }
    ~Quiet() { ResetGameState(ResetScope::Program); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

// The one-type database of the format example: items N1 (number, default 7)
// and T1 (text), one row -5, "ab" named "r".
DatabaseSpec ExampleSpec()
{
    // Only one default is given for two items. The reader pads the defaults to the item count with
    // 0, which gives {7, 0} in ExpectExample.
    DatabaseTypeSpec type;
    type.name = "T";
    type.itemCodes = {1000, 2000};
    type.itemNames = {"N1", "T1"};
    type.itemDefaults = {7};
    type.dataNames = {"r"};
    type.rows = {{{-5}, {"ab"}}};
    return {{type}};
}

// The exact bytes WriteDatabaseDat must produce for ExampleSpec with default options. The test
// pins the writer and the reader to the same image. Other tests change single bytes of it: 2 and 3
// for checksums, and 10 and the last byte for the version.
const std::vector<uint8_t> EXAMPLE_DAT = {0x00, 0x5A, 0x00, 0x00, 0x4F, 0x52, 0x55, 0x56, 0x4D, 0x00, 0xC1, 0x01, 0x00,
                                          0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                          0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                          0xFB, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00, 0xC1};

// Both halves must be filled: typeData holds the item codes and rows, and typeDefs holds the type
// name, data names, item names and defaults, padded to one default per item.
void ExpectExample(const Database& db)
{
    ASSERT_EQ(db.typeData.size(), 1u);
    ASSERT_EQ(db.typeDefs.size(), 1u);
    EXPECT_EQ(db.typeData[0].itemCodes, (std::vector<int32_t>{1000, 2000}));
    ASSERT_EQ(db.typeData[0].rows.size(), 1u);
    EXPECT_EQ(db.typeData[0].rows[0].numbers, std::vector<int32_t>{-5});
    EXPECT_EQ(db.typeData[0].rows[0].strings, std::vector<std::string>{"ab"});
    EXPECT_EQ(db.typeDefs[0].name, "T");
    EXPECT_EQ(db.typeDefs[0].dataNames, std::vector<std::string>{"r"});
    EXPECT_EQ(db.typeDefs[0].itemNames, (std::vector<std::string>{"N1", "T1"}));
    EXPECT_EQ(db.typeDefs[0].itemDefaults, (std::vector<int32_t>{7, 0}));
}

// Both images come from the same spec and options, so they always agree. "BasicData/DataBase" is
// the name that message boxes show.
bool LoadPair(Database& db, const DatabaseSpec& spec, const DatabaseFileOptions& options = {})
{
    return db.LoadFromImages(gamekit::WriteDatabaseDat(spec, options), gamekit::WriteDatabaseProject(spec, options),
                             "BasicData/DataBase", "Data/BasicData/DataBase.dat");
}

TEST(DatabaseFiles, FormatExampleBytesAndReader)
{
    Quiet quiet;
    EXPECT_EQ(gamekit::WriteDatabaseDat(ExampleSpec()), EXAMPLE_DAT);
    Database db;
    ASSERT_TRUE(db.LoadFromImages(EXAMPLE_DAT, gamekit::WriteDatabaseProject(ExampleSpec()), "BasicData/DataBase", "x.dat"));
    ExpectExample(db);
    // Default options give format version 0xC1, UTF-8 text and data name mode 0.
    EXPECT_EQ(db.loadedFormatVersion, 0xC1);
    EXPECT_EQ(db.loadedUtf8, 1);
    EXPECT_EQ(db.typeData[0].dataNameMode, 0);
    // A checksum byte of 0 is right for a plain file with seed 3 = 1 when
    // byte 2 holds the sum; seeded files are checked.
    std::vector<uint8_t> seeded = EXAMPLE_DAT;
    // A seeded file whose checksum byte matches its body is accepted and reads the same as the
    // plain one.
    seeded[3] = 1;
    seeded[2] = 1;
    Database db2;
    EXPECT_TRUE(db2.LoadFromImages(seeded, gamekit::WriteDatabaseProject(ExampleSpec()), "b", "x.dat"));
    ExpectExample(db2);
}

TEST(DatabaseFiles, EveryLayoutAndEncodingReadsTheSame)
{
    struct Case {
        const char* name;
        int layout;
        bool utf8;
        bool scrambled;
        int version;
    };
    // Marker layouts, UTF-8 or CP932 text, scrambling and versions 0xC1 and 0xC2 are combined.
    // Each case must read the same values and show no message box.
    const Case cases[] = {
        {"marker -2", -2, true, false, 0xC1}, {"marker -1", -1, true, false, 0xC1},
        {"no marker", 2, true, false, 0xC2},  {"scrambled", -2, true, true, 0xC1},
        {"CP932", -2, false, false, 0xC1},    {"scrambled CP932", -1, false, true, 0xC2},
    };
    for (const auto& c : cases) {
        Quiet quiet;
        DatabaseSpec spec = ExampleSpec();
        spec.types[0].layout = c.layout;
        // Non-ASCII bytes after "ab" must come back byte for byte, whether the file stores them as
        // UTF-8 or CP932.
        spec.types[0].rows[0].strings = {"ab\xE3\x81\x82"};
        DatabaseFileOptions options;
        options.utf8 = c.utf8;
        options.version = options.closingVersion = c.version;
        if (c.scrambled) {
            options.plainMarker = false;
            options.seeds[0] = 0x31;
            options.seeds[1] = 0x07;
            options.seeds[2] = 0xC5;
        }
        Database db;
        ASSERT_TRUE(LoadPair(db, spec, options)) << c.name;
        EXPECT_EQ(db.typeData[0].rows[0].strings[0], "ab\xE3\x81\x82") << c.name;
        EXPECT_EQ(db.typeData[0].rows[0].numbers, std::vector<int32_t>{-5}) << c.name;
        EXPECT_EQ(db.typeDefs[0].itemDefaults, (std::vector<int32_t>{7, 0})) << c.name;
        EXPECT_EQ(db.typeDefs[0].dataNames, std::vector<std::string>{"r"}) << c.name;
        EXPECT_TRUE(Boxes().empty()) << c.name;
    }
}

TEST(DatabaseFiles, ModeCodesOrderAndOldVersion)
{
    Quiet quiet;
    DatabaseSpec spec = ExampleSpec();
    // With the item codes reversed, item 1 is the number item and item 0 the text item. The same
    // row therefore reads -5 as item 1 and "ab" as item 0.
    spec.types[0].itemCodes = {2000, 1000};
    spec.types[0].dataNameMode = 20003;
    Database db;
    ASSERT_TRUE(LoadPair(db, spec));
    EXPECT_EQ(db.typeData[0].dataNameMode, 20003);
    EXPECT_EQ(db.GetNumber(0, 0, 1), -5); // numbers are stored first whatever the item order
    EXPECT_EQ(db.GetString(0, 0, 0), "ab");

    DatabaseFileOptions old;
    // Version 0xC0 with no item settings: every default reads as 0, and the load records 0xC0 in
    // the global DatabaseFormatVersion.
    old.version = old.closingVersion = 0xC0;
    old.itemSettings = false;
    Database db0;
    ASSERT_TRUE(LoadPair(db0, ExampleSpec(), old));
    EXPECT_EQ(db0.typeDefs[0].itemDefaults, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(DatabaseFormatVersion, 0xC0);

    // More defaults than items: all read, one per item kept.
    DatabaseSpec many = ExampleSpec();
    many.types[0].itemDefaults = {1, 2, 3, 4};
    Database dbm;
    ASSERT_TRUE(LoadPair(dbm, many));
    EXPECT_EQ(dbm.typeDefs[0].itemDefaults, (std::vector<int32_t>{1, 2}));
}

TEST(DatabaseFiles, WrongVersionBytesShowTheDamagedBox)
{
    // Zeroing either version byte, at offset 10 or the last one, fails the load. typeDefs stays
    // empty and exactly one box appears with this text.
    for (size_t at : {size_t{10}, EXAMPLE_DAT.size() - 1}) {
        Quiet quiet;
        std::vector<uint8_t> dat = EXAMPLE_DAT;
        dat[at] = 0;
        Database db;
        EXPECT_FALSE(db.LoadFromImages(dat, gamekit::WriteDatabaseProject(ExampleSpec()), "BasicData/DataBase", "x.dat"));
        EXPECT_TRUE(db.typeDefs.empty());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "[MsgBox] データベースファイル\nBasicData/DataBaseが\n破損しているか、バージョンが古い可能性があります。");
    }
}

TEST(DatabaseFiles, EveryCutAndHugeCountIsDamaged)
{
    DatabaseSpec spec = ExampleSpec();
    // A second type with three items and two rows, so that cuts and huge counts also fall inside a
    // later type.
    spec.types.push_back(spec.types[0]);
    spec.types[1].itemCodes = {2000, 1000, 1001};
    spec.types[1].itemNames = {"a", "b", "c"};
    spec.types[1].rows = {{{1, 2}, {"x"}}, {{3, 4}, {"y"}}};
    const auto dat = gamekit::WriteDatabaseDat(spec);
    const auto project = gamekit::WriteDatabaseProject(spec);
    Quiet quiet;
    for (size_t cut = 0; cut < dat.size(); ++cut) {
        Database db;
        EXPECT_FALSE(db.LoadFromImages({dat.begin(), dat.begin() + cut}, project, "b", "x.dat")) << cut;
    }
    for (size_t cut = 0; cut < project.size(); ++cut) {
        Database db;
        EXPECT_FALSE(db.LoadFromImages(dat, {project.begin(), project.begin() + cut}, "b", "x.dat")) << cut;
    }
    // Writes 0x7FFFFFFF in little-endian order at each offset from 11 onward in the data file, and
    // at every offset in the project file. The result is not checked; the load only has to return.
    for (size_t at = 11; at + 4 <= dat.size(); ++at) {
        auto bad = dat;
        for (int k = 0; k < 4; ++k) bad[at + k] = k == 3 ? 0x7F : 0xFF;
        Database db;
        db.LoadFromImages(bad, project, "b", "x.dat"); // must neither crash nor allocate wildly
    }
    for (size_t at = 0; at + 4 <= project.size(); ++at) {
        auto bad = project;
        for (int k = 0; k < 4; ++k) bad[at + k] = k == 3 ? 0x7F : 0xFF;
        Database db;
        db.LoadFromImages(dat, bad, "b", "x.dat");
    }
}

// Each test gets a temp game folder with Data/BasicData created, and DataFolderName points at it.
// TearDown clears the exit interceptor as well, since a test may install its own.
class DatabaseFolder : public ::testing::Test {
protected:
    testsupport::TempFolder game{"db"};
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ClearLog();
        ResetGameState(ResetScope::Program);
        MessageLanguage = 0;
        DataFolderName = game.Str() + "Data/";
        fs::create_directories(game.Path() / "Data/BasicData");
    }
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
        platform::SetExitInterceptor({});
    }
    fs::path Basic() const { return game.Path() / "Data/BasicData"; }
};

TEST_F(DatabaseFolder, ChecksumMismatchRenamesAndEnds)
{
    std::vector<uint8_t> dat = EXAMPLE_DAT;
    // Byte 3 turns on the checksum, and byte 2 holds a sum that does not match the body.
    dat[3] = 1;
    dat[2] = 2; // the body sums to 1
    gamekit::WriteFileBytes(Basic() / "DataBase.dat", dat);
    gamekit::WriteFileBytes(Basic() / "DataBase.project", gamekit::WriteDatabaseProject(ExampleSpec()));
    testsupport::ExitTrap trap;
    Database db;
    try {
        // A checksum mismatch ends the program with status 1, and the data file is renamed to
        // DataBase.dat.broken.
        db.Load("BasicData/DataBase");
        FAIL() << "the load went on";
    } catch (const testsupport::ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(fs::exists(Basic() / "DataBase.dat.broken"));
}

TEST_F(DatabaseFolder, MissingProjectNamesItsPathAndEnds)
{
    gamekit::WriteFileBytes(Basic() / "DataBase.dat", EXAMPLE_DAT);
    // The interceptor is installed directly instead of through ExitTrap, and TearDown removes it.
    platform::SetExitInterceptor([](int code) { throw testsupport::ProgramExit{code}; });
    Database db;
    try {
        db.Load("BasicData/DataBase");
        FAIL() << "the load went on";
    } catch (const testsupport::ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    // Exactly one box is shown. It starts with the load-error tag and contains the full path of
    // the missing project file.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(DataFolderName + "BasicData/DataBase.project"), std::string::npos);
    EXPECT_EQ(Boxes()[0].rfind("[読み込みエラー] データベースファイル読み込みに失敗", 0), 0u);
}

// ---- cell access -------------------------------------------------------------

// Type 0: items number (default 7), text, number; 3 rows. Type 1: no rows.
Database CellDatabase(int kind)
{
    // Item codes 1000, 2000 and 1001 make n and m the number items and t the text item. Each row's
    // two numbers therefore belong to n and m, and its one string to t. Type B keeps the items but
    // has no rows.
    DatabaseTypeSpec a;
    a.name = "A";
    a.itemCodes = {1000, 2000, 1001};
    a.itemNames = {"n", "t", "m"};
    a.itemDefaults = {1, 0, 7};
    a.dataNames = {"x", "y", "z"};
    a.rows = {{{10, 11}, {"s0"}}, {{20, 21}, {"s1"}}, {{30, 31}, {"s2"}}};
    DatabaseTypeSpec b = a;
    b.name = "B";
    b.rows.clear();
    b.dataNames.clear();
    Database db;
    EXPECT_TRUE(LoadPair(db, {{a, b}}));
    db.kind = kind;
    return db;
}

TEST(DatabaseCells, ValuesAndReports)
{
    Quiet japanese;
    const Database db = CellDatabase(DATABASE_KIND_USER);
    struct Case {
        const char* name;
        std::function<std::string()> read;
        std::string value;
        std::vector<std::string> reports;
    };
    const std::string point = FormatProcessingPoint();
    // A number read of a text item gives 0, and a text read of a number item gives "<<ERROR>>",
    // neither with a report. A missing row returns the item's default (7 for m) and reports. A
    // missing type and a missing item also report, each with the processing point.
    // DatabaseReadErrorFlag must be 1 exactly when something was reported.
    const std::vector<Case> cases = {
        {"number", [&] { return std::to_string(db.GetNumber(0, 1, 2)); }, "21", {}},
        {"text", [&] { return db.GetString(0, 2, 1); }, "s2", {}},
        {"number of text item", [&] { return std::to_string(db.GetNumber(0, 0, 1)); }, "0", {}},
        {"text of number item", [&] { return db.GetString(0, 0, 0); }, "<<ERROR>>", {}},
        {"missing row gives default",
         [&] { return std::to_string(db.GetNumber(0, 5, 2)); },
         "7",
         {"【ユーザDB】エラー：タイプ 0 に存在しないデータ番号 5 を読みに行っています | " + point + " | "}},
        {"missing type",
         [&] { return db.GetString(-1, 0, 0); },
         "<<ERROR>>",
         {"【ユーザDB】エラー：存在しないタイプ番号 -1 を読みに行っています | " + point + " | "}},
        {"missing item",
         [&] { return std::to_string(db.GetNumber(0, 0, 3)); },
         "0",
         {"エラー：存在しない内容番号を読みに行っています | 【ユーザDB】タイプ 0 データ番号0 項目3(Max3種) | " + point}},
    };
    for (const auto& c : cases) {
        // A fresh Quiet per case empties the log and resets the error flag left by the case
        // before.
        Quiet quiet;
        EXPECT_EQ(c.read(), c.value) << c.name;
        EXPECT_EQ(Reports(), c.reports) << c.name;
        EXPECT_EQ(DatabaseReadErrorFlag, c.reports.empty() ? 0 : 1) << c.name;
    }
    EXPECT_EQ(db.GetDataCount(0), 3);
    // A type without rows gives -1, the same as a missing type. An item count of a missing type
    // gives 0.
    EXPECT_EQ(db.GetDataCount(1), -1);
    EXPECT_EQ(db.GetDataCount(2), -1);
    EXPECT_EQ(db.GetItemCount(7), 0);
}

TEST(DatabaseCells, WritesAndMessageNames)
{
    Quiet japanese;
    Database db = CellDatabase(DATABASE_KIND_CHANGEABLE);
    // SetString succeeds only on a text item of an existing row. It returns false for number item
    // 0 and for missing row 9, and leaves nothing written.
    EXPECT_TRUE(db.SetString(0, 1, 1, "new"));
    EXPECT_FALSE(db.SetString(0, 1, 0, "x"));
    EXPECT_FALSE(db.SetString(0, 9, 1, "x"));
    EXPECT_EQ(db.GetString(0, 1, 1), "new");
    // GetNumberAddress gives a writable pointer into the row for a number item, and null for a
    // text item or a missing row.
    ASSERT_NE(db.GetNumberAddress(0, 2, 2), nullptr);
    *db.GetNumberAddress(0, 2, 2) = 99;
    EXPECT_EQ(db.GetNumber(0, 2, 2), 99);
    EXPECT_EQ(db.GetNumberAddress(0, 2, 1), nullptr);
    EXPECT_EQ(db.GetNumberAddress(0, 3, 0), nullptr);
    // Kinds 0 to 2 have their own names; an unknown kind such as 7 gets "Error DB".
    const std::pair<int, const char*> names[] = {{0, "ユーザDB"}, {1, "可変DB"}, {2, "システムDB"}, {7, "Error DB"}};
    for (auto [kind, name] : names) {
        db.kind = kind;
        EXPECT_EQ(db.MessageName(), name);
    }
    Database empty;
    EXPECT_EQ(empty.GetTypeName(0), "×NoData");
    EXPECT_EQ(db.GetItemName(0, 3), "×NoData");
    EXPECT_EQ(db.GetItemName(0, 2), "m");
}

TEST(DatabaseCells, DataNameModes)
{
    Quiet japanese;
    Database sys, user;
    sys.kind = DATABASE_KIND_SYSTEM;
    user.kind = DATABASE_KIND_USER;
    // Builds one type whose row k has the first string "first" + k and whose data names are given,
    // with the chosen name mode.
    auto type = [](std::vector<std::string> names, int mode) {
        DatabaseTypeData data;
        data.dataNameMode = mode;
        data.rows.assign(names.size(), DatabaseRow());
        for (size_t k = 0; k < names.size(); ++k) data.rows[k].strings = {"first" + std::to_string(k)};
        DatabaseTypeDef def;
        def.dataNames = std::move(names);
        return std::pair{data, def};
    };
    for (auto [data, def] : {type({"a", "b"}, 0), type({"", ""}, 2), type({"", ""}, 2), type({"", ""}, 2),
                             type({"", ""}, 1), type({"", ""}, 10004), type({"", ""}, 20000)}) {
        user.typeData.push_back(data);
        user.typeDefs.push_back(def);
    }
    for (auto [data, def] : {type({"s0"}, 2), type({"s1"}, 0), type({"s2"}, 0), type({"s3"}, 0),
                             type({"sys4", "sys4b"}, 0), type({"s5", "s5"}, 10005)}) {
        sys.typeData.push_back(data);
        sys.typeDefs.push_back(def);
    }
    // The first two arguments are the system and user databases. Links of the form 10000 + n
    // resolve to system type n, and 20000 + n to user type n.
    user.SetLinks(&sys, &user, nullptr);
    sys.SetLinks(&sys, &user, nullptr);
    // User type 3 has mode 2, as do types 2 and 1. The chain walks back to type 0, which has its
    // own names, giving "b".
    EXPECT_EQ(user.GetDataName(3, 1), "b");          // the mode-2 chain back to type 0
    EXPECT_EQ(sys.GetDataName(0, 0), "×NoData");     // mode 2 at type 0
    EXPECT_EQ(user.GetDataName(4, 1), "first1");     // mode 1
    EXPECT_EQ(user.GetDataName(5, 1), "sys4b");      // link 10004
    EXPECT_EQ(sys.GetDataName(5, 0), "×NoData");     // a link to the same mode
    EXPECT_EQ(user.GetDataName(0, 2), "×NoData");
    EXPECT_EQ(user.GetDataName(6, 0), "a");          // a user link to type 0 of itself
    user.typeData[6].dataNameMode = 20006;           // names itself: stopped at once
    EXPECT_EQ(user.GetDataName(6, 0), "×NoData");
    // Two types naming each other through links: the depth limit.
    sys.typeData[1].dataNameMode = 20001;
    user.typeData[1].dataNameMode = 10001;
    // System type 1 links to user type 1, which links back to system type 1. The walk stops at the
    // depth limit with "×LoopError".
    EXPECT_EQ(user.GetDataName(1, 0), "×LoopError");
    Database unlinked = user;
    unlinked.SetLinks(nullptr, nullptr, nullptr);
    // Without links, a 10000-range mode yields an empty name rather than "×NoData".
    EXPECT_EQ(unlinked.GetDataName(5, 0), "");
}

// ---- resizing --------------------------------------------------------------------

TEST(DatabaseResize, SetDataCount)
{
    Quiet quiet;
    Database db = CellDatabase(DATABASE_KIND_USER);
    db.typeDefs[0].itemDefaults = {3, 0, 0};
    // Growing keeps the old rows. New rows take their numbers from the defaults of the number
    // items: n gets 3 and m gets default index 2, which is 0. Strings are empty, and dataNames
    // grows to the same count.
    db.SetDataCount(0, 5);
    ASSERT_EQ(db.typeData[0].rows.size(), 5u);
    EXPECT_EQ(db.typeData[0].rows[0].numbers, (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(db.typeData[0].rows[4].numbers, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(db.typeData[0].rows[4].strings, std::vector<std::string>{""});
    EXPECT_EQ(db.typeDefs[0].dataNames.size(), 5u);
    // A negative count changes nothing; 0 empties both rows and data names.
    db.SetDataCount(0, -2);
    EXPECT_EQ(db.typeData[0].rows.size(), 5u);
    db.SetDataCount(0, 0);
    EXPECT_TRUE(db.typeData[0].rows.empty());
    EXPECT_TRUE(db.typeDefs[0].dataNames.empty());
    // Short defaults give 0.
    db.typeDefs[0].itemDefaults = {4};
    db.typeData[0].rows.clear();
    db.SetDataCount(0, 1);
    EXPECT_EQ(db.typeData[0].rows[0].numbers, (std::vector<int32_t>{4, 0}));
    EXPECT_TRUE(Reports().empty());
    // A missing type adds one report. A type whose definition was popped still resizes.
    db.SetDataCount(9, 1);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].rfind("このDBにタイプ9は存在しません", 0), 0u);
    // A type without its definition still resizes.
    db.typeDefs.pop_back();
    db.SetDataCount(1, 2);
    EXPECT_EQ(db.typeData[1].rows.size(), 2u);
}

TEST(DatabaseResize, ChangeableRowsAndReset)
{
    Quiet quiet;
    ChangeableDatabase = CellDatabase(DATABASE_KIND_CHANGEABLE);
    ChangeableDatabase.SetDataCount(0, 4);
    // Inserting 2 rows at position 10 into 4 rows first fills the gap, giving 12 rows. Every new
    // row gets the defaults of n and m, {1, 7}.
    EXPECT_TRUE(InsertChangeableDatabaseRows(0, 10, 2));
    auto& rows = ChangeableDatabase.typeData[0].rows;
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(ChangeableDatabase.typeDefs[0].dataNames.size(), 12u);
    for (size_t k = 4; k < 12; ++k) EXPECT_EQ(rows[k].numbers, (std::vector<int32_t>{1, 7})) << k;
    // Inserting at 1 shifts the old row 1 to index 2.
    EXPECT_TRUE(InsertChangeableDatabaseRows(0, 1, 1));
    EXPECT_EQ(rows[2].numbers, (std::vector<int32_t>{20, 21}));
    EXPECT_EQ(rows[1].numbers, (std::vector<int32_t>{1, 7}));
    EXPECT_FALSE(InsertChangeableDatabaseRows(0, -1, 1));
    // From 9999 rows, adding 2 passes the limit and is refused. From 5 rows, a gap up to 9000 plus
    // 5000 rows would make 14000 and is refused, while 9000 plus 1000 reaches exactly 10000 rows
    // and is accepted. These refusals add no reports.
    ChangeableDatabase.SetDataCount(0, 9999);
    EXPECT_FALSE(InsertChangeableDatabaseRows(0, 0, 2));
    EXPECT_EQ(rows.size(), 9999u);
    // Growing to a far position counts toward the limit as well.
    ChangeableDatabase.SetDataCount(0, 5);
    EXPECT_FALSE(InsertChangeableDatabaseRows(0, 9000, 5000));
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_TRUE(InsertChangeableDatabaseRows(0, 9000, 1000));
    EXPECT_EQ(rows.size(), 10000u);
    ChangeableDatabase.SetDataCount(0, 9999);
    EXPECT_TRUE(Reports().empty());

    rows[0].numbers = {5, 6};
    rows[0].strings = {"q"};
    // Restores row 0 to the item defaults. Row 20000, past the rows, is skipped silently. A
    // missing type and a negative row each add one report, in that order.
    InitializeChangeableDatabaseData(0, 0);
    EXPECT_EQ(rows[0].numbers, (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(rows[0].strings, std::vector<std::string>{""});
    InitializeChangeableDatabaseData(0, 20000);
    EXPECT_TRUE(Reports().empty());
    InitializeChangeableDatabaseData(5, -1);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].rfind("DB初期化:初期化しようとしたタイプ番号5がありません", 0), 0u);
    EXPECT_EQ(Reports()[1].rfind("DB初期化:初期化しようとしたデータ番号 -1 はマイナスです", 0), 0u);
}

TEST(DatabaseResize, AssignItemIds)
{
    Database db = CellDatabase(DATABASE_KIND_CHANGEABLE);
    db.typeData[0].itemCodes = {1000, 2000};
    db.typeDefs[0].itemNames = {"n", "t"};
    db.typeDefs[0].itemDefaults = {1, 0};
    for (auto& row : db.typeData[0].rows) row.numbers.resize(1);
    // Item kinds {1, 2, 1} give three items. The new number item gets code 1001, the next after
    // 1000, and every row gains a number with default 42. Row 1's numbers were cut to one first,
    // so it reads {20, 42}.
    db.AssignItemIds(0, {1, 2, 1}, 3, {0, 0, 42});
    EXPECT_EQ(db.typeData[0].itemCodes, (std::vector<int32_t>{1000, 2000, 1001}));
    EXPECT_EQ(db.typeDefs[0].itemNames.size(), 3u);
    for (const auto& row : db.typeData[0].rows) EXPECT_EQ(row.numbers.back(), 42);
    EXPECT_EQ(db.typeData[0].rows[1].numbers, (std::vector<int32_t>{20, 42}));
}

// ---- the global load and the name maps -------------------------------------------

TEST_F(DatabaseFolder, LoadDatabasesAndNameMaps)
{
    DatabaseSpec sys = gamekit::DemoSystemDatabase();
    // System type 3 is written with 4 rows and type 2 with none. After the load they count 14 and
    // 9, so the load resizes these system types.
    sys.types[3].rows.assign(4, {{0, 0, 0}, {""}});
    sys.types[2].rows.clear();
    sys.types[2].dataNames.clear();
    gamekit::WriteDatabaseFiles(Basic(), "SysDataBase", sys);
    DatabaseSpec user = ExampleSpec();
    gamekit::WriteDatabaseFiles(Basic(), "DataBase", user);
    DatabaseSpec changeable = ExampleSpec();
    changeable.types[0].dataNames = {"a", "b", "c", "same", "e", "f", "g", "same", "i"};
    changeable.types[0].rows.assign(9, {{2}, {"t"}});
    gamekit::WriteDatabaseFiles(Basic(), "CDataBase", changeable);

    LoadDatabases(false);
    EXPECT_EQ(SystemDatabase.kind, DATABASE_KIND_SYSTEM);
    EXPECT_EQ(UserDatabase.kind, DATABASE_KIND_USER);
    EXPECT_EQ(SystemDatabase.GetDataCount(3), 14);
    EXPECT_EQ(SystemDatabase.GetDataCount(2), 9);
    EXPECT_EQ(SystemDatabase.GetDataCount(1), 11);
    EXPECT_GE(SystemDatabase.typeData.size(), 24u);
    ExpectExample(UserDatabase);
    // The loaded changeable layout is kept in globals: 9 rows, and item kinds {1, 2} from codes
    // 1000 and 2000.
    EXPECT_EQ(ChangeableDatabaseLoadedDataCounts, std::vector<int32_t>{9});
    EXPECT_EQ(ChangeableDatabaseLoadedItemKinds, (std::vector<std::vector<int32_t>>{{1, 2}}));
    EXPECT_EQ(ChangeableDatabaseLoadedItemDefaults, (std::vector<std::vector<int32_t>>{{7, 0}}));

    // Links the databases to each other and maps type, item and data names to indices. The name
    // "same", used at rows 3 and 7, maps to 3.
    BuildDatabaseNameMaps();
    EXPECT_EQ(UserDatabase.linkedSystem, &SystemDatabase);
    EXPECT_EQ(ChangeableDatabase.linkedUser, &UserDatabase);
    EXPECT_EQ(DatabaseTypeNameMaps[DATABASE_SELECTOR_USER].at("T"), 0);
    EXPECT_EQ(DatabaseTypeNameMaps[DATABASE_SELECTOR_SYSTEM].at("SE"), 3);
    EXPECT_EQ(DatabaseItemNameMaps[DATABASE_SELECTOR_CHANGEABLE][0].at("T1"), 1);
    auto& names = DatabaseDataNameMaps[DATABASE_SELECTOR_CHANGEABLE][0];
    EXPECT_EQ(names.at("same"), 3);
    // With a positive shift, indices from 5 on move up by 2. With a negative shift, names inside
    // the removed range [5, 7) become -1 and later ones move down: "i" goes from 8 to 6, and "e"
    // at 4 is unchanged.
    ShiftDatabaseNameIndices(DATABASE_SELECTOR_CHANGEABLE, 0, 5, 2);
    EXPECT_EQ(names.at("e"), 4);
    EXPECT_EQ(names.at("f"), 7);
    EXPECT_EQ(names.at("i"), 10);
    ShiftDatabaseNameIndices(DATABASE_SELECTOR_CHANGEABLE, 0, 5, -2);
    EXPECT_EQ(names.at("f"), 5);
    ShiftDatabaseNameIndices(DATABASE_SELECTOR_CHANGEABLE, 0, 5, -2);
    EXPECT_EQ(names.at("f"), -1);
    EXPECT_EQ(names.at("g"), -1);
    EXPECT_EQ(names.at("i"), 6);
    EXPECT_EQ(names.at("e"), 4);

    // Without system type 2 the load reports and goes on; the changeable
    // database and its layout stay with keepChangeable.
    sys.types.resize(2);
    gamekit::WriteDatabaseFiles(Basic(), "SysDataBase", sys);
    ChangeableDatabase.typeData[0].rows[0].numbers[0] = 55;
    platform::ClearLog();
    // With keepChangeable, the changed cell value 55 and the loaded counts survive. The truncated
    // system database produces two reports, the first about the missing type 2.
    LoadDatabases(true);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].rfind("このDBにタイプ2は存在しません", 0), 0u);
    EXPECT_EQ(ChangeableDatabase.typeData[0].rows[0].numbers[0], 55);
    EXPECT_EQ(ChangeableDatabaseLoadedDataCounts, std::vector<int32_t>{9});
}

} // namespace
