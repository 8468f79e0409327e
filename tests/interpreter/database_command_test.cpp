// The database commands on the interpreter harness: cells, names and
// counts (250), row insert, remove and copy (252), with the exact lines of
// every report.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_message.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "files/path_utilities.h"
#include "interpreter/database_names.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

// V(n) and S(n) give the numbers of plain variable n and string variable n.
constexpr int32_t V(int n) { return 2000000 + n; }
constexpr int32_t S(int n) { return 3000000 + n; }

// Flag words: value mode | operator << 4 | selector << 8 | direction << 12.
constexpr int32_t Write(int op = 0, int selector = 0) { return (op << 4) | (selector << 8); }
// Read sets bit 12, so the cell is copied into the variable instead of the variable into the cell.
// For example, Read(1) is 0x1010 and Read(0, 1) is 0x1100.
constexpr int32_t Read(int op = 0, int selector = 0) { return (op << 4) | (selector << 8) | 0x1000; }

// A type of `db`: items by kind ('n' number, 't' text), `rows` rows of
// defaults, names as given.
void MakeType(Database& db, int type, const std::string& kinds, int rows, const std::string& name = {},
              std::vector<std::string> itemNames = {}, std::vector<std::string> dataNames = {})
{
    // typeData and typeDefs grow together so both can be indexed by the same type.
    if (db.typeData.size() <= static_cast<size_t>(type)) {
        db.typeData.resize(static_cast<size_t>(type) + 1);
        db.typeDefs.resize(static_cast<size_t>(type) + 1);
    }
    DatabaseTypeData& data = db.typeData[static_cast<size_t>(type)];
    DatabaseTypeDef& def = db.typeDefs[static_cast<size_t>(type)];
    data.itemCodes.clear();
    int numbers = 0, texts = 0;
    // Numbers and texts are numbered separately: "nnt" gives NUMBER_ITEM_BASE + 0,
    // NUMBER_ITEM_BASE + 1 and STRING_ITEM_BASE + 0.
    for (char k : kinds) data.itemCodes.push_back(k == 'n' ? NUMBER_ITEM_BASE + numbers++ : STRING_ITEM_BASE + texts++);
    def.name = name;
    // Name lists are padded or cut to the item and row counts, so callers may pass fewer names
    // than there are items or rows.
    itemNames.resize(kinds.size());
    def.itemNames = itemNames;
    def.itemDefaults.assign(kinds.size(), 0);
    dataNames.resize(static_cast<size_t>(rows));
    def.dataNames = dataNames;
    // Old rows are dropped first so that every row afterwards comes from SetDataCount.
    data.rows.clear();
    db.SetDataCount(type, rows);
}

int32_t& NumberCell(Database& db, int t, int d, int i)
{
    // Precondition: the cell must exist, because the returned address is dereferenced directly.
    return *db.GetNumberAddress(t, d, i);
}

// Reports with the processing point of the moment replaced by "@point".
struct ReportLog {
    explicit ReportLog(Harness& h) : harness(h)
    {
        // Records the processing point at the moment of each report, so report k pairs with
        // points[k].
        h.onReport = [this] { points.push_back(FormatProcessingPoint()); };
    }
    std::vector<std::vector<std::string>> Lines() const
    {
        std::vector<std::vector<std::string>> out;
        for (size_t k = 0; k < harness.reports.size(); ++k) {
            const Report& r = harness.reports[k];
            std::vector<std::string> lines = {r.line1, r.line2, r.line3};
            for (std::string& line : lines) {
                // A line is replaced only when it equals the point recorded for its own report,
                // and empty lines are left alone. Expectations therefore do not depend on how
                // points are formatted.
                if (k < points.size() && !line.empty() && line == points[k]) line = "@point";
            }
            out.push_back(lines);
        }
        return out;
    }
    Harness& harness;
    std::vector<std::string> points;
};

using Lines = std::vector<std::vector<std::string>>;

// Runs `table` once in a map event and once as a prepared common event,
// each in a fresh game made by `setup`.
template <class Setup, class Check>
void InBothForms(const std::vector<Cmd>& table, Setup setup, Check check)
{
    // With prepared false, the table runs as map event 1 within one frame. With prepared true, it
    // is prepared as common event 0 and run to its end. Each pass gets a fresh harness, and setup
    // runs after prepass is set but before the log is hooked in.
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared common event" : "map event");
        Harness h;
        h.prepass = prepared;
        setup(h);
        ReportLog log(h);
        if (prepared) {
            h.SetCommonEvent(0, table);
            ASSERT_TRUE(h.RunCommonEvent(0));
        } else {
            h.AddMapEvent(1, table).startFlag = 1;
            h.RunFrame();
        }
        check(h, prepared, log.Lines());
    }
}

// ---- 250: cells ----

TEST(DatabaseCommand, WritesGoToTheChangeableDatabaseWhateverTheSelector)
{
    // All three databases get a type 3, so a write that reached the wrong one would show up.
    const auto setup = [](Harness&) {
        MakeType(ChangeableDatabase, 3, "nn", 3);
        MakeType(SystemDatabase, 3, "nn", 3);
        MakeType(UserDatabase, 3, "nn", 3);
    };
    for (int selector : {1, 2}) {
        SCOPED_TRACE(selector);
        // Selectors 1 and 2 are both tried, and the constant 7 lands in the changeable database
        // each time.
        InBothForms({{250, {3, 2, 1, Write(0, selector), 7}}}, setup, [](Harness&, bool, const Lines& lines) {
            EXPECT_EQ(NumberCell(ChangeableDatabase, 3, 2, 1), 7);
            EXPECT_EQ(NumberCell(SystemDatabase, 3, 2, 1), 0);
            EXPECT_EQ(NumberCell(UserDatabase, 3, 2, 1), 0);
            EXPECT_TRUE(lines.empty());
        });
    }
}

TEST(DatabaseCommand, ModuloZeroDiffersBetweenPlainAndPreparedAndIntMinOverMinusOneWraps)
{
    const auto setup = [](Harness&) {
        MakeType(ChangeableDatabase, 0, "nnn", 3);
        NumberCell(ChangeableDatabase, 0, 1, 0) = 9;
        NumberCell(ChangeableDatabase, 0, 1, 1) = INT_MIN;
        NumberCell(ChangeableDatabase, 0, 1, 2) = 9;
    };
    // The three cells receive 9 mod 0, INT_MIN / -1 and 9 / 0.
    InBothForms({{250, {0, 1, 0, Write(5), 0}}, {250, {0, 1, 1, Write(4), -1}}, {250, {0, 1, 2, Write(4), 0}}}, setup,
                [](Harness&, bool prepared, const Lines& lines) {
                    // Mod by 0 yields 0 in a map event but 1 in the prepared form. INT_MIN / -1
                    // stays INT_MIN, and division by 0 leaves the cell as it was.
                    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 0), prepared ? 1 : 0);
                    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 1), INT_MIN);
                    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 2), 9);
                    EXPECT_TRUE(lines.empty());
                });
}

TEST(DatabaseCommand, PlainOperatorsOnNumberCellsAndTexts)
{
    struct Case {
        const char* name;
        int32_t flags;
        int32_t cellBefore, variableBefore, cellAfter, variableAfter;
    };
    // Each case writes or reads cell (0, 1, 1) against V(1), whose value is taken from the
    // variable. For example, write += gives 5 + 9 = 14, and write *= wraps because 65536 * 65536
    // is 2^32, which is 0 in 32 bits. Read mod= 0 sets the variable to 0, whereas read /= 0 leaves
    // it at 9, and INT_MIN mod -1 gives 0.
    const std::vector<Case> cases = {
        {"write =", Write(0), 5, 9, 9, 9},      {"write +=", Write(1), 5, 9, 14, 9},
        {"write -=", Write(2), 5, 9, -4, 9},    {"write *=", Write(3), 5, 9, 45, 9},
        {"write /=", Write(4), 50, 9, 5, 9},    {"write /= 0", Write(4), 50, 0, 50, 0},
        {"write mod=", Write(5), 50, 9, 5, 9},  {"write max", Write(6), 5, 9, 9, 9},
        {"write min", Write(7), 5, 9, 5, 9},    {"write operator 8 does nothing", Write(8), 5, 9, 5, 9},
        {"write *= wraps", Write(3), 65536, 65536, 0, 65536},
        {"read =", Read(0), 5, 9, 5, 5},        {"read +=", Read(1), 5, 9, 5, 14},
        {"read /= 0", Read(4), 0, 9, 0, 9},     {"read mod= 0", Read(5), 0, 9, 0, 0},
        {"read mod= -1 of INT_MIN", Read(5), -1, INT_MIN, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        MakeType(ChangeableDatabase, 0, "nn", 3);
        NumberCell(ChangeableDatabase, 0, 1, 1) = c.cellBefore;
        h.SetVar(V(1), c.variableBefore);
        h.AddMapEvent(1, {{250, {0, 1, 1, c.flags, V(1)}}}).startFlag = 1;
        h.RunFrame();
        EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 1), c.cellAfter);
        EXPECT_EQ(h.Var(V(1)), c.variableAfter);
        EXPECT_TRUE(h.reports.empty());
    }

    Harness h;
    MakeType(ChangeableDatabase, 0, "t", 2);
    ChangeableDatabase.SetString(0, 1, 0, "ab");
    h.SetText(S(1), "cd");
    // The first write appends "cd" to "ab", giving "abcd"; the read += then appends the cell to
    // S1, giving "cdabcd". Value mode 2 takes the command's text, and operator 3 on a text leaves
    // "lit" untouched.
    h.AddMapEvent(1, {{250, {0, 1, 0, Write(1), S(1)}},
                      {250, {0, 1, 0, Read(1), S(1)}},
                      {250, {0, 0, 0, Write(0) | 2, 0}, 0, {"lit"}},
                      {250, {0, 0, 0, Write(3) | 2, 0}, 0, {"x"}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(ChangeableDatabase.GetString(0, 1, 0), "abcd");
    EXPECT_EQ(h.Text(S(1)), "cdabcd");
    EXPECT_EQ(ChangeableDatabase.GetString(0, 0, 0), "lit");
    EXPECT_TRUE(h.reports.empty());
}

TEST(DatabaseCommand, CountsOfRowsAndItems)
{
    Harness h;
    ReportLog log(h);
    MakeType(SystemDatabase, 1, "n", 15);
    MakeType(SystemDatabase, 2, "n", 0);
    MakeType(ChangeableDatabase, 0, "nnt", 4);
    h.SetVar(V(2), 77);
    // Data -1 reads counts: item -1 gives the item count and other items give the row count. Type
    // 0 has three items ("nnt"), so V3 = 3, and V4 = 10 + 4 rows = 14 under +=. Read(0, 1) reads
    // types 1 and 2 from the system database, where they were made.
    h.AddMapEvent(1, {{250, {1, -1, 0, Read(0, 1), V(1)}},
                      {250, {2, -1, 0, Read(0, 1), V(2)}},
                      {250, {0, -1, -1, Read(), V(3)}},
                      {250, {0, -1, 0, Read(1), V(4)}},
                      {250, {9, -1, 0, Read(), V(5)}},
                      {250, {-1, 0, -1, Read(), V(6)}}}).startFlag = 1;
    // These values are set so the reads of missing types 9 and -1 can be seen to leave V5 and V6
    // untouched.
    h.SetVar(V(4), 10);
    h.SetVar(V(5), 55);
    h.SetVar(V(6), 66);
    h.RunFrame();
    EXPECT_EQ(h.Var(V(1)), 5);
    EXPECT_EQ(h.Var(V(2)), -11);
    EXPECT_EQ(h.Var(V(3)), 3);
    EXPECT_EQ(h.Var(V(4)), 14);
    EXPECT_EQ(h.Var(V(5)), 55);
    EXPECT_EQ(h.Var(V(6)), 66);
    const Lines expected = {
        {"DB読込 ERROR：読み込もうとしたタイプ番号が存在しません ", "可変DB タイプ9", "@point"},
        {"DB読込 ERROR：読み込もうとしたタイプ番号が存在しません ", "可変DB タイプ-1", "@point"},
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(DatabaseCommand, ResetsRestoreTheLoadedRowsAndDefaults)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 0, "nt", 3);
    ChangeableDatabase.typeDefs[0].itemDefaults = {4, 0};
    MakeType(ChangeableDatabase, 1, "n", 0);
    ChangeableDatabaseLoadedDataCounts = {3, -1};
    ChangeableDatabase.SetDataCount(0, 6);
    for (int d = 0; d < 6; ++d) NumberCell(ChangeableDatabase, 0, d, 0) = 100 + d;
    ChangeableDatabase.SetString(0, 2, 1, "x");
    ChangeableDatabase.SetDataCount(1, 2);
    // Data -2 resets a type to its loaded count with defaults: type 0 drops from 6 rows to 3,
    // numbers return to 4 and texts to empty, and type 1 returns to -1. The missing type 7 is
    // skipped without a report, while the read with data -2 is reported as a negative data number.
    h.AddMapEvent(1, {{250, {0, -2, 0, Write(), 0}},
                      {250, {1, -2, 0, Write(), 0}},
                      {250, {7, -2, 0, Write(), 0}},
                      {250, {0, 5, -2, Write(), 0}},
                      {250, {0, -2, 0, Read(), V(1)}}}).startFlag = 1;
    h.RunFrame();
    ASSERT_EQ(ChangeableDatabase.GetDataCount(0), 3);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(NumberCell(ChangeableDatabase, 0, d, 0), 4);
    EXPECT_EQ(ChangeableDatabase.GetString(0, 2, 1), "");
    EXPECT_EQ(ChangeableDatabase.GetDataCount(1), -1);
    const Lines expected = {{"DB操作：データ番号がマイナスです！ => データ -2", "@point", ""}};
    EXPECT_EQ(log.Lines(), expected);

    // Item -2 resets the one row.
    ChangeableDatabase.SetDataCount(0, 3);
    NumberCell(ChangeableDatabase, 0, 1, 0) = 9;
    NumberCell(ChangeableDatabase, 0, 2, 0) = 9;
    h.AddMapEvent(2, {{250, {0, 1, -2, Write(), 0}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 0), 4);
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 2, 0), 9);
}

TEST(DatabaseCommand, NamesOfTypesRowsAndItems)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 0, "nnnnn", 3, "Hero", {"a", "b", "c", "d", "HP\\d[10]"}, {"Ann", "Bob", "Cy"});
    MakeType(ChangeableDatabase, 1, "n", 1, "Other", {"a\\d[x"}, {"Zed"});
    // Builds the name lookup tables from the names MakeType stored; the name reads and by-name
    // lookups below use them.
    BuildDatabaseNameMaps();
    NumberCell(ChangeableDatabase, 0, 1, 3) = 42;
    const std::vector<std::string> names = {"", "Hero", "Bob", "d"};
    // Data -3 and item -3 ask for names rather than cells. Bits 0x10000, 0x20000 and 0x40000 find
    // the type, data and item by the names in texts 1, 2 and 3. So 0x30000 finds type and data,
    // and 0x70000 finds all three.
    h.AddMapEvent(1, {{250, {0, -3, 4, Read(), S(1)}, 0},                         // item 4's name by number
                      {250, {1, -3, 0, Read(), S(2)}, 0},                         // a "\d[" without "]"
                      {250, {0, -3, -3, Read(), S(3)}, 0},                        // type name
                      {250, {0, 2, -3, Read(), S(4)}, 0},                         // data name
                      {250, {0, -3, -3, Read() | 0x10000, V(1)}, 0, {"", "Other", "", ""}},  // type number
                      {250, {0, 0, -3, Read() | 0x30000, V(2)}, 0, names},        // data number by name
                      {250, {0, -3, 0, Read() | 0x50000, V(3)}, 0, names},        // item number by name
                      {250, {0, 0, 0, Read() | 0x70000, V(4)}, 0, names},         // a cell by names
                      {250, {0, 0, 0, Read() | 0x70000, V(5)}, 0, {"", "Hero", "Bob"}},  // names ignored
                      {250, {0, 0, 0, Read() | 0x10000, V(6)}, 0, {"", "Nope", "", ""}},
                      {250, {0, 0, 0, Read() | 0x20000, V(6)}, 0, {"", "", "Nobody", ""}},
                      {250, {0, 1, 0, Read() | 0x40000, V(6)}, 0, {"", "", "", "zz"}},
                      {250, {0, 1, 3, 0x2000 | 0x10000, V(7)}, 0, {"", "Nope", "", ""}},
                      {250, {0, 1, 3, 0x2000 | 0x70000, V(7)}, 0, names},
                      {250, {0, -3, -3, Read(), V(8)}, 0},
                      {250, {0, -3, -3, Read() | 0x10000, S(5)}, 0, {"", "Hero", "", ""}}}).startFlag = 1;
    // V5 starts at 1 so the read of cell (0, 0, 0) shows up as 0.
    h.SetVar(V(5), 1);
    h.RunFrame();
    // "HP\d[10]" on item 4 gives 10 + 4 = 14. Bob is data 1 and d is item 3, so the cell found by
    // names is (0, 1, 3), which holds 42.
    EXPECT_EQ(h.Text(S(1)), "HP14");
    EXPECT_EQ(h.Text(S(2)), "a[x");
    EXPECT_EQ(h.Text(S(3)), "Hero");
    EXPECT_EQ(h.Text(S(4)), "Cy");
    EXPECT_EQ(h.Var(V(1)), 1);
    EXPECT_EQ(h.Var(V(2)), 1);
    EXPECT_EQ(h.Var(V(3)), 3);
    EXPECT_EQ(h.Var(V(4)), 42);
    EXPECT_EQ(h.Var(V(5)), 0);  // cell (0, 0, 0) by its numbers
    EXPECT_EQ(h.Var(V(6)), 0);
    EXPECT_EQ(h.Var(V(7)), 0);  // direction 2 only looks names up
    const Lines expected = {
        {"【DB操作】 以下のタイプ名は存在しません", "Nope", "@point"},
        {"【DB操作】 タイプ0  には以下のデータ名は存在しません", "Nobody", "@point"},
        {"【DB操作】 タイプ0 データ1 には以下の項目名は存在しません", "zz", "@point"},
        {"【DB操作】 以下のタイプ名は存在しません", "Nope", "@point"},
        {"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を2000008に)", "@point", ""},
        {"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました", "@point", ""},
    };
    // The last two reports come from reading a type name into V8 and a type number into S5, each
    // the wrong kind of target.
    EXPECT_EQ(log.Lines(), expected);
}

TEST(DatabaseCommand, ItemNameNumbering)
{
    struct Case {
        const char* name;
        int32_t item;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"HP\\d[10]", 4, "HP14"},  {"a\\d[x", 4, "a[x"},        {"\\d[1]-\\d[2]", 3, "4-5"},
        {"\\d[ -7z]", 2, "-5"},    {"\\d[]", 6, "6"},           {"\\\\d[1]", 1, "\\2"},
        {"\\d\\d[", 0, "["},    {"x\\d[\\d[1]]", 4, "x4]"},  {"plain", 9, "plain"},
    };
    // The number inside \d[...] is added to the item number, so "\d[1]-\d[2]" on item 3 gives 4-5.
    // "\d[]" reads as 0, so item 6 gives 6. In "x\d[\d[1]]" the first ] closes the bracket and the
    // text before it reads as 0, giving 4 and leaving the last ].
    for (const Case& c : cases) EXPECT_EQ(NumberItemName(c.name, c.item), c.expected) << c.name;
}

TEST(DatabaseCommand, KindMismatchesAndNegativeNumbersAreReportedAndStoreNothing)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 0, "nt", 3);
    h.SetText(S(1), "txt");
    h.SetVar(V(3), S(1));
    // Value mode 1 goes through V3, which holds S(1)'s number, so the text "txt" is what would
    // reach a number cell. Cell (0, 1, 1) appears in the reports as address 1100000101.
    h.AddMapEvent(1, {{250, {0, 1, 0, Write(), S(1)}},       // ERROR1
                      {250, {0, 1, 1, Write(), V(1)}},       // ERROR2
                      {250, {0, 1, 0, Write() | 1, V(3)}},   // ERROR3.5
                      {250, {0, 1, 1, Write() | 1, V(4)}},   // ERROR4 (v4 holds 0, a number)
                      {250, {0, 1, 0, Write() | 2, 0}},      // ERROR5
                      {250, {0, 1, 0, Read(), S(2)}},        // ERROR6
                      {250, {0, 1, 1, Read(), V(2)}},        // ERROR7
                      {250, {-1, -4, -5, Write(), 1}},
                      {250, {-1, -4, -5, Read(), V(2)}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 0), 0);
    EXPECT_EQ(ChangeableDatabase.GetString(0, 1, 1), "");
    EXPECT_EQ(h.Text(S(2)), "");
    EXPECT_EQ(h.Var(V(2)), 0);
    // Each negative type, data and item number is reported on its own, three times for the write
    // and three for the read, and nothing is stored.
    const Lines expected = {
        {"DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました", "@point", ""},
        {"DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました", "@point", "1100000101"},
        {"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました", "代入先 1100000100", "@point"},
        {"DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました", "@point", ""},
        {"DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました", "@point", ""},
        {"DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました", "代入先 3000002 代入元 1100000100", "@point"},
        {"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (1100000101を2000002に)", "@point", ""},
        {"DB操作：タイプ番号がマイナスです！", "-1", "@point"},
        {"DB操作：データ番号がマイナスです！ => データ -4", "@point", ""},
        {"DB操作：内容番号がマイナスです！", "-5", "@point"},
        {"DB操作：タイプ番号がマイナスです！", "@point", ""},
        {"DB操作：データ番号がマイナスです！ => データ -4", "@point", ""},
        {"DB操作：内容番号がマイナスです！", "@point", ""},
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(DatabaseCommand, SelectorsAboveTwoDoNothing)
{
    Harness h;
    MakeType(ChangeableDatabase, 0, "n", 2);
    h.SetVar(V(1), 5);
    // Selector 3 on a write, 15 on a read and 4 with a name lookup all do nothing. Not even the
    // missing type name "Nope" is reported, so the selector is checked before any names are looked
    // up.
    h.AddMapEvent(1, {{250, {0, 1, 0, Write(0, 3), 7}},
                      {250, {0, 1, 0, Read(0, 15), V(1)}},
                      {250, {9, 1, 0, Write(0, 4) | 0x10000, 7}, 0, {"", "Nope", "", ""}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 0), 0);
    EXPECT_EQ(h.Var(V(1)), 5);
    EXPECT_TRUE(h.reports.empty());
}

TEST(DatabaseCommand, APreparedCommandStillMarkedAsTheCommandRunsItsPreparedForm)
{
    Harness h;
    h.prepass = true;
    MakeType(ChangeableDatabase, 0, "nn", 3);
    h.SetVar(V(1), 0);
    h.SetCommonEvent(0, {{250, {0, 1, 1, Write(5), V(1)}}});
    // Start prepares the table and replaces code 250 with 250100. Putting 250 back shows that the
    // prepared form still runs.
    h.Start();
    EventCommand& c = CommonEventList[0].Commands[0];
    ASSERT_EQ(c.Numbers[0], 250100);
    c.Numbers[0] = 250;
    NumberCell(ChangeableDatabase, 0, 1, 1) = 9;
    ASSERT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 1, 1), 1);  // mod 0 of the prepared form
}

TEST(DatabaseCommand, CellsNoReferenceCanNameAreNeverTouched)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 3, "nn", 4);
    h.SetVar(V(1), 5);
    // Cell addresses are 1100000000 + type * 1000000 + data * 100 + item, and each of these writes
    // overflows its field. (3, 2, 150) gives 1103000350, and (3, 10000, 1) gives 1104000001. Type
    // 5000 gives 5000 * 1000000 = 5,000,000,000, which wraps in 32 bits to 705032704, plus 201.
    h.AddMapEvent(1, {{250, {3, 2, 150, Write(), 7}},
                      {250, {5000, 2, 1, Write(), 8}},
                      {250, {3, 10000, 1, Write(), 9}},
                      {250, {3, 2, 150, Read(), V(1)}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(ChangeableDatabase.GetDataCount(3), 4);
    for (const DatabaseRow& row : ChangeableDatabase.typeData[3].rows) EXPECT_EQ(row.numbers, (std::vector<int32_t>{0, 0}));
    // The read past the items leaves V1 at 5 and, unlike the three writes, adds no report.
    EXPECT_EQ(h.Var(V(1)), 5);
    const Lines expected = {
        {"格納先 1103000350 代入値 7  変数処理:エラー、代入できません", "@point", ""},
        {"格納先 " + std::to_string(static_cast<int32_t>(1100000000u + 705032704u + 201u)) + " 代入値 8  変数処理:エラー、代入できません",
         "@point", ""},
        {"格納先 1104000001 代入値 9  変数処理:エラー、代入できません", "@point", ""},
    };
    EXPECT_EQ(log.Lines(), expected);
}

// ---- 252: insert, remove, copy ----

constexpr int32_t INSERT = 0x0000;
// Bits 12 and 13 of the flag word choose insert (0), remove or copy.
constexpr int32_t REMOVE = 0x1000;
constexpr int32_t COPY = 0x2000;

TEST(DatabaseRows, InsertStopsAtTenThousandRowsCountingTheGrowthToThePosition)
{
    struct Case {
        const char* name;
        int rows;
        int32_t data, n;
        int rowsAfter;
    };
    // Each case inserts n rows at position data into a type with rows rows. Rows past the end are
    // filled up to the position first, and that growth counts toward the 10,000 cap. So 4 rows
    // with 2 at position 10 gives 12, and 5 rows with 5000 at position 9000 stops at 10000. A
    // position of 2e9 or exactly 10,000 inserts nothing, while a count of 2e9 is cut to the cap.
    const std::vector<Case> cases = {
        {"into 9,998 rows", 9998, 3, 5, 10000},
        {"far past the end", 5, 9000, 5000, 10000},
        {"just past the end", 4, 10, 2, 12},
        {"none", 4, 1, 0, 4},
        {"position 2e9", 4, V(9), 5, 4},
        {"count 2e9", 4, 1, V(9), 10000},
        {"at 10,000", 4, 10000, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        MakeType(ChangeableDatabase, 2, "n", c.rows);
        // V(9) is read as a variable, so the commands receive 2,000,000,000.
        h.SetVar(V(9), 2000000000);
        h.AddMapEvent(1, {{252, {2, c.data, 0, INSERT, c.n}}}).startFlag = 1;
        h.RunFrame();
        EXPECT_EQ(ChangeableDatabase.GetDataCount(2), c.rowsAfter);
        EXPECT_TRUE(h.reports.empty());
    }
}

TEST(DatabaseRows, InsertedRowsTakeDefaultsAndMoveTheNames)
{
    Harness h;
    MakeType(ChangeableDatabase, 0, "n", 3, "T", {"v"}, {"a", "b", "c"});
    ChangeableDatabase.typeDefs[0].itemDefaults = {8};
    for (int d = 0; d < 3; ++d) NumberCell(ChangeableDatabase, 0, d, 0) = d;
    BuildDatabaseNameMaps();
    // Two default rows (value 8) go in at position 1, pushing the old rows 1 and 2 down to 3 and
    // 4. The name map follows, so "b" moves from 1 to 3.
    h.AddMapEvent(1, {{252, {0, 1, 0, INSERT, 2}}}).startFlag = 1;
    h.RunFrame();
    ASSERT_EQ(ChangeableDatabase.GetDataCount(0), 5);
    std::vector<int32_t> cells;
    for (int d = 0; d < 5; ++d) cells.push_back(NumberCell(ChangeableDatabase, 0, d, 0));
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 8, 8, 1, 2}));
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "b"), 3);
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "a"), 0);
}

TEST(DatabaseRows, RemoveTakesRowsOutUpToTheEndAndLeavesTheDataNames)
{
    {
        Harness h;
        MakeType(ChangeableDatabase, 0, "n", 6);
        for (int d = 0; d < 6; ++d) NumberCell(ChangeableDatabase, 0, d, 0) = d;
        // Removing 10 rows from row 3 of 6 removes only rows 3 to 5. A count of 0 and a start past
        // the end change nothing.
        h.AddMapEvent(1, {{252, {0, 3, 0, REMOVE, 10}}, {252, {0, 1, 0, REMOVE, 0}}, {252, {0, 9, 0, REMOVE, 1}}}).startFlag = 1;
        h.RunFrame();
        ASSERT_EQ(ChangeableDatabase.GetDataCount(0), 3);
        EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 2, 0), 2);
        EXPECT_TRUE(h.reports.empty());
    }
    Harness h;
    MakeType(ChangeableDatabase, 0, "n", 5, "T", {"v"}, {"r0", "r1", "r2", "r3", "r4"});
    for (int d = 0; d < 5; ++d) NumberCell(ChangeableDatabase, 0, d, 0) = d;
    BuildDatabaseNameMaps();
    h.AddMapEvent(1, {{252, {0, 2, 0, REMOVE, 1}}}).startFlag = 1;
    h.RunFrame();
    ASSERT_EQ(ChangeableDatabase.GetDataCount(0), 4);
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 2, 0), 3);
    // The name map drops r2 and shifts r3 to 2, but the type's list of data names still holds r2
    // at position 2.
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "r2"), -1);
    EXPECT_EQ(ChangeableDatabase.GetDataName(0, 2), "r2");
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "r3"), 2);
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "r1"), 1);
}

TEST(DatabaseRows, CopyGrowsTheTargetAndRefusesAMissingSource)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 0, "nt", 5);
    NumberCell(ChangeableDatabase, 0, 1, 0) = 11;
    ChangeableDatabase.SetString(0, 1, 1, "one");
    // The first command copies row 1 to row 20, growing the type to 21 rows with row 1's number
    // and text.
    h.AddMapEvent(1, {{252, {0, 20, 0, COPY, 1}},
                      {252, {0, 2, 0, COPY, -3}},          // a negative source is row 0
                      {252, {0, 2, 0, COPY, 21}},          // past the rows
                      {252, {0, 10000, 0, COPY, 1}},       // past the row limit
                      {252, {0, V(9), 0, COPY, 1}},        // row 2e9
                      {252, {7, 0, 0, COPY, 0}}})          // a missing type
        .startFlag = 1;
    h.SetVar(V(9), 2000000000);
    h.RunFrame();
    ASSERT_EQ(ChangeableDatabase.GetDataCount(0), 21);
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 20, 0), 11);
    EXPECT_EQ(ChangeableDatabase.GetString(0, 20, 1), "one");
    EXPECT_EQ(NumberCell(ChangeableDatabase, 0, 2, 0), 0);
    const std::vector<std::string> refused = {"「このイベント」のID番号のイベントが見つかりません。", "@point", ""};
    // The copy from -3 copies row 0 without a report. The four other copies are each refused with
    // the same report.
    EXPECT_EQ(log.Lines(), (Lines{refused, refused, refused, refused}));
}

TEST(DatabaseRows, OnlyTheChangeableDatabaseAndNamedRowsOfIt)
{
    Harness h;
    ReportLog log(h);
    MakeType(ChangeableDatabase, 0, "n", 5, "Bag", {"v"}, {"a", "b", "c", "d", "e"});
    MakeType(ChangeableDatabase, 1, "n", 2);
    BuildDatabaseNameMaps();
    // Selector bits 0x100 and 0x200 name another database and are refused. With names, the type
    // number 9 is ignored and "Bag" row "d" is removed, which moves "e" to 3.
    h.AddMapEvent(1, {{252, {0, 1, 0, COPY | 0x100, 0}},
                      {252, {0, 1, 0, INSERT | 0x200, 1}},
                      {252, {9, 0, 0, REMOVE | 0x30000, 1}, 0, {"", "Bag", "d", ""}},
                      {252, {0, 0, 0, REMOVE | 0x10000, 1}, 0, {"", "Sack", "", ""}},
                      {252, {0, 0, 0, REMOVE | 0x20000, 1}, 0, {"", "", "zz", ""}},
                      {252, {7, 0, 0, INSERT, 2}},
                      {252, {-1, -2, 0, INSERT, 2}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 4);
    EXPECT_EQ(FindDatabaseDataByName(0, 0, "e"), 3);
    EXPECT_EQ(ChangeableDatabase.typeData.size(), 2u);
    const std::vector<std::string> onlyChangeable = {"DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません",
                                                     "@point", ""};
    const Lines expected = {
        onlyChangeable,
        onlyChangeable,
        {"【DB操作】 以下のタイプ名は存在しません", "Sack", "@point"},
        {"【DB操作】 タイプ0  には以下のデータ名は存在しません", "zz", "@point"},
        {"このDBにタイプ7は存在しません、対象DBを間違えていないかご確認下さい", "@point", ""},
        {"DB操作：タイプ番号がマイナスです！", "@point", ""},
        {"DB操作：データ番号がマイナスです！ => データ -2", "@point", ""},
    };
    EXPECT_EQ(log.Lines(), expected);
}

// ---- Rows moving under a prepared reader ----

// Script paths resolve in the harness's game folder while it lives.
struct FileLayerFolderScope {
    // Saves the program folder, points it at the harness's game folder and restores it when the
    // scope ends, so rows.csv below resolves there.
    FileLayerFolderScope() : saved(GetExeFolderUtf8()) { SetExeFolder(ExeFolder); }
    ~FileLayerFolderScope() { SetExeFolder(saved); }
    std::string saved;
};

TEST(DatabaseRows, APreparedReaderFollowsRowsInsertedRemovedAndImported)
{
    Harness h;
    h.prepass = true;
    MakeType(ChangeableDatabase, 0, "nn", 6);
    ChangeableDatabase.typeDefs[0].itemDefaults = {0, 5};
    for (int d = 0; d < 6; ++d) NumberCell(ChangeableDatabase, 0, d, 1) = 10 * d;
    FileLayerFolderScope files;
    // The file has a header line and three data lines whose second column holds 77, 78 and 79.
    std::ofstream(ExeFolder + "rows.csv", std::ios::binary) << "\"a\",\"b\",\r\n0,77,\r\n0,78,\r\n0,79,\r\n";
    // Each frame: cell (0, 3, 1) into v1.
    h.SetCommonEvent(0, {{250, {0, 3, 1, Read(), V(1)}}});
    h.AddParallelCommonEvent(0);
    // Between the samples, the map event inserts 1 row at row 0, removes 2 from row 0, imports
    // rows.csv from row 2, removes 3 from row 0 and copies row 0 to row 3. It then tries an
    // import, an insert and a copy at row 2e9.
    h.AddMapEvent(1, {{180, {1}},
                      {252, {0, 0, 0, INSERT, 1}}, {180, {1}},
                      {252, {0, 0, 0, REMOVE, 2}}, {180, {1}},
                      {251, {0, 2, 0, 0x0000, 10}, 0, {"rows.csv"}}, {180, {1}},
                      {252, {0, 0, 0, REMOVE, 3}}, {180, {1}},
                      {252, {0, 3, 0, COPY, 0}}, {180, {1}},
                      {251, {0, V(9), 0, 0x0000, 10}, 0, {"rows.csv"}},
                      {252, {0, V(9), 0, INSERT, 10}},
                      {252, {0, V(9), 0, COPY, 0}}, {180, {1}}})
        .startFlag = 1;
    h.SetVar(V(9), 2000000000);
    h.Start();
    ASSERT_EQ(CommonEventList[0].Commands[0].Numbers[0], 250101);
    std::vector<int32_t> seen;
    // Trace of row 3: it starts at 30. After the insert, old row 2 holds 20, and after removing
    // two, old row 4 holds 40. The import writes 77, 78 and 79 into rows 2 to 4, giving 78.
    // Removing three leaves two rows, so the reader gives default 5. Copying row 0 (78) to row 3
    // grows the type to four rows, and the 2e9 commands change nothing.
    for (int frame = 0; frame < 7; ++frame) {
        h.RunFrame();
        seen.push_back(h.Var(V(1)));
    }
    // Read past the two rows left, the prepared reader gives the default.
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 20, 40, 78, 5, 78, 78}));
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 4);
    ASSERT_EQ(h.Errors().size(), 1u);  // the copy to row 2e9
    EXPECT_EQ(h.Errors()[0].line1, "「このイベント」のID番号のイベントが見つかりません。");
}

} // namespace
} // namespace interpreter_test
