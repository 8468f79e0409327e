#include "data/event_command.h"
#include "data/variable_store.h"
#include "interpreter/commands_variable.h"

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
    f.command.FastPointers.resize(2);
    EXPECT_FALSE(RunPreparedVariableOperation(f.command));
    EXPECT_EQ(f.Target(), 0);
}

}  // namespace
