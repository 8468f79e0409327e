/*
 * Tests HandleSystemKeys, which reads the function-key flags of the global Input once per call and
 * acts on the shared Display, SystemState and game-data globals. Each test sets one pressed flag,
 * makes a single call and then checks the globals that key is meant to change. RecordingServices
 * and RecordingPictureGraphics capture the frame presents and the drawing that some keys cause.
 * The tests cover the frame-skip cycle, the info mode, the mouse lock, the test-play tools, the
 * return to the title, a key latched while an error box waits, the data reload and the naming of
 * screenshots.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/http_download.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"
#include "platform/clock.h"
#include "platform/default_font.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "runtime/run_game.h"
#include "runtime/system_keys.h"
#include "tests/picture/recording_graphics.h"
#include "tests/runtime/recording_services.h"
#include "tests/support/stalled_download.h"
#include "tests/support/test_env.h"
#include "tests/support/test_fonts.h"
#include "text/fonts.h"

namespace {

class SystemKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from and leaves behind the same blank program state, because every
        // value checked here is global.
        ResetProgramState();
        MessageLanguage = 1;
        Display.SceneState = 1;
        // Switches 0 to 5 are all enabled, so each key works unless a test clears its switch: F5
        // uses switch 1, F8 uses switch 2 and F12 uses switch 4.
        for (int i = 0; i < 6; ++i) BasicGameData.EnableSwitch(i) = 1;
        // Discards any key latched by earlier code, so it cannot act on this test's first
        // HandleSystemKeys call.
        TakeLatchedSystemKey();
    }
    void TearDown() override { ResetProgramState(); }

    // One call with the flag of one key pressed.
    void Press(uint8_t InputState::*pressed)
    {
        // A pointer to member lets one helper press any key. Clearing the flag afterwards means
        // the next call does not see the key still held.
        Input.*pressed = 1;
        HandleSystemKeys();
        Input.*pressed = 0;
    }

    // Records service calls such as "present" and "reload game data", and can make the window
    // report closed at the next pump.
    RecordingServices services;
};

TEST_F(SystemKeysTest, F5StepsTheFrameSkipModeRound)
{
    struct Step {
        int mode;
        float rate;
    } steps[] = {{1, 0.5f}, {2, 0.25f}, {0, 1.0f}};
    for (const auto& s : steps) {
        Press(&InputState::F5Pressed);
        EXPECT_EQ(SystemState.frameSkipMode, s.mode);
        EXPECT_EQ(FrameSkip, s.mode);
        EXPECT_FLOAT_EQ(SystemState.frameSkipRate, s.rate);
    }
    // Without the game's F5 switch nothing changes.
    BasicGameData.EnableSwitch(1) = 0;
    // The loop ended at mode 0, so a press that did nothing leaves it at 0.
    Press(&InputState::F5Pressed);
    EXPECT_EQ(SystemState.frameSkipMode, 0);
}

TEST_F(SystemKeysTest, F8StepsInfoModeWithTheSignOfTheDividend)
{
    // The step keeps the sign of the dividend, as C++ % does: (-10 + 1) % 2 = -1, then (-1 + 1) %
    // 2 = 0, then 1, 0, 1.
    Display.InfoMode = -10;
    for (int expected : {-1, 0, 1, 0, 1}) {
        Press(&InputState::F8Pressed);
        EXPECT_EQ(Display.InfoMode, expected);
    }
    BasicGameData.EnableSwitch(2) = 0;
    Press(&InputState::F8Pressed);
    EXPECT_EQ(Display.InfoMode, 1);
}

TEST_F(SystemKeysTest, F9LocksTheMouseOnlyWhereTheGameAllowsIt)
{
    Display.mouseClipOn = 1;
    Display.InfoMode = 1;
    // With mouseClipAllowed still 0, F9 leaves both the clip and the info mode as they were.
    Press(&InputState::F9Pressed);
    EXPECT_EQ(Display.mouseClipOn, 1);
    EXPECT_EQ(Display.InfoMode, 1);
    Display.mouseClipAllowed = 1;
    Press(&InputState::F9Pressed);
    EXPECT_EQ(Display.mouseClipOn, 0);
    // Once allowed, F9 turns the clip off and sets InfoMode to -10.
    EXPECT_EQ(Display.InfoMode, -10);
}

TEST_F(SystemKeysTest, TestPlayToolsAnswerOnlyInTestPlay)
{
    RecordingPictureGraphics graphics;
    // The overlays meet a closed window and return at once.
    services.closeAtNextPump = true;
    // Counts the overlays drawn, found by the titles the picture and event overlays begin with.
    auto overlayTitles = [&] {
        int n = 0;
        for (const auto& t : graphics.texts)
            n += t.text.starts_with("*Picture") || t.text.starts_with("Ev-1 CommonEv-1") ? 1 : 0;
        return n;
    };
    Press(&InputState::F3Pressed);
    Press(&InputState::F7Pressed);
    Press(&InputState::F9Pressed);
    // Outside test play, F3 and F7 do nothing. F9 also does nothing, because mouseClipAllowed is
    // 0.
    EXPECT_EQ(DebugWindowOpen, 0);
    EXPECT_EQ(overlayTitles(), 0);
    TestPlay = 1;
    Press(&InputState::F3Pressed);
    EXPECT_EQ(DebugWindowOpen, 1);
    Press(&InputState::F3Pressed);
    EXPECT_EQ(DebugWindowOpen, 0);
    Press(&InputState::F7Pressed);
    Press(&InputState::F9Pressed);
    EXPECT_EQ(overlayTitles(), 2);
    // The overlay met the closed window, and that leaves SceneState at -1.
    EXPECT_EQ(Display.SceneState, -1);
}

TEST_F(SystemKeysTest, F12ReturnsToTheTitleOnlyWhenBothSwitchesAllowIt)
{
    // A download that never finishes, so the test can see whether F12 aborts it.
    testsupport::StalledDownload download;
    ASSERT_TRUE(download.Start());
    Game_ScreenPicture picture;
    picture.id = 3;
    Pictures.pictures.push_back(picture);

    // First F12_Reset is off, then switch 4 is off. Neither press may reach the title, abort the
    // download or present a frame.
    F12_Reset = 0;
    Press(&InputState::F12Pressed);
    BasicGameData.EnableSwitch(4) = 0;
    F12_Reset = 1;
    Press(&InputState::F12Pressed);
    EXPECT_EQ(Display.SceneState, 1);
    EXPECT_EQ(TitleReturnCause, 0);
    EXPECT_TRUE(ActiveDownload.busy);
    EXPECT_EQ(download.Aborted(), 0);
    EXPECT_TRUE(Only(services.calls, {"present"}).empty());

    BasicGameData.EnableSwitch(4) = 1;
    testsupport::FontReleaseCounter fonts;
    RecordingPictureGraphics graphics;
    // With both switches on, the return to the title aborts the download, releases fonts, clears
    // the pictures and asks for a restart.
    Press(&InputState::F12Pressed);
    EXPECT_EQ(TitleReturnCause, 1);
    EXPECT_EQ(Display.SceneState, 0);
    EXPECT_EQ(Display.RestartPending, 1);
    EXPECT_EQ(download.Aborted(), 1);
    EXPECT_GT(fonts.releases, 0);
    EXPECT_TRUE(Pictures.pictures.empty());
    // A black screen is shown first.
    ASSERT_EQ(graphics.rectangles.size(), 1u);
    // One full 640×480 rectangle is drawn and then presented once, before the restart.
    EXPECT_EQ(graphics.rectangles[0], (RecordingPictureGraphics::DrawnRectangle{0, 0, 640, 480, 0, 1}));
    EXPECT_EQ(Only(services.calls, {"present"}).size(), 1u);
}

TEST_F(SystemKeysTest, AKeyLatchedByAnErrorBoxActsInTheFrameLoopsCall)
{
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    platform::FakeClock clock;
    SetErrorMessageWaitForced(true);
    platform::ScriptedInput input;
    // The key is held only while the error box waits, so the box latches it instead of acting on
    // it.
    input.SetKey(keycode::F12, true);  // held while the box waits
    ShowErrorMessage("an error", "", "");
    SetErrorMessageWaitForced(false);
    // The box itself does not act on the key; the scene is unchanged when it returns.
    EXPECT_EQ(Display.SceneState, 1);
    Input.F12Pressed = 0;
    // F12 is no longer pressed, yet the frame loop's call acts on the latched key.
    HandleSystemKeys();
    EXPECT_EQ(TitleReturnCause, 1);
    EXPECT_EQ(Display.SceneState, 0);
    // The latch is taken once.
    Display.SceneState = 1;
    TitleReturnCause = 0;
    // The latch was consumed by the previous call, so this call does nothing.
    HandleSystemKeys();
    EXPECT_EQ(TitleReturnCause, 0);
}

TEST_F(SystemKeysTest, TestPlayF11ReloadsTheDataUnderANotice)
{
    TestPlay = 1;
    SystemState.defaultFontSize = 18;
    RecordingPictureGraphics graphics;
    Press(&InputState::F11Pressed);
    // The notice is presented before the data is reloaded, so it stays on screen during the
    // reload.
    EXPECT_EQ(Only(services.calls, {"present", "reload game data"}),
              (std::vector<std::string>{"present", "reload game data"}));
    ASSERT_EQ(graphics.texts.size(), 7u);
    // The first five lines are 18 apart, matching defaultFontSize 18. The last two gaps are 27 and
    // 45.
    const int heights[] = {150, 168, 186, 204, 222, 249, 294};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(graphics.texts[i].x, 50);
        EXPECT_EQ(graphics.texts[i].y, heights[i]);
        EXPECT_EQ(graphics.texts[i].colour, 0xC8C8FFu);
    }
    EXPECT_EQ(graphics.texts[1].text, "- Map files");
    EXPECT_EQ(graphics.rectangles.at(0), (RecordingPictureGraphics::DrawnRectangle{0, 0, 640, 480, 0, 1}));
    EXPECT_EQ(Display.RestartPending, 1);
    EXPECT_EQ(Display.PresentAfterRestart, 1);
    EXPECT_EQ(Display.SceneState, 1);
    // The default font size is still 18 after the reload.
    EXPECT_EQ(platform::GetDefaultFontSize(), 18);
}

TEST_F(SystemKeysTest, ScreenshotNamesAreTheLocalTimeAndNeverReplaceAShot)
{
    const platform::LocalDateTime when{.year = 2024, .month = 2, .day = 3, .hour = 14, .minute = 5, .second = 9};
    const std::string name = ScreenshotFileName(when);
    // The month and day are joined with no separator, and each field is zero-padded to two digits.
    EXPECT_EQ(name, "ScreenShot_2024_0203_14_05_09.png");
    testsupport::TempFolder folder("shots");
    EXPECT_EQ(FreeScreenshotPath(folder.Str(), name), folder.Str() + name);
    std::ofstream(folder.Path() / name) << "taken";
    // A name already taken gets "_2" before the extension. If that is taken too, it gets "_3". An
    // existing shot is never overwritten.
    EXPECT_EQ(FreeScreenshotPath(folder.Str(), name), folder.Str() + "ScreenShot_2024_0203_14_05_09_2.png");
    std::ofstream(folder.Path() / "ScreenShot_2024_0203_14_05_09_2.png") << "taken";
    EXPECT_EQ(FreeScreenshotPath(folder.Str(), name), folder.Str() + "ScreenShot_2024_0203_14_05_09_3.png");
}

} // namespace
