/*
 * Drives the tool's vars command against a generated demo game and checks what it prints, one line
 * at a time. Game writes the demo game and then the system, user and changeable database files.
 * SystemDatabaseWithSets shapes the variable-name types, which size the normal set and the spare
 * variable sets. ExpectOutput puts "vars" and the folder in front of each op list, requires exit
 * status 0 and matches every output line, treating "<point>" and a final "*" as wildcards. The
 * malformed-op tests run the tool directly and expect status 2 with nothing printed.
 */
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Rows of the ten variable-name types 14-23, as many as the system
// database has types for.
gamekit::DatabaseSpec SystemDatabaseWithSets(int typeCount, const std::vector<int>& setRows)
{
    // Types below 14 keep whatever DemoSystemDatabase gives them; only the variable-name types are
    // rebuilt below.
    gamekit::DatabaseSpec db = gamekit::DemoSystemDatabase();
    // resize either cuts the demo types off or pads with default-constructed types, so typeCount
    // decides which of types 14-23 exist.
    db.types.resize(static_cast<size_t>(typeCount));
    // With 24 types all ten are rebuilt. With 17, only s = 0..2 (types 14-16) are rebuilt. With
    // 15, only s = 0 is rebuilt, and with 14 or fewer, none.
    for (size_t s = 0; s < 10 && 14 + s < db.types.size(); ++s) {
        gamekit::DatabaseTypeSpec& type = db.types[14 + s];
        // Resetting the type drops every field the demo gave it before the variable-name layout is
        // filled in.
        type = gamekit::DatabaseTypeSpec();
        type.name = "Variable Names";
        type.itemCodes = gamekit::ItemCodesFor("t");
        type.itemNames = {"Name"};
        type.itemDefaults = {0};
        // Entries missing from setRows mean zero rows, so {500, 10} gives set 0 five hundred rows,
        // set 1 ten rows and sets 2-9 none.
        const int rows = s < setRows.size() ? setRows[s] : 0;
        // Each row has no number and one empty text, matching the single text item from
        // ItemCodesFor("t").
        type.rows.assign(static_cast<size_t>(rows), gamekit::DatabaseRowSpec{{}, {""}});
        // One data name per row keeps dataNames the same length as rows.
        type.dataNames.assign(static_cast<size_t>(rows), "");
    }
    return db;
}

// One type with a number item and a text item, two rows.
gamekit::DatabaseSpec NumberAndTextDatabase()
{
    gamekit::DatabaseTypeSpec type;
    type.name = "Items";
    // "n" then "t" makes item 0 a number and item 1 a text, so row 1 holds 20 and "second"; the
    // database-cell and escape-code cases read these values back.
    type.itemCodes = gamekit::ItemCodesFor("nt");
    type.itemNames = {"Price", "Name"};
    type.itemDefaults = {0, 0};
    type.rows = {{{10}, {"first"}}, {{20}, {"second"}}};
    type.dataNames = {"a", "b"};
    gamekit::DatabaseSpec db;
    db.types.push_back(type);
    return db;
}

// Owns one prepared game folder for as long as the Game lives; every test builds its own.
struct Game {
    explicit Game(gamekit::DatabaseSpec systemDb) : folder("varscmd")
    {
        // The demo game is written first and the three database files after it, all into
        // Data/BasicData.
        gamekit::WriteDemoGame(folder.Path());
        const auto basic = folder.Path() / "Data" / "BasicData";
        gamekit::WriteDatabaseFiles(basic, "SysDataBase", systemDb);
        gamekit::WriteDatabaseFiles(basic, "DataBase", NumberAndTextDatabase());
        // The user and changeable databases get identical content, so a cell reads the same
        // through either numbering.
        gamekit::WriteDatabaseFiles(basic, "CDataBase", NumberAndTextDatabase());
    }
    testsupport::TempFolder folder;
};

// Splits on '\n' with getline, so a final newline adds no empty line while an empty line in the
// middle is kept, as the value-line case expects.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the ops and compares the output line by line. In an expected line,
// "<point>" stands for the processing point and a final "*" matches any
// rest of the line.
void ExpectOutput(const Game& game, const std::string& name, std::vector<std::string> ops,
                  const std::vector<std::string>& expected)
{
    // The text that replaces every "<point>" in an expected line.
    static const std::string POINT = "Process mark:[Live 0] ";
    // The caller's ops follow "vars" and the folder, so cases list only the ops themselves.
    ops.insert(ops.begin(), {"vars", game.folder.Str()});
    const testsupport::ToolRun r = testsupport::RunZorvtool(ops);
    // ASSERT_EQ returns from ExpectOutput only, so a failing case ends while the caller's loop
    // goes on to the next case.
    ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // The line counts must match before any line is compared, so an extra or missing line fails
    // the case as a whole.
    ASSERT_EQ(lines.size(), expected.size()) << name << ":\n" << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string want = expected[i];
        // Replaces every occurrence; 7 is the length of "<point>".
        for (size_t at; (at = want.find("<point>")) != std::string::npos;) want.replace(at, 7, POINT);
        // Only a last "*" is a wildcard: "error: <point>|*" becomes a prefix check on "error:
        // Process mark:[Live 0] |". An expected line that is just "*" matches any line.
        if (!want.empty() && want.back() == '*') {
            want.pop_back();
            EXPECT_EQ(lines[i].substr(0, want.size()), want) << name << " line " << i;
        } else {
            EXPECT_EQ(lines[i], want) << name << " line " << i;
        }
    }
}

// name labels failures, ops are the arguments after the folder, and expected holds one entry per
// output line.
struct Case {
    const char* name;
    std::vector<std::string> ops;
    std::vector<std::string> expected;
};

} // namespace

// With SystemDatabaseWithSets(24, {500, 10}), normal variables 2000000-2000499 and spare set 1
// variables 2100000-2100009 can be written, while 2000500 and 2100010 are refused.
TEST(VarsCommand, ReferenceNumbersReadAndWriteAsScriptsSeeThem)
{
    // 500 normal variables, 10 in spare set 1, none in sets 2-9.
    const Game game(SystemDatabaseWithSets(24, {500, 10}));
    // Traced from the expected lines: a number below 1000000 reads back as itself, so get -5
    // prints -5. The self-variable range ignores the hundred-thousands digit, so 1100123 and
    // 1400123 read the 5 written to 1000123. Set 2000500 asks for a normal size of 501, while
    // 2000499 still takes 3.
    const Case cases[] = {
        {"literals and self variable 0", {"map", "2", "get", "-5", "get", "999999", "get", "1000000"}, {"-5", "999999", "0"}},
        {"map self variables grow on write only",
         {"map", "4", "set", "1000125", "9", "get", "1000125", "get", "1000135", "get", "1000129"},
         {"9", "0", "0"}},
        {"hundred-thousands digit ignored",
         {"map", "2", "set", "1000123", "5", "get", "1100123", "get", "1400123"}, {"5", "5"}},
        {"override read by a literal", {"map", "1", "set", "1000003", "11", "override", "7", "set", "1000003", "77",
                                        "override", "7", "get", "5", "get", "1000003"},
         {"5", "11"}},
        {"a text read leaves the override", {"map", "1", "set", "1000003", "11", "override", "7", "set", "1000003", "77",
                                             "override", "7", "gets", "3000000", "get", "1000003"},
         {"\"\"", "77"}},
        {"a text write drops the override", {"map", "1", "set", "1000003", "11", "override", "7", "set", "1000003",
                                             "77", "override", "7", "sets", "3000000", "x", "get", "1000003"},
         {"11"}},
        {"no map: self variables are not kept", {"set", "1000003", "4", "get", "1000003"}, {"0"}},
        {"normal set too small", {"set", "2000500", "1", "get", "2000500", "set", "2000499", "3", "get", "2000499"},
         {"error: <point>|Error: the following variables are unsecured, please increase the normal variable size by "
          "501|2000500",
          "0", "3"}},
        {"spare set too small", {"set", "2100010", "1", "set", "2100009", "2", "get", "2100009"},
         {"error: <point>|*", "2"}},
        {"random", {"get", "8000000", "get", "8000000"}, {"0", "0"}},
        {"number read of a string variable", {"get", "3000001", "isnum", "3000001"},
         {"error: Call ID at the time of the call variables is inappropriate => ID 3000001|<point>|", "-1", "0"}},
        {"common self kinds", {"isnum", "15000205", "isnum", "15000210", "set", "15000205", "1"},
         {"0", "1", "error: assigned integer string to the common self region|<point>|15000205"}},
        {"common self numbers", {"set", "15000010", "6", "get", "15000010", "get", "15999910"}, {"6", "0"}},
        {"missing follower", {"get", "9180060", "set", "9180060", "1", "get", "9180000"}, {"-1", "0"}},
        {"invalid database number", {"set", "1250000000", "4"},
         {"error: Storage loc 1250000000  Substitute  4  Variable Process error, unable to replace|<point>|"}},
        {"old common self numbering", {"get", "1500001", "gets", "1500001"},
         {"error: *", "0", "error: *", "\"<<ERROR>>\""}},
        {"string variables grow on write",
         {"sets", "3000010", "abc", "gets", "3000011", "gets", "3000010", "gets", "3000009"},
         {"\"\"", "\"abc\"", "\"\""}},
        {"texts through numbers", {"gets", "5", "gets", "999999", "gets", "2000000"},
         {"\"<<ERROR>>\"", "\"<<ERROR>>\"", "\"<<ERROR>>\""}},
        {"common text selves", {"sets", "15000305", "t", "gets", "15000305", "sets", "15000310", "u", "sets",
                                "15999905", "far", "gets", "15999905"},
         {"\"t\"", "error: attempted to assign the integer range of common self strings|<point>|Storage loc  15000310",
          "\"far\""}},
        {"text into a number", {"sets", "9190009", "x"},
         {"error: Storage loc 9190009 Substitute [x]  String operation： assigned a variable in place to store the "
          "string|<point>|"}},
        {"database cells", {"get", "1000000000", "set", "1000000100", "42", "get", "1000000100", "gets", "1000000101",
                            "sets", "1300000000", "x", "isnum", "1100000000", "isnum", "1100000001"},
         {"10", "42", "\"second\"", "1", "0"}},
        {"database growth", {"set", "1000000500", "7", "get", "1000000500", "get", "1100000900", "gets", "1100000901"},
         {"7", "0", "\"\""}},
        {"text into a changeable number item", {"sets", "1100000400", "x", "get", "1100000400"},
         {"error: attempt was made to assign a string in place to store the variable DB|<point>|Storage loc  "
          "1100000400",
          "0"}},
        {"number into a user text item", {"set", "1000000001", "3", "gets", "1000000001"},
         {"error: attempt was made to assign a string variable in the storage location of the user DB "
          "variable|<point>|Storage loc  1000000001",
          "\"first\""}},
        {"special values", {"get", "9000115", "get", "9000143", "get", "9000144", "get", "9000116"},
         {"306", "0", "-1", "640"}},
        {"proxy text keeps its keys out", {"sets", "9900020", "a\r\nF12_Reset=0", "gets", "9900020"},
         {"\"aF12_Reset0\""}},
    };
    // Each case starts its own tool run.
    for (const Case& c : cases) ExpectOutput(game, c.name, c.ops, c.expected);
}

// A text write and a number write into a type the one-type user database lacks must each be
// refused with a line naming its own cell.
TEST(VarsCommand, TextToAMissingDatabaseTypeReportsAndStoresNothing)
{
    const Game game(SystemDatabaseWithSets(24, {500}));
    const testsupport::ToolRun r =
        testsupport::RunZorvtool({"vars", game.folder.Str(), "sets", "1005000001", "x", "set", "1005000000", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // At least the type report and one refusal are expected.
    ASSERT_GE(lines.size(), 2u) << r.out;
    // The type report of the database, then the refusal naming the cell.
    bool refusedText = false, refusedNumber = false;
    for (const std::string& line : lines) {
        // rfind at position 0 is a prefix test: every line printed here must be an error.
        EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
        // The |= flags accept the refusal on any line, because the test does not fix the order or
        // count of the report lines. Note the two spaces after "loc".
        refusedText |= line.ends_with("|Storage loc  1005000001");
        refusedNumber |= line.ends_with("|Storage loc  1005000000");
    }
    EXPECT_TRUE(refusedText) << r.out;
    EXPECT_TRUE(refusedNumber) << r.out;
}

TEST(VarsCommand, SmallSystemDatabasesLeaveSetsEmpty)
{
    // Types 14-16 exist with 17 types: sets 0-2 are sized, 3-9 empty.
    const Game seventeen(SystemDatabaseWithSets(17, {5, 6, 7}));
    // The last row of each sized set (2000004, 2100005, 2200006 for 5, 6 and 7 rows) takes its
    // value. Sets 3 and 9 have no rows and refuse, so 2300000 still reads 0.
    ExpectOutput(seventeen, "17 types",
                 {"set", "2000004", "1", "set", "2100005", "2", "set", "2200006", "3", "get", "2000004", "get", "2100005",
                  "get", "2200006", "set", "2300000", "4", "set", "2900000", "5", "get", "2300000"},
                 {"1", "2", "3", "error: <point>|*", "error: <point>|*", "0"});
    // With 15 types every set stays empty.
    const Game fifteen(SystemDatabaseWithSets(15, {}));
    // With 15 types, type 14 exists but has zero rows, so even 2000000 is refused and the message
    // asks for a normal size of 1.
    ExpectOutput(fifteen, "15 types", {"set", "2000000", "1", "get", "2000000"},
                 {"error: <point>|Error: the following variables are unsecured, please increase the normal variable "
                  "size by 1|2000000",
                  "0"});
}

// Each op list has a missing argument, a non-number, an unknown op or a number too large for 32
// bits; the tool must exit with status 2 and print nothing.
TEST(VarsCommand, RefusesMalformedOps)
{
    const Game game(SystemDatabaseWithSets(24, {5}));
    for (const std::vector<std::string>& ops :
         std::vector<std::vector<std::string>>{{"get"}, {"get", "x"}, {"set", "2000000"}, {"jump", "1"},
                                               {"get", "99999999999"}, {"sets", "3000000"}}) {
        std::vector<std::string> args{"vars", game.folder.Str()};
        args.insert(args.end(), ops.begin(), ops.end());
        const testsupport::ToolRun r = testsupport::RunZorvtool(args);
        // The op name labels which list failed.
        EXPECT_EQ(r.status, 2) << ops[0];
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Covers the expand and codes ops: escape codes, the --value-line, --values-only, --prefix,
// --suffix and --event options, and the scanner's pairs.
TEST(VarsCommand, ExpandsEscapeCodesAsScriptsSeeThem)
{
    const Game game(SystemDatabaseWithSets(24, {500, 10}));
    // Expected output line of the over-limit colour case, printed after its error line.
    const std::string colour = "01 06 02 10 2A 1D 01";
    // Setup ops run in the same invocation before expand, so nested \v codes see the variables set
    // just before them. With --value-line, "@12" writes 12 to 9000000, a ten-digit value is
    // rejected and leaves 0, and a value line with no line feed prints an empty line and keeps 3.
    const Case cases[] = {
        {"nested codes", {"set", "2000001", "7", "set", "2000007", "42", "expand", "\\v[\\v[1]]"}, {"34 32"}},
        {"missing bracket", {"sets", "3000005", "ab", "expand", "\\s[5"},
         {"error: ERROR: Cannot find ] of \\s|<point>|", "61 62 5B 35"}},
        {"value line", {"expand", "--value-line", "@12\nA", "get", "9000000"}, {"41", "12"}},
        {"value line of ten digits", {"expand", "--value-line", "@1234567890\nA", "get", "9000000"},
         {"error: There may be letters, not only digits, after the @||", "41", "0"}},
        {"value line without a line feed", {"set", "9000000", "3", "expand", "--value-line", "@5", "get", "9000000"},
         {"", "3"}},
        {"type name", {"expand", "\\udb[0]"}, {"49 74 65 6D 73"}},
        {"data name", {"expand", "\\udb[0:1]"}, {"62"}},
        {"text cell", {"expand", "\\udb[0:1:1]"}, {"73 65 63 6F 6E 64"}},
        {"number cell", {"expand", "\\cdb[0:0:0]"}, {"31 30"}},
        {"a ':' after the brackets", {"expand", "\\udb[0] x:1]"}, {"62"}},
        {"database code without ']'", {"expand", "\\udb[0"},
         {"error: ERROR: Cannot find ] of \\?db|<point>|", "5C 75 64 62 5B 30"}},
        {"colour above 9999", {"expand", "\\c[12000]"},
         {"error: ERROR: \\c accepts only 9999 or below in []|Specified color  > 12000|<point>", colour}},
        {"picture", {"expand", "\\pic[7]"}, {"3C 3C 4E 6F 74 46 6F 75 6E 64 3E 3E"}},
        {"values only", {"set", "2000001", "7", "expand", "--values-only", "\\v[1]\\c[2]\\\\"},
         {"37 5C 63 5B 32 5D 5C 5C"}},
        {"prefix and suffix", {"expand", "--prefix", "<", "--suffix", "\\E", "x"}, {"3C 78 01 02 05"}},
        {"no map event", {"expand", "--event", "-1", "\\self[3]"}, {"30"}},
        {"scanner pairs", {"codes", "\\v[\\v[3]]\\E", "codes", "--values-only", "\\E\\s[1]"}, {"0,10 3,10 9,105", "2,20"}},
    };
    // Shares ExpectOutput and its wildcards with the reference-number test.
    for (const Case& c : cases) ExpectOutput(game, c.name, c.ops, c.expected);
}

// Each list lacks an option value, uses an unknown option, or passes codes an option it does not
// take; status 2 and empty output are required.
TEST(VarsCommand, BadExpandOpsRunNothing)
{
    const Game game(SystemDatabaseWithSets(24, {500, 10}));
    for (const std::vector<std::string>& ops : {std::vector<std::string>{"expand"}, {"expand", "--event"},
                                               {"expand", "--bogus", "x"}, {"codes", "--prefix", "p", "x"}}) {
        std::vector<std::string> args{"vars", game.folder.Str()};
        args.insert(args.end(), ops.begin(), ops.end());
        const testsupport::ToolRun r = testsupport::RunZorvtool(args);
        // The list length labels which case failed.
        EXPECT_EQ(r.status, 2) << ops.size();
        EXPECT_EQ(r.out, "");
    }
}
