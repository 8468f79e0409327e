#include "data/database.h"
#include "data/event_command.h"
#include "data/variable_store.h"
#include "interpreter/commands_variable.h"
#include "messages/system_message.h"
#include "tests/interpreter/harness.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

int32_t DrawSeven() { return 7; }
int32_t DrawHuge() { return 2000000000; }

struct CalcCase {
    int32_t calc;
    int32_t a;
    int32_t b;
    int32_t general;
    int32_t prepared;
};

// One table for both families shows where they part: the general form
// limits and widens, the prepared form wraps.
TEST(VariableArithmetic, CalculationGeneralAndPrepared)
{
    const CalcCase cases[] = {
        {0, 1500000000, 1000000000, 2000000000, -1794967296},
        {0, -1500000000, -1000000000, -2000000000, 1794967296},
        {1, -2000000000, 1000000000, -2000000000, 1294967296},
        {2, 100000, 100000, 2000000000, 1410065408},
        {2, -7, 6, -42, -42},
        {3, 7, 2, 3, 3},
        {3, -7, 2, -3, -3},
        {3, 123, 0, 123, 123},
        {3, INT_MIN, -1, 2000000000, INT_MIN},
        {4, 7, 3, 1, 1},
        {4, -7, 3, -1, -1},
        {4, 123, 0, 0, 0},
        {4, INT_MIN, -1, 0, 0},
        {5, 0x0F0F, 0x00FF, 0x000F, 0x000F},
        {7, 5, 5, 0, 0},
        {15, 5, 5, 0, 0},
    };
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "calc " << c.calc << " a " << c.a << " b " << c.b);
        EXPECT_EQ(CalculateInteger(c.calc, c.a, c.b, DrawSeven), c.general);
        EXPECT_EQ(PreparedCalculate(c.calc, c.a, c.b, DrawSeven), c.prepared);
    }
}

TEST(VariableArithmetic, RandomStaysBetweenItsOperands)
{
    // min + r mod (|a - b| + 1), whichever operand is the smaller.
    EXPECT_EQ(CalculateInteger(6, 10, 5, DrawSeven), 5 + 7 % 6);
    EXPECT_EQ(CalculateInteger(6, 5, 10, DrawSeven), 5 + 7 % 6);
    EXPECT_EQ(CalculateInteger(6, 4, 4, DrawHuge), 4);
    // The full 32-bit span is 2^32 wide in 64 bits and never divides by 0.
    EXPECT_EQ(CalculateInteger(6, INT_MIN, INT_MAX, DrawHuge), INT_MIN + 2000000000);
    EXPECT_EQ(PreparedCalculate(6, 10, 5, DrawSeven), 5 + 7 % 6);
    // The prepared width wraps: 2e9 - (-2e9) is 294967296 in 32 bits.
    EXPECT_EQ(PreparedCalculate(6, 2000000000, -2000000000, DrawHuge), -2000000000 + 2000000000 % 294967297);
    EXPECT_EQ(CalculateReal(6, 1, 100), 0.0);
}

TEST(VariableArithmetic, RandomDrawsOnlyForTheRandomOperator)
{
    static int draws = 0;
    draws = 0;
    const RandomDraw counting = [] {
        ++draws;
        return 1;
    };
    for (int32_t calc = 0; calc < 16; ++calc) {
        CalculateInteger(calc, 1, 2, counting);
        PreparedCalculate(calc, 1, 2, counting);
    }
    EXPECT_EQ(draws, 2);
}

struct AssignCase {
    int32_t assign;
    int32_t old;
    int32_t v;
    int32_t general;
    int32_t prepared;
};

TEST(VariableArithmetic, AssignmentGeneralAndPrepared)
{
    const AssignCase cases[] = {
        {0, 5, -9, -9, -9},
        {1, 1500000000, 1000000000, 2000000000, -1794967296},
        {2, -1500000000, 1000000000, -2000000000, 1794967296},
        {3, 3, 3, 9, 9},
        {3, -100000, 100000, -2000000000, -1410065408},
        {4, 7, 2, 3, 3},
        {4, 55, 0, 55, 55},
        {4, INT_MIN, -1, 2000000000, INT_MIN},
        {5, 7, 3, 1, 1},
        {5, 55, 0, 0, 0},
        {5, INT_MIN, -1, 0, 0},
        {6, 4, 9, 9, 9},
        {6, 4, -9, 4, 4},
        {7, 4, -9, -9, -9},
        {8, 0, -12, 12, 12},
        {8, 0, INT_MIN, 2000000000, INT_MIN},
        {10, 0, 900, 1000, 1000},
        {11, 0, 900, 0, 0},
        {11, 0, 1800, -1000, -1000},
        {10, 0, -300, -499, -499},
        {12, 31, 1, 31, 31},
        {15, 31, 1, 31, 31},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "assign " << c.assign << " old " << c.old << " v " << c.v);
        EXPECT_EQ(AssignInteger(c.assign, c.old, c.v, 0, 0), c.general);
        EXPECT_EQ(PreparedAssign(c.assign, c.old, c.v, 0, 0), c.prepared);
    }
}

TEST(VariableArithmetic, RealModeKeepsTheFractionUntilTheStore)
{
    // 7 / 2 then *= on 3: the real product 10.5 truncates to 10; integer
    // mode would have stored 3 x 3.
    const double half = CalculateReal(3, 7, 2);
    EXPECT_EQ(half, 3.5);
    EXPECT_EQ(AssignReal(3, 3, half, 7, 2), 10);
    EXPECT_EQ(AssignInteger(3, 3, CalculateInteger(3, 7, 2), 7, 2), 9);

    EXPECT_EQ(CalculateReal(3, 9, 0), 9.0);
    EXPECT_EQ(CalculateReal(4, -7, 0), 0.0);
    EXPECT_EQ(CalculateReal(4, -7, 3), -1.0);
    EXPECT_EQ(CalculateReal(2, 100000, 100000), 2e9);
    EXPECT_EQ(CalculateReal(9, 1, 1), 0.0);

    const struct {
        int32_t assign;
        int32_t old;
        double v;
        int32_t result;
    } cases[] = {
        {0, 0, -2.9, -2},
        {0, 0, 3e9, 2000000000},
        {1, 1, 2.5, 3},
        {2, 1, 2.5, -1},
        {3, 1000000000, 2.5, 2000000000},
        {3, -1000000000, 2.5, -2000000000},
        {4, 9, 0.5, 18},
        {4, 9, 0.0, 9},
        {5, 9, 4.7, 1},
        {5, 9, 0.4, 0},
        {6, 2, 2.5, 2},
        {6, 2, 3.5, 3},
        {7, 2, 1.5, 1},
        {7, 2, 2.5, 2},
        {8, 0, -7.9, 7},
        {10, 0, 900.0, 1000},
        {12, 44, 1.0, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "assign " << c.assign << " old " << c.old << " v " << c.v);
        EXPECT_EQ(AssignReal(c.assign, c.old, c.v, 0, 0), c.result);
    }
}

TEST(VariableArithmetic, AnglesGeneralAndPrepared)
{
    const struct {
        int32_t x;
        int32_t y;
        int32_t general;
        int32_t prepared;
    } cases[] = {
        {100, 0, 0, 0},        {0, 100, 900, 900},     {-100, 0, 1800, 1800},
        {0, -100, 2700, 2699}, {100, -1, 3595, 3594},  {100, 100, 450, 450},
        {0, 0, 0, 0},          {-100, -1, 1806, 1805}, {INT_MIN, INT_MIN, 2250, 2249},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        EXPECT_EQ(AngleOfPoint(c.x, c.y), c.general);
        EXPECT_EQ(PreparedAngleOfPoint(c.x, c.y), c.prepared);
        // The assignment takes the point from the operands, not from v.
        EXPECT_EQ(AssignInteger(VAROP_ASSIGN_ANGLE, 1, 77, c.x, c.y), c.general);
        EXPECT_EQ(AssignReal(VAROP_ASSIGN_ANGLE, 1, 77.5, c.x, c.y), c.general);
        EXPECT_EQ(PreparedAssign(VAROP_ASSIGN_ANGLE, 1, 77, c.x, c.y), c.prepared);
    }
}

TEST(VariableArithmetic, StringOperandsReadTheirLeadingNumber)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"123abc", 123}, {"  -45", -45}, {"+7", 7},           {"abc12", 0},
        {"", 0},         {"-", 0},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"<<ERROR>>", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingDecimalNumber(c.text), c.value) << c.text;
}

// A prepared command as the pre-pass leaves it: the layout and three
// handles, the target a normal variable and the operands literals.
struct PreparedFixture {
    EventCommand command;

    PreparedFixture(int32_t form, int32_t assign, int32_t calc, int32_t old, int32_t a, int32_t b)
    {
        Variables = VariableStore(VariableStore::Unloaded{});
        Variables.numberSets = {std::vector<int32_t>(10, 0)};
        Variables.numberSets[0][3] = old;
        command.Numbers = {121, TARGET, a, b, (assign << 8) | (calc << 12)};
        command.FastValues = {form, assign, calc, 0, 0, 0, 0, 0};
        command.FastPointers = {*FastOperand::Resolve(Variables, TARGET, -1), FastOperand::Literal(a),
                                FastOperand::Literal(b)};
    }
    int32_t Target() const { return Variables.numberSets[0][3]; }

    static constexpr int32_t TARGET = 2000003;
};

TEST(PreparedVariableOperation, FormOneCombinesBothOperands)
{
    PreparedFixture f(1, 1, 2, 10, 6, 7);
    ASSERT_TRUE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(f.Target(), 52);

    PreparedFixture overflow(1, 0, 3, 0, INT_MIN, -1);
    ASSERT_TRUE(RunPreparedVariableOperation(overflow.command));
    EXPECT_EQ(overflow.Target(), INT_MIN);
}

TEST(PreparedVariableOperation, FormTwoTakesOperandOneAlone)
{
    // The second operand is junk that form 2 must not read: with it the
    // angle would be 2699.
    PreparedFixture f(2, VAROP_ASSIGN_ANGLE, 0, 5, 0, -100);
    ASSERT_TRUE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(f.Target(), 0);

    PreparedFixture g(2, 4, 1, 90, 9, 1000);
    ASSERT_TRUE(RunPreparedVariableOperation(g.command));
    EXPECT_EQ(g.Target(), 10);
}

TEST(PreparedVariableOperation, ATargetWhoseRowShrankIsReachedByItsNumber)
{
    // After a reload the set is shorter: the handle no longer fits and the
    // write goes through the store, which refuses it instead of writing
    // past the set.
    PreparedFixture f(1, 0, 0, 0, 2, 3);
    Variables.numberSets[0].resize(2);
    ASSERT_TRUE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(Variables.numberSets[0].size(), 2u);
    Variables.numberSets[0].resize(10);
    ASSERT_TRUE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(f.Target(), 5);
}

TEST(PreparedVariableOperation, UnpreparedCommandsTakeTheGeneralForm)
{
    PreparedFixture f(1, 0, 0, 0, 1, 1);
    f.command.FastValues = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(RunPreparedVariableOperation(f.command));
    f.command.FastValues.clear();
    EXPECT_FALSE(RunPreparedVariableOperation(f.command));
    // A layout without its cells (a damaged or half-made preparation) is
    // not run on pointers that are not there.
    f.command.FastValues = {1, 0, 0};
    // Listed, not resized from empty: gcc 12 -O3 then warns falsely that the
    // default constructor writes past a region of size 0.
    f.command.FastPointers = {FastOperand(), FastOperand()};
    EXPECT_FALSE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(f.Target(), 0);
}

// ---- The command run by the interpreter ----

using interpreter_test::Cmd;
using interpreter_test::Harness;
using interpreter_test::VariableOperation;

constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t V2 = 2000002;
constexpr int32_t S1 = 3000001;
constexpr int32_t S2 = 3000002;

int32_t Flags(int32_t assign, int32_t calc, int32_t extra = 0) { return (assign << 8) | (calc << 12) | extra; }

// Runs one variable operation (and whatever follows) as common event 1.
void RunScript(Harness& h, const std::vector<Cmd>& table)
{
    h.SetCommonEvent(1, table);
    ASSERT_TRUE(h.RunCommonEvent(1));
}

TEST(VariableOperationCommand, GeneralFormStoresLimitedResults)
{
    constexpr int32_t LITERALS = VAROP_LITERAL_OPERAND1 | VAROP_LITERAL_OPERAND2;
    const struct {
        const char* what;
        int32_t old;
        int32_t operand1;
        int32_t operand2;
        int32_t flags;
        int32_t result;
    } cases[] = {
        {"1.5e9 + 1e9", 0, 1500000000, 1000000000, Flags(0, 0, LITERALS), 2000000000},
        {"1.5e9 + 1e9 limited", 0, 1500000000, 1000000000, Flags(0, 0, LITERALS | VAROP_LIMIT_999999), 999999},
        {"x /= 0", 77, 0, 0, Flags(4, 0), 77},
        {"x mod= 0", 77, 0, 0, Flags(5, 0), 0},
        {"x = 9 / 0", 1, 9, 0, Flags(0, 3), 9},
        {"INT_MIN /= -1", INT_MIN, -1, 0, Flags(4, 0), 2000000000},
        {"angle 0,-100", 5, 0, -100, Flags(VAROP_ASSIGN_ANGLE, 0), 2700},
        {"angle 100,-1", 5, 100, -1, Flags(VAROP_ASSIGN_ANGLE, 0), 3595},
        {"angle ignores the 999999 limit", 5, 0, -100, Flags(VAROP_ASSIGN_ANGLE, 0, VAROP_LIMIT_999999), 2700},
        {"real 7 / 2 then *= 3", 3, 7, 2, Flags(3, 3, VAROP_REAL_MODE), 10},
        {"integer 7 / 2 then *= 3", 3, 7, 2, Flags(3, 3), 9},
        {"calculation 9 gives 0", 3, 7, 2, Flags(0, 9), 0},
        {"cosine of 1800", 3, 1800, 0, Flags(VAROP_ASSIGN_COSINE, 0), -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        h.SetVar(V1, c.old);
        RunScript(h, {VariableOperation(V1, c.operand1, c.operand2, c.flags)});
        EXPECT_EQ(h.Var(V1), c.result);
        EXPECT_TRUE(h.reports.empty());
    }
}

TEST(VariableOperationCommand, OperandsReadVariablesAndTheNumbersTextsStartWith)
{
    Harness h;
    h.SetVar(V1, 40);
    h.SetText(S1, "2 apples");
    RunScript(h, {VariableOperation(V0, V1, S1, Flags(0, 0))});
    EXPECT_EQ(h.Var(V0), 42);

    // Indirect operands name the variable to read.
    h.SetVar(V1, V2);
    h.SetVar(V2, 5);
    RunScript(h, {VariableOperation(V0, V1, 3, Flags(0, 2, VAROP_INDIRECT_OPERAND1))});
    EXPECT_EQ(h.Var(V0), 15);
}

TEST(VariableOperationCommand, PreparedFormWrapsAndTruncatesAnglesAfterTheTurn)
{
    // Operand and target forms the pre-pass keeps as a prepared 121 (no
    // fast code exists for them), beside the same commands left unprepared.
    const struct {
        const char* what;
        int32_t old;
        int32_t v2;
        int32_t operand1;
        int32_t operand2;
        int32_t flags;
        int32_t prepared;
        int32_t general;
    } cases[] = {
        {"INT_MIN / -1", 0, INT_MIN, V2, -1, Flags(0, 3), INT_MIN, 2000000000},
        {"angle 0,-100", 0, 0, 0, -100, Flags(VAROP_ASSIGN_ANGLE, 0), 2699, 2700},
        {"angle 100,-1", 0, 0, 100, -1, Flags(VAROP_ASSIGN_ANGLE, 0), 3594, 3595},
        {"3 *= 1.5e9 / 1", 3, 1500000000, V2, 1, Flags(3, 3), 205032704, 2000000000},
        {"x mod= 0", 77, 0, 0, 0, Flags(5, 0), 0, 0},
    };
    for (const auto& c : cases) {
        for (const bool prepass : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (prepass ? " prepared" : " general"));
            Harness h;
            h.prepass = prepass;
            h.SetVar(V1, c.old);
            h.SetVar(V2, c.v2);
            h.SetCommonEvent(1, {VariableOperation(V1, c.operand1, c.operand2, c.flags)});
            h.Start();
            const EventCommand& command = CommonEventList[1].Commands[0];
            EXPECT_EQ(command.Numbers[0], 121);
            EXPECT_EQ(!command.FastValues.empty() && command.FastValues[0] != 0, prepass);
            ASSERT_TRUE(h.RunCommonEvent(1));
            EXPECT_EQ(h.Var(V1), prepass ? c.prepared : c.general);
        }
    }
}

TEST(VariableOperationCommand, RangeRepeatsWithOperandsReadAgain)
{
    Harness h;
    h.SetVar(2000010, 1);
    // Each pass adds the first target, which the first pass has doubled.
    RunScript(h, {{121, {2000010, 2000010, 0, Flags(1, 0, VAROP_RANGE), 2}}});
    EXPECT_EQ(h.Var(2000010), 2);
    EXPECT_EQ(h.Var(2000011), 2);
    EXPECT_EQ(h.Var(2000012), 2);
    EXPECT_EQ(h.Var(2000013), 0);

    // A negative count is a single pass.
    RunScript(h, {{121, {2000020, 7, 0, Flags(0, 0, VAROP_RANGE), -5}}});
    EXPECT_EQ(h.Var(2000020), 7);
    EXPECT_EQ(h.Var(2000021), 0);
}

TEST(VariableOperationCommand, RangeSkipsTextTargetsAndStopsAtTheLastNumber)
{
    Harness h;
    // Self variables 3-9 of common event 2: 5-9 are texts.
    RunScript(h, {{121, {15000203, 6, 0, Flags(0, 0, VAROP_RANGE), 6}}});
    EXPECT_EQ(h.Var(15000203), 6);
    EXPECT_EQ(h.Var(15000204), 6);
    EXPECT_EQ(h.Text(15000205), "");
    EXPECT_EQ(h.Var(15000210), 0);
    EXPECT_TRUE(h.reports.empty());

    // Targets past the last 32-bit number end the range instead of wrapping
    // round to negative numbers: two passes, each refused by the store.
    h.reports.clear();
    RunScript(h, {{121, {INT32_MAX - 1, 1, 0, Flags(0, 0, VAROP_RANGE), 5}}, VariableOperation(V0, 1, 0, Flags(0, 0))});
    EXPECT_EQ(h.reports.size(), 2u);
    EXPECT_EQ(h.Var(V0), 1);
}

TEST(VariableOperationCommand, HugeRangeStopsAtTheFrameLimitWithOneRunawayReport)
{
    Harness h;
    // 2^31 targets from 9,200,000 on: numbers that store nothing, so only
    // the cost of the passes shows.
    RunScript(h, {{121, {9200000, 1, 0, Flags(0, 0, VAROP_RANGE), INT32_MAX}}, VariableOperation(V0, 1, 0, Flags(1, 0))});
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].line1, GetSystemMessage("1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります"));
    // The script went on with its next line after the pause.
    EXPECT_EQ(h.Var(V0), 1);
}

TEST(VariableOperationCommand, IndirectionBelowTheVariablesIsReported)
{
    const struct {
        int32_t flags;
        const char* line1;
    } cases[] = {
        {Flags(0, 0, VAROP_INDIRECT_TARGET), "変数操作エラーD：999999以下の場所に格納しようとしました > %d"},
        {Flags(0, 0, VAROP_INDIRECT_OPERAND1), "変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d"},
        {Flags(0, 0, VAROP_INDIRECT_OPERAND2), "変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.SetVar(V1, 5);
        // Operands 5 and V1 (holding 5): both indirect operands fail on 5.
        const int32_t operand1 = (c.flags & VAROP_INDIRECT_OPERAND1) ? 5 : 8;
        const int32_t operand2 = (c.flags & VAROP_INDIRECT_OPERAND2) ? 5 : 8;
        RunScript(h, {{121, {V1, operand1, operand2, c.flags | VAROP_RANGE, 1}}});
        ASSERT_EQ(h.reports.size(), 1u);
        EXPECT_EQ(h.reports[0].line1, FormatSystemMessage(c.line1, 5));
        EXPECT_EQ(h.reports[0].line3, "");
        // Nothing is written, in this pass nor the next of the range.
        EXPECT_EQ(h.Var(V1), 5);
        EXPECT_EQ(h.Var(V2), 0);
    }

    Harness h;
    h.SetVar(V1, V2);
    RunScript(h, {VariableOperation(V1, 8, 0, Flags(1, 0, VAROP_INDIRECT_TARGET))});
    EXPECT_EQ(h.Var(V1), V2);
    EXPECT_EQ(h.Var(V2), 8);
}

TEST(VariableOperationCommand, TextTargetsAppendOrReplace)
{
    Harness h;
    h.SetText(S1, "abc");
    h.SetText(S2, "def");
    RunScript(h, {VariableOperation(S1, 0, S2, Flags(1, 0))});
    EXPECT_EQ(h.Text(S1), "abcdef");
    RunScript(h, {VariableOperation(S1, 0, S2, Flags(0, 0))});
    EXPECT_EQ(h.Text(S1), "def");
    // An operand that names no text adds nothing.
    RunScript(h, {VariableOperation(S1, 0, V1, Flags(1, 0))});
    EXPECT_EQ(h.Text(S1), "def");
    EXPECT_TRUE(h.reports.empty());

    // A number for the left operand cannot go into a text.
    RunScript(h, {VariableOperation(S1, 12, S2, Flags(0, 0))});
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].line1, GetSystemMessage("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"));
    EXPECT_EQ(h.Text(S1), "def");
}

TEST(VariableOperationCommand, DatabaseTargetWritesOnlyCellsInsideTheNumbering)
{
    Harness h;
    h.MakeDatabaseType(2, 3, 4);
    RunScript(h, {{121, {VAROP_DATABASE_TARGET, 41, 1, Flags(0, 0), 2, 1, 2}}});
    EXPECT_EQ(ChangeableDatabase.typeData[2].rows[1].numbers[2], 42);
    EXPECT_TRUE(h.reports.empty());

    // Item 100 of row 1 would be item 0 of row 2, row 10000 would be a row
    // of type 3: such targets are reported and nothing changes.
    const struct {
        int32_t type, data, item;
        int32_t reference;
    } cases[] = {
        {2, 1, 100, 1102000200},
        {2, 10000, 0, 1103000000},
        {-1, 1, 0, 1099000100},
        {100, 0, 0, 1200000000},
    };
    for (const auto& c : cases) {
        h.reports.clear();
        RunScript(h, {{121, {VAROP_DATABASE_TARGET, 7, 0, Flags(0, 0), c.type, c.data, c.item}}});
        ASSERT_EQ(h.reports.size(), 1u);
        EXPECT_EQ(h.reports[0].line1,
                  FormatSystemMessage("格納先 %d 代入値 %d  変数処理:エラー、代入できません", c.reference, 7));
        EXPECT_EQ(ChangeableDatabase.typeData[2].rows[2].numbers[0], 0);
        EXPECT_EQ(ChangeableDatabase.typeData[2].rows.size(), 4u);
    }
}

}  // namespace

namespace {

TEST(VariableOperationCommand, MissingArgumentsReadAsZero)
{
    // Damaged lists: a bare code, a database target without its operands, a
    // range without its count. Each runs to the end of the list.
    Harness h;
    h.SetVar(V0, 3);
    RunScript(h, {{121}, {121, {VAROP_DATABASE_TARGET}}, {121, {V0, 4, 0, Flags(1, 0, VAROP_RANGE)}}});
    EXPECT_EQ(h.Var(V0), 7);
    EXPECT_EQ(h.Var(V1), 0);
}

}  // namespace
