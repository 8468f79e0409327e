/*
 * Tests ShowErrorMessage and the box layout behind it. Each error is appended to Game_ErrorLog.txt
 * in ExeFolder and, while the game runs, also recorded in LastErrorText and DebugLogText. A forced
 * wait then holds until a decide key, click, function key, replay end or window close. The fixture
 * points ExeFolder at a temporary folder and resets program state around every test. SplitPointOf
 * and LayoutErrorBox are checked directly with a fixed glyph width, and one test draws the box on
 * a real OpenGL ES 3 screen.
 */
#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/input_state.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "files/encoding.h"
#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/clock.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "runtime/game_state.h"
#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct ErrorMessageTest : ::testing::Test {
    testsupport::TempFolder folder{"errlog"};

    // SceneState 1 stands for a running game, because 0 and -1 suppress the message text, as
    // NotShownWhileTheGameIsNotRunning shows. Taking the latched system key empties it, so later
    // checks see only keys latched by the test itself.
    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        Display.SceneState = 1;
        ExeFolder = folder.Str();
        TakeLatchedSystemKey();
        SetErrorMessageWaitForced(false);
    }
    void TearDown() override
    {
        SetErrorMessageWaitForced(false);
        ResetGameState(ResetScope::Program);
    }

    // Returns the whole log file as raw bytes, keeping its CRLF line ends; if the file was never
    // written, the result is empty.
    std::string Log()
    {
        std::ifstream in(folder.Path() / "Game_ErrorLog.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Counts every byte as 6 pixels, so layout widths can be known without fonts. A three-byte "あ" is
// 18 wide, and 100 'y' bytes come to 600.
int FixedWidth(std::string_view text) { return static_cast<int>(text.size()) * 6; }

} // namespace

TEST_F(ErrorMessageTest, TwoErrorsAppendTwoBlocks)
{
    ShowErrorMessage("L1", "L2", "L3");
    ShowErrorMessage("L1", "L2", "L3");
    const std::string block = "L1\r\nL2\r\nL3\r\n--------------------\r\n";
    EXPECT_EQ(Log(), block + block);
    EXPECT_EQ(LastErrorText, "L1\nL2\nL3");
    const std::string entry =
        "L1\r\nL2\r\nL3" + EncodeCodePage(" -->[" + FormatSystemMessage("%d行]", 0), GameCodePage()) + "\r\n";
    EXPECT_EQ(DebugLogText, entry + entry);
}

TEST_F(ErrorMessageTest, GameFolderIsCutFromTheLines)
{
    ExeFolder = "/g/x/";
    struct Case {
        std::string l1, l2, l3;
        std::string expected;
    };
    const Case cases[] = {
        {"Cannot open /g/x/Data/a.png", "", "", "Data/a.png\n\n"},
        {"/g/x/Data/a.png not found", "", "", "Data/a.png not found\n\n"},
        {"a", "Cannot open /g/x/Data/a.png", "", "a\nCannot open /g/x/Data/a.png\n"},
        {"a", "/g/x/Data/b.png", "/g/x/c", "a\nData/b.png\nc"},
        {"/g/y/a", "", "", "/g/y/a\n\n"},
    };
    for (const auto& c : cases) {
        ShowErrorMessage(c.l1, c.l2, c.l3);
        EXPECT_EQ(LastErrorText, c.expected) << c.l1;
    }
}

// The suffix names the common event while RunningCommonEventId is 3. With it set to -1, the map
// event is named instead, and the same line number 7 follows in both cases.
TEST_F(ErrorMessageTest, DebugTextLocatesTheError)
{
    RunningCommonEventId = 3;
    RunningLine = 7;
    ShowErrorMessage("a", "b", "c");
    auto local = [](const std::string& utf8) { return EncodeCodePage(utf8, GameCodePage()); };
    EXPECT_EQ(DebugLogText, "a\r\nb\r\nc" +
                                local(" -->[" + FormatSystemMessage("ｺﾓﾝ%d/", 3) + FormatSystemMessage("%d行]", 7)) +
                                "\r\n");
    DebugLogText.clear();
    RunningMapEventId = 4;
    RunningCommonEventId = -1;
    ShowErrorMessage("a", "b", "c");
    EXPECT_EQ(DebugLogText, "a\r\nb\r\nc" + local(" -->[MapEv4/" + FormatSystemMessage("%d行]", 7)) + "\r\n");
}

// With SceneState 0 or -1, or with a restart pending, neither LastErrorText nor the debug log
// changes, yet each message still reaches the log file.
TEST_F(ErrorMessageTest, NotShownWhileTheGameIsNotRunning)
{
    for (int state : {0, -1}) {
        Display.SceneState = state;
        ShowErrorMessage("start-up", "", "");
    }
    Display.SceneState = 1;
    Display.RestartPending = 1;
    ShowErrorMessage("restart", "", "");
    EXPECT_EQ(LastErrorText, "");
    EXPECT_EQ(DebugLogText, "");
    EXPECT_NE(Log().find("start-up\r\n"), std::string::npos) << "still leaves a trace";
    EXPECT_NE(Log().find("restart\r\n"), std::string::npos);
}

// Without a forced wait, the fake clock records no waiting at all and the scene stays running.
TEST_F(ErrorMessageTest, HeadlessReturnsAtOnce)
{
    platform::FakeClock clock;
    ShowErrorMessage("a", "b", "c");
    EXPECT_EQ(clock.WaitedMicroseconds(), 0);
    EXPECT_EQ(Display.SceneState, 1);
}

// A fresh Enter or left click ends the wait at once. An Enter already held before the box counts
// only after 160 ms, ten 16 ms frames. F12 and F11 end the wait and leave 12 or 11 as the latched
// system key.
TEST_F(ErrorMessageTest, ForcedWaitEndsByDecideMouseOrFunctionKey)
{
    struct Case {
        const char* name;
        bool heldBefore;
        int key;
        int mouseButtons;
        int64_t waitedMs;
        int latched;
    };
    const Case cases[] = {
        {"fresh decide", false, keycode::ENTER, 0, 0, 0},
        {"decide held from before", true, keycode::ENTER, 0, 10 * 16, 0},
        {"fresh left click", false, 0, 1, 0, 0},
        {"F12 held", false, keycode::F12, 0, 0, 12},
        {"F11 held", false, keycode::F11, 0, 0, 11},
    };
    for (const auto& c : cases) {
        // Calls SetUp again because every case runs inside one test and needs a fresh state and an
        // empty latched key.
        SetUp();
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        platform::ScriptedInput devices;
        platform::FakeClock clock;
        SetErrorMessageWaitForced(true);
        devices.SetMouse(10, 10, c.mouseButtons);
        if (c.key) devices.SetKey(c.key, true);
        // Polling once before the error makes Enter count as held from before rather than newly
        // pressed.
        if (c.heldBefore) Input.PollInput();
        ShowErrorMessage("a", "b", "c");
        EXPECT_EQ(clock.WaitedMicroseconds(), c.waitedMs * 1000) << c.name;
        EXPECT_EQ(TakeLatchedSystemKey(), c.latched) << c.name;
        EXPECT_EQ(Display.SceneState, 1) << c.name;
    }
}

// The replay holds a single record of 3 polls. The wait runs three 16 ms frames, 48 ms in all,
// then stops with ReplayEnded set. Clearing the pending reports keeps them out of later tests.
TEST_F(ErrorMessageTest, ReplayRunningOutEndsTheWait)
{
    platform::ScriptedInput devices;
    platform::FakeClock clock;
    SetErrorMessageWaitForced(true);
    Replay = ReplayRecord(ReplayRecord::Empty{});
    Replay.Codes = {3};
    Replay.Values = {0};
    ReplayPlaying = true;
    ShowErrorMessage("seed", "", "");
    EXPECT_TRUE(ReplayEnded);
    EXPECT_EQ(clock.WaitedMicroseconds(), 3 * 16 * 1000);
    PendingReplayReports().clear();
}

// For the 300 "あ" line (900 bytes), the split falls at byte 450, so both halves are whole
// three-byte characters. "aあ" splits after its single ASCII byte, and both an empty string and "a"
// give 0.
TEST_F(ErrorMessageTest, LongLinesSplitOnCharacterBoundaries)
{
    std::string a300;
    for (int i = 0; i < 300; ++i) a300 += "あ";
    struct Case {
        std::string text;
        size_t split;
    };
    const Case cases[] = {
        {a300, 450}, {"ab" + a300.substr(0, 9), 5}, {"abc" + a300.substr(0, 9), 6}, {a300.substr(0, 6) + "z", 3}, {"abcd", 2}, {"", 0}, {"a", 0}, {"aあ", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPointOf(c.text), c.split) << c.text.size();

    auto box = LayoutErrorBox(a300, "short", a300, 640, FixedWidth);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[0].y, 200);
    EXPECT_EQ(box[1].y, 210);
    EXPECT_EQ(box[0].text + box[1].text, a300);
    EXPECT_EQ(box[0].text.size(), 450u);
    EXPECT_EQ(box[2].y, 234);
    EXPECT_EQ(box[2].text, "short");
    EXPECT_EQ(box[3].y, 260);
    EXPECT_EQ(box[3].text, a300) << "line 3 is never split";
    // Exactly the screen width counts as too wide.
    auto edge = LayoutErrorBox("x", std::string(100, 'y'), "", 600, FixedWidth);
    ASSERT_EQ(edge.size(), 4u);
    EXPECT_EQ(edge[2].y, 244);
}

// Closing the window during a forced wait sets SceneState to -1 and fills CommandCounter up to
// COMMANDS_PER_FRAME_LIMIT.
TEST_F(ErrorMessageTest, ClosedWindowQuits)
{
    platform::ScriptedInput devices;
    SetErrorMessageWaitForced(true);
    platform::RequestWindowClose();
    ShowErrorMessage("a", "b", "c");
    EXPECT_EQ(Display.SceneState, -1);
    EXPECT_EQ(CommandCounter, COMMANDS_PER_FRAME_LIMIT);
}

TEST_F(ErrorMessageTest, BoxIsDrawnOverTheFrameAndPresented)
{
    if (!testsupport::SetUpGraphics(640, 480)) GTEST_SKIP() << "no OpenGL ES 3 context";
    testsupport::UseTestFonts();
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    // Japanese draws in "Meiryo", English in "MS Gothic".
    const int language = MessageLanguage;
    for (int messageLanguage : {0, 1}) {
        MessageLanguage = messageLanguage;
        SystemState.defaultFontSize = 22;
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        ShowErrorMessage("Data/a.png not found", "", "");
        EXPECT_EQ(platform::GetDefaultFontSize(), 22) << "size restored after the box";
        EXPECT_EQ(platform::GetDefaultFontFace(), messageLanguage ? "MS Gothic" : "Meiryo");
        std::vector<uint8_t> screen = platform::ReadImagePixels(platform::SCREEN_TARGET);
        ASSERT_EQ(screen.size(), 640u * 480u * 4u);
        using testsupport::PixelAt;
        const testsupport::Rgba above = PixelAt(screen, 640, 600, 150);
        EXPECT_EQ(above.g, 0) << "outside the box stays as it was";
        const testsupport::Rgba box = PixelAt(screen, 640, 600, 195);
        EXPECT_NEAR(box.r, 0, 2);
        EXPECT_NEAR(box.g, 47, 2) << "green at 240/255 over black";
        EXPECT_NEAR(box.b, 0, 2);
        EXPECT_EQ(PixelAt(screen, 640, 600, 290).g, 0) << "the box ends at 288";
        int bright = 0;
        for (int y = 200; y < 214; ++y)
            for (int x = 10; x < 120; ++x)
                if (PixelAt(screen, 640, x, y).r > 200) ++bright;
        EXPECT_GT(bright, 20) << "white text on line 1, language " << messageLanguage;
    }
    MessageLanguage = language;
}
