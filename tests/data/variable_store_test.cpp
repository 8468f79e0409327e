/*
 * Tests VariableStore's number and text references: literals, the ten number sets, map and
 * common-event self variables, string variables, random numbers, database cells and character
 * fields. The fixture fixes map 2, three common events and a 24-type system database before
 * building the store, since a newly built store takes its sizes from them. Reads and writes go
 * through GetVariable and SetVariable and their string twins, with mapOverride choosing the map
 * for the next map-self access. Faults reach TakeReports as one report of three '|'-separated
 * lines, one of which is FormatProcessingPoint's text.
 */
#include "data/variable_store.h"

#include "core/error_message.h"
#include "data/common_event.h"
#include "data/database.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "tests/support/reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A system database whose types 14.. hold the given row counts (the names of
// the ten number sets); typeCount types in all.
void MakeSystemDatabase(int typeCount, std::vector<int> setRows)
{
    // Types from 14 on get rows only while they exist, so a short typeCount leaves later sets
    // without a type.
    SystemDatabase = Database();
    SystemDatabase.typeData.resize(static_cast<size_t>(typeCount));
    for (size_t s = 0; s < setRows.size() && 14 + s < SystemDatabase.typeData.size(); ++s) {
        SystemDatabase.typeData[14 + s].rows.resize(static_cast<size_t>(setRows[s]));
    }
}

using testsupport::TakeReports;

struct VariableStoreTest : ::testing::Test {
    void SetUp() override
    {
        // Globals first, store last: VariableStore() sizes its sets and common-self rows from
        // SystemDatabase and CommonEventList.
        ResetGameState(ResetScope::Program);
        MessageLanguage = 1;
        Display.SceneState = 0;
        GameMap.mapId = 2;
        CommonEventList.Resize(3);
        MakeSystemDatabase(24, {500, 10, 0, 3});
        store = VariableStore();
        platform::ClearLog();
    }
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
        platform::ClearLog();
    }
    // The processing-point text that each report carries as one of its lines.
    std::string Point() { return FormatProcessingPoint(); }

    VariableStore store;
};

TEST_F(VariableStoreTest, ResetSizesSetsAfterTheSystemDatabaseAndRowsAfterCommonEvents)
{
    // Sets 0 to 3 take the row counts of types 14 to 17 (500, 10, 0, 3); sets 4 to 9 have no rows
    // given.
    ASSERT_EQ(store.numberSets.size(), 10u);
    EXPECT_EQ(store.numberSets[0].size(), 500u);
    EXPECT_EQ(store.numberSets[1].size(), 10u);
    EXPECT_EQ(store.numberSets[2].size(), 0u);  // a type without rows: an empty set
    EXPECT_EQ(store.numberSets[3].size(), 3u);
    ASSERT_EQ(store.commonSelfNumbers.size(), 3u);
    ASSERT_EQ(store.commonSelfStrings.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        // Each common event gets 100 number selves and 5 text selves.
        EXPECT_EQ(store.commonSelfNumbers[c].size(), 100u);
        EXPECT_EQ(store.commonSelfStrings[c].size(), 5u);
    }

    store.SetVariable(2000003, 9);
    store.SetStringVariable(3000002, nullptr, "x");
    store.SetVariable(1000125, 4);
    // Reset zeroes the set cells and drops string and map-self storage entirely instead of keeping
    // their grown sizes.
    store.Reset();
    EXPECT_EQ(store.GetVariable(2000003), 0);
    EXPECT_TRUE(store.stringVariables.empty());
    EXPECT_TRUE(store.mapSelfVariables.empty());
}

TEST_F(VariableStoreTest, SmallOrPartialSystemDatabasesGiveEmptySets)
{
    struct Case {
        int types;
        std::vector<int> rows;
        std::vector<size_t> expected;
    };
    // With 15 types even type 14's 500 rows give all-empty sets; with 17, the three types present
    // size sets 0 to 2 and the rest stay empty.
    const Case cases[] = {
        {15, {500}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {17, {7, 8, 9}, {7, 8, 9, 0, 0, 0, 0, 0, 0, 0}},  // types 17-23 missing
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        MakeSystemDatabase(c.types, c.rows);
        VariableStore fresh;
        ASSERT_EQ(fresh.numberSets.size(), 10u);
        for (size_t s = 0; s < 10; ++s) EXPECT_EQ(fresh.numberSets[s].size(), c.expected[s]) << c.types << " set " << s;
    }
}

TEST_F(VariableStoreTest, CopyIsDeepAndMoveEmptiesTheSource)
{
    store.SetVariable(2000001, 5);
    store.SetStringVariable(3000000, nullptr, "a");
    store.mapOverride = 3;
    VariableStore copy;
    // Copy assignment is deep: changing the copy's set 0 slot 1 leaves the original at 5, and a
    // copy onto itself keeps the strings.
    copy = store;
    copy.SetVariable(2000001, 6);
    EXPECT_EQ(store.numberSets[0][1], 5);
    EXPECT_EQ(copy.numberSets[0][1], 6);
    EXPECT_EQ(store.mapOverride, 3);
    const VariableStore& self = copy;
    copy = self;
    EXPECT_EQ(copy.stringVariables, std::vector<std::string>{"a"});

    VariableStore moved;
    // Move assignment takes everything and leaves the source's sets, strings and common selves
    // empty.
    moved = std::move(store);
    EXPECT_EQ(moved.numberSets[0][1], 5);
    EXPECT_EQ(moved.mapOverride, 3);
    EXPECT_TRUE(store.numberSets.empty());
    EXPECT_TRUE(store.stringVariables.empty());
    EXPECT_TRUE(store.commonSelfNumbers.empty());

    // Moved onto itself, a store keeps everything.
    VariableStore& same = moved;
    moved = std::move(same);
    ASSERT_FALSE(moved.numberSets.empty());
    EXPECT_EQ(moved.numberSets[0][1], 5);
    EXPECT_EQ(moved.stringVariables, std::vector<std::string>{"a"});
    EXPECT_EQ(moved.mapOverride, 3);
    EXPECT_FALSE(moved.commonSelfNumbers.empty());
}

TEST_F(VariableStoreTest, IsNumberReferenceSeparatesTextsFromNumbers)
{
    // User type 1 gets item codes 1000, 2000 and 1999 for items 0 to 2; 1000 and 1999 count as
    // numbers and 2000 as a text.
    UserDatabase.typeData.resize(2);
    UserDatabase.typeData[1].itemCodes = {1000, 2000, 1999};
    struct Case {
        int32_t reference;
        bool number;
    };
    // Layout traced by the cases: 1600000 + n is common self n, with 5 to 9 texts; 3xxxxxx are
    // string variables; 91000xx and 918xxxx are character fields whose field 9 is text; 99xxxxx
    // are special strings; 15000000 + event * 100 + slot is a common self, 5 to 9 again texts;
    // 1000000000 + type * 1000000 + data * 100 + item is a user cell, so 1001999902 is type 1,
    // data 9999, item 2.
    const Case cases[] = {
        {-5, true}, {0, true}, {999999, true}, {1000000, true}, {1600004, true}, {1600005, false},
        {1600009, false}, {1600010, true}, {2999999, true}, {3000000, false}, {3999999, false},
        {4000000, true}, {9100008, true}, {9100009, false}, {9199999, false}, {9180009, false},
        {9900000, false}, {9999999, false}, {15000205, false}, {15000209, false}, {15000210, true},
        {15000204, true}, {1001000000, true}, {1001000001, false}, {1001999902, true},
        {1001000003, false},  // item beyond the type's items
        {1002000000, false},  // missing type
        {1250000000, true},
    };
    for (const Case& c : cases) EXPECT_EQ(store.IsNumberReference(c.reference), c.number) << c.reference;
}

TEST_F(VariableStoreTest, LiteralsAndSetsReadBackWhatWasWritten)
{
    // 2000499 is set 0 slot 499, 2100009 set 1 slot 9, 2300002 set 3 slot 2.
    store.SetVariable(2000499, 41);
    store.SetVariable(2100009, 42);
    store.SetVariable(2300002, 43);
    struct Case {
        int32_t reference;
        int32_t value;
    };
    // Out-of-range reads give 0 without a report: set 0 has only 500 slots, sets 2 and 9 none,
    // 1600003 needs a common event, and 4000000 to 7999999 hold nothing readable.
    const Case cases[] = {
        {-5, -5}, {999999, 999999}, {2000499, 41}, {2100009, 42}, {2300002, 43},
        {2000500, 0},  // beyond the normal set: 0, no report
        {2200000, 0},  // empty spare set
        {2900000, 0}, {1600003, 0}, {1999999, 0}, {4000000, 0}, {7999999, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(store.GetVariable(c.reference), c.value) << c.reference;
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(VariableStoreTest, MapSelfVariablesGrowOnWriteOnly)
{
    store.mapOverride = 4;
    // 1000125 splits into event 12, slot 5; the write grows map 4's storage to 13 events of 6
    // slots and puts mapOverride back to -1.
    store.SetVariable(1000125, 77);
    ASSERT_EQ(store.mapSelfVariables.size(), 5u);
    ASSERT_EQ(store.mapSelfVariables[4].size(), 13u);
    ASSERT_EQ(store.mapSelfVariables[4][12].size(), 6u);
    EXPECT_EQ(store.mapSelfVariables[4][12][5], 77);
    EXPECT_EQ(store.mapOverride, -1);

    store.mapOverride = 4;
    // Event 13 has no storage; reading it gives 0 and grows nothing.
    EXPECT_EQ(store.GetVariable(1000135), 0);
    EXPECT_EQ(store.mapSelfVariables[4].size(), 13u);
    // The hundred-thousands digit is ignored: three names of one variable.
    for (int32_t alias : {1000125, 1100125, 1400125}) {
        store.mapOverride = 4;
        EXPECT_EQ(store.GetVariable(alias), 77) << alias;
    }
    // Without an override the current map (2) is used.
    EXPECT_EQ(store.GetVariable(1000125), 0);
    // Map 2 has nothing yet, so 1000125 read 0 there; 1000000 creates map 2, event 0, slot 0.
    store.SetVariable(1000000, 8);
    EXPECT_EQ(store.mapSelfVariables[2][0][0], 8);
}

TEST_F(VariableStoreTest, EveryNumberAccessBelowTheDatabasesConsumesTheOverride)
{
    GameMap.mapId = 1;
    // Map 1 holds 11 and map 7 holds 77 under the same reference, so each later read shows which
    // map was used.
    store.SetVariable(1000003, 11);
    store.mapOverride = 7;
    store.SetVariable(1000003, 77);

    store.mapOverride = 7;
    EXPECT_EQ(store.GetVariable(5), 5);  // a literal consumes it too
    // The literal consumed the override, so this read uses map 1.
    EXPECT_EQ(store.GetVariable(1000003), 11);

    store.mapOverride = 7;
    EXPECT_EQ(store.GetStringVariable(3000000), "");  // leaves it alone
    // GetVariableAddress leaves the override in place too, so the next read still sees map 7.
    EXPECT_EQ(store.GetVariableAddress(2000000, -1), &store.numberSets[0][0]);
    EXPECT_EQ(store.GetVariable(1000003), 77);

    store.mapOverride = 7;
    store.SetStringVariable(3000000, nullptr, "x");  // drops it unused
    EXPECT_EQ(store.GetVariable(1000003), 11);

    store.mapOverride = 7;
    EXPECT_EQ(store.GetVariable(1200000000), 0);  // database references keep it
    EXPECT_EQ(store.mapOverride, 7);
}

TEST_F(VariableStoreTest, NoMapMeansNoMapSelfVariables)
{
    // With mapId -1 a map-self write stores nothing and a read gives 0.
    GameMap.mapId = -1;
    store.SetVariable(1000010, 3);
    EXPECT_TRUE(store.mapSelfVariables.empty());
    EXPECT_EQ(store.GetVariable(1000010), 0);
}

TEST_F(VariableStoreTest, CommonSelfNumbersNeverGrowAndTextSlotsRefuseNumbers)
{
    // 15000203 is common event 2, slot 3, and 15000299 slot 99; event 3 lies past the three
    // events, so its write is dropped and reads 0, with no report and no growth.
    store.SetVariable(15000203, 6);
    store.SetVariable(15000299, 7);
    store.SetVariable(15000300, 8);  // common event 3 does not exist
    EXPECT_EQ(store.GetVariable(15000203), 6);
    EXPECT_EQ(store.GetVariable(15000299), 7);
    EXPECT_EQ(store.GetVariable(15000300), 0);
    EXPECT_EQ(store.commonSelfNumbers.size(), 3u);
    EXPECT_TRUE(TakeReports().empty());

    // Slot 5 is the first text slot; a number there is refused with a report of the message, the
    // point and the reference.
    store.SetVariable(15000205, 1);
    EXPECT_EQ(TakeReports(),
              std::vector<std::string>{std::string(SystemMessage("整数をコモンセルフの文字列域に代入しようとしました")) + "|" +
                                       Point() + "|15000205"});
    EXPECT_EQ(store.GetVariable(15000205), 0);
}

TEST_F(VariableStoreTest, ReportsNameTheFaultInTheirOwnLineOrder)
{
    struct Case {
        const char* name;
        void (*run)(VariableStore&);
        std::vector<std::string> lines;  // "<point>": the processing point; "*": any text
    };
    const Case cases[] = {
        {"normal set too small", [](VariableStore& s) { s.SetVariable(2000500, 1); },
         {"<point>", "Error: the following variables are unsecured, please increase the normal variable size by 501",
          "2000500"}},
        {"spare set too small", [](VariableStore& s) { s.SetVariable(2200004, 1); },
         {"<point>", "*", "2200004"}},
        {"number read of a string variable", [](VariableStore& s) { EXPECT_EQ(s.GetVariable(3000001), -1); },
         {"Call ID at the time of the call variables is inappropriate => ID 3000001", "<point>", ""}},
        {"invalid number", [](VariableStore& s) { s.SetVariable(1250000000, 4); },
         {"Storage loc 1250000000  Substitute  4  Variable Process error, unable to replace", "<point>", ""}},
        {"invalid number above the system database", [](VariableStore& s) { s.SetVariable(1400000000, -2); },
         {"Storage loc 1400000000  Substitute  -2  Variable Process error, unable to replace", "<point>", ""}},
        {"old common self read", [](VariableStore& s) { EXPECT_EQ(s.GetVariable(1500001), 0); },
         {"*", "<point>", ""}},
        {"old common self text read", [](VariableStore& s) { EXPECT_EQ(s.GetStringVariable(1500001), "<<ERROR>>"); },
         {"*", "<point>", ""}},
        {"old common self text write", [](VariableStore& s) { s.SetStringVariable(1599999, nullptr, "t"); },
         {"*", "<point>", ""}},
        {"text into a common number self", [](VariableStore& s) { s.SetStringVariable(15000310, nullptr, "t"); },
         {"*", "<point>", "*"}},
        {"text into a number variable", [](VariableStore& s) { s.SetStringVariable(9190009, nullptr, "t"); },
         {"*", "<point>", ""}},
    };
    // Each case must leave exactly one report of three lines. Set-size errors put the point first
    // and the reference last; the other faults put their message first, the point second and an
    // empty or any third line.
    for (const Case& c : cases) {
        c.run(store);
        const std::vector<std::string> reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        std::vector<std::string> lines;
        std::string rest = reports[0];
        // Splits on '|': each separator found ends one line and is erased with it, and what
        // remains is the last line.
        for (size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1)) lines.push_back(rest.substr(0, at));
        lines.push_back(rest);
        ASSERT_EQ(lines.size(), 3u) << c.name << ": " << reports[0];
        for (size_t i = 0; i < 3; ++i) {
            if (c.lines[i] == "*") continue;
            const std::string expected = c.lines[i] == "<point>" ? Point() : c.lines[i];
            EXPECT_EQ(lines[i], expected) << c.name << " line " << i;
        }
    }
    // None of the refused writes grew set 0 or the common text selves.
    EXPECT_EQ(store.numberSets[0].size(), 500u);
    EXPECT_EQ(store.commonSelfStrings.size(), 3u);
}

TEST_F(VariableStoreTest, StringVariablesAndCommonTextSelvesGrowOnWrite)
{
    // 3000010 grows the string list to 11 with empty strings before it; 3000011, past the end,
    // reads empty.
    store.SetStringVariable(3000010, nullptr, "abc");
    ASSERT_EQ(store.stringVariables.size(), 11u);
    EXPECT_EQ(store.stringVariables[0], "");
    EXPECT_EQ(store.GetStringVariable(3000010), "abc");
    EXPECT_EQ(store.GetStringVariable(3000011), "");

    // 15000205 is common event 2's text slot 5, stored at commonSelfStrings[2][0].
    store.SetStringVariable(15000205, nullptr, "self");
    EXPECT_EQ(store.commonSelfStrings[2][0], "self");
    EXPECT_EQ(store.GetStringVariable(15000205), "self");
    EXPECT_EQ(store.GetStringVariable(15000209), "");
    store.SetStringVariable(15000607, nullptr, "far");  // beyond the common events: text rows only
    // Event 6's slot 7 is text index 2, so that row grows to 3 and the list to 7 rows, while the
    // number selves stay at 3.
    ASSERT_EQ(store.commonSelfStrings.size(), 7u);
    EXPECT_EQ(store.commonSelfStrings[6].size(), 3u);
    EXPECT_EQ(store.commonSelfNumbers.size(), 3u);
    EXPECT_EQ(store.GetStringVariable(15000607), "far");
    EXPECT_EQ(store.GetStringVariable(15000507), "");

    // Number references read as texts give "<<ERROR>>" without a report.
    for (int32_t reference : {5, 999999, 2000000, 15000210, 1000000}) {
        EXPECT_EQ(store.GetStringVariable(reference), "<<ERROR>>") << reference;
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(VariableStoreTest, RandomReferencesStayInTheirRange)
{
    // 8000000 + n draws from 0 to n inclusive, so n = 0 always gives 0; 200 rounds give a value
    // outside either range many chances to show.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(store.GetVariable(8000000), 0);
        const int32_t v = store.GetVariable(8000009);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 9);
        const int32_t wide = store.GetVariable(8999999);
        EXPECT_GE(wide, 0);
        EXPECT_LE(wide, 999999);
    }
}

TEST_F(VariableStoreTest, AddressesPointAtTheStorageThatReadsUse)
{
    struct Case {
        int32_t reference;
        int32_t common;
        int32_t* expected;
    };
    // A pointer comes back only for number cells that exist: set slots, common selves 1600000 + n
    // with n a number slot and a valid common index, and 15000xxx number selves unless common is
    // -1. Texts, missing cells, literals, map selves, string and special values, random references
    // and, on the fixture's empty database, 1100000000 give nullptr.
    const Case cases[] = {
        {2000000, -1, &store.numberSets[0][0]},
        {2000499, 0, &store.numberSets[0][499]},
        {2100009, 0, &store.numberSets[1][9]},
        {2000500, 0, nullptr},
        {2200000, 0, nullptr},
        {1600003, 2, &store.commonSelfNumbers[2][3]},
        {1600099, 1, &store.commonSelfNumbers[1][99]},
        {1600005, 1, nullptr},
        {1600003, -1, nullptr},
        {1600003, 3, nullptr},
        {15000204, 0, &store.commonSelfNumbers[2][4]},
        {15000204, -1, nullptr},
        {15000207, 0, nullptr},
        {15000300, 0, nullptr},
        {5, 0, nullptr}, {1000000, 0, nullptr}, {3000000, 0, nullptr}, {9000000, 0, nullptr},
        {8000005, 0, nullptr}, {1100000000, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.GetVariableAddress(c.reference, c.common), c.expected) << c.reference << " in " << c.common;
    }
    *store.GetVariableAddress(15000204, 0) = 12;
    EXPECT_EQ(store.GetVariable(15000204), 12);
    // The kept pointer still reaches slot 10 after map-self and string storage have grown.
    int32_t* kept = store.GetVariableAddress(2000010, 0);
    store.SetVariable(1000999, 1);
    store.SetStringVariable(3000100, nullptr, "grow");
    store.SetVariable(2000010, 3);
    EXPECT_EQ(*kept, 3);  // growth elsewhere never moves a number cell
}

} // namespace

namespace {

// One type 0 with a number item (slot 0) and a text item (slot 0), and
// `rows` rows.
Database SmallDatabase(int32_t kind, size_t rows)
{
    // Each row holds one number 0 and one empty text, matching the type's two item codes.
    Database db;
    db.kind = kind;
    db.typeData.resize(1);
    db.typeData[0].itemCodes = {NUMBER_ITEM_BASE, STRING_ITEM_BASE};
    db.typeData[0].rows.assign(rows, DatabaseRow{{0}, {std::string()}});
    return db;
}

} // namespace

TEST_F(VariableStoreTest, DatabaseCellsReadAndWriteThroughTheirRanges)
{
    UserDatabase = SmallDatabase(DATABASE_KIND_USER, 2);
    ChangeableDatabase = SmallDatabase(DATABASE_KIND_CHANGEABLE, 2);
    SystemDatabase.typeData[0] = SmallDatabase(DATABASE_KIND_SYSTEM, 2).typeData[0];

    struct Case {
        int32_t base;
        Database* db;
    };
    // The same walk runs on the user (1000000000), changeable (1100000000) and system (1300000000)
    // bases.
    for (const Case& c : {Case{1000000000, &UserDatabase}, Case{1100000000, &ChangeableDatabase},
                          Case{1300000000, &SystemDatabase}}) {
        store.mapOverride = 7;
        store.SetVariable(c.base + 100, 42);  // type 0, data 1, item 0
        EXPECT_EQ(c.db->typeData[0].rows[1].numbers[0], 42) << c.base;
        EXPECT_EQ(store.GetVariable(c.base + 100), 42) << c.base;
        EXPECT_EQ(store.mapOverride, 7) << "database cells leave the map choice alone";
        EXPECT_TRUE(store.IsNumberReference(c.base + 100));
        EXPECT_FALSE(store.IsNumberReference(c.base + 101)) << "a text item";
        EXPECT_FALSE(store.IsNumberReference(c.base + 2000000)) << "a missing type counts as a text";

        store.SetStringVariable(c.base + 101, nullptr, "name");
        EXPECT_EQ(store.GetStringVariable(c.base + 101), "name");
        EXPECT_EQ(c.db->typeData[0].rows[1].strings[0], "name");

        // A write beyond the rows grows the database to the data number.
        store.SetVariable(c.base + 500, 9);
        // Data 5 needs rows 0 to 5, so the count becomes 6, and the new cell reads and addresses
        // as 9.
        EXPECT_EQ(c.db->GetDataCount(0), 6) << c.base;
        EXPECT_EQ(store.GetVariable(c.base + 500), 9);
        EXPECT_EQ(*store.GetVariableAddress(c.base + 500, -1), 9);
        EXPECT_TRUE(TakeReports().empty());
    }
    store.mapOverride = -1;

    // Only a read of the game's changeable database makes rows.
    EXPECT_EQ(store.GetVariable(1000000900), 0);
    EXPECT_EQ(UserDatabase.GetDataCount(0), 6);
    platform::ClearLog();
    EXPECT_EQ(store.GetVariable(1100000900), 0);
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 10);
    EXPECT_EQ(store.GetStringVariable(1100001001), "");
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 11);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(VariableStoreTest, CallersChangeableDatabaseTakesTheGlobalsPlace)
{
    ChangeableDatabase = SmallDatabase(DATABASE_KIND_CHANGEABLE, 1);
    Database saved = SmallDatabase(DATABASE_KIND_CHANGEABLE, 1);
    // Passing &saved routes changeable references to it; the global database keeps its 0 and its
    // empty text.
    store.SetVariable(1100000000, 5, &saved);
    store.SetStringVariable(1100000001, &saved, "kept");
    EXPECT_EQ(store.GetVariable(1100000000, &saved), 5);
    EXPECT_EQ(store.GetStringVariable(1100000001, &saved), "kept");
    EXPECT_EQ(ChangeableDatabase.typeData[0].rows[0].numbers[0], 0);
    EXPECT_EQ(ChangeableDatabase.typeData[0].rows[0].strings[0], "");
    // A read of a slot's database beyond its rows does not grow it.
    platform::ClearLog();
    // Data 3 of a one-row database passed by the caller: the read leaves it at one row.
    store.GetVariable(1100000300, &saved);
    EXPECT_EQ(saved.GetDataCount(0), 1);
}

TEST_F(VariableStoreTest, DatabaseWritesOfTheWrongKindReportAndStoreNothing)
{
    UserDatabase = SmallDatabase(DATABASE_KIND_USER, 1);
    ChangeableDatabase = SmallDatabase(DATABASE_KIND_CHANGEABLE, 1);
    SystemDatabase.typeData[0] = SmallDatabase(DATABASE_KIND_SYSTEM, 1).typeData[0];
    struct Case {
        const char* name;
        void (*run)(VariableStore&);
        std::string first;  // the first line; the second is the point
        std::string third;
    };
    const Case cases[] = {
        {"number into a user text item", [](VariableStore& s) { s.SetVariable(1000000001, 3); },
         "attempt was made to assign a string variable in the storage location of the user DB variable",
         "Storage loc  1000000001"},
        {"number into a missing item", [](VariableStore& s) { s.SetVariable(1300000050, 3); }, "*",
         "Storage loc  1300000050"},
        {"text into a changeable number item", [](VariableStore& s) { s.SetStringVariable(1100000400, nullptr, "x"); },
         "attempt was made to assign a string in place to store the variable DB", "Storage loc  1100000400"},
        {"text into a missing item", [](VariableStore& s) { s.SetStringVariable(1000000099, nullptr, "x"); }, "*",
         "Storage loc  1000000099"},
    };
    // Each refusal leaves one report whose middle part contains the point and whose last line is
    // "Storage loc  " with the reference.
    for (const Case& c : cases) {
        c.run(store);
        const std::vector<std::string> reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u) << c.name;
        const std::string& r = reports[0];
        if (c.first != "*") {
            EXPECT_EQ(r.substr(0, r.find('|')), c.first) << c.name;
        }
        std::string point(1, '|');
        (point += Point()) += '|';
        EXPECT_NE(r.find(point), std::string::npos) << c.name << ": " << r;
        EXPECT_EQ(r.substr(r.rfind('|') + 1), c.third) << c.name;
    }
    // The refused text write still grew the changeable database to its row.
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 5);
    // The user text and system number the refused cases aimed at stay empty and 0.
    EXPECT_EQ(UserDatabase.typeData[0].rows[0].strings[0], "");
    EXPECT_EQ(SystemDatabase.typeData[0].rows[0].numbers[0], 0);

    // A text to a missing type: the type report, then the refusal, and no write.
    store.SetStringVariable(1005000001, nullptr, "x");
    // 1005000001 names type 5 of a one-type database; the last report is the refusal and the type
    // list does not grow.
    const std::vector<std::string> reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().substr(reports.back().rfind('|') + 1), "Storage loc  1005000001");
    EXPECT_EQ(UserDatabase.typeData.size(), 1u);
}

namespace {

// Map events with the given ids on the current map, in that order.
void PlaceMapEvents(std::vector<int32_t> ids)
{
    // Clears both lists first and fills them together, so data events and runtime events stay
    // parallel by index.
    GameMap.data.Events.clear();
    GameMap.events.clear();
    for (int32_t id : ids) {
        MapEvent e;
        e.Id = id;
        GameMap.data.Events.push_back(e);
        GameMap.events.emplace_back();
    }
}

} // namespace

TEST_F(VariableStoreTest, CharacterFieldsReachTheHeroFollowersAndMapEvents)
{
    // Event id 4 sits at index 0 and id 0 at index 1, so references reach events by id, not by
    // position.
    PlaceMapEvents({4, 0});

    // Field 0 stores 3 as cellX 6 yet still reads 3 after cellX changes, while field 2 reads cellX
    // itself (7).
    store.SetVariable(9180000, 3);
    EXPECT_EQ(Hero.cellX, 6);
    EXPECT_EQ(store.GetVariable(9180000), 3);
    Hero.cellX = 7;
    EXPECT_EQ(store.GetVariable(9180000), 3);
    EXPECT_EQ(store.GetVariable(9180002), 7);
    store.SetVariable(9180013, 9);  // follower 1, cell y
    EXPECT_EQ(Hero.followers[0].cellY, 9);
    store.SetVariable(9100041, 5);  // event id 4 is the first on the map
    // Field 1 stores 5 as cellY 10, where field 3 above stored 9 unchanged.
    EXPECT_EQ(GameMap.events[0].cellY, 10);
    // 9100004 is event id 0 (index 1), field 4, its height offset.
    store.SetVariable(9100004, 12);
    EXPECT_EQ(store.GetVariable(9100004), 12);
    EXPECT_EQ(GameMap.events[1].heightOffset, 12);

    // Missing characters: a follower beyond five reads -1, a map event 0.
    EXPECT_EQ(store.GetVariable(9180060), -1);
    // Writes to follower 6 and to event 7, neither of which exists, change nothing and report
    // nothing.
    store.SetVariable(9180060, 1);
    EXPECT_EQ(store.GetVariable(9100070), 0);
    store.SetVariable(9100070, 1);
    EXPECT_EQ(store.GetVariable(9190000), 0);

    // Attached graphics keep a byte; the party's also go to the system state.
    store.SetVariable(9180005, 300);
    // 300 keeps one byte, 300 - 256 = 44, while the system state holds the full 300.
    EXPECT_EQ(Hero.shadowOptionBytes[0], 44);
    EXPECT_EQ(SystemState.partyDisplayValue, 300);
    store.SetVariable(9180025, 7);
    EXPECT_EQ(SystemState.followerIds[1], 7);
    // An event without option bytes reads field 5 as 0.
    GameMap.events[1].shadowOptionBytes.clear();
    EXPECT_EQ(store.GetVariable(9100005), 0);

    // Pixel offsets slide the character by the difference.
    Hero.pixelOffsetX = 2;
    // Moving the offset from 2 to 5 leaves movedByPixels at 1, and the new offset reads back.
    store.SetVariable(9180007, 5);
    EXPECT_EQ(Hero.movedByPixels, 1);
    EXPECT_EQ(store.GetVariable(9180007), 5);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(VariableStoreTest, DirectionWritesAvoidDiagonalsWithoutEightDirections)
{
    PlaceMapEvents({0});
    struct Case {
        int32_t reference;
        bool eight;
        int32_t value;
        int16_t faces;
    };
    // Without eight directions the hero and followers turn 7 and 9 into 8 and 3 into 2, and
    // out-of-range values into 2 or 8 (0 gives 2, 12 gives 8), while events turn 7 and 9 into 2.
    // With eight directions diagonals stay (7, 9), but 5 still becomes 2.
    const Case cases[] = {
        {9180006, false, 7, 8}, {9180006, false, 3, 2}, {9180006, false, 0, 2}, {9180006, false, 5, 2},
        {9180006, false, 12, 8}, {9180006, false, 4, 4}, {9180006, true, 7, 7},  {9180006, true, 5, 2},
        {9100006, false, 7, 2}, {9100006, false, 9, 2}, {9100006, false, 6, 6},  {9100006, true, 9, 9},
        {9180016, false, 9, 8},
    };
    for (const Case& c : cases) {
        // Picks the character that the reference names: map event index 0, follower 1, or the
        // hero.
        Game_Character& who = c.reference == 9100006 ? static_cast<Game_Character&>(GameMap.events[0])
                              : c.reference == 9180016 ? Hero.followers[0]
                                                       : static_cast<Game_Character&>(Hero);
        who.eightDirectionFacing = c.eight ? 1 : 0;
        store.SetVariable(c.reference, c.value);
        EXPECT_EQ(who.direction, c.faces) << c.reference << " <- " << c.value << (c.eight ? " (eight)" : "");
    }
}

TEST_F(VariableStoreTest, GraphicNamesAreTheTextFieldOfCharacters)
{
    PlaceMapEvents({3});
    Display.EventGraphicsChanged = 0;
    // Field 9 of a character is its graphic name; a hero write also raises
    // Display.EventGraphicsChanged.
    store.SetStringVariable(9180009, nullptr, "hero.png");
    EXPECT_EQ(Hero.graphicName, "hero.png");
    EXPECT_EQ(store.GetStringVariable(9180009), "hero.png");
    EXPECT_EQ(Display.EventGraphicsChanged, 1);
    store.SetStringVariable(9100039, nullptr, "door.png");
    EXPECT_EQ(GameMap.events[0].graphicName, "door.png");

    // Other fields, missing characters: nothing, without a report.
    store.SetStringVariable(9180008, nullptr, "x");
    store.SetStringVariable(9100049, nullptr, "x");
    store.SetStringVariable(9180069, nullptr, "x");
    // Text on a number field, on event 4 (not placed) or on follower 6 is dropped, and each reads
    // "<<ERROR>>", all without a report.
    EXPECT_EQ(store.GetStringVariable(9180008), "<<ERROR>>");
    EXPECT_EQ(store.GetStringVariable(9180069), "<<ERROR>>");
    EXPECT_EQ(store.GetStringVariable(9100049), "<<ERROR>>");
    EXPECT_TRUE(TakeReports().empty());
    // Field 9 is the text field; field 8 counts as a number.
    EXPECT_FALSE(store.IsNumberReference(9180009));
    EXPECT_TRUE(store.IsNumberReference(9180008));
}
