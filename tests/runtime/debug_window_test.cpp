// The test-play debug window: where it opens, what it shows of the debug
// log, its save button and its close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "platform/debug_window.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/frame_services.h"
#include "runtime/run_game.h"
#include "runtime/system_keys.h"
#include "tests/support/test_env.h"

namespace {

// Reads in binary mode, so the \r\n line ends compare byte for byte with the log strings.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test runs against a headless platform with test play on and the temporary game folder as
// the exe folder. Fixed main-window and monitor rectangles make the window's position predictable.
class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        platform::SetHeadless(true);
        // The platform's start and end replace SDL under the drawing of
        // other tests: that drawing ends first, and is made afresh later.
        platform::ShutdownGraphics();
        ASSERT_EQ(platform::StartUp(), 0);
        TestPlay = 1;
        MessageLanguage = 0;
        Display.SceneState = 1;
        ExeFolder = game.Str();
        SetExeFolder(game.Str());
        platform::SetTestMainWindowRect(platform::ScreenRect{1160, 100, 1800, 580});
        MonitorRect = {0, 0, 1920, 1080};
        // Draining earlier desktop-open requests lets the save test count exactly the one that the
        // button makes.
        platform::TakeDesktopOpenRequests();
        platform::ClearLog();
    }
    void TearDown() override
    {
        // TearDown closes the window before the platform shuts down. It then clears the rectangle
        // overrides, so later tests see the platform's real values.
        CloseDebugWindow();
        platform::SetTestMainWindowRect(std::nullopt);
        platform::SetTestMonitorRects(std::nullopt);
        platform::ShutDown();
        SetExeFolder("");
        ResetProgramState();
    }
    // The frame's draw pass refreshes the window when the log changed.
    static void DrawPass() { GetFrameServices().UpdateDebugWindow(); }

    testsupport::TempFolder game{"debugwin"};
};

// Each expected point follows x = min(game.right + 2, monitor.right - 200) and y = game.top. For
// example, min(1802, 1720) gives 1720, and min(742, 1720) gives 742. With an empty monitor,
// min(642, 0 - 200) gives -200.
TEST(DebugWindowPlacement, KeepsTwoHundredPixelsFromTheMonitorsRightEdge)
{
    const struct {
        Rect game, monitor;
        int x, y;
    } cases[] = {
        {{1160, 100, 1800, 580}, {0, 0, 1920, 1080}, 1720, 100},
        {{100, 40, 740, 520}, {0, 0, 1920, 1080}, 742, 40},
        {{2000, 10, 2640, 490}, {1920, 0, 3840, 1080}, 2642, 10},
        // Nothing to place by: the window still goes where the rule says.
        {{0, 0, 640, 480}, {}, -200, 0},
    };
    for (const auto& c : cases) {
        const DebugWindowPlace p = PlaceDebugWindow(c.game, c.monitor);
        // Streaming game.right labels which case failed.
        EXPECT_EQ(p.x, c.x) << c.game.right;
        EXPECT_EQ(p.y, c.y) << c.game.right;
    }
}

// Opening discards the old log and marks it changed, so the first draw pass fills the window. The
// fixture's rectangles give 1720, 100 by the placement rule.
TEST_F(DebugWindowTest, OpensBesideTheGameWindowWithAnEmptyLog)
{
    DebugLogText = "old\r\n";
    OpenDebugWindow();
    ASSERT_TRUE(platform::DebugWindowExists());
    EXPECT_EQ(DebugWindowOpen, 1);
    EXPECT_EQ(DebugLogTextChanged, 1);
    EXPECT_TRUE(DebugLogText.empty());
    const platform::ScreenRect r = platform::GetDebugWindowRect();
    EXPECT_EQ(r.left, 1720);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, platform::DEBUG_WINDOW_WIDTH);
    EXPECT_EQ(r.bottom - r.top, platform::DEBUG_WINDOW_HEIGHT);
}

// With MonitorRect empty, the monitor that holds the main window is used instead. This gives
// min(2940 + 2, 3000 - 200) = 2800.
TEST_F(DebugWindowTest, WithoutAMonitorFromStartUpItUsesTheGameWindowsDisplay)
{
    MonitorRect = {};
    platform::SetTestMonitorRects(std::vector<platform::ScreenRect>{{0, 0, 1920, 1080}, {1920, 0, 3000, 1080}});
    platform::SetTestMainWindowRect(platform::ScreenRect{2300, 50, 2940, 530});
    OpenDebugWindow();
    EXPECT_EQ(platform::GetDebugWindowRect().left, 2800);
    EXPECT_EQ(platform::GetDebugWindowRect().top, 50);
}

// An error report lands in the window at once, joined with \r\n, and leaves DebugLogTextChanged at
// 0.
TEST_F(DebugWindowTest, ShowsErrorReportsAndTheLogsLastTwoThousandBytes)
{
    OpenDebugWindow();
    ShowErrorMessage("boom", "second", "third");
    EXPECT_NE(platform::GetDebugWindowText().find("boom\r\nsecond\r\nthird"), std::string::npos);
    EXPECT_EQ(DebugLogTextChanged, 0);

    std::string log;
    // The loop overshoots 5000 bytes, and resize cuts it back to exactly 5000. The shown tail is
    // then bytes 3000 to 4999, starting partway into a line.
    for (int i = 0; log.size() < 5000; ++i) log += "line " + std::to_string(i) + "\r\n";
    log.resize(5000);
    DebugLogText = log;
    DebugLogTextChanged = 1;
    DrawPass();
    EXPECT_EQ(platform::GetDebugWindowText(), log.substr(3000));
    // Without a change the draw pass leaves the window alone.
    DebugLogText += "more\r\n";
    DrawPass();
    EXPECT_EQ(platform::GetDebugWindowText(), log.substr(3000));
}

TEST_F(DebugWindowTest, ShowsWrittenBackslashes)
{
    OpenDebugWindow();
    // The bytes 01 02 01 in the log are shown as one backslash in the window.
    DebugLogText = std::string("a\x01\x02\x01" "b\r\n");
    UpdateDebugWindow();
    EXPECT_EQ(platform::GetDebugWindowText(), "a\\b\r\n");
}

TEST_F(DebugWindowTest, ACharacterCutAtTheStartShowsAsTheDefaultCharacter)
{
    OpenDebugWindow();
    // "あ" in the game's code page (932), then 1,999 bytes: the tail starts
    // with its second byte.
    DebugLogText = "\x82\xA0" + std::string(1999, 'a');
    UpdateDebugWindow();
    // The expected window text is UTF-8. The cut-off second byte is replaced by U+30FB, and the
    // 1,999 following bytes are kept.
    EXPECT_EQ(platform::GetDebugWindowText(), "\u30FB" + std::string(1999, 'a'));
}

TEST_F(DebugWindowTest, TheButtonSavesTheWholeLogOpensItAndSaysSo)
{
    OpenDebugWindow();
    std::string log;
    // The 300 entries come to 3,190 bytes: 10 of 9 bytes, 90 of 10 and 200 of 11. That is more
    // than the 2000 bytes the window shows, so the file must hold the whole log.
    for (int i = 0; i < 300; ++i) log += "entry " + std::to_string(i) + "\r\n";
    DebugLogText = log;
    platform::PostDebugWindowButtonClick();
    // The posted click is handled during PumpMessages, which still returns 0.
    EXPECT_EQ(platform::PumpMessages(), 0);

    EXPECT_EQ(ReadFile(game.Str() + "DebugLog.txt"), log);
    const auto opens = platform::TakeDesktopOpenRequests();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0], (std::vector<std::string>{"xdg-open", game.Str() + "DebugLog.txt"}));
    const std::string notice = "デバッグウィンドウの内容をDebugLog.txtにセーブしました";
    // The notice is reported three ways: in LastErrorText followed by two newlines, in the
    // platform log, and at the start of Game_ErrorLog.txt.
    EXPECT_EQ(LastErrorText, notice + "\n\n");
    const auto lines = platform::LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(notice) != std::string::npos; }));
    EXPECT_TRUE(ReadFile(game.Str() + "Game_ErrorLog.txt").starts_with(notice));
}

TEST_F(DebugWindowTest, TheCloseBoxClosesOnlyTheDebugWindow)
{
    OpenDebugWindow();
    platform::PostDebugWindowClose();
    // PumpMessages returns 0 after the close box. Only the debug window is gone, and
    // DebugWindowOpen drops to 0.
    EXPECT_EQ(platform::PumpMessages(), 0);
    EXPECT_EQ(DebugWindowOpen, 0);
    EXPECT_FALSE(platform::DebugWindowExists());
}

TEST_F(DebugWindowTest, ReportsWhileClosedAreGoneAfterF3OpensItAgain)
{
    // The flag is cleared after each call, so every call counts as a fresh press of F3.
    auto pressF3 = [] {
        Input.F3Pressed = 1;
        HandleSystemKeys();
        Input.F3Pressed = 0;
    };
    pressF3();
    ASSERT_EQ(DebugWindowOpen, 1);
    pressF3();
    ASSERT_EQ(DebugWindowOpen, 0);
    EXPECT_FALSE(platform::DebugWindowExists());
    // While the window is closed, reports are still added to DebugLogText. Reopening with F3
    // discards them, so the draw pass shows an empty window.
    ShowErrorMessage("while closed");
    EXPECT_NE(DebugLogText.find("while closed"), std::string::npos);
    pressF3();
    DrawPass();
    EXPECT_TRUE(DebugLogText.empty());
    EXPECT_EQ(platform::GetDebugWindowText(), "");
}

} // namespace
