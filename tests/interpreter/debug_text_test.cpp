// The debug text command (106): plain lines with their location, the
// message box, and the variable and picture watch switches.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/debug_log.h"
#include "files/encoding.h"
#include "interpreter/operands.h"
#include "platform/log.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

// Command 106 carries no numbers and its text as the only string, at indent 0.
Cmd DebugText(const std::string& text) { return Cmd(106, {}, 0, {text}); }
Cmd Nothing() { return Cmd(0); }

// Expected logs are encoded into the game's code page first, because the debug log holds encoded
// text rather than UTF-8.
std::string InGameCodePage(const std::string& utf8) { return EncodeCodePage(utf8, GameCodePage()); }

class DebugTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.SetTestPlay(true);
        // Each test starts with the debug window open, since with it closed nothing reaches the
        // log.
        DebugWindowOpen = 1;
        platform::ClearLog();
    }
    // Runs the script as common event `number` and gives the log it left.
    std::string Run(int number, const std::vector<Cmd>& script)
    {
        // Clearing the log first lets Run return only what this script wrote.
        DebugLogText.clear();
        h.SetCommonEvent(number, script);
        EXPECT_TRUE(h.RunCommonEvent(number));
        return DebugLogText;
    }
    Harness h{21};
};

TEST_F(DebugTextTest, ValWatchSwitchesTheWatchAndTracesTheNextWrite)
{
    EXPECT_EQ(Run(1, {DebugText("ValWatch:ON=2000005")}), InGameCodePage("# 開始 変数監視=> 2000005\r\n"));
    EXPECT_TRUE(ValWatchIds.contains(2000005));
    DebugLogText.clear();
    // Once the watch is on, any write to the watched reference is traced, even one made outside a
    // script.
    h.Main().WriteVariable(2000005, 9);
    EXPECT_TRUE(DebugLogText.starts_with(InGameCodePage("# ValWatch=>  2000005 = 9\r\n")));

    // Both the OFF= form and a bare number stop the watch; the id is inserted before each case so
    // the two are checked separately.
    for (const char* off : {"ValWatch:OFF=2000005", "ValWatch:2000005"}) {
        ValWatchIds.insert(2000005);
        EXPECT_EQ(Run(1, {DebugText(off)}), InGameCodePage("# 停止 変数監視=> 2000005\r\n")) << off;
        EXPECT_FALSE(ValWatchIds.contains(2000005)) << off;
    }
}

TEST_F(DebugTextTest, ValWatchTakesTheRunningEventsSelfVariables)
{
    Run(20, {DebugText("ValWatch:ON=1600003")});
    // Inside common event 20, self variable 3 becomes the absolute reference 15002003, and that is
    // what gets watched.
    EXPECT_EQ(ValWatchIds, (std::set<int32_t>{15002003}));

    // A map event's self variable with no map event running is refused.
    Run(2, {DebugText("ValWatch:ON=1100003")});
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1,
              "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100003");
    // The refused command leaves the watch set unchanged.
    EXPECT_EQ(ValWatchIds, (std::set<int32_t>{15002003}));
}

TEST_F(DebugTextTest, PictureWatchExpandsItsNumberFirst)
{
    h.SetVar(2000003, 12);
    // \v[3] is replaced by variable 2000003's value, 12, before the number is read.
    EXPECT_EQ(Run(1, {DebugText("PictureWatch:ON=\\v[3]")}), InGameCodePage("# 開始 ﾋﾟｸﾁｬ番号監視 12\r\n"));
    EXPECT_TRUE(PictureWatchIds.contains(12));
    // Picture numbers may be negative; text that is no number watches 0.
    Run(1, {DebugText("PictureWatch:ON=-5"), DebugText("PictureWatch:ON=abc")});
    EXPECT_EQ(PictureWatchIds, (std::set<int32_t>{-5, 0, 12}));
    EXPECT_EQ(Run(1, {DebugText("PictureWatch:OFF=12")}), InGameCodePage("# 終了 ﾋﾟｸﾁｬ番号監視 12\r\n"));
    EXPECT_EQ(PictureWatchIds, (std::set<int32_t>{-5, 0}));
}

TEST_F(DebugTextTest, MessageBoxShowsItsTextAndLogsTheWholeLine)
{
    const std::string log = Run(5, {Nothing(), Nothing(), Nothing(), DebugText("MessageBox:Hello")});
    EXPECT_EQ(log, InGameCodePage("MessageBox:Hello -->[ｺﾓﾝ5/3行]\r\n"));
    const auto lines = platform::LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Message] Hello"), lines.end());
}

TEST_F(DebugTextTest, PlainTextKeepsWrittenBackslashesAndEndsLinesInCrLf)
{
    EXPECT_EQ(Run(1, {DebugText(std::string("a\x01\x02\x01" "b"))}), InGameCodePage("a\\b -->[ｺﾓﾝ1/0行]\r\n"));
    // A bare LF inside the text is written as CRLF, just like the line end.
    EXPECT_EQ(Run(1, {DebugText("x\ny")}), InGameCodePage("x\r\ny -->[ｺﾓﾝ1/0行]\r\n"));
}

TEST_F(DebugTextTest, WithTheWindowClosedWatchesSwitchButNothingIsLogged)
{
    DebugWindowOpen = 0;
    h.SetVar(2000003, 7);
    Run(1, {DebugText("ValWatch:ON=2000001"), DebugText("PictureWatch:ON=\\v[3]"), DebugText("plain")});
    EXPECT_TRUE(DebugLogText.empty());
    // Nothing is flagged as changed either, not just left empty.
    EXPECT_EQ(DebugLogTextChanged, 0);
    EXPECT_TRUE(ValWatchIds.contains(2000001));
    EXPECT_TRUE(PictureWatchIds.contains(7));
}

} // namespace
} // namespace interpreter_test
