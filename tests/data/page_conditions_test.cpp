/*
 * Checks how event-page condition slots and parallel common-event runners decide, using the shared
 * variable store. The fixture resets program state, sizes the common-event list and the system
 * database, resets the session to match, and clears the log. Each test then writes variables and
 * triggers into those globals and calls TestPageConditions or a ParallelCommonEventRunner. The
 * runner tests also bracket calls in BeginUpdate and EndUpdate, to show when a stopped interpreter
 * is actually removed.
 */
#include "data/page_conditions.h"

#include "data/common_event.h"
#include "data/database.h"
#include "data/event_page.h"
#include "interpreter/parallel_common_event_runner.h"
#include "data/variable_store.h"
#include "map/game_map.h"
#include "platform/log.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One condition slot. The flag byte's low bit marks the slot in use, and its high nibble picks the
// comparison, as the case names below show; left and right are the two operands.
struct Slot {
    uint8_t flags;
    int32_t left;
    int32_t right;
};

// Copies the slots into the page's condition arrays in order. Slots beyond the list keep the
// page's defaults, and the list must not be longer than the arrays.
EventPage PageOf(const std::vector<Slot>& slots)
{
    EventPage page;
    for (size_t i = 0; i < slots.size(); ++i) {
        page.ConditionFlags[i] = slots[i].flags;
        page.ConditionLeft[i] = slots[i].left;
        page.ConditionRight[i] = slots[i].right;
    }
    return page;
}

ParallelCommonEventRunner RunnerOf(int32_t number)
{
    ParallelCommonEventRunner runner;
    runner.CommonEventNumber = number;
    return runner;
}

// 41 common events make numbers 0 to 40 valid and 41 the first out of range. TearDown resets
// program state again, so these globals do not carry into other tests.
struct ConditionTest : ::testing::Test {
    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        CommonEventList.Resize(41);
        SystemDatabase.typeData.resize(24);
        SystemDatabase.typeData[14].rows.resize(20);
        // The session sizes itself after the data.
        ResetGameState(ResetScope::Session);
        GameMap.mapId = 1;
        platform::ClearLog();
    }
    void TearDown() override
    {
        ResetGameState(ResetScope::Program);
    }
};

TEST_F(ConditionTest, PageSlotsCompareTheirSidesForTheTestedEvent)
{
    Variables.SetVariable(1000123, 30);  // self variable 3 of event 12
    Variables.SetVariable(1000053, 50);  // self variable 3 of event 5
    Variables.SetVariable(2000007, 0x0F);
    struct Case {
        const char* name;
        std::vector<Slot> slots;
        int32_t eventId;
        bool shown;
    };
    // Slots are tested in order, and the first unused or failing slot decides. For event 12, a
    // left operand of 1,000,003, 1,000,053 or 1,100,003 reads its own value 30, while a right
    // operand of 1,000,053 keeps event 5's 50. The and-mask holds when left & right equals right:
    // 0x0F & 0x05 = 0x05 holds, 0x0F & 0x15 = 0x05 fails, and a right operand of 2,000,007 is
    // compared as that number.
    const Case cases[] = {
        {"no slot in use", {{0x20, 1, 2}, {0x21, 1, 2}}, 12, true},
        {"literals equal, slot 1 ends the test", {{0x21, 5, 5}, {0x20, 0, 0}, {0x21, 1, 2}}, 12, true},
        {"a failing slot hides", {{0x21, 5, 5}, {0x21, 1, 2}}, 12, false},
        {"left 1,000,003 is this event's", {{0x21, 1000003, 30}}, 12, true},
        {"left 1,000,053 too", {{0x21, 1000053, 30}}, 12, true},
        {"left 1,100,003 too", {{0x21, 1100003, 30}}, 12, true},
        {"right 1,000,053 names event 5", {{0x21, 50, 1000053}}, 12, true},
        {"right 1,100,003 names this event", {{0x21, 30, 1100003}}, 12, true},
        {"greater", {{0x01, 6, 5}}, 0, true},
        {"greater fails on equal", {{0x01, 5, 5}}, 0, false},
        {"at least", {{0x11, 5, 5}}, 0, true},
        {"at most", {{0x31, 5, 6}}, 0, true},
        {"less", {{0x41, 5, 5}}, 0, false},
        {"not equal", {{0x51, 5, 6}}, 0, true},
        {"and-mask holds", {{0x61, 2000007, 0x05}}, 0, true},
        {"and-mask fails", {{0x61, 2000007, 0x15}}, 0, false},
        {"operator 6 keeps the right operand as stored", {{0x61, 2000007, 2000007}}, 0, false},
        {"operator nibble 9 never holds", {{0x91, 5, 5}}, 0, false},
        {"operator nibble 7 never holds", {{0x71, 5, 5}}, 0, false},
        {"flag bits 1-3 are not looked at", {{0x2F, 5, 5}}, 0, true},
        {"four slots all holding", {{0x21, 1, 1}, {0x21, 2, 2}, {0x21, 3, 3}, {0x21, 4, 4}}, 0, true},
        {"slot 3 failing", {{0x21, 1, 1}, {0x21, 2, 2}, {0x21, 3, 3}, {0x21, 4, 5}}, 0, false},
        // Event 10,003 cannot be written as a self variable: the side reads
        // 0, never another event's or the hero's value.
        {"event 10,003 self reads 0", {{0x21, 1000003, 0}}, 10003, true},
        {"event 8,000 field reads 0", {{0x21, 9190000, 0}}, 8000, true},
        {"huge event id reads 0", {{0x21, 1000003, 0}}, 2147483647, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestPageConditions(PageOf(c.slots), c.eventId), c.shown) << c.name;
    }
    // 10003 % 10000 * 10 + 3 = 33, so 99 goes to 1,000,033. Event 10,003 must still read 0, and
    // the whole test must have logged nothing.
    Variables.SetVariable(1000000 + 10003 % 10000 * 10 + 3, 99);  // where an unchecked rewrite would land
    EXPECT_TRUE(TestPageConditions(PageOf({{0x21, 1000003, 0}}), 10003));
    EXPECT_TRUE(platform::LogLines().empty());
}

TEST_F(ConditionTest, ParallelRunnerFollowsItsStartCondition)
{
    // As with page slots, trigger 0x22 compares the condition variable for equality and 0x62
    // applies the and-mask. 0x03 starts on every test, and 0x01 and 0x00 never start here.
    CommonEventList[1].Trigger = 0x03;
    CommonEventList[2].Trigger = 0x22;
    CommonEventList[2].ConditionVariable = 2000005;
    CommonEventList[2].ConditionValue = 1;
    CommonEventList[3].Trigger = 0x01;
    CommonEventList[4].Trigger = 0x00;
    CommonEventList[40].Trigger = 0x22;
    CommonEventList[40].ConditionVariable = 1600003;
    CommonEventList[40].ConditionValue = 9;
    CommonEventList[5].Trigger = 0x62;
    CommonEventList[5].ConditionVariable = 2000006;
    CommonEventList[5].ConditionValue = 6;

    // A second test while the event is still running keeps the same interpreter rather than adding
    // one.
    ParallelCommonEventRunner always = RunnerOf(1);
    always.TestCommonEventCondition();
    ASSERT_EQ(always.Interpreters.size(), 1u);
    const Game_Interpreter* first = &always.Interpreters.front();
    EXPECT_FALSE(first->isMain);
    always.TestCommonEventCondition();
    ASSERT_EQ(always.Interpreters.size(), 1u);
    EXPECT_EQ(&always.Interpreters.front(), first);

    ParallelCommonEventRunner byVariable = RunnerOf(2);
    // For the values 0, 1, 1, 0, 2, 1: an interpreter is added on a match, kept while the match
    // holds, and dropped once the value stops being 1.
    for (int32_t value : {0, 1, 1, 0, 2, 1}) {
        Variables.SetVariable(2000005, value);
        byVariable.TestCommonEventCondition();
        EXPECT_EQ(byVariable.Interpreters.size(), value == 1 ? 1u : 0u) << value;
    }

    // Entries 3 and 4 never start, and -1, 41 and 1000 lie outside the 41-entry list.
    for (int32_t number : {3, 4, -1, 41, 1000}) {
        ParallelCommonEventRunner never = RunnerOf(number);
        never.TestCommonEventCondition();
        EXPECT_TRUE(never.Interpreters.empty()) << number;
    }

    // For event 40, the condition variable 1,600,003 is read from 15,004,003. While that is 0
    // nothing starts; after 9 is written there, the event starts.
    ParallelCommonEventRunner ownSelf = RunnerOf(40);
    ownSelf.TestCommonEventCondition();
    EXPECT_TRUE(ownSelf.Interpreters.empty());
    Variables.SetVariable(15004003, 9);
    ownSelf.TestCommonEventCondition();
    EXPECT_EQ(ownSelf.Interpreters.size(), 1u);

    ParallelCommonEventRunner mask = RunnerOf(5);
    // 7 & 6 = 6 starts it, 5 & 6 = 4 drops it, and 6 and 14 start it again.
    for (int32_t value : {7, 5, 6, 14}) {
        Variables.SetVariable(2000006, value);
        mask.TestCommonEventCondition();
        EXPECT_EQ(mask.Interpreters.size(), (value & 6) == 6 ? 1u : 0u) << value;
    }
}

TEST_F(ConditionTest, RunnerStoppedFromInsideItsOwnRunGoesWhenTheRunReturns)
{
    CommonEventList[2].Trigger = 0x22;
    CommonEventList[2].ConditionVariable = 2000005;
    CommonEventList[2].ConditionValue = 1;
    Variables.SetVariable(2000005, 1);
    ParallelCommonEventRunner runner = RunnerOf(2);
    runner.TestCommonEventCondition();
    ASSERT_EQ(runner.Interpreters.size(), 1u);
    runner.Interpreters.front().commands = Game_Interpreter::CommandSource::CommonEvent;

    // Inside a run, a failed condition only stops the interpreter. The same object stays in the
    // list until EndUpdate removes it.
    runner.BeginUpdate();
    Game_Interpreter* running = &runner.Interpreters.front();
    Variables.SetVariable(2000005, 0);
    runner.TestCommonEventCondition();
    ASSERT_EQ(runner.Interpreters.size(), 1u);  // still on the call stack
    EXPECT_EQ(&runner.Interpreters.front(), running);
    EXPECT_FALSE(running->IsRunning());  // runs no further command
    runner.EndUpdate();
    EXPECT_TRUE(runner.Interpreters.empty());

    // Stopped and started again within one run: it stays.
    Variables.SetVariable(2000005, 1);
    runner.TestCommonEventCondition();
    runner.BeginUpdate();
    Variables.SetVariable(2000005, 0);
    runner.TestCommonEventCondition();
    Variables.SetVariable(2000005, 1);
    runner.TestCommonEventCondition();
    runner.EndUpdate();
    EXPECT_EQ(runner.Interpreters.size(), 1u);
}

} // namespace
