// The common-event pre-pass as a transform of CommonEventList: which lines
// become which fast forms, with which jump lines and operands.
#include "core/startup.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/fast_operand.h"
#include "data/variable_store.h"
#include "interpreter/fast_form_codes.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "interpreter/precompile.h"
#include "runtime/game_state.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Line = gamekit::Cmd;
using gamekit::BranchCase;
using gamekit::BranchElse;
using gamekit::BranchEnd;
using gamekit::BreakLoop;
using gamekit::CountedLoop;
using gamekit::JumpToLabel;
using gamekit::Label;
using gamekit::LoopContinue;
using gamekit::LoopEnd;
using gamekit::LoopStart;
using gamekit::VariableOperation;

// A command list as the reader leaves it: the lines, then the closing -1
// (added even after a -1 of the table's own).
std::vector<EventCommand> List(const std::vector<Line>& lines)
{
    // The closing entry holds only -1, so every Codes result in these tests ends in -1, and a
    // list's indices match the lines' positions in the `lines` argument.
    std::vector<EventCommand> list = gamekit::MakeCommands(lines, false);
    EventCommand end;
    end.Numbers = {-1};
    list.push_back(end);
    return list;
}

// Reads each command's code from its first number, with 0 for a command that has no numbers at
// all, as the last entry of the malformed list does. Comparing codes shows which lines the pass
// rewrote, e.g. 103 becoming 103000.
std::vector<int32_t> Codes(const std::vector<EventCommand>& list)
{
    std::vector<int32_t> codes;
    for (const EventCommand& c : list) codes.push_back(c.Numbers.empty() ? 0 : c.Numbers[0]);
    return codes;
}

// 2000000 + n names normal variable n. The fixture gives numberSets[0] 100 slots, so 2000500 is
// used below as a variable that does not exist.
constexpr int32_t V1 = 2000001;  // normal variables 1-9 exist
constexpr int32_t V2 = 2000002;
constexpr int32_t V5 = 2000005;

// Two common events by default, 100 normal variables, and a changeable
// database type 0 (items: number, text, number) of three rows and a system
// database type 0 (items: number, number) of two named rows.
struct PrecompileTest : ::testing::Test {
    // BuildDatabaseNameMaps runs after all three databases have their kinds and types, so the name
    // lookups in DatabaseNamesResolveOnce can find "Party", "Rules" and their rows and items.
    void SetUp() override
    {
        platform::SetHeadless(true);
        ResetGameState(ResetScope::Program);
        MessageLanguage = 1;
        SetEvents(2);

        ChangeableDatabase.kind = DATABASE_KIND_CHANGEABLE;
        // Item 1 has code 2000, the text item of this type. The "text item" case reads item 1 and
        // is left unprepared.
        AddType(ChangeableDatabase, "Party", {1000, 2000, 1001}, {"hp", "name", "mp"}, {"a", "b", "c"});
        SystemDatabase.kind = DATABASE_KIND_SYSTEM;
        AddType(SystemDatabase, "Rules", {1000, 1001}, {"speed", "power"}, {"slow", "fast"});
        UserDatabase.kind = DATABASE_KIND_USER;
        BuildDatabaseNameMaps();
    }
    // Resets the program state again so that globals set by one test do not carry over into the
    // next.
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
    }

    // Replaces Variables outright, so any value set before this call is lost. Each common event
    // gets 100 self numbers and 5 self strings, which decides which self-variable references have
    // a cell.
    static void SetEvents(int count)
    {
        CommonEventList.Resize(count);
        Variables = VariableStore(VariableStore::Unloaded{});
        Variables.numberSets[0].assign(100, 0);
        // The outer size is the event count. A self variable of event 4 has a cell only once count
        // is at least 5, as ABranchPreparedAfterTheListGrewTakesItsElseLineBack relies on.
        Variables.commonSelfNumbers.assign(static_cast<size_t>(count), std::vector<int32_t>(100, 0));
        Variables.commonSelfStrings.assign(static_cast<size_t>(count), std::vector<std::string>(5));
    }
    // Every row gets two numbers, both 10 * (row index + 1), so row 0 holds {10, 10} and row 1
    // holds {20, 20}. Its single string is the row's name, and the row names also serve as data
    // names.
    static void AddType(Database& db, const std::string& name, std::vector<int32_t> codes, std::vector<std::string> items,
                        std::vector<std::string> rows)
    {
        DatabaseTypeData data;
        data.itemCodes = codes;
        data.rows.clear();
        for (size_t r = 0; r < rows.size(); ++r) {
            DatabaseRow row;
            row.numbers.assign(2, static_cast<int32_t>(10 * (r + 1)));
            row.strings.assign(1, rows[r]);
            data.rows.push_back(row);
        }
        data.dataNameMode = 0;
        DatabaseTypeDef def;
        def.name = name;
        def.itemNames = items;
        def.dataNames = rows;
        // Every item default is 7, whatever the item's code.
        def.itemDefaults.assign(items.size(), 7);
        db.typeData.push_back(data);
        db.typeDefs.push_back(def);
    }

    // Prepares `lines` as common event `event` and returns its list.
    static const std::vector<EventCommand>& Prepare(const std::vector<Line>& lines, size_t event = 0)
    {
        // The pass runs over every common event, not just `event`. The returned reference points
        // into CommonEventList, so the next Prepare on the same event rewrites what an earlier
        // result shows.
        CommonEventList[event].Commands = List(lines);
        PrecompileCommonEvents(Variables);
        return CommonEventList[event].Commands;
    }
};

// A run of comment lines becomes 103000 on its first line, and its first fast value is the index
// of the run's last line. A run of one stays 103.
TEST_F(PrecompileTest, SkippableRunsJumpToTheirLastLine)
{
    struct Case {
        const char* name;
        int testPlay;
        std::vector<Line> lines;
        std::vector<int32_t> codes;
        std::vector<int32_t> firstValues;
    };
    const std::vector<Case> cases = {
        {"three comments", 0, {{103, {}}, {103, {}}, {103, {}}, {101, {}}}, {103000, 103, 103, 101, -1}, {2}},
        {"one comment stays", 0, {{103, {}}, {101, {}}}, {103, 101, -1}, {}},
        {"debug text outside test play does nothing", 0, {{106, {}, 0, {"hi"}}, {101, {}}}, {103, 101, -1}, {}},
        {"message box keeps its code", 0, {{106, {}, 0, {"MessageBox:hi"}}, {101, {}}}, {106, 101, -1}, {}},
        {"message box inside a run is skipped", 0,
         {{103, {}}, {106, {}, 0, {"MessageBox:hi"}}, {107, {}}, {101, {}}}, {103000, 106, 107, 101, -1}, {2}},
        {"debug lines count in test play", 1, {{103, {}}, {106, {}, 0, {"hi"}}, {101, {}}}, {103, 106, 101, -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether a 106 debug text counts as a comment depends on TestPlay. Outside test play it
        // turns into 103. In test play it stays 106 and ends the run, which leaves the lone 103
        // plain.
        TestPlay = c.testPlay;
        const auto& list = Prepare(c.lines);
        EXPECT_EQ(Codes(list), c.codes);
        EXPECT_EQ(list[0].FastValues, c.firstValues);
    }
}

// Trace: the count-0 loop at 0 becomes 179000 with {2}, its end line. That end becomes 498001 with
// {0}, pointing back. The endless loop's end at 9 becomes 498000 with {3}. The continue at 4 gets
// {3, 9}, the start and end of its loop. Each break gets the end of the loop its depth picks: 7
// for the inner loop and 9 for the outer one.
TEST_F(PrecompileTest, LoopsLearnBothEnds)
{
    const auto& list = Prepare({
        CountedLoop(0),     // 0: count 0
        VariableOperation(V1, 1, 0, 0x100, 1),
        LoopEnd(),          // 2
        LoopStart(),        // 3
        LoopContinue(1),    // 4
        CountedLoop(3, 1),  // 5: nested counted loop
        BreakLoop(2),       // 6: breaks the inner loop
        LoopEnd(1),         // 7
        BreakLoop(1),       // 8: breaks the outer loop
        LoopEnd(),          // 9
        LoopContinue(),     // 10: outside any loop
        BreakLoop(),        // 11
    });
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{179000, 210010, 498001, 170, 176000, 179, 171000, 498001, 171000, 498000,
                                                 176, 171, -1}));
    EXPECT_EQ(list[0].FastValues, (std::vector<int32_t>{2}));
    EXPECT_EQ(list[2].FastValues, (std::vector<int32_t>{0}));
    EXPECT_EQ(list[4].FastValues, (std::vector<int32_t>{3, 9}));
    EXPECT_TRUE(list[5].FastValues.empty());
    EXPECT_EQ(list[6].FastValues, (std::vector<int32_t>{7}));
    EXPECT_EQ(list[7].FastValues, (std::vector<int32_t>{5}));
    EXPECT_EQ(list[8].FastValues, (std::vector<int32_t>{9}));
    EXPECT_EQ(list[9].FastValues, (std::vector<int32_t>{3}));
    EXPECT_TRUE(list[10].FastValues.empty());
    EXPECT_TRUE(list[11].FastValues.empty());
}

TEST_F(PrecompileTest, UnbalancedLoopsStayPlain)
{
    // A count of 0 with no loop end below has nowhere to skip to; loop ends
    // without a start and a start without an end pair with nothing.
    const auto& list = Prepare({
        LoopEnd(),
        LoopContinue(),
        CountedLoop(0),
        LoopStart(),
        BreakLoop(1),
    });
    // Nothing pairs, so every code is unchanged and no line gets fast values.
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{498, 176, 179, 170, 171, -1}));
    for (const EventCommand& c : list) EXPECT_TRUE(c.FastValues.empty());
}

// A prepared branch records its case and else lines in its own fast values and points its cases at
// the branch end.
TEST_F(PrecompileTest, SingleConditionBranchJumpsIntoItsFirstCase)
{
    const auto& list = Prepare({
        {111, {1, V5, 5, 0x00}, 0},  // 0: v5 > 5
        BranchCase(1),               // 1
        VariableOperation(V1, 1, 0, 0, 1),
        BranchElse(),                // 3
        VariableOperation(V1, 2, 0, 0, 1),
        BranchEnd(),                 // 5
    });
    EXPECT_EQ(Codes(list)[0], 111000);
    // Twelve entries. Entries 0 and 1 are {1, condition count}, entry 6 is the first case line
    // (1), and entry 10 is the line after the last case body, here the else line at 3.
    EXPECT_EQ(list[0].FastValues, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0}));
    ASSERT_EQ(list[0].FastPointers.size(), 2u);
    // The left side V5 resolves to a number-set cell, and the right side 5 to a literal whose Get
    // returns 5.
    EXPECT_EQ(list[0].FastPointers[0].kind, FastOperand::Kind::NumberSet);
    EXPECT_EQ(list[0].FastPointers[0].reference, V5);
    EXPECT_EQ(list[0].FastPointers[1].kind, FastOperand::Kind::Literal);
    EXPECT_EQ(list[0].FastPointers[1].Get(), 5);
    // The case line and the else line both carry {2, 5}, where 5 is the BranchEnd line. An
    // unprepared branch's case line gets a first entry of 1 instead, as in BranchForms.
    EXPECT_EQ(list[1].FastValues, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(list[3].FastValues, (std::vector<int32_t>{2, 5}));
    // The else line keeps 420 here. After an unprepared branch it becomes 420000 instead.
    EXPECT_EQ(Codes(list)[3], 420);
}

// The conditions in these cases are given straight as command 111 arguments, with the condition
// count first.
TEST_F(PrecompileTest, BranchForms)
{
    struct Case {
        const char* name;
        std::vector<int32_t> args;
        int caseLines;
        int32_t code;
        std::vector<int32_t> firstValues;  // the first two entries, empty when slow
    };
    const std::vector<Case> cases = {
        {"two conditions keep the command", {2, V5, 5, 0, V5, V1, 1}, 2, 111, {1, 2}},
        {"four conditions", {4, V5, 1, 0, V5, 2, 1, V5, 3, 2, V5, 4, 0x13}, 4, 111, {1, 4}},
        {"flagged literal right side", {1, V5, 2000000, 0x12}, 1, 111002, {1, 1}},
        {"operator 6", {1, V5, 4, 6}, 1, 111006, {1, 1}},
        {"operator 7 never holds: kept form", {1, V5, 4, 7}, 1, 111, {1, 1}},
        {"five conditions", {5, V5, 1, 0, V5, 2, 0, V5, 3, 0, V5, 4, 0, V5, 5, 0}, 5, 111, {}},
        {"six case lines", {1, V5, 1, 0}, 6, 111, {}},
        {"map self variable has no cell", {1, 1100000, 1, 0}, 1, 111, {}},
        {"special value has no cell", {1, V5, 9000001, 0}, 1, 111, {}},
        {"changeable cell on the left", {1, 1100000000, 1, 0}, 1, 111, {}},
        {"missing variable", {1, 2000500, 1, 0}, 1, 111, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines{{111, c.args, 0}};
        for (int k = 0; k < c.caseLines; ++k) {
            lines.push_back(BranchCase(k + 1));
            lines.push_back({103, {}, 1});
        }
        lines.push_back(BranchEnd());
        const auto& list = Prepare(lines);
        // The code alone does not show whether the branch was prepared. "two conditions" and
        // "operator 7" keep 111 but still get twelve fast values, so the check below goes by the
        // values.
        EXPECT_EQ(Codes(list)[0], c.code);
        if (c.firstValues.empty()) {
            EXPECT_TRUE(list[0].FastValues.empty());
            // Unprepared: the case lines skip to the next line of their indent.
            EXPECT_EQ(list[1].FastValues, (std::vector<int32_t>{1, 3}));
        } else {
            ASSERT_EQ(list[0].FastValues.size(), 12u);
            EXPECT_EQ(std::vector<int32_t>(list[0].FastValues.begin(), list[0].FastValues.begin() + 2), c.firstValues);
            // Only the first four case lines are recorded, in entries 6 to 9. Entry 10 is the
            // branch end, e.g. 1 + 2 * 4 = 9 for four cases.
            for (int k = 0; k < c.caseLines && k < 4; ++k) EXPECT_EQ(list[0].FastValues[6 + static_cast<size_t>(k)], 1 + 2 * k);
            EXPECT_EQ(list[0].FastValues[10], 1 + 2 * c.caseLines);
            EXPECT_EQ(list[1].FastValues, (std::vector<int32_t>{2, 1 + 2 * c.caseLines}));
        }
    }
}

// The string branch 112 stays plain. Its case line skips to the next line of its indent, and the
// else line becomes 420000 with {1, 5}, jumping to the branch end.
TEST_F(PrecompileTest, ElseOfAnUnpreparedBranchBecomesFastElse)
{
    const auto& list = Prepare({
        {112, {1, 3000000}, 0, {"x"}},  // string branches are never prepared
        BranchCase(1),
        {103, {}, 1},
        BranchElse(),
        {103, {}, 1},
        BranchEnd(),
    });
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{112, 401, 103, 420000, 103, 499, -1}));
    EXPECT_EQ(list[1].FastValues, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(list[3].FastValues, (std::vector<int32_t>{1, 5}));
}

// A prepared operation's code is 210000 + 10 * ((flags >> 8) & 15) + ((flags >> 12) & 15). Flags
// 0x2200 give 2 and 2, so 210022; flags 0x1300 give 3 and 1, so 210031.
TEST_F(PrecompileTest, VariableOperationForms)
{
    struct Case {
        const char* name;
        std::vector<int32_t> args;  // target, left, right, flags
        int32_t code;
        int32_t form;  // FastValues[0], 0 when unprepared
    };
    // Division by a literal sum or difference that is not zero gets a fast code. 3 + -3, 5 - 5 and
    // a variable right side keep 121 but are still prepared. Form 2 appears in these cases only
    // where the right operand is 0.
    const std::vector<Case> cases = {
        {"= a + b", {V1, V2, 7, 0x0000}, 210000, 1},
        {"+= a", {V1, V2, 0, 0x0100}, 210010, 2},
        {"-= a * b", {V1, V2, 3, 0x2200}, 210022, 1},
        {"*= a - b", {V1, 4, V2, 0x1300}, 210031, 1},
        {"/= 3 + 4", {V1, 3, 4, 0x0400}, 210040, 1},
        {"/= 3 - 4", {V1, 3, 4, 0x1400}, 210041, 1},
        {"/= 3 + -3 stays", {V1, 3, -3, 0x0400}, 121, 1},
        {"/= 5 - 5 stays", {V1, 5, 5, 0x1400}, 121, 1},
        {"/= a variable stays", {V1, V2, 4, 0x0400}, 121, 1},
        {"= a / b kept", {V1, V2, 4, 0x3000}, 121, 1},
        {"mod= kept", {V1, V2, 0, 0x0500}, 121, 2},
        {"angle kept", {V1, V2, 0, 0x0900}, 121, 2},
        {"limit flag", {V1, V2, 1, 0x0001}, 121, 0},
        {"real mode", {V1, V2, 1, 0x0002}, 121, 0},
        {"range", {V1, V2, 1, 0x10000}, 121, 0},
        {"changeable form", {1100000000, 1, 1, 0}, 121, 0},
        {"literal target", {5, 1, 1, 0}, 121, 0},
        {"map self target", {1100001, 1, 1, 0}, 121, 0},
        {"string operand", {V1, 3000000, 1, 0}, 121, 0},
        {"database operand", {V1, 1100000000, 1, 0}, 121, 0},
        {"missing variable", {2000500, 1, 1, 0}, 121, 0},
        {"changeable cell target", {1100000102, V2, 1, 0}, 210000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& list = Prepare({{121, c.args, 0}});
        EXPECT_EQ(list[0].Numbers[0], c.code);
        if (c.form == 0) {
            EXPECT_TRUE(list[0].FastValues.empty());
            EXPECT_TRUE(list[0].FastPointers.empty());
        } else {
            ASSERT_EQ(list[0].FastValues.size(), 8u);
            EXPECT_EQ(list[0].FastValues[0], c.form);
            // FastValues[1] and [2] keep the two flag nibbles that the code digits show.
            EXPECT_EQ(list[0].FastValues[1], (c.args[3] >> 8) & 15);
            EXPECT_EQ(list[0].FastValues[2], (c.args[3] >> 12) & 15);
            EXPECT_EQ(list[0].FastPointers.size(), 3u);
        }
    }
}

TEST_F(PrecompileTest, CommonSelfVariablesResolveToThePreparedEvent)
{
    // Event 1 is prepared, so 1600000 + n resolves to 15000000 + 100 * 1 + n. That gives 15000103
    // for n = 3 and 15000110 for n = 10, while 15000012 is kept as it stands.
    const auto& list = Prepare({VariableOperation(1600003, 1600010, 15000012, 0)}, 1);
    ASSERT_EQ(list[0].FastPointers.size(), 3u);
    EXPECT_EQ(list[0].FastPointers[0].reference, 15000103);
    EXPECT_EQ(list[0].FastPointers[1].reference, 15000110);
    EXPECT_EQ(list[0].FastPointers[2].reference, 15000012);
    // Text self variables have no number cell.
    EXPECT_TRUE(Prepare({VariableOperation(1600005, 1, 0, 0)}, 1)[0].FastValues.empty());
}

TEST_F(PrecompileTest, DatabaseCommandForms)
{
    // Reads set 0x1000 and pick 250101, and writes pick 250100. The 0x0100 bit selects the system
    // database, which in these cases is prepared only for reads.
    const int32_t write = 0x0000, read = 0x1000, system = 0x0100;
    struct Case {
        const char* name;
        std::vector<int32_t> args;  // type, data, item, flags, variable
        std::vector<std::string> strings;
        int32_t code;
        std::vector<int32_t> values;
    };
    const std::vector<Case> cases = {
        {"write += into the changeable database", {0, 1, 2, write | 0x10, V1}, {}, 250100, {1, 1, 1, 0, 0}},
        {"read from the changeable database", {0, 2, 0, read, V1}, {}, 250101, {1, 0, 0, 1, 0}},
        {"read a known system row", {0, 1, 1, read | system | 0x70, V1}, {}, 250101, {1, 1, 7, 1, 1}},
        {"read a system row beyond the rows", {0, 5, 1, read | system, V1}, {}, 250101, {1, 1, 0, 1, 0}},
        {"read a system row through a variable", {0, V2, 1, read | system, V1}, {}, 250101, {1, 1, 0, 1, 0}},
        {"literal source", {0, 0, 0, write, 12}, {}, 250100, {1, 0, 0, 0, 0}},
        {"write with the system selected stays", {0, 1, 1, write | system, V1}, {}, 250, {}},
        {"text item", {0, 1, 1, read, V1}, {}, 250, {}},
        {"value mode 1", {0, 1, 0, read | 1, V1}, {}, 250, {}},
        {"direction 2", {0, 1, 0, 0x2000, V1}, {}, 250, {}},
        {"missing type", {3, 1, 0, read, V1}, {}, 250, {}},
        {"missing item", {0, 1, 9, read, V1}, {}, 250, {}},
        {"negative data", {0, -1, 0, read, V1}, {}, 250, {}},
        {"text variable", {0, 1, 0, read, 3000001}, {}, 250, {}},
        {"selector 3", {0, 1, 0, read | 0x300, V1}, {}, 250, {}},
        {"too few arguments", {0, 1, 0, read}, {}, 250, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In these cases args[3] holds the flags and args[4] the variable. The "too few arguments"
        // case lacks the variable and is left plain.
        const auto& list = Prepare({{250, c.args, 0, c.strings}});
        EXPECT_EQ(list[0].Numbers[0], c.code);
        EXPECT_EQ(list[0].FastValues, c.values);
        if (!c.values.empty()) {
            ASSERT_EQ(list[0].FastPointers.size(), 4u);
            EXPECT_EQ(list[0].FastPointers[0].kind, FastOperand::Kind::Database);
            // The first fast operand points at the database the system bit selects, compared by
            // address.
            EXPECT_EQ(&list[0].FastPointers[0].TargetDatabase(),
                      (c.args[3] & system) ? &SystemDatabase : &ChangeableDatabase);
            EXPECT_EQ(list[0].FastPointers[3].Get(), 7);
        }
    }
}

TEST_F(PrecompileTest, DatabaseNamesResolveOnce)
{
    const int32_t read = 0x1000, system = 0x0100;
    // Each name bit makes the pass look up strings[1], [2] or [3] as the type, data or item name.
    const int32_t byType = 0x10000, byData = 0x20000, byItem = 0x40000;
    struct Case {
        const char* name;
        std::vector<int32_t> args;
        std::vector<std::string> strings;
        std::vector<int32_t> numbers;  // type, data, item, flags after the pass
        int32_t code;
    };
    // In "all three by name", "Rules" gives type 0, "fast" row 1 and "power" item 1, and all three
    // bits are cleared. For the changeable type only the data name is kept, with its bit and the
    // number 9.
    const std::vector<Case> cases = {
        {"all three by name", {9, 9, 9, read | system | byType | byData | byItem, V1}, {"", "Rules", "fast", "power"},
         {0, 1, 1, read | system}, 250101},
        {"changeable data names stay names", {9, 9, 9, read | byType | byData | byItem, V1}, {"", "Party", "b", "mp"},
         {0, 9, 2, read | byData}, 250},
        {"an unknown type name is left to the command", {9, 0, 0, read | system | byType, V1}, {"", "Nope", "", ""},
         {9, 0, 0, read | system | byType}, 250},
        {"a type name for a type read keeps its bit", {9, -3, -3, read | system | byType, V1}, {"", "Rules", "", ""},
         {0, -3, -3, read | system | byType}, 250},
        {"fewer than four texts: names are not used", {0, 0, 0, read | system | byType, V1}, {"", "Rules"},
         {0, 0, 0, read | system | byType}, 250101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& list = Prepare({{250, c.args, 0, c.strings}});
        // Numbers[1] to [4] hold type, data, item and flags once the pass has run.
        EXPECT_EQ(std::vector<int32_t>(list[0].Numbers.begin() + 1, list[0].Numbers.begin() + 5), c.numbers);
        EXPECT_EQ(list[0].Numbers[0], c.code);
    }
}

TEST_F(PrecompileTest, LabelJumpsCarryTheirLoopOperations)
{
    const auto& list = Prepare({
        LoopStart(),             // 0
        Label("in", 1),          // 1
        LoopEnd(),               // 2
        CountedLoop(2),          // 3
        Label("c", 1),           // 4
        LoopEnd(),               // 5
        JumpToLabel("in"),       // 6: up into the endless loop
        JumpToLabel("c"),        // 7: up into the counted loop
        JumpToLabel("\\v[1]"),   // 8: expanded at run time
        JumpToLabel("none"),     // 9: no such label
        LoopStart(),             // 10
        JumpToLabel("down", 1),  // 11: down, out of the loop
        LoopEnd(),               // 12
        Label("down"),           // 13
        Label("in"),             // 14: the upper "in" wins
    });
    const int32_t endless = 2000000000;
    // Entry 1 is the label's line: 1 for "in", because the label at 1 is found before the one at
    // 14. Jumping into the endless loop adds loop entries that end in 2000000000.
    EXPECT_EQ(list[6].FastValues, (std::vector<int32_t>{1, 1, 3, 0, 0, -1, -1, 0, endless}));
    EXPECT_EQ(list[7].FastValues, (std::vector<int32_t>{1, 4, 1, 0, 0}));
    EXPECT_TRUE(list[8].FastValues.empty());
    EXPECT_TRUE(list[9].FastValues.empty());
    EXPECT_EQ(list[11].FastValues, (std::vector<int32_t>{1, 13, 1, -1, -1}));
    // Every jump keeps 213 whether or not it got fast values. A jump whose text needs expanding,
    // or that names no existing label, gets none.
    for (size_t i : {6u, 7u, 8u, 9u, 11u}) EXPECT_EQ(list[i].Numbers[0], 213);
}

TEST_F(PrecompileTest, ValWatchInTheLastEventLeavesEveryListUnprepared)
{
    // The FakeClock records waits, so the 400000 microsecond pause checked below passes without
    // real time going by.
    platform::FakeClock clock;
    TestPlay = 1;
    SetEvents(3);
    const std::vector<Line> busy = {{103, {}}, {103, {}}, LoopStart(), VariableOperation(V1, 1, 0, 0x100, 1), LoopEnd()};
    CommonEventList[0].Commands = List(busy);
    CommonEventList[1].Commands = List(busy);
    CommonEventList[2].Commands = List({{106, {}, 0, {"ValWatch: 2000001"}}, VariableOperation(V1, 1, 0, 0)});
    // A copy taken before the pass, to show that codes and lengths come out unchanged.
    const CommonEventListType before = CommonEventList;
    PrecompileCommonEvents(Variables);
    for (size_t e = 0; e < 3; ++e) {
        ASSERT_EQ(CommonEventList[e].Commands.size(), before[e].Commands.size());
        EXPECT_EQ(Codes(CommonEventList[e].Commands), Codes(before[e].Commands));
        for (const EventCommand& c : CommonEventList[e].Commands) EXPECT_TRUE(c.FastValues.empty());
    }
    // The pass reports through the window title.
    EXPECT_EQ(platform::GetWindowTitle(),
              GetSystemMessage("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
    EXPECT_EQ(clock.WaitedMicroseconds(), 400000);

    // Outside test play a ValWatch text is an ordinary debug text.
    TestPlay = 0;
    PrecompileCommonEvents(Variables);
    // With the watch no longer active, the pass prepares event 0 as usual and event 2's debug text
    // becomes 103.
    EXPECT_EQ(Codes(CommonEventList[0].Commands), (std::vector<int32_t>{103000, 103, 170, 210010, 498000, -1}));
    EXPECT_EQ(CommonEventList[2].Commands[0].Numbers[0], 103);
}

// Preparing again has to accept its own fast codes, such as 103000, 111000 and 498001, as input
// and give back equal numbers, values and operand references.
TEST_F(PrecompileTest, PreparingAgainGivesTheSameLists)
{
    CommonEventList[0].Commands = List({
        {103, {}}, {103, {}},
        {111, {1, V5, 5, 0}}, BranchCase(1), VariableOperation(V1, V2, 3, 0x1200, 1), BranchElse(), BreakLoop(1),
        BranchEnd(),
        LoopStart(), LoopContinue(1), BreakLoop(1), LoopEnd(),
        CountedLoop(0), LoopEnd(),
        VariableOperation(V1, 3, 4, 0x0400), VariableOperation(V1, 3, -3, 0x0400),
        {250, {0, 1, 0, 0x10, V1}}, {250, {0, 1, 0, 0x1000, V1}},
        JumpToLabel("x"), Label("x"),
    });
    PrecompileCommonEvents(Variables);
    const std::vector<EventCommand> once = CommonEventList[0].Commands;
    PrecompileCommonEvents(Variables);
    const auto& twice = CommonEventList[0].Commands;
    ASSERT_EQ(twice.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(twice[i].Numbers, once[i].Numbers);
        EXPECT_EQ(twice[i].FastValues, once[i].FastValues);
        ASSERT_EQ(twice[i].FastPointers.size(), once[i].FastPointers.size());
        for (size_t k = 0; k < once[i].FastPointers.size(); ++k) {
            EXPECT_EQ(twice[i].FastPointers[k].reference, once[i].FastPointers[k].reference);
        }
    }
}

TEST_F(PrecompileTest, ABranchPreparedAfterTheListGrewTakesItsElseLineBack)
{
    // Common event 4's self variable does not exist yet: the branch stays
    // plain and its else line becomes a fast else.
    const auto& list = Prepare({
        {111, {1, 15000401, 1, 0}},  // 0
        BranchCase(1),               // 1
        {103, {}, 1},
        BranchElse(),                // 3
        {103, {}, 1},
        BranchEnd(),                 // 5
    });
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{111, 401, 103, 420000, 103, 499, -1}));

    // An import grows the list; preparing again must not leave the else
    // line as a fast else that a prepared branch would jump past.
    const std::vector<EventCommand> kept = list;
    SetEvents(5);
    CommonEventList[0].Commands = kept;
    PrecompileCommonEvents(Variables);
    const auto& again = CommonEventList[0].Commands;
    // Once event 4 exists the branch becomes 111000, and the else line goes back from 420000 to
    // 420.
    EXPECT_EQ(Codes(again), (std::vector<int32_t>{111000, 401, 103, 420, 103, 499, -1}));
    // Entry 10 again names the else line, 3, and the case and else lines point at the end, 5.
    EXPECT_EQ(again[0].FastValues[10], 3);
    EXPECT_EQ(again[1].FastValues, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(again[3].FastValues, (std::vector<int32_t>{2, 5}));
}

TEST_F(PrecompileTest, MalformedListsPrepareWithoutFault)
{
    // Missing arguments read as 0, odd indents and unbalanced loops.
    std::vector<EventCommand> list = List({
        {111, {}, -1}, {401, {}, 127}, {420, {}, -128}, {499, {}, 0},
        {121, {}}, {250, {}}, {213, {}}, {212, {}}, {179, {}}, {498, {}}, {498, {}}, {171, {}}, {176, {}},
    });
    // A default command is added and its numbers cleared, so the pass also has to handle a command
    // with no code.
    list.push_back(EventCommand{});
    list.back().Numbers.clear();  // a command without even a code
    CommonEventList[0].Commands = list;
    PrecompileCommonEvents(Variables);
    const auto& out = CommonEventList[0].Commands;
    // The pass neither adds nor removes lines.
    ASSERT_EQ(out.size(), list.size());
    EXPECT_EQ(out[8].Numbers[0], 179000);  // a missing count reads 0
    // The count-0 loop at 8 pairs with the first loop end, at 9, rather than the second one at 10.
    EXPECT_EQ(out[8].FastValues, (std::vector<int32_t>{9}));
    // The jump at 6 and the label at 7 both lack text, so the jump finds that label and gets {1,
    // 7, 0}.
    EXPECT_EQ(out[6].FastValues, (std::vector<int32_t>{1, 7, 0}));  // the label with no text
}

} // namespace
