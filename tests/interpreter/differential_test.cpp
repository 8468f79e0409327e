// Every fast form against the command it replaces: each script runs once
// with the pre-pass and once without, and both runs must end with the same
// variables, database, reports, loop stacks and end frame. The documented
// places where prepared common events behave differently each have their
// own test below.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "interpreter/fast_form_codes.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/data_files.h"
#include "interpreter/precompile.h"

namespace interpreter_test {
namespace {

constexpr int32_t V(int n) { return 2000000 + n; }
constexpr int32_t SELF(int n) { return 1600000 + n; }
// Changeable database type 0: cell (data d, item i).
constexpr int32_t CELL(int d, int i) { return 1100000000 + d * 100 + i; }

struct Script {
    Script(const char* n, std::vector<std::vector<Cmd>> e, std::vector<std::pair<int32_t, int32_t>> p = {}, int32_t r = -1)
        : name(n), events(std::move(e)), presets(std::move(p)), returnVariableOf1(r)
    {
    }
    const char* name;
    // Common events 0 (the one run), 1, ...
    std::vector<std::vector<Cmd>> events;
    // Variables set before the run: {reference, value}.
    std::vector<std::pair<int32_t, int32_t>> presets;
    int32_t returnVariableOf1;
};

struct Outcome {
    std::vector<int32_t> variables;
    std::vector<std::vector<int32_t>> selfVariables;
    std::vector<std::vector<int32_t>> database;
    std::vector<std::string> reports;
    std::vector<int32_t> loopCounters;
    int frames = 0;
    bool ended = false;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "frames " << o.frames << (o.ended ? " ended" : " running") << " vars";
    for (size_t i = 0; i < o.variables.size(); ++i) {
        if (o.variables[i] != 0) out << " v" << i << "=" << o.variables[i];
    }
    for (const auto& r : o.reports) out << " [" << r << "]";
    return out;
}

// Type 0 of each database: three number items, four rows, all named, so
// the database commands can name them.
void BuildDatabases(Harness& h)
{
    h.MakeDatabaseType(0, 3, 4);
    SystemDatabase.typeData = ChangeableDatabase.typeData;
    SystemDatabase.typeDefs = ChangeableDatabase.typeDefs;
    UserDatabase.typeData = ChangeableDatabase.typeData;
    UserDatabase.typeDefs = ChangeableDatabase.typeDefs;
    const char* names[] = {"Cells", "Sys", "Usr"};
    for (int32_t selector = 0; selector < 3; ++selector) {
        DatabaseTypeDef& def = DatabaseBySelector(selector)->typeDefs[0];
        def.name = names[selector];
        def.itemNames = {"i0", "i1", "i2"};
        def.dataNames = {"d0", "d1", "d2", "d3"};
    }
    BuildDatabaseNameMaps();
}

void Build(Harness& h, const Script& s)
{
    BuildDatabases(h);
    for (size_t e = 0; e < s.events.size(); ++e) h.SetCommonEvent(static_cast<int>(e), s.events[e]);
    if (s.events.size() > 1) CommonEventList[1].ReturnVariable = s.returnVariableOf1;
    for (const auto& [reference, value] : s.presets) h.SetVar(reference, value);
}

Outcome Collect(Harness& h, bool ended)
{
    Outcome o;
    o.ended = ended;
    o.frames = h.frames;
    for (int n = 0; n < 300; ++n) o.variables.push_back(h.Var(V(n)));
    o.selfVariables = Variables.commonSelfNumbers;
    for (const Database* db : {&ChangeableDatabase, &SystemDatabase, &UserDatabase}) {
        for (const DatabaseRow& row : db->typeData[0].rows) o.database.push_back(row.numbers);
    }
    for (const Report& r : h.reports) o.reports.push_back(r.line1 + "|" + r.line2 + "|" + r.line3);
    o.loopCounters = h.Main().loopCounters;
    return o;
}

Outcome RunScript(const Script& s, bool prepass, std::set<int32_t>* formsSeen = nullptr)
{
    Harness h;
    h.prepass = prepass;
    Build(h, s);
    h.Start();
    if (formsSeen) {
        for (const CommonEventData& event : CommonEventList) {
            for (const EventCommand& c : event.Commands) {
                const int32_t code = c.Numbers.empty() ? 0 : c.Numbers[0];
                // Kept forms count by their code with a marker for "prepared".
                formsSeen->insert(c.FastValues.empty() || code >= 1000 ? code : -code);
            }
        }
    }
    const bool ended = h.RunCommonEvent(0, 30);
    return Collect(h, ended);
}

// A one-condition branch that records in `out` which way it went.
std::vector<Cmd> Branch(int32_t left, int32_t right, int32_t flags, int32_t out, int indent = 0)
{
    return {
        {111, {1, left, right, flags}, indent},
        {401, {1}, indent},
        {121, {out, 1, 0, 0x0000}, indent + 1},
        {420, {0}, indent},
        {121, {out, 2, 0, 0x0000}, indent + 1},
        {499, {}, indent},
    };
}

std::vector<Script> Corpus()
{
    std::vector<Script> corpus;
    corpus.push_back({"comment runs and debug texts",
                      {{{103, {}}, {103, {}}, {103, {}}, VariableOperation(V(1), 5, 0, 0), {106, {}, 0, {"note"}}, {107, {}},
                        VariableOperation(V(2), 7, 0, 0), {103, {}}, VariableOperation(V(3), 1, 0, 0)}}});
    corpus.push_back({"counted loop with continue and break",
                      {{VariableOperation(V(1), 0, 0, 0),
                        CountedLoop(6),
                        VariableOperation(V(1), 1, 0, 0x0100, 1),
                        {111, {1, V(1), 2, 2}, 1},
                        BranchCase(1, 1),
                        LoopContinue(2),
                        BranchEnd(1),
                        VariableOperation(V(2), 10, 0, 0x0100, 1),
                        {111, {1, V(1), 4, 1}, 1},
                        BranchCase(1, 1),
                        BreakLoop(2),
                        BranchEnd(1),
                        LoopEnd(),
                        VariableOperation(V(3), V(1), V(2), 0)}}});
    corpus.push_back({"endless loop left by a break",
                      {{LoopStart(),
                        VariableOperation(V(1), 3, 0, 0x0100, 1),
                        {111, {1, V(1), 20, 0}, 1},
                        BranchCase(1, 1),
                        BreakLoop(2),
                        BranchElse(1),
                        VariableOperation(V(2), 1, 0, 0x0100, 2),
                        BranchEnd(1),
                        LoopEnd(),
                        VariableOperation(V(3), 1, 0, 0)}}});
    corpus.push_back({"counted loops of zero",
                      {{CountedLoop(0), VariableOperation(V(1), 99, 0, 0, 1), LoopEnd(),
                        CountedLoop(V(5)), VariableOperation(V(2), 99, 0, 0, 1), LoopEnd(),
                        CountedLoop(-2), VariableOperation(V(3), 99, 0, 0, 1), LoopEnd(),
                        VariableOperation(V(4), 1, 0, 0)}},
                      {{V(5), 0}}});
    corpus.push_back({"loops that wait a frame per round",
                      {{CountedLoop(3), VariableOperation(V(1), 1, 0, 0x0100, 1), Wait(1, 1), LoopEnd(),
                        LoopStart(), Wait(2, 1), VariableOperation(V(2), 1, 0, 0x0100, 1),
                        {111, {1, V(2), 2, 1}, 1}, BranchCase(1, 1), BreakLoop(2), BranchEnd(1), LoopEnd()}}});

    // Every operator of the one-condition branch, true and false, against a
    // literal, a variable and a flagged large literal.
    std::vector<Cmd> branches;
    int out = 10;
    for (int op = 0; op <= 7; ++op) {
        for (int left : {3, 4, 5, 6}) {
            branches.push_back(VariableOperation(V(1), left, 0, 0));
            auto b = Branch(V(1), 4, op, V(out++));
            branches.insert(branches.end(), b.begin(), b.end());
            b = Branch(V(1), V(2), op, V(out++));
            branches.insert(branches.end(), b.begin(), b.end());
        }
    }
    auto big = Branch(V(3), 2000000, 0x12, V(out++));
    branches.insert(branches.end(), big.begin(), big.end());
    corpus.push_back({"one-condition branches", {branches}, {{V(2), 4}, {V(3), 2000000}}});

    corpus.push_back({"branches of several conditions in a loop",
                      {{CountedLoop(7),
                        VariableOperation(V(1), 1, 0, 0x0100, 1),
                        {111, {3, V(1), 5, 0, V(1), 3, 0, V(1), 1, 0}, 1},
                        BranchCase(1, 1), VariableOperation(V(11), 1, 0, 0x0100, 2),
                        BranchCase(2, 1), VariableOperation(V(12), 1, 0, 0x0100, 2),
                        BranchCase(3, 1), VariableOperation(V(13), 1, 0, 0x0100, 2),
                        BranchElse(1), VariableOperation(V(14), 1, 0, 0x0100, 2),
                        BranchEnd(1),
                        {111, {2, V(1), 6, 2, V(1), 7, 0x12}, 1},
                        BranchCase(1, 1), VariableOperation(V(15), 1, 0, 0x0100, 2),
                        BranchCase(2, 1), VariableOperation(V(16), 1, 0, 0x0100, 2),
                        BranchEnd(1),
                        LoopEnd()}}});
    corpus.push_back({"else lines of branches left plain",
                      {{{111, {5, V(1), 1, 0, V(1), 2, 0, V(1), 3, 0, V(1), 4, 0, V(1), 5, 0}},
                        BranchCase(1), VariableOperation(V(2), 1, 0, 0, 1),
                        BranchElse(), VariableOperation(V(3), 1, 0, 0, 1),
                        {499, {}},
                        {111, {1, 1100001, 0, 2}},  // a map self variable: no cell
                        BranchCase(1), VariableOperation(V(4), 1, 0, 0, 1),
                        BranchElse(), VariableOperation(V(5), 1, 0, 0, 1),
                        {499, {}}}}});

    // The variable operation: every fast form, the two divisions by
    // literals, and the kept prepared forms, on values that stay in range.
    std::vector<Cmd> operations;
    int target = 20;
    for (int assign = 0; assign <= 11; ++assign) {
        for (int calc = 0; calc <= 5; ++calc) {
            if (assign == 9 && calc > 0) continue;
            const int32_t flags = (assign << 8) | (calc << 12);
            // Angles of points below the x axis differ on purpose (see below).
            if (assign != 9) {
                operations.push_back(VariableOperation(V(target), 7 + target, 0, 0));
                operations.push_back(VariableOperation(V(target++), V(1), V(2), flags));
            }
            operations.push_back(VariableOperation(V(target), 3, 0, 0));
            operations.push_back(VariableOperation(V(target++), V(1), 0, flags));
        }
    }
    operations.push_back(VariableOperation(V(1), 3, 4, 0x0400));
    operations.push_back(VariableOperation(V(2), 3, 4, 0x1400));
    operations.push_back(VariableOperation(V(3), 3, -3, 0x0400));
    operations.push_back(VariableOperation(V(4), V(5), 0, 0x0400));   // /= 0
    operations.push_back(VariableOperation(V(6), V(5), 0, 0x0500));   // mod= 0
    operations.push_back(VariableOperation(V(7), V(8), V(5), 0x3000));  // a / 0
    operations.push_back(VariableOperation(V(9), V(8), V(5), 0x4000));  // a mod 0
    corpus.push_back({"variable operations", {operations}, {{V(1), 37}, {V(2), -5}, {V(5), 0}, {V(8), -41}}});

    corpus.push_back({"self variables, database cells and a call",
                      {{VariableOperation(SELF(1), 6, 0, 0),
                        VariableOperation(SELF(2), SELF(1), 4, 0x2000),
                        {210, {500001, 0x1000002, 10, 20, V(9)}},
                        {121, {CELL(1, 2), V(9), 0, 0x0100}},
                        {121, {V(10), CELL(1, 2), SELF(2), 0x0000}},
                        VariableOperation(15000003, 15000102, 0, 0)},
                       {VariableOperation(SELF(2), SELF(0), SELF(1), 0x2000), VariableOperation(SELF(2), 1, 0, 0x0100)}},
                      {},
                      2});
    corpus.push_back({"labels across loops",
                      {{VariableOperation(V(1), 0, 0, 0),
                        LoopStart(),
                        CountedLoop(3, 1),
                        VariableOperation(V(1), 1, 0, 0x0100, 2),
                        {111, {1, V(1), 5, 0}, 2},
                        BranchCase(1, 2),
                        JumpToLabel("out", 3),
                        BranchEnd(2),
                        LoopEnd(1),
                        LoopEnd(),
                        Label("out"),
                        VariableOperation(V(2), V(1), 0, 0),
                        CountedLoop(2),
                        Label("again", 1),
                        VariableOperation(V(3), 1, 0, 0x0100, 1),
                        LoopEnd(),
                        {111, {1, V(3), 10, 4}, 0},
                        BranchCase(1),
                        JumpToLabel("again", 1),
                        BranchEnd(),
                        JumpToLabel("twice"),
                        VariableOperation(V(4), 1, 0, 0),
                        Label("twice"),
                        VariableOperation(V(5), 1, 0, 0x0100),
                        {111, {1, V(5), 3, 4}, 0},
                        BranchCase(1),
                        JumpToLabel("twice", 1),
                        BranchEnd(),
                        Label("twice"),
                        VariableOperation(V(6), 1, 0, 0x0100)}}});

    // The database command: every selector, direction and operator, with
    // literal and variable data numbers and names of two and four texts.
    // Rows 0-1 are written and rows 2-3 only read, so no right value is
    // ever 0 (where the forms differ, see below); no read passes the rows.
    std::vector<Cmd> database;
    std::vector<std::pair<int32_t, int32_t>> cells = {{V(50), 1}, {V(51), 3}};
    int slot = 100;
    for (int32_t selector = 0; selector < 3; ++selector) {
        const int32_t first = selector == 0 ? 1100000000 : selector == 1 ? 1300000000 : 1000000000;
        for (int d = 0; d < 4; ++d) {
            for (int i = 0; i < 3; ++i) cells.push_back({first + d * 100 + i, 7 + 3 * d + i + 20 * selector});
        }
        for (int op = 0; op <= 7; ++op) {
            for (const int32_t direction : {0, 1}) {
                const int32_t flags = (op << 4) | (selector << 8) | (direction << 12);
                const int32_t literalRow = direction == 0 ? 1 : 2;
                const int32_t variableRow = direction == 0 ? V(50) : V(51);
                for (const int32_t row : {literalRow, variableRow}) {
                    cells.push_back({V(slot), 3 + slot % 5});
                    database.push_back({250, {0, row, op % 3, flags, V(slot++)}});
                }
            }
        }
        const char* typeName = selector == 0 ? "Cells" : selector == 1 ? "Sys" : "Usr";
        database.push_back({250, {0, 0, 0, 0x71000 | (selector << 8), V(slot++)}, 0, {"", typeName, "d3", "i2"}});
        database.push_back({250, {0, 0, 0, 0x71000 | (selector << 8), V(slot++)}, 0, {"", typeName}});
        database.push_back({250, {0, 3, 0, 0x41000 | (selector << 8), V(slot++)}, 0, {"", "", "", "i1"}});
        database.push_back({250, {0, 1, 2, 0x70010 | (selector << 8), V(slot++)}, 0, {"", typeName, "d1", "i0"}});
        database.push_back({250, {0, 1, 2, 0x2000 | (selector << 8), V(slot++)}});
    }
    corpus.push_back({"database cells", {database}, cells});
    return corpus;
}

TEST(DifferentialTest, EveryScriptEndsTheSameWithAndWithoutThePrePass)
{
    std::set<int32_t> forms;
    for (const Script& s : Corpus()) {
        SCOPED_TRACE(s.name);
        const Outcome plain = RunScript(s, false);
        const Outcome fast = RunScript(s, true, &forms);
        EXPECT_TRUE(plain.ended);
        EXPECT_EQ(fast, plain);
    }
    // The corpus reaches every fast form (and the kept forms, counted
    // negative, that carry prepared data).
    std::vector<int32_t> wanted = {103000, 171000, 176000, 179000, 420000, 498000, 498001, 210040, 210041,
                                   250100, 250101, -111, -121, -213, -401, -420};
    for (int op = 0; op <= 6; ++op) wanted.push_back(111000 + op);
    for (int assign = 0; assign <= 3; ++assign) {
        for (int calc = 0; calc <= 2; ++calc) wanted.push_back(210000 + 10 * assign + calc);
    }
    for (int32_t code : wanted) EXPECT_TRUE(forms.count(code)) << "no script prepares " << code;
}

TEST(DifferentialTest, PreparedRunsStopAtTheFramesLimitOnTheSameCommand)
{
    // Prepared forms run on one after another without the dispatcher; the
    // frame's command limit must still cut them off exactly where it cuts
    // the plain run off.
    struct End {
        int32_t v1, v2, v3, pc;
        size_t reports;
        bool operator==(const End&) const = default;
    };
    End ends[2]{};
    for (const bool prepass : {false, true}) {
        SCOPED_TRACE(prepass);
        Harness h;
        h.prepass = prepass;
        h.SetCommonEvent(0, {LoopStart(),
                             VariableOperation(V(1), 1, 0, 0x0100, 1),
                             CountedLoop(3, 1),
                             VariableOperation(V(2), 1, 0, 0x0100, 2),
                             LoopEnd(1),
                             VariableOperation(V(3), V(1), V(2), 0x0000, 1),
                             LoopEnd()});
        h.Start();
        h.Main().StartCommonEvent(GameMap.mapId, 0);
        CommandCounter = COMMANDS_PER_FRAME_LIMIT - 1001;
        h.Main().Update();
        ends[prepass] = {h.Var(V(1)), h.Var(V(2)), h.Var(V(3)), h.Main().pc, h.reports.size()};
    }
    EXPECT_EQ(ends[1].v1, ends[0].v1);
    EXPECT_EQ(ends[1].v2, ends[0].v2);
    EXPECT_EQ(ends[1].v3, ends[0].v3);
    EXPECT_EQ(ends[1].pc, ends[0].pc);
    EXPECT_EQ(ends[0].reports, 1u);
    EXPECT_EQ(ends[1].reports, 1u);
    EXPECT_GT(ends[0].v2, 200);
}

// ---- Where prepared common events behave differently, on purpose ----

TEST(DifferentialTest, PreparedArithmeticWrapsWhereThePlainOneIsLimited)
{
    const Script s{"overflow",
                   {{VariableOperation(V(1), V(2), V(3), 0x0000), VariableOperation(V(4), V(2), V(3), 0x0100),
                     VariableOperation(V(5), V(2), 2, 0x2000), VariableOperation(V(6), 3, -4, 0x0400)}},
                   {{V(2), 1500000000}, {V(3), 1000000000}, {V(4), 1500000000}, {V(6), INT32_MIN}}};
    const Outcome plain = RunScript(s, false);
    const Outcome fast = RunScript(s, true);
    EXPECT_EQ(plain.variables[1], 2000000000);
    EXPECT_EQ(fast.variables[1], -1794967296);
    EXPECT_EQ(plain.variables[4], 2000000000);
    EXPECT_EQ(fast.variables[4], static_cast<int32_t>(1500000000u + 2500000000u));
    EXPECT_EQ(plain.variables[5], 2000000000);
    EXPECT_EQ(fast.variables[5], -1294967296);
    // INT_MIN / (3 + -4)
    EXPECT_EQ(plain.variables[6], 2000000000);
    EXPECT_EQ(fast.variables[6], INT32_MIN);
}

TEST(DifferentialTest, PreparedEndlessLoopsNeverRunOutOfRounds)
{
    // An endless loop ends on its own after 2,000,000,001 rounds only when
    // unprepared; the test starts it with its rounds nearly used up.
    for (const bool prepass : {false, true}) {
        SCOPED_TRACE(prepass);
        Harness h;
        h.prepass = prepass;
        h.SetCommonEvent(0, {LoopStart(), VariableOperation(V(1), 1, 0, 0x0100, 1), Wait(1, 1), LoopEnd(),
                             VariableOperation(V(2), 1, 0, 0)});
        h.Start();
        BookedCommonEventId = 0;
        h.RunFrame();
        ASSERT_EQ(h.Main().loopCounters.size(), 1u);
        h.Main().loopCounters.back() = 0;
        h.RunFrames(4);
        EXPECT_EQ(h.Var(V(2)), prepass ? 0 : 1);
        EXPECT_EQ(h.Main().IsRunning(), prepass);
    }
}

TEST(DifferentialTest, PreparedAnglesOfNegativeFractionsComeOutOneTenthLower)
{
    const Script s{"angles", {{VariableOperation(V(1), 100, -1, 0x0900), VariableOperation(V(2), 0, -100, 0x0900),
                               VariableOperation(V(3), -100, 0, 0x0900)}}};
    const Outcome plain = RunScript(s, false);
    const Outcome fast = RunScript(s, true);
    EXPECT_EQ(plain.variables[1], 3595);
    EXPECT_EQ(fast.variables[1], 3594);
    EXPECT_EQ(plain.variables[2], 2700);
    EXPECT_EQ(fast.variables[2], 2699);
    EXPECT_EQ(plain.variables[3], fast.variables[3]);  // whole tenths agree
}

TEST(DifferentialTest, MessageBoxLinesInsideSkippedRunsAreNeverRun)
{
    // A lone "MessageBox:" debug text keeps its code and runs; inside a run
    // of comment lines the run is jumped over whole, the message box with it.
    int32_t dispatched[2] = {0, 0};
    for (const bool prepass : {false, true}) {
        SCOPED_TRACE(prepass);
        Harness h;
        h.prepass = prepass;
        h.SetCommonEvent(0, {{103, {}}, {106, {}, 0, {"MessageBox:hi"}}, {103, {}}, Wait(1),
                             {106, {}, 0, {"MessageBox:alone"}}, Wait(1)});
        h.Start();
        const auto& list = CommonEventList[0].Commands;
        EXPECT_EQ(list[0].Numbers[0], prepass ? 103000 : 103);
        EXPECT_EQ(list[1].Numbers[0], 106);
        EXPECT_EQ(list[4].Numbers[0], 106);
        BookedCommonEventId = 0;
        h.RunFrame();
        dispatched[prepass] = CommandCounter;
    }
    // The three lines before the wait cost one jump when prepared.
    EXPECT_EQ(dispatched[0] - dispatched[1], 2);
}

TEST(DifferentialTest, PreparedDatabaseNamesStayAsFirstFound)
{
    Harness h;
    h.prepass = true;
    SystemDatabase.kind = DATABASE_KIND_SYSTEM;
    DatabaseTypeData type;
    type.itemCodes = {1000};
    type.rows = {DatabaseRow{{100}, {}}, DatabaseRow{{200}, {}}};
    DatabaseTypeDef def;
    def.name = "Rules";
    def.itemNames = {"value"};
    def.itemDefaults = {0};
    def.dataNames = {"slow", "fast"};
    SystemDatabase.typeData = {type};
    SystemDatabase.typeDefs = {def};
    BuildDatabaseNameMaps();
    // Read item "value" of row "fast" of type "Rules" of the system database.
    h.SetCommonEvent(0, {{250, {0, 0, 0, 0x71100, V(1)}, 0, {"", "Rules", "fast", "value"}}, Wait(1),
                         {250, {0, 0, 0, 0x71100, V(2)}, 0, {"", "Rules", "fast", "value"}}});
    h.Start();
    EXPECT_EQ(CommonEventList[0].Commands[0].Numbers[0], 250101);
    BookedCommonEventId = 0;
    h.RunFrame();
    EXPECT_EQ(h.Var(V(1)), 200);
    // The rows' names change places; the prepared command keeps row 1.
    SystemDatabase.typeDefs[0].dataNames = {"fast", "slow"};
    BuildDatabaseNameMaps();
    h.RunFrames(2);
    EXPECT_EQ(h.Var(V(2)), 200);
}

TEST(DifferentialTest, DatabaseFormsDifferOnModuloZeroAndReadsPastTheRows)
{
    // Both ways are how games have always run: mod 0 gives 0 plain and 1
    // prepared; a read past the rows grows the changeable type plain (and
    // reports a missing row of the other two), and gives the item's
    // default prepared, without a report or growth.
    const Script s{"divergences",
                   {{{250, {0, 1, 1, 0x0050, V(1)}},
                     {250, {0, 6, 1, 0x1000, V(2)}},
                     {250, {0, 6, 1, 0x1100, V(3)}}}},
                   {{1100000101, 50}, {V(1), 0}, {V(2), 9}, {V(3), 9}}};
    const Outcome plain = RunScript(s, false);
    const Outcome fast = RunScript(s, true);
    EXPECT_EQ(plain.database[1][1], 0);
    EXPECT_EQ(fast.database[1][1], 1);
    EXPECT_EQ(plain.database.size(), 7u + 4u + 4u);
    EXPECT_EQ(fast.database.size(), 4u + 4u + 4u);
    EXPECT_EQ(plain.variables[2], 0);
    EXPECT_EQ(fast.variables[2], 0);
    EXPECT_EQ(plain.variables[3], 0);
    EXPECT_EQ(fast.variables[3], 0);
    EXPECT_EQ(plain.reports.size(), 2u);  // the missing system row, then the interpreter's own line
    EXPECT_TRUE(fast.reports.empty());
}

TEST(DifferentialTest, DatabaseFormsReportANegativeDataNumber)
{
    Harness h;
    h.prepass = true;
    h.MakeDatabaseType(0, 3, 4);
    h.SetVar(V(2), -4);
    h.SetCommonEvent(0, {{250, {0, V(2), 1, 0x1000, V(1)}}, {250, {0, V(2), 1, 0x0000, V(1)}}});
    ASSERT_TRUE(h.RunCommonEvent(0));
    ASSERT_EQ(h.reports.size(), 2u);
    EXPECT_EQ(h.reports[0].line1, FormatText(GetSystemMessage("DB操作：データ番号がマイナスです！ => データ %d"), -4));
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 4);
}

TEST(DifferentialTest, DatabaseWritesNeverGrowATypePastTheRowLimit)
{
    Harness h;
    h.prepass = true;
    h.MakeDatabaseType(0, 3, 4);
    h.SetVar(V(2), 10000);
    h.SetVar(V(1), 5);
    h.SetCommonEvent(0, {{250, {0, V(2), 1, 0x0000, V(1)}}});
    ASSERT_EQ(CommonEventList[0].Commands[0].Numbers[0], 250);
    h.Start();
    ASSERT_EQ(CommonEventList[0].Commands[0].Numbers[0], 250100);
    ASSERT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 4);
}

// ---- Storage that moves under a prepared run ----

TEST(DifferentialTest, PreparedReadsStayCorrectAfterRowsGrowOrShrink)
{
    Harness h;
    h.prepass = true;
    h.MakeDatabaseType(0, 3, 4);
    // Each frame: cell (2, 1) into v1, then v1 + 1 into cell (2, 2).
    h.SetCommonEvent(0, {LoopStart(),
                         {250, {0, 2, 1, 0x1000, V(1)}, 1},
                         {121, {CELL(2, 2), V(1), 1, 0}, 1},
                         Wait(1, 1),
                         LoopEnd()});
    h.Start();
    ASSERT_EQ(CommonEventList[0].Commands[1].Numbers[0], 250101);
    ASSERT_EQ(CommonEventList[0].Commands[2].Numbers[0], 210000);
    BookedCommonEventId = 0;
    int32_t value = 10;
    for (const int rows : {4, 9000, 3, 1, 2000, 3}) {
        SCOPED_TRACE(rows);
        ChangeableDatabase.SetDataCount(0, rows);
        if (ChangeableDatabase.GetDataCount(0) > 2) ChangeableDatabase.typeData[0].rows[2].numbers[1] = ++value;
        h.RunFrame();
        const int32_t expected = rows > 2 ? value : 0;
        EXPECT_EQ(h.Var(V(1)), expected);
        // A write to a row that is gone grows the rows back, as a plain write does.
        ASSERT_GT(ChangeableDatabase.GetDataCount(0), 2);
        EXPECT_EQ(ChangeableDatabase.typeData[0].rows[2].numbers[2], expected + 1);
    }
}

TEST(DifferentialTest, AShorterCommonEventListReloadedUnderARunEndsIt)
{
    const std::vector<Cmd> loop = {CountedLoop(50), VariableOperation(V(1), 1, 0, 0x0100, 1), {103, {}, 1}, {103, {}, 1},
                                   Wait(1, 1), LoopEnd()};
    // Runs the event's own list in place, as parallel runners and calls do
    // (the main interpreter runs a copy).
    Harness h;
    h.prepass = true;
    h.SetCommonEvent(3, loop);
    h.Start();
    h.Main().StartCommonEvent(GameMap.mapId, 3);
    h.RunFrames(3);
    ASSERT_TRUE(h.Main().IsRunning());
    // The reload brings a shorter list for the running event.
    CommonEventList[3].Commands = MakeCommands({VariableOperation(V(2), 1, 0, 0)});
    PrecompileCommonEvents(Variables);
    h.RunFrames(2);
    EXPECT_FALSE(h.Main().IsRunning());
    EXPECT_EQ(h.Var(V(2)), 0);

    // And one without the running event at all.
    CommonEventList[3].Commands = MakeCommands(loop);
    PrecompileCommonEvents(Variables);
    h.Main().StartCommonEvent(GameMap.mapId, 3);
    h.RunFrames(3);
    ASSERT_TRUE(h.Main().IsRunning());
    CommonEventList.Resize(2);
    PrecompileCommonEvents(Variables);
    h.RunFrames(2);
    EXPECT_FALSE(h.Main().IsRunning());
}

TEST(DifferentialTest, AShorterCommonEventFileLoadedUnderAParallelRunEndsIt)
{
    // The game's data reload: CommonEvent.dat read again, with fewer events
    // and a shorter list, then prepared again, while a parallel common
    // event runs its list in place.
    Harness h;
    h.prepass = true;
    h.SetCommonEvent(2, {LoopStart(), VariableOperation(V(1), 1, 0, 0x0100, 1), {103, {}, 1}, {103, {}, 1},
                         Wait(1, 1), LoopEnd()});
    h.AddParallelCommonEvent(2);
    h.RunFrames(4);
    ASSERT_GT(h.Var(V(1)), 0);
    std::vector<CommonEventData> events(3);
    events[2].Commands = MakeCommands({VariableOperation(V(2), 1, 0, 0)});
    events[2].Trigger = 0x03;
    DataReadBuffer in;
    in.LoadBytes(gamekit::WriteCommonEventDat(events));
    ASSERT_EQ(LoadCommonEventsFromImage(in, CommonEventList, "Data/BasicData/CommonEvent.dat"), 1);
    PrecompileCommonEvents(Variables);
    h.RunFrames(2);
    EXPECT_EQ(h.Var(V(2)), 1);  // ended, started again on the new list
    ASSERT_FALSE(GameMap.parallelCommonEvents.empty());

    // Now the event is gone altogether.
    events.resize(2);
    in.LoadBytes(gamekit::WriteCommonEventDat(events));
    ASSERT_EQ(LoadCommonEventsFromImage(in, CommonEventList, "Data/BasicData/CommonEvent.dat"), 1);
    PrecompileCommonEvents(Variables);
    h.RunFrames(2);
    EXPECT_EQ(CommonEventList.size(), 2u);
    for (const Game_Interpreter& runner : GameMap.parallelCommonEvents.front().Interpreters) {
        EXPECT_FALSE(runner.IsRunning());
    }
}

TEST(DifferentialTest, FastFormCodesWithoutPreparedDataDoNothing)
{
    // Codes of fast forms stored in a file, or in a map event (never
    // prepared), carry no jump lines or operands.
    std::vector<Cmd> table;
    for (int32_t code : {103000, 111000, 111006, 171000, 176000, 179000, 210000, 210032, 210040, 210041, 250100, 250101,
                         420000, 498000, 498001}) {
        table.push_back({code, {V(1), 5, 0, 0}});
    }
    table.push_back(VariableOperation(V(2), 1, 0, 0));
    Harness h;
    h.SetCommonEvent(0, table);
    ASSERT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.Var(V(1)), 0);
    EXPECT_EQ(h.Var(V(2)), 1);
}

} // namespace
} // namespace interpreter_test
