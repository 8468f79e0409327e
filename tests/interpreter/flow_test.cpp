// Loops, labels and branch cases on the plain (unprepared) path, and the
// dispatcher's handling of malformed lists. Probes (see harness.h) record
// the lines that ran.
#include <gtest/gtest.h>

#include "interpreter/command_dispatcher.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

// Reference of the variable that IfS's sibling branches and counted loops read, passed straight to
// SetVar.
constexpr int32_t V0 = 2000000;
// Common event 19 has an empty script: calling it with one number argument
// is how these scripts set its self variable 0 (S) without the variable
// operation.
constexpr int SCRATCH = 19;
// With SCRATCH 19, S is 15000000 + 1900 = 15001900.
constexpr int32_t S = 15000000 + 100 * SCRATCH;
// 500000 + SCRATCH is 500019, the call target; the value is the one number argument described
// above.
Cmd SetS(int32_t value, int indent) { return Cmd(210, {500000 + SCRATCH, 1, value}, indent); }
// Number branch "S == value" with one condition (operator 2, right literal).
Cmd IfS(int32_t value, int indent) { return Cmd(111, {1, S, value, 0x12}, indent); }

// Runs common event 0 to its end and expects no reports but probes; Errors().front() is only read
// when that check fails.
std::vector<int32_t> RunScript(Harness& h, const std::vector<Cmd>& script)
{
    h.SetCommonEvent(0, script);
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_TRUE(h.Errors().empty()) << h.Errors().front().line1;
    return h.ProbeLines();
}

TEST(DispatcherTest, ListOfOnlyTheClosingCommandEndsAtItsFirstLine)
{
    Harness h;
    h.SetCommonEvent(0, {});
    Game_Interpreter& in = h.Main();
    // Starts common event 0 straight on the main interpreter without running a frame.
    in.StartCommonEvent(1, 0);
    EXPECT_TRUE(in.ExecuteCommands());
    EXPECT_FALSE(in.IsRunning());
    // pc becomes -1 once the list has ended at its only line.
    EXPECT_EQ(in.pc, -1);
}

TEST(DispatcherTest, TableRowsFollowTheirFlow)
{
    struct Case {
        int32_t code;
        CommandFlow flow;
    };
    const Case cases[] = {
        {-1, CommandFlow::ReturnsTrue},       {101, CommandFlow::ReturnsResult}, {111, CommandFlow::GoOn},
        {121, CommandFlow::GoOn},             {160, CommandFlow::ReturnsTrue},   {161, CommandFlow::ReturnsResult},
        {210, CommandFlow::ReturnsResult},    {213, CommandFlow::GoOn},          {498, CommandFlow::GoOn},
        {10001, CommandFlow::ReturnsResult},  {103000, CommandFlow::GoOn},       {210043, CommandFlow::GoOn},
        {0, CommandFlow::GoOn},               {999, CommandFlow::GoOn},          {-5, CommandFlow::GoOn},
        {INT32_MIN, CommandFlow::GoOn},       {INT32_MAX, CommandFlow::GoOn},
    };
    // Codes with no row of their own, such as 0, 999, negatives and both int32 extremes, give
    // GoOn.
    for (const Case& c : cases) EXPECT_EQ(LookUpCommand(c.code).flow, c.flow) << c.code;
    EXPECT_EQ(LookUpCommand(121).handler, &Game_Interpreter::CommandVariableOperation);
    // The fallback row's handler is CommandNothing.
    EXPECT_EQ(LookUpCommand(999).handler, &Game_Interpreter::CommandNothing);
}

TEST(FlowTest, CountedLoopRunsItsBodyCountTimes)
{
    for (const int32_t count : {3, 1, 0, -2}) {
        Harness h;
        const auto lines = RunScript(h, {CountedLoop(count), Probe(1), LoopEnd()});
        // A count of 0 or below runs the body never, so 3, 1, 0 and -2 give 3, 1, 0 and 0 probes.
        EXPECT_EQ(lines.size(), static_cast<size_t>(std::max(count, 0))) << count;
        // Leaving the loop drops its counter from loopCounters.
        EXPECT_TRUE(h.Main().loopCounters.empty()) << count;
    }
}

TEST(FlowTest, CountComesFromAVariable)
{
    Harness h;
    h.SetVar(V0, 4);
    // The count operand 2000000 is read through the variable, which holds 4.
    EXPECT_EQ(RunScript(h, {CountedLoop(V0), Probe(1), LoopEnd()}).size(), 4u);
}

TEST(FlowTest, ContinueUsesUpAPass)
{
    Harness h;
    EXPECT_EQ(RunScript(h, {CountedLoop(2), Probe(1), LoopContinue(1), Probe(1), LoopEnd()}), (std::vector<int32_t>{1, 1}));
}

TEST(FlowTest, BreakLeavesOnlyTheInnermostLoop)
{
    Harness h;
    const auto lines = RunScript(h, {
                                  LoopStart(),
                                  CountedLoop(3, 1),
                                  Probe(2),
                                  BreakLoop(2),
                                  LoopEnd(1),
                                  Probe(1),
                                  BreakLoop(1),
                                  LoopEnd(),
                                  Probe(),
                              });
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 5, 8}));
    EXPECT_TRUE(h.Main().loopCounters.empty());
}

TEST(FlowTest, BranchEntersTheCaseOfTheFirstTrueCondition)
{
    // v > 5 (case 1), v > 3 (case 2), else.
    const std::vector<Cmd> script = {
        {111, {2, V0, 5, 0x10, V0, 3, 0x10}},
        BranchCase(1),
        Probe(1),
        BranchCase(2),
        Probe(1),
        BranchElse(),
        Probe(1),
        BranchEnd(),
        Probe(),
    };
    const struct {
        int32_t v;
        int32_t caseLine;
    } cases[] = {{10, 2}, {4, 4}, {2, 6}};
    for (const auto& c : cases) {
        Harness h;
        h.SetVar(V0, c.v);
        EXPECT_EQ(RunScript(h, script), (std::vector<int32_t>{c.caseLine, 8})) << c.v;
    }
}

TEST(FlowTest, BranchOperators)
{
    const struct {
        int32_t op, l, r;
        bool holds;
    } cases[] = {
        {0, 2, 1, true},  {0, 1, 1, false}, {1, 1, 1, true},    {2, 1, 1, true},   {2, 1, 2, false},
        {3, 1, 1, true},  {4, 1, 1, false}, {5, 1, 2, true},    {6, 0xF3, 0x13, true}, {6, 0x03, 0x13, false},
        {6, 123, 0, true}, {7, 1, 1, false}, {15, 1, 1, false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.SetVar(V0, c.l);
        // The list holds only the branch, run by one ExecuteCommands call with no frame;
        // branchState[0] records whether the condition held.
        h.SetCommonEvent(0, {{111, {1, V0, c.r, 0x10 | c.op}}});
        h.Main().StartCommonEvent(1, 0);
        h.Main().ExecuteCommands();
        EXPECT_EQ(h.Main().branchState[0], c.holds ? 1 : 0) << c.op << " " << c.l << " " << c.r;
    }
}

TEST(FlowTest, LabelJumpForwardLeavesTwoLoops)
{
    Harness h;
    const auto lines = RunScript(h, {
                                  LoopStart(),
                                  LoopStart(1),
                                  Probe(2),
                                  JumpToLabel("out", 2),
                                  LoopEnd(1),
                                  LoopEnd(),
                                  Label("out"),
                                  Probe(),
                              });
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 7}));
    EXPECT_TRUE(h.Main().loopCounters.empty());
}

TEST(FlowTest, LabelJumpBackwardReentersACountedLoopForItsLastPass)
{
    Harness h;
    const auto lines = RunScript(h, {
                                  CountedLoop(2),
                                  Label("in", 1),
                                  Probe(1),
                                  LoopEnd(),
                                  IfS(0, 0),
                                  BranchCase(1),
                                  SetS(1, 1),
                                  JumpToLabel("in", 1),
                                  BranchEnd(),
                                  Probe(),
                              });
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 2, 2, 9}));
    EXPECT_TRUE(h.Main().loopCounters.empty());
}

TEST(FlowTest, LabelJumpBackwardReentersAnEndlessLoop)
{
    Harness h;
    const auto lines = RunScript(h, {
                                  LoopStart(),
                                  Label("in", 1),
                                  Probe(1),
                                  IfS(1, 1),
                                  BranchCase(1, 1),
                                  BreakLoop(2),
                                  BranchEnd(1),
                                  BreakLoop(1),
                                  LoopEnd(),
                                  IfS(0, 0),
                                  BranchCase(1),
                                  SetS(1, 1),
                                  JumpToLabel("in", 1),
                                  BranchEnd(),
                                  Probe(),
                              });
    // The first pass breaks at line 7; the jump re-enters the loop, whose
    // break at line 5 leaves it again.
    EXPECT_EQ(lines, (std::vector<int32_t>{2, 2, 14}));
    // Both entries into the loop leave no counter behind.
    EXPECT_TRUE(h.Main().loopCounters.empty());
}

TEST(FlowTest, TheUpperOfTwoEqualLabelsIsTheTarget)
{
    {
        Harness h;
        EXPECT_EQ(RunScript(h, {JumpToLabel("x"), Probe(), Label("x"), Probe(), Label("x"), Probe()}),
                  (std::vector<int32_t>{3, 5}));
    }
    {
        Harness h;
        // The label above the jump wins over the one below it.
        EXPECT_EQ(RunScript(h,
                      {
                          Label("x"),
                          IfS(0, 0),
                          BranchCase(1),
                          SetS(1, 1),
                          JumpToLabel("x", 1),
                          BranchEnd(),
                          Probe(),
                          Label("x"),
                      }),
                  (std::vector<int32_t>{6}));
    }
}

TEST(FlowTest, JumpToAMissingLabelGoesOn)
{
    Harness h;
    // No label matches, no report is raised and the next line runs.
    EXPECT_EQ(RunScript(h, {JumpToLabel("nowhere"), Probe()}), (std::vector<int32_t>{1}));
}

TEST(FlowTest, LabelTextsMatchWithAndWithoutCodesTagsOrCarriageReturns)
{
    // Each label is compared as stored or after expansion; either way the
    // jump lands on its own label and never on a look-alike.
    for (const std::string& label : std::vector<std::string>{"plain", "v\\v[0]", "<b>tag", "line\r", std::string("m\x01\x02\x01", 4)}) {
        Harness h;
        const std::vector<Cmd> script = {{213, {}, 0, {label}}, Probe(),          {212, {}, 0, {label + "x"}},
                                         Probe(),                {212, {}, 0, {label}}, Probe()};
        EXPECT_EQ(RunScript(h, script), (std::vector<int32_t>{5})) << label;
    }
}

TEST(FlowTest, PreparedLabelJumpAppliesItsLoopOperations)
{
    Harness h;
    h.SetCommonEvent(0, {LoopStart(), LoopStart(1), JumpToLabel("out", 2), LoopEnd(1), LoopEnd(), Label("out"), Probe()});
    // Leave, leave, then continue after line 5.
    CommonEventList[0].Commands[2].FastValues = {1, 5, 2, -1, -1, -1, -1};
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{6}));
    EXPECT_TRUE(h.Main().loopCounters.empty());
}

TEST(FlowTest, ChoiceCasesCompareTheChoiceAnswer)
{
    Harness h;
    h.SetCommonEvent(0, {{402, {0}}, Probe(1), {402, {1}}, Probe(1), BranchEnd(), Probe()});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    h.Main().branchState[0] = 1;
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{3, 5}));
    // Entering a case leaves branchState[0] at BRANCH_TAKEN in place of the answer.
    EXPECT_EQ(h.Main().branchState[0], BRANCH_TAKEN);
}

// Lists that only damaged data can hold: missing arguments, indents that
// name no branch level, loops that never open or never close, jump lines
// that point anywhere. They run to their end without a fault.
TEST(FlowTest, MalformedListsRunWithoutAFault)
{
    const std::vector<std::vector<Cmd>> scripts = {
        {{111}, {401}, {420}, {402}, {499}, {179}, {498}, {176}, {171}, {213}, {212}, {210}, {211}, {180}},
        {{499, {}, -1}, {401, {0}, -1}, {111, {1, V0, 0, 0x12}, -128}, {401, {1}, 127}, {499, {}, 127}},
        {{498}, {498}, {176}, {171}, {498, {}, 5}, {176, {}, -3}},
        {{170, {}, 3}, {179, {5}, -1}, {171, {}, -1}, Probe()},
        {{213, {}, 0, {"a"}}, {212, {}, 0, {"a"}}, {498}, {498}},
    };
    for (const auto& script : scripts) {
        Harness h;
        h.SetCommonEvent(0, script);
        // Each damaged list must finish within 3 frames.
        EXPECT_TRUE(h.RunCommonEvent(0, 3));
    }
    // Prepared lines whose jump lines point outside the list end the run.
    const std::vector<std::vector<int32_t>> jumps = {
        {2, 1000},
        {1, 7, 9, 9, 9, 9, -50, -50, -50, -50, 99999},
        {1, -7, 1000000, 5},
    };
    // A branch case, a two-condition number branch and a label jump, each given FastValues whose
    // jump lines point outside the list.
    const std::vector<Cmd> prepared = {BranchCase(1), {111, {2, V0, 0, 0}}, JumpToLabel("x")};
    for (size_t i = 0; i < prepared.size(); ++i) {
        Harness h;
        h.SetCommonEvent(0, {prepared[i], Probe()});
        CommonEventList[0].Commands[0].FastValues = jumps[i];
        EXPECT_TRUE(h.RunCommonEvent(0, 3)) << i;
    }
    {
        // A list without its closing command ends past its last line.
        Harness h;
        CommonEventList[0].Commands = MakeCommands({Probe()}, false);
        EXPECT_TRUE(h.RunCommonEvent(0, 3));
        EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{0}));
    }
}

} // namespace
} // namespace interpreter_test
