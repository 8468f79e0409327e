/*
 * Tests InputState polling. Each Input.PollInput reads the scripted devices and works out
 * directions, buttons, repeats, mouse, wheel, pad and POV values, and it also extends or plays
 * back the replay record. The fixture resets program state and marks the window active and a pad
 * connected. Hold replaces the whole set of held keys before one poll, so each call stands for one
 * frame.
 */
#include "core/input_state.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "picture/game_system_state.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

struct InputTest : ::testing::Test {
    platform::ScriptedInput devices;

    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        devices.SetWindowActive(true);
        devices.SetPadConnected(true);
    }

    // Releases every key first, so keys from an earlier call do not stay down.
    void Hold(const std::vector<int>& keys)
    {
        devices.ReleaseAllKeys();
        for (int k : keys) devices.SetKey(k, true);
        Input.PollInput();
    }
};

// Arrow keys by direction number.
int ArrowKey(int dir)
{
    // Directions use keypad numbering: 8 up, 2 down, 4 left; 6 and any other value map to right.
    switch (dir) {
    case 8: return keycode::UP;
    case 2: return keycode::DOWN;
    case 4: return keycode::LEFT;
    default: return keycode::RIGHT;
    }
}

} // namespace

// Dir8 combines both axes in keypad numbering, so up with right gives 9 and down with left gives
// 1. Dir4 follows the most recent press. DirPressed is nonzero only on the poll that adds a
// direction. With up and right held, adding left gives Dir8 7 and Dir4 4; releasing left returns
// Dir4 to 6 with DirPressed 0. Every case runs under FrameStep 1 and 2 and must give the same
// results.
TEST_F(InputTest, DirectionChoiceFollowsTheLastPress)
{
    struct Step {
        std::vector<int> held; // directions held in this poll
        int dir8, dir4, dirPressed;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"up, then down too, then down released",
         {{{8}, 8, 8, 8}, {{8, 2}, 2, 2, 2}, {{8}, 8, 8, 0}}},
        {"up and right together", {{{8, 6}, 9, 6, 6}}},
        {"up and down together: down wins the axis", {{{8, 2}, 2, 2, 2}}},
        {"release left while up and right held",
         {{{8}, 8, 8, 8}, {{8, 6}, 9, 6, 6}, {{8, 6, 4}, 7, 4, 4}, {{8, 6}, 9, 6, 0}}},
        {"release right with left and down held falls back to left",
         {{{2}, 2, 2, 2}, {{2, 4}, 1, 4, 4}, {{2, 4, 6}, 3, 6, 6}, {{2, 4}, 1, 4, 0}}},
        {"release up with only right held", {{{6}, 6, 6, 6}, {{6, 8}, 9, 8, 8}, {{6}, 6, 6, 0}}},
        {"nothing held", {{{}, 0, 0, 0}}},
    };
    for (int frameStep : {1, 2})
    for (const auto& c : cases) {
        ResetGameState(ResetScope::Program);
        FrameStep = frameStep;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            devices.ReleaseAllKeys();
            for (int d : s.held) devices.SetKey(ArrowKey(d), true);
            Input.PollInput();
            EXPECT_EQ(Input.Dir8, s.dir8) << c.name << " step " << i;
            EXPECT_EQ(Input.Dir4, s.dir4) << c.name << " step " << i;
            EXPECT_EQ(Input.DirPressed, s.dirPressed) << c.name << " step " << i;
        }
    }
}

// With mouseCursorVisible 0 and the window active, the cursor hides at y 0 and above and shows
// from y -2. At y -1 it keeps its previous state: hidden after 5, shown after -2. An inactive
// window always shows it.
TEST_F(InputTest, CursorHiddenOverTheScreenWhenTheGameAsks)
{
    SystemState.mouseCursorVisible = 0;
    platform::ShowMouseCursor(1);
    struct Step {
        bool active;
        int y;
        int shown;
    };
    const Step steps[] = {{true, 5, 0}, {true, -1, 0}, {true, -2, 1}, {true, -1, 1}, {true, 0, 0}, {false, 0, 1}};
    for (const Step& s : steps) {
        devices.SetWindowActive(s.active);
        devices.SetMouse(10, s.y, 0);
        Input.PollInput();
        EXPECT_EQ(platform::IsMouseCursorShown(), s.shown) << "active " << s.active << " y " << s.y;
    }
    SystemState.mouseCursorVisible = 1;
    devices.SetWindowActive(true);
    platform::ShowMouseCursor(0);
    devices.SetMouse(10, -5, 0);
    Input.PollInput();
    EXPECT_EQ(platform::IsMouseCursorShown(), 0) << "other settings leave the cursor alone";
}

// With FrameStep 1, holding repeats on polls 16, 21 and 26, first after 15 polls and then every 5.
// With FrameStep 2, it repeats from poll 8 and then every 2 polls. Decide and direction must
// agree, and DecideHeldFrames counts all 31 polls.
TEST_F(InputTest, RepeatTimingFollowsFrameStep)
{
    struct Case {
        int frameStep;
        std::vector<int> repeatPolls; // 1-based polls of holding that repeat, up to 30
    };
    const Case cases[] = {
        {1, {16, 21, 26}},
        {2, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
    };
    for (const auto& c : cases) {
        ResetGameState(ResetScope::Program);
        FrameStep = c.frameStep;
        std::vector<int> decideRepeats, directionRepeats;
        for (int poll = 1; poll <= 31; ++poll) {
            Hold({keycode::ENTER, keycode::UP});
            // Only the first 30 polls are recorded, so the case lists stop at 30.
            if (Input.DecideRepeat && poll <= 30) decideRepeats.push_back(poll);
            // The direction count starts at 0 on its first poll.
            if (poll > 1 && Input.Dir4Trigger == 8) directionRepeats.push_back(poll - 1);
        }
        EXPECT_EQ(decideRepeats, c.repeatPolls) << "FrameStep " << c.frameStep;
        EXPECT_EQ(directionRepeats, c.repeatPolls) << "FrameStep " << c.frameStep;
        EXPECT_EQ(Input.DecideHeldFrames, 31);
    }
}

// Configured keys and pad bits each raise one of the four buttons. ButtonsPressed is set only on
// the first poll, so the second Hold with the same input must clear it. Kanji does not cancel in
// live play, and a zero ButtonEnabled entry blocks decide even while Enter is held.
TEST_F(InputTest, ButtonsFromKeysPadAndConfiguration)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int padBits;
        std::array<uint8_t, 4> buttons;
    };
    const int zKey = platform::KeyCodeForScancode(29, false);       // the Z key position
    const int keypadEnter = platform::KeyCodeForScancode(88, false); // keypad Enter
    // These assertions pin the codes that the cases below use for the key positions.
    ASSERT_EQ(zKey, 0x2C);
    ASSERT_EQ(keypadEnter, keycode::NUMPAD_ENTER);
    const Case cases[] = {
        {"Z is the configured decide key", {zKey}, 0, {1, 0, 0, 0}},
        {"keypad Enter", {keypadEnter}, 0, {1, 0, 0, 0}},
        {"Space", {keycode::SPACE}, 0, {1, 0, 0, 0}},
        {"X cancels", {0x2D}, 0, {0, 1, 0, 0}},
        {"Escape cancels", {keycode::ESCAPE}, 0, {0, 1, 0, 0}},
        {"keypad 0 cancels", {keycode::NUMPAD0}, 0, {0, 1, 0, 0}},
        {"right Shift is sub", {keycode::RIGHT_SHIFT}, 0, {0, 0, 1, 0}},
        {"C is sub", {0x2E}, 0, {0, 0, 1, 0}},
        {"pad button 1", {}, 0x10, {1, 0, 0, 0}},
        {"pad button 3", {}, 0x40, {0, 0, 1, 0}},
        {"pad button 11 is the fourth", {}, 0x4000, {0, 0, 0, 1}},
        {"Kanji does not cancel live", {keycode::KANJI}, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ResetGameState(ResetScope::Program);
        devices.SetPadButtons(c.padBits);
        Hold(c.keys);
        EXPECT_EQ(Input.Buttons, c.buttons) << c.name;
        EXPECT_EQ(Input.ButtonsPressed, c.buttons) << c.name;
        Hold(c.keys);
        EXPECT_EQ(Input.ButtonsPressed, (std::array<uint8_t, 4>{})) << c.name << " held on";
    }
    devices.SetPadButtons(0);
    ResetGameState(ResetScope::Program);
    Input.ButtonEnabled[0] = 0;
    Hold({keycode::ENTER});
    EXPECT_EQ(Input.Buttons[0], 0) << "disabled decide";
}

// A controller with an XInput record reports its trigger values and sets pad bits such as 0x4000
// or 0x8000. A plain joystick leaves both triggers at -1. Turning PadEnabled off clears the
// buttons and sets the first POV and the triggers to -1.
TEST_F(InputTest, TriggersAndXInput)
{
    struct Case {
        bool controller;
        int left, right;
        int bits;
        int triggerLeft, triggerRight;
    };
    const Case cases[] = {
        {true, 10, 9, 0x4000, 10, 9},
        {true, 0, 255, 0x8000, 0, 255},
        {false, 200, 200, 0, -1, -1}, // a plain joystick has no XInput record
    };
    for (const auto& c : cases) {
        ResetGameState(ResetScope::Program);
        devices.SetPadConnected(true, c.controller);
        platform::PadXInputState x;
        x.leftTrigger = c.left;
        x.rightTrigger = c.right;
        devices.SetPadXInput(x);
        Hold({});
        EXPECT_EQ(Input.PadButtons, c.bits);
        EXPECT_EQ(Input.TriggerLeft, c.triggerLeft);
        EXPECT_EQ(Input.TriggerRight, c.triggerRight);
    }
    devices.SetPadConnected(true, true);
    ResetGameState(ResetScope::Program);
    Input.PadEnabled = 0;
    Hold({});
    EXPECT_EQ(Input.PadButtons, 0);
    EXPECT_EQ(Input.PadRaw.pov[0], -1);
    EXPECT_EQ(Input.TriggerLeft, -1);
}

// A diagonal POV reading turns into one straight angle, chosen from PovLastStraight. 4500 becomes
// 9000 after 0, but 0 after 9000 or with no previous angle. Straight angles, -1 and the off-grid
// 1234 pass through unchanged.
TEST_F(InputTest, PovFourWayAndUsableGuard)
{
    struct Case {
        int lastStraight, pov, pov4;
    };
    const Case cases[] = {
        {0, 4500, 9000},      {9000, 4500, 0},       {-1, 4500, 0},       {9000, 13500, 18000},
        {18000, 13500, 9000}, {-1, 13500, 18000},    {18000, 22500, 27000}, {27000, 22500, 18000},
        {27000, 31500, 0},    {0, 31500, 27000},     {9000, 31500, 0},     {-1, 9000, 9000},
        {0, -1, -1},          {0, 1234, 1234},
    };
    for (const auto& c : cases) {
        ResetGameState(ResetScope::Program);
        Input.PovLastStraight = c.lastStraight;
        platform::PadRawState raw;
        raw.pov[0] = c.pov;
        devices.SetPadRaw(raw);
        Hold({});
        EXPECT_EQ(Input.Pov4Angle, c.pov4) << c.lastStraight << " " << c.pov;
    }
    // A pad that shows POV 0 from the start and never centres does not steer.
    platform::PadRawState stuck;
    stuck.pov[0] = 0;
    devices.SetPadRaw(stuck);
    ResetGameState(ResetScope::Program);
    // With PovUsable 0, a POV stuck at 0 does not press up. Once a centred reading is polled, the
    // same 0 reading does press up.
    Input.PovUsable = 0;
    for (int i = 0; i < 3; ++i) Hold({});
    EXPECT_EQ(Input.HeldUp, 0);
    platform::PadRawState centred;
    devices.SetPadRaw(centred);
    Hold({});
    devices.SetPadRaw(stuck);
    Hold({});
    EXPECT_EQ(Input.HeldUp, 1);
    // A diagonal holds two directions, with no ButtonEnabled gate.
    platform::PadRawState diagonal;
    diagonal.pov[0] = 13500;
    devices.SetPadRaw(diagonal);
    Input.ButtonEnabled.fill(0);
    Hold({});
    // 13500 gives Dir8 3, down-right, even with every ButtonEnabled entry set to 0.
    EXPECT_EQ(Input.Dir8, 3);
}

// With zoom 2, raw positions are halved with integer division, so 11 becomes 5. They are clamped
// so that 700 becomes 320 and -5 becomes 0, while MouseRawX keeps the raw value. Deltas are halved
// as well: a raw move of (+20, -10) gives (10, -5).
TEST_F(InputTest, MouseClampZoomAndDrag)
{
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    DrawScreenZoom = 2;
    struct Case {
        int x, y;
        int gameX, gameY;
    };
    for (Case c : {Case{639, 479, 319, 239}, Case{700, -5, 320, 0}, Case{10, 11, 5, 5}}) {
        devices.SetMouse(c.x, c.y, 0);
        Input.PollInput();
        EXPECT_EQ(Input.MouseX, c.gameX) << c.x << "," << c.y;
        EXPECT_EQ(Input.MouseY, c.gameY) << c.x << "," << c.y;
        EXPECT_EQ(Input.MouseRawX, c.x);
    }
    devices.SetMouse(100, 100, 0);
    Input.PollInput();
    devices.SetMouse(120, 90, 0);
    Input.PollInput();
    EXPECT_EQ(Input.MouseDeltaX, 10);
    EXPECT_EQ(Input.MouseDeltaY, -5);

    // Pressed outside: not taken. Pressed inside and dragged out: held.
    devices.SetMouse(-10, 50, 1);
    Input.PollInput();
    EXPECT_EQ(Input.MouseHeld[0], 0);
    devices.SetMouse(50, 50, 1);
    Input.PollInput();
    EXPECT_EQ(Input.MouseHeld[0], 1);
    EXPECT_EQ(Input.MouseClicked[0], 1);
    devices.SetMouse(-10, 50, 1);
    Input.PollInput();
    EXPECT_EQ(Input.MouseHeld[0], 1);
    EXPECT_EQ(Input.MouseClicked[0], 0);

    // Forced clicks: left, middle, right in the record map to bits 1, 4, 2.
    Input.ForceMiddleClick = 1;
    devices.SetMouse(50, 50, 0);
    Input.PollInput();
    EXPECT_EQ(Input.MouseHeld, (std::array<uint8_t, 3>{0, 0, 1}));
    // A forced X of 200 is halved like a raw position, giving 100, and is set back to FORCE_NONE
    // after that one poll.
    Input.ForceMouseX = 200;
    Input.PollInput();
    EXPECT_EQ(Input.MouseX, 100);
    EXPECT_EQ(Input.ForceMouseX, InputState::FORCE_NONE);
}

// After an inactive poll, wheel turns during the first two active polls read 0 and are not saved
// for later. The third poll reports its own -1, and the fourth reads 0 because nothing turned. A
// forced wheel value replaces the reading.
TEST_F(InputTest, WheelNeedsTwoActivePollsBefore)
{
    devices.SetWindowActive(false);
    Input.PollInput();
    devices.SetWindowActive(true);
    struct Step {
        int turned;
        int wheel;
    };
    for (Step s : {Step{2, 0}, Step{3, 0}, Step{-1, -1}, Step{0, 0}}) {
        devices.AddWheelSteps(s.turned);
        Input.PollInput();
        EXPECT_EQ(Input.Wheel, s.wheel) << s.turned;
    }
    Input.ForceWheel = 1;
    Input.ForceWheelValue = 5;
    Input.PollInput();
    EXPECT_EQ(Input.Wheel, 5);
}

// A forced key reads as down despite KeyEnabled 0, but only for one poll, after which the held yet
// disabled key reads 0. In an inactive window, F12 and the triggers are ignored, while forced
// decide and Enter still work for one poll. F10 sets its pressed and released flags on the polls
// where it changes.
TEST_F(InputTest, ForcedInputAndInactiveWindow)
{
    Input.KeyEnabled[0x1E] = 0;
    Input.ForcedKeys[0x1E] = 1;
    Hold({});
    EXPECT_EQ(Input.Keys[0x1E], 1) << "forced despite disabled";
    Hold({0x1E});
    EXPECT_EQ(Input.Keys[0x1E], 0) << "held but disabled";

    devices.SetWindowActive(false);
    devices.SetKey(keycode::F12, true);
    Input.ForceDecide = 1;
    Input.ForcedKeys[keycode::ENTER] = 1;
    Input.PollInput();
    EXPECT_EQ(Input.Buttons[0], 1);
    EXPECT_EQ(Input.ForcedEnter, 1);
    EXPECT_EQ(Input.F12Held, 0);
    EXPECT_EQ(Input.TriggerLeft, -1);
    Input.PollInput();
    EXPECT_EQ(Input.Buttons[0], 0) << "requests last one poll";

    devices.SetWindowActive(true);
    Hold({keycode::F10});
    EXPECT_EQ(Input.F10Pressed, 1);
    Hold({});
    EXPECT_EQ(Input.F10Released, 1);
}

TEST_F(InputTest, FramesExtendTheReplayAndPlaybackDrivesThem)
{
    Replay = ReplayRecord();
    // After 600 polls of up and Enter, the record holds 3 codes with Codes[1] 240 and Values[1]
    // 0x11, and 120 polls are still pending.
    for (int i = 0; i < 600; ++i) Hold({keycode::UP, keycode::ENTER});
    ASSERT_EQ(Replay.Codes.size(), 3u);
    EXPECT_EQ(Replay.Codes[1], 240);
    EXPECT_EQ(Replay.Values[1], 0x11);
    EXPECT_EQ(Replay.PendingCount, 120);

    ResetGameState(ResetScope::Program);
    // Codes {2, 1} play the first value for two polls and the second for one. The replay therefore
    // ends on the fourth poll, and during playback the recorded input replaces the live Escape and
    // Right.
    Replay.Codes = {2, 1};
    Replay.Values = {0x24, 0x00};
    ReplayPlaying = true;
    Hold({keycode::ESCAPE, keycode::RIGHT});
    EXPECT_EQ(Input.HeldLeft, 1);
    EXPECT_EQ(Input.HeldRight, 0);
    EXPECT_EQ(Input.Buttons, (std::array<uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(Input.LiveButtons, (std::array<uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(Input.Dir8, 4);
    Hold({keycode::KANJI});
    EXPECT_EQ(Input.LiveButtons[1], 1) << "Kanji cancels during playback";
    Hold({});
    EXPECT_EQ(Input.Dir8, 0);
    EXPECT_FALSE(ReplayEnded);
    Hold({});
    EXPECT_TRUE(ReplayEnded);
    // Once ended, polls change nothing until the frame loop clears the flags.
    Input.ForceDecide = 1;
    Input.PollInput();
    EXPECT_EQ(Input.ForceDecide, 1);
    ReplayPlaying = false;
    ReplayEnded = false;
    PendingReplayReports().clear();
}

// ResetInput turns every key, button, mouse and pad switch back on, clears forced mouse X to
// FORCE_NONE, marks the POV usable and centres its angle to -1.
TEST_F(InputTest, ResetRestoresSwitches)
{
    Input.KeyEnabled.fill(0);
    Input.ButtonEnabled.fill(0);
    Input.MouseEnabled = 0;
    Input.PadEnabled = 0;
    Input.ForceMouseX = 7;
    Input.PovUsable = 0;
    Input.PovAngle = 9000;
    ResetInput();
    EXPECT_EQ(Input.KeyEnabled[200], 1);
    EXPECT_EQ(Input.ButtonEnabled[6], 1);
    EXPECT_EQ(Input.MouseEnabled, 1);
    EXPECT_EQ(Input.PadEnabled, 1);
    EXPECT_EQ(Input.ForceMouseX, InputState::FORCE_NONE);
    EXPECT_EQ(Input.PovUsable, 1);
    EXPECT_EQ(Input.PovAngle, -1);
}
