// Loops, labels and branch cases, run on the plain (unprepared) path.
#include <gtest/gtest.h>

#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

TEST(DispatcherTest, ListOfOnlyTheClosingCommandEndsAtItsFirstLine)
{
    Harness h;
    h.SetCommonEvent(0, {});
    Game_Interpreter& in = h.Main();
    in.StartCommonEvent(1, 0);
    EXPECT_TRUE(in.ExecuteCommands());
    EXPECT_FALSE(in.IsRunning());
    EXPECT_EQ(in.pc, -1);
}

} // namespace
} // namespace interpreter_test
