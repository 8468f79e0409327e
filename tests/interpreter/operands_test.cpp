// Reference numbers relative to the running event, the ValWatch trace and
// the character lookup.
#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "data/variable_store.h"
#include "files/encoding.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

TEST(OperandsTest, RelativeNumbersBecomeAbsolute)
{
    // Each row gives an operand, the running map and common event ids (-1 for none) and the
    // expected number and string reads; for example, 1600005 in common event 12 gives 15000000 +
    // 12*100 + 5 = 15001205.
    const struct {
        int32_t n, mapEvent, commonEvent, intRead, stringRead;
    } cases[] = {
        {1100003, 7, 12, 1000073, 1100003},
        {1100009, -1, 3, 999999, 1100009},
        {1600005, 7, 12, 15001205, 15001205},
        {1699999, -1, 0, 15000099, 15000099},
        {9190002, 4, -1, 9100042, 9100042},
        {1000000, 7, 12, 1000000, 1000000},
        {2000005, 7, 12, 2000005, 2000005},
        {1599999, 7, 12, 1599999, 1599999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsoluteIntReference(c.n, c.mapEvent, c.commonEvent), c.intRead) << c.n;
        EXPECT_EQ(AbsoluteStringReference(c.n, c.mapEvent, c.commonEvent), c.stringRead) << c.n;
    }
}

TEST(OperandsTest, ReadsGoThroughTheRunningEvent)
{
    Harness h;
    Game_Interpreter in;
    in.mapId = 1;
    in.mapEventId = 7;
    in.commonEventId = 12;
    // 1000073 is the slot that operand 1100003 resolves to for map event 7.
    h.SetVar(1000073, 55);
    h.SetText(15001205, "self five");
    // Operands outside the relative ranges, negatives included, read as literals.
    EXPECT_EQ(in.ReadOperand(999999), 999999);
    EXPECT_EQ(in.ReadOperand(-5), -5);
    EXPECT_EQ(in.ReadOperand(1100003), 55);
    EXPECT_EQ(in.ReadStringOperand(1600005), "self five");
    // Without a map event the first range reads as a literal below 1,000,000.
    in.mapEventId = -1;
    EXPECT_EQ(in.ReadOperand(1100003), 999993);
}

TEST(OperandsTest, SelfVariablesOfTheInterpretersOwnMap)
{
    Harness h;
    Game_Interpreter in;
    in.mapEventId = 2;
    in.mapId = 4;
    // The write is resolved against the interpreter's own map 4, not the map now shown.
    in.WriteVariable(1100001, 9);
    EXPECT_EQ(in.ReadOperand(1100001), 9);
    // The map shown now is 1: its self variable is untouched.
    EXPECT_EQ(h.Var(1000021), 0);
}

TEST(OperandsTest, MapEventSelfWriteWithoutAMapEventIsRefused)
{
    Harness h;
    Game_Interpreter in;
    in.commonEventId = 3;
    in.WriteVariable(1100005, 42);
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].line1,
              "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100005");
    EXPECT_EQ(h.reports[0].line2.rfind("処理地点:【", 0), 0u);
    EXPECT_EQ(h.reports[0].line3, "");
    EXPECT_TRUE(Variables.mapSelfVariables.empty());
}

TEST(OperandsTest, WritesReachTheStore)
{
    Harness h;
    Game_Interpreter in;
    in.commonEventId = 3;
    // In common event 3, 1600002 resolves to 15000000 + 3*100 + 2 = 15000302.
    in.WriteVariable(1600002, 17);
    in.WriteStringVariable(1600006, "text");
    in.WriteVariable(2000010, -4);
    EXPECT_EQ(h.Var(15000302), 17);
    EXPECT_EQ(h.Text(15000306), "text");
    EXPECT_EQ(h.Var(2000010), -4);
}

TEST(OperandsTest, WatchedWritesAreTracedOnlyWhileTheDebugWindowIsOpen)
{
    Harness h;
    Game_Interpreter in;
    ValWatchIds = {2000001};
    // This id is watched, but the debug window is still closed, so nothing is traced.
    in.WriteVariable(2000001, 5);
    EXPECT_TRUE(DebugLogText.empty());
    DebugWindowOpen = 1;
    RunningCommonEventId = 4;
    RunningLine = 9;
    // The window is open but this id is not watched, so it is not traced either.
    in.WriteVariable(2000002, 6);
    EXPECT_TRUE(DebugLogText.empty());
    in.WriteVariable(2000001, 7);
    // The debug text is kept in the game's code page.
    EXPECT_EQ(DebugLogText, EncodeCodePage("# ValWatch=>  2000001 = 7\r\n     -->[ｺﾓﾝ4/9行]", GameCodePage()) + "\r\n");
    // A traced write also raises the changed flag.
    EXPECT_EQ(DebugLogTextChanged, 1);
    EXPECT_EQ(h.Var(2000001), 7);
}

TEST(OperandsTest, CharacterLookup)
{
    Harness h;
    h.AddMapEvent(3, {});
    h.AddMapEvent(8, {});
    Game_Interpreter in;
    in.mapEventId = 8;
    // -2 is the hero and -3 to -7 are followers 0 to 4; -8 and anything lower give null.
    EXPECT_EQ(in.GetCharacter(-2), &Hero);
    EXPECT_EQ(in.GetCharacter(-3), &Hero.followers[0]);
    EXPECT_EQ(in.GetCharacter(-7), &Hero.followers[4]);
    EXPECT_EQ(in.GetCharacter(-8), nullptr);
    EXPECT_EQ(in.GetCharacter(INT32_MIN), nullptr);
    // -1 is the running map event: id 8 was added second, so it is events[1].
    EXPECT_EQ(in.GetCharacter(-1), &GameMap.events[1]);
    EXPECT_EQ(in.GetCharacter(3), &GameMap.events[0]);
    // Positive ids are matched by event id, so the missing id 4 gives null.
    EXPECT_EQ(in.GetCharacter(4), nullptr);
    h.SetVar(2000000, 3);
    // 2000000 is read as a variable whose value, 3, selects the event.
    EXPECT_EQ(in.GetCharacter(2000000), &GameMap.events[0]);
    in.mapEventId = -1;
    EXPECT_EQ(in.GetCharacter(-1), nullptr);
}

} // namespace
} // namespace interpreter_test
