// Prepared operands keep reading and writing the right cell, or fall back to
// the reference, whatever happened to the storage since they were made.
#include "data/fast_operand.h"

#include "core/startup.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int CountReports()
{
    int n = 0;
    for (const std::string& line : platform::LogLines()) n += line.rfind("ERROR: ", 0) == 0;
    return n;
}

struct FastOperandTest : ::testing::Test {
    void SetUp() override
    {
        platform::SetHeadless(true);
        ResetGameState(ResetScope::Program);
        MessageLanguage = 1;
        CommonEventList.Resize(3);
        Variables = VariableStore(VariableStore::Unloaded{});
        Variables.numberSets[0].assign(10, 0);
        Variables.numberSets[1].assign(10, 0);
        Variables.commonSelfNumbers.assign(3, std::vector<int32_t>(100, 0));
        ChangeableDatabase.kind = DATABASE_KIND_CHANGEABLE;
        DatabaseTypeData type;
        type.itemCodes = {1000, 2000, 1001};
        type.rows.assign(3, DatabaseRow{{1, 2}, {""}});
        DatabaseTypeDef def;
        def.itemNames = {"a", "b", "c"};
        def.itemDefaults = {0, 0, 42};
        def.dataNames = {"r0", "r1", "r2"};
        ChangeableDatabase.typeData = {type};
        ChangeableDatabase.typeDefs = {def};
        platform::ClearLog();
    }
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
        platform::ClearLog();
    }
};

TEST_F(FastOperandTest, ResolvesOnlyFixedNumberCells)
{
    struct Case {
        int32_t reference;
        int32_t commonEvent;
        bool resolves;
        FastOperand::Kind kind;
        int32_t absolute;
    };
    const std::vector<Case> cases = {
        {2000003, 0, true, FastOperand::Kind::NumberSet, 2000003},
        {2100009, -1, true, FastOperand::Kind::NumberSet, 2100009},
        {2000010, 0, false, {}, 0},                        // beyond the set
        {1600003, 2, true, FastOperand::Kind::CommonSelf, 15000203},
        {1600003, -1, false, {}, 0},                       // no common event to belong to
        {1600007, 2, false, {}, 0},                        // a text self variable
        {15000112, 0, true, FastOperand::Kind::CommonSelf, 15000112},
        {15000312, 0, false, {}, 0},                       // common event 3 does not exist
        {1000005, 0, false, {}, 0},                        // map self variables follow the map
        {9000001, 0, false, {}, 0},                        // special values are computed
        {8000010, 0, false, {}, 0},                        // random numbers
        {1100000202, 0, true, FastOperand::Kind::DatabaseCell, 1100000202},
        {1100000201, 0, false, {}, 0},                     // a text item
        {1100000302, 0, false, {}, 0},                     // no row 3
        {1300000000, 0, false, {}, 0},                     // the system database is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto handle = FastOperand::Resolve(Variables, c.reference, c.commonEvent);
        ASSERT_EQ(handle.has_value(), c.resolves);
        if (!handle) continue;
        EXPECT_EQ(handle->kind, c.kind);
        EXPECT_EQ(handle->reference, c.absolute);
    }
}

TEST_F(FastOperandTest, ReadsAndWritesTheCellItNames)
{
    const FastOperand set = *FastOperand::Resolve(Variables, 2100004, 0);
    const FastOperand self = *FastOperand::Resolve(Variables, 1600012, 1);
    const FastOperand cell = *FastOperand::Resolve(Variables, 1100000102, 0);
    set.Set(5);
    self.Set(6);
    cell.Set(7);
    EXPECT_EQ(Variables.numberSets[1][4], 5);
    EXPECT_EQ(Variables.commonSelfNumbers[1][12], 6);
    EXPECT_EQ(ChangeableDatabase.typeData[0].rows[1].numbers[1], 7);
    EXPECT_EQ(Variables.GetVariable(2100004), set.Get());
    EXPECT_EQ(Variables.GetVariable(15000112), self.Get());
    EXPECT_EQ(cell.Get(), 7);
}

TEST_F(FastOperandTest, LiteralsHoldTheirNumberAndIgnoreWrites)
{
    const FastOperand literal = FastOperand::Literal(-17);
    literal.Set(99);
    EXPECT_EQ(literal.Get(), -17);
    EXPECT_EQ(CountReports(), 0);
}

TEST_F(FastOperandTest, ReadsStayCorrectAfterRowsGrowOrShrink)
{
    const FastOperand cell = *FastOperand::Resolve(Variables, 1100000202, 0);
    const FastOperand fallback = FastOperand::ItemDefaultOf(DATABASE_KIND_CHANGEABLE, 0, 2);
    cell.Set(11);

    // Growth moves every row; the handle finds the cell in its new place.
    ChangeableDatabase.SetDataCount(0, 5000);
    EXPECT_EQ(cell.Get(), 11);
    cell.Set(12);
    EXPECT_EQ(ChangeableDatabase.typeData[0].rows[2].numbers[1], 12);

    // The row is gone: the read goes through the reference as an unprepared
    // command's would, which grows the changeable database back.
    ChangeableDatabase.SetDataCount(0, 1);
    EXPECT_EQ(cell.Get(), Variables.GetVariable(1100000202));
    EXPECT_EQ(ChangeableDatabase.GetDataCount(0), 3);
    EXPECT_EQ(cell.Get(), 42);
    EXPECT_EQ(fallback.Get(), 42);

    // The item changed kind: no longer a number cell.
    ChangeableDatabase.typeData[0].itemCodes[2] = 2001;
    EXPECT_EQ(cell.Get(), Variables.GetVariable(1100000202));
    ChangeableDatabase.typeData.clear();
    ChangeableDatabase.typeDefs.clear();
    cell.Set(1);
    EXPECT_EQ(fallback.Get(), 0);
}

TEST_F(FastOperandTest, WritesToStorageThatIsGoneAreRefusedLikeThePlainWrite)
{
    const FastOperand set = *FastOperand::Resolve(Variables, 2000009, 0);
    const FastOperand self = *FastOperand::Resolve(Variables, 1600050, 2);
    // A reset sized the store again with fewer variables and events.
    Variables.numberSets[0].assign(5, 0);
    Variables.commonSelfNumbers.resize(1);
    set.Set(3);
    EXPECT_EQ(CountReports(), 1);  // the set is too small to hold it
    EXPECT_EQ(set.Get(), 0);
    self.Set(4);
    EXPECT_EQ(self.Get(), 0);
    // Storage made again is used again.
    Variables.numberSets[0].assign(10, 8);
    EXPECT_EQ(set.Get(), 8);
}

} // namespace
