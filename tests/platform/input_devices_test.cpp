/*
 * Tests the input layer from three sides: the fixed table from SDL scancodes to key codes, with
 * four keys renamed under the Japanese layout; hat and d-pad positions turned into angles; and
 * ScriptedInput, which replaces every device's readings while an instance lives. The RealDevices
 * tests start the headless window with ConfigureScreen, SetWindowScale and StartUp, feed SDL
 * events through PumpMessages, and end with ShutDown.
 */
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, ScancodesMapByKeyPosition)
{
    struct Case {
        SDL_Scancode scancode;
        int code;
    } cases[] = {
        // letters
        {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
        {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_L, 0x26},
        // digits
        {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
        // function keys
        {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F9, 0x43},
        {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
        // arrows
        {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
        // Enter, Escape, Space, shifts, controls
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_INSERT, 0xD2},
        // numeric pad
        {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
        {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        // system keys
        {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
        // Japanese-keyboard keys by position
        {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
        // keys the layout renames keep their position's code elsewhere
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29},
        // no counterpart
        {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_F24, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::KeyCodeForScancode(c.scancode, false), c.code) << SDL_GetScancodeName(c.scancode);
}

TEST(KeyCodes, JapaneseLayoutRenamesFourKeys)
{
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_EQUALS, true), 0x90);      // ^
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_LEFTBRACKET, true), 0x91); // @
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_APOSTROPHE, true), 0x92);  // :
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_GRAVE, true), 0x94);       // Hankaku
    // With the Japanese flag only those four scancodes change; others, such as Z and
    // INTERNATIONAL3, keep their standard code.
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_Z, true), 0x2C);
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_INTERNATIONAL3, true), 0x7D);
}

TEST(KeyCodes, NoTwoPositionsShareACodeExceptAliases)
{
    // Aliases: two SDL names for one physical key.
    auto alias = [](int a, int b) {
        auto is = [&](SDL_Scancode x, SDL_Scancode y) { return (a == x && b == y) || (a == y && b == x); };
        return is(SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH) || is(SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SYSREQ) ||
               is(SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE) || is(SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_LANG3) ||
               is(SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_LANG4) || is(SDL_SCANCODE_LANG3, SDL_SCANCODE_LANG4);
    };
    // owner[code] holds the first scancode that produced code, -1 while unclaimed; the asserts
    // below keep each code inside 0..255 before it indexes the array.
    int owner[256];
    std::fill(std::begin(owner), std::end(owner), -1);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        int code = platform::KeyCodeForScancode(sc, false);
        ASSERT_GE(code, 0);
        ASSERT_LT(code, 256);
        // 0 means no counterpart, which many scancodes share.
        if (code == 0) continue;
        // A second scancode for a code is allowed only when alias names the pair as one physical
        // key.
        if (owner[code] >= 0) EXPECT_TRUE(alias(owner[code], sc)) << "code " << code << " twice";
        else owner[code] = sc;
    }
}

TEST(Pov, HatAndDpadPositionsInHundredthsOfADegree)
{
    struct Case {
        int hat;
        bool up, down, left, right;
        // Angles run clockwise from up in hundredths of a degree, with -1 for centred.
        int angle;
    } cases[] = {
        {SDL_HAT_CENTERED, false, false, false, false, -1},
        {SDL_HAT_UP, true, false, false, false, 0},
        {SDL_HAT_RIGHTUP, true, false, false, true, 4500},
        {SDL_HAT_RIGHT, false, false, false, true, 9000},
        {SDL_HAT_RIGHTDOWN, false, true, false, true, 13500},
        {SDL_HAT_DOWN, false, true, false, false, 18000},
        {SDL_HAT_LEFTDOWN, false, true, true, false, 22500},
        {SDL_HAT_LEFT, false, false, true, false, 27000},
        {SDL_HAT_LEFTUP, true, false, true, false, 31500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PovAngleFromHat(c.hat), c.angle) << c.hat;
        EXPECT_EQ(platform::PovAngleFromDpad(c.up, c.down, c.left, c.right), c.angle) << c.hat;
    }
    // Opposite d-pad buttons cancel out.
    EXPECT_EQ(platform::PovAngleFromDpad(true, true, false, false), -1);
    // Up and down cancel, leaving right: 9000.
    EXPECT_EQ(platform::PovAngleFromDpad(true, true, false, true), 9000);
    // Left and right cancel with nothing else pressed, so centred.
    EXPECT_EQ(platform::PovAngleFromDpad(false, false, true, true), -1);
}

TEST(ScriptedInput, ReplacesEveryDeviceWhileItLives)
{
    platform::SetHeadless(true);
    uint8_t keys[platform::KEY_CODE_COUNT];
    {
        platform::ScriptedInput input;
        input.SetKey(0x2C, true); // Z
        input.SetKey(0x1C, true); // Enter
        input.SetKey(999, true);  // out of range: ignored
        // Scripted keys read back at once, with no message pumping.
        platform::GetKeyboardState(keys);
        EXPECT_EQ(keys[0x2C], 1);
        EXPECT_EQ(keys[0x1C], 1);
        EXPECT_EQ(keys[0x39], 0);

        // An inactive window reads every key released.
        input.SetWindowActive(false);
        EXPECT_EQ(platform::IsWindowActive(), 0);
        platform::GetKeyboardState(keys);
        EXPECT_EQ(keys[0x2C], 0);
        input.SetWindowActive(true);

        platform::PadRawState raw;
        // Before SetPadConnected the pad reads as absent (-1), and the failed read still reports
        // pov[0] as -1, centred.
        EXPECT_EQ(platform::GetPadRawState(1, &raw), -1);
        EXPECT_EQ(raw.pov[0], -1);
        EXPECT_EQ(platform::GetPadButtons(1), 0);
        // Connected as a plain joystick; passing true as the second argument, below, adds the
        // XInput state.
        input.SetPadConnected(true, false);
        raw.x = -1000;
        raw.pov[0] = 4500;
        input.SetPadRaw(raw);
        // Bits 0x10 and 0x40 make 0x50; only pad 1 is scripted, so pad 2 reads 0.
        input.SetPadButtons(0x10 | 0x40);
        platform::PadRawState read;
        EXPECT_EQ(platform::GetPadRawState(1, &read), 0);
        EXPECT_EQ(read.x, -1000);
        EXPECT_EQ(read.pov[0], 4500);
        EXPECT_EQ(platform::GetPadButtons(1), 0x50);
        EXPECT_EQ(platform::GetPadButtons(2), 0);
        platform::PadXInputState x;
        EXPECT_EQ(platform::GetPadXInputState(1, &x), -1); // a plain joystick
        input.SetPadConnected(true, true);
        platform::PadXInputState triggers;
        triggers.leftTrigger = 200;
        input.SetPadXInput(triggers);
        EXPECT_EQ(platform::GetPadXInputState(1, &x), 0);
        EXPECT_EQ(x.leftTrigger, 200);

        // The position comes back as set, even y = -5; buttons 1 | 4 read back as 5.
        input.SetMouse(639, -5, 1 | 4);
        int mx = 0, my = 0;
        platform::GetMousePosition(&mx, &my);
        EXPECT_EQ(mx, 639);
        EXPECT_EQ(my, -5);
        EXPECT_EQ(platform::GetMouseButtons(), 5);
        input.AddWheelSteps(2);
        input.AddWheelSteps(-3);
        // +2 and -3 add up to -1. Argument 0 only peeks; argument 1 returns the steps and clears
        // them, so the next read is 0.
        EXPECT_EQ(platform::GetMouseWheelSteps(0), -1);
        EXPECT_EQ(platform::GetMouseWheelSteps(1), -1);
        EXPECT_EQ(platform::GetMouseWheelSteps(1), 0);
        // Each point is {id, x, y}; GetTouchPoints returns the list as set.
        input.SetTouchPoints({{7, 10, 20}});
        ASSERT_EQ(platform::GetTouchPoints().size(), 1u);
        EXPECT_EQ(platform::GetTouchPoints()[0].y, 20);
    }
    // Without a script and without a window, devices read as idle.
    platform::GetKeyboardState(keys);
    for (int k = 0; k < platform::KEY_CODE_COUNT; ++k) EXPECT_EQ(keys[k], 0);
    EXPECT_EQ(platform::GetMouseButtons(), 0);
}

TEST(ScriptedInput, PrintScreenReadsLiveWhileTheWindowIsActive)
{
    platform::SetHeadless(true);
    platform::ScriptedInput input;
    EXPECT_EQ(platform::IsPrintScreenDown(), 0);
    // 0xB7 is the key code PRINTSCREEN maps to in the table above.
    input.SetKey(0xB7, true);
    EXPECT_EQ(platform::IsPrintScreenDown(), 1);
    input.SetWindowActive(false);
    // Deactivating the window makes the key read released at once, as with other keys.
    EXPECT_EQ(platform::IsPrintScreenDown(), 0);
}

TEST(RealDevices, HeadlessWindowReadsIdleDevicesAndSmoothWheelSteps)
{
    platform::SetHeadless(true);
    ASSERT_EQ(platform::ConfigureScreen(320, 240, 32, 60), 0);
    ASSERT_EQ(platform::SetWindowScale(2.0), 0);
    ASSERT_EQ(platform::StartUp(), 0);
    uint8_t keys[platform::KEY_CODE_COUNT];
    // Without a script, the headless window's real devices read as idle.
    EXPECT_EQ(platform::GetKeyboardState(keys), 0);
    EXPECT_EQ(platform::IsPrintScreenDown(), 0);
    platform::PadRawState raw;
    // A machine may have a pad plugged in, so the absent-pad read is checked only when none is
    // counted.
    if (platform::GetPadCount() == 0) {
        EXPECT_EQ(platform::GetPadRawState(1, &raw), -1);
        EXPECT_EQ(raw.pov[0], -1);
    }
    EXPECT_EQ(platform::SetPadDeadZone(1, 0.15), 0);
    // A dead zone of 1.5 is rejected with -1 while 0.15 is accepted.
    EXPECT_EQ(platform::SetPadDeadZone(1, 1.5), -1);

    // Smooth wheels send fractions; whole steps come out as they add up.
    auto wheel = [](float y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = y;
        // preciseY carries the fraction; y holds the truncated whole part, 0 for 0.5.
        e.wheel.y = static_cast<Sint32>(y);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    };
    // Drains steps left by earlier events so the sums below start from zero.
    platform::GetMouseWheelSteps(1);
    wheel(0.5f);
    wheel(0.25f);
    platform::PumpMessages();
    // 0.5 + 0.25 = 0.75 is no whole step, and argument 0 reads without consuming.
    EXPECT_EQ(platform::GetMouseWheelSteps(0), 0);
    wheel(0.5f);
    platform::PumpMessages();
    // 0.75 + 0.5 = 1.25 gives one step, and consuming it leaves 0.25.
    EXPECT_EQ(platform::GetMouseWheelSteps(1), 1);
    wheel(-2.0f);
    platform::PumpMessages();
    // 0.25 - 2 = -1.75, of which -1 comes out as a whole step.
    EXPECT_EQ(platform::GetMouseWheelSteps(1), -1); // 0.25 left over, then -2
    platform::ShutDown();
}

// Touch points come in window pixels and are read back in the drawing
// screen's, as the mouse is; a number outside the list finds nothing.
TEST(RealDevices, TouchPointsMapOntoTheDrawingScreen)
{
    platform::SetHeadless(true);
    ASSERT_EQ(platform::ConfigureScreen(320, 240, 32, 60), 0);
    // A 320 x 240 drawing screen at scale 2 makes a 640 x 480 window, so window coordinates are
    // halved.
    ASSERT_EQ(platform::SetWindowScale(2.0), 0);
    ASSERT_EQ(platform::StartUp(), 0);
    {
        platform::ScriptedInput input;
        input.SetTouchPoints({{7, 100, 50}, {-9, 639, 479}});
        EXPECT_EQ(platform::CountTouchPoints(), 2);
        int x = -1, y = -1;
        int64_t id = -1;
        ASSERT_EQ(platform::GetTouchPoint(0, &x, &y, &id), 0);
        // (100, 50) halves to (50, 25); the id comes back as given.
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 25);
        EXPECT_EQ(id, 7);
        ASSERT_EQ(platform::GetTouchPoint(1, &x, &y, &id), 0);
        // (639, 479), the window's last pixel, halves with the fraction dropped to (319, 239), the
        // screen's last; a negative id such as -9 is kept.
        EXPECT_EQ(x, 319);
        EXPECT_EQ(y, 239);
        EXPECT_EQ(id, -9);
        x = y = -1;
        id = -1;
        for (int n : {2, -1}) {
            // Index 2 is past the two points and -1 is below them; both fail with -1 and leave the
            // outputs as they were.
            EXPECT_EQ(platform::GetTouchPoint(n, &x, &y, &id), -1) << n;
            EXPECT_EQ(x, -1);
            EXPECT_EQ(id, -1);
        }
    }
    platform::ShutDown();
}

} // namespace
