// Key input (123), automatic input (125) and input control (126), driven
// through scripted devices and the frame's input poll.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "picture/game_system_state.h"
#include "platform/input_devices.h"
#include "tests/interpreter/harness.h"

using namespace interpreter_test;

namespace {

// V1 takes the read value. V2 marks that the script went past the input command. V3 serves as a
// loop counter or as an operand holding a key code.
constexpr int32_t V1 = 2000001;
constexpr int32_t V2 = 2000002;
constexpr int32_t V3 = 2000003;

// Flag bits of the key input command as these tests use them. WAIT blocks until an answer comes,
// and SINGLE tests one key named by the third argument. DeviceBits puts the device in bits 8 and
// up: 0 game buttons, 1 keyboard, 2 pad buttons, 3 mouse, 4 pad axes, 5 hat, 6 touch; 7 reads 0.
constexpr int32_t WAIT = 0x80;
constexpr int32_t SINGLE = 0x1000;
int32_t DeviceBits(int device) { return device << 8; }

// Key input into V1, then V2 = 1 to show that the script went on.
std::vector<Cmd> KeyInputScript(int32_t flags, int32_t argument3 = 0)
{
    return {{123, {V1, flags, argument3}}, {121, {V2, 1, 0, 0}}};
}

struct InputCommands : ::testing::Test {
    Harness h;
    platform::ScriptedInput devices;

    InputCommands()
    {
        // The window counts as active and a pad as connected so that the devices are read. V1
        // starts at 77, so a stored 0 can be told from no store at all.
        devices.SetWindowActive(true);
        devices.SetPadConnected(true);
        h.SetVar(V1, 77);
    }

    // One frame as the frame loop runs it: the poll, then the scripts.
    void Frame()
    {
        // The poll comes before the scripts, as in the frame loop. The auto-input test depends on
        // this order, since a press a script books only shows at the next poll.
        Input.PollInput();
        h.RunFrame();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Hold(const std::vector<int>& keys)
    {
        // Every key is released first, so a case holds exactly the keys it lists.
        devices.ReleaseAllKeys();
        for (int k : keys) devices.SetKey(k, true);
    }
    // Runs `script` as common event 1 with the devices as they are set.
    void RunOnce(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        // Booking common event 1 makes the next frame's update start it on the main interpreter.
        BookedCommonEventId = 1;
        Frame();
    }
};

// Keyboard reads store the key's code plus 100: K (0x25 = 37) reads 137, and X (0x2D = 45) reads
// 145.
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;
constexpr int KEY_K = 0x25;

TEST_F(InputCommands, ReadingAtOnceStoresWhatIsDownZeroIncluded)
{
    // Game-button answers seen in these cases: 10 for decide, 11 for cancel, 8 for up, and 9 for
    // up-right in eight-way mode. Decide outranks a held direction, a button that was not asked
    // for reads 0, and Enter is never the keyboard's answer.
    struct Case {
        const char* name;
        int32_t flags;
        std::vector<int> keys;
        int32_t stored;
    } cases[] = {
        {"keyboard, nothing down", DeviceBits(1), {}, 0},
        {"keyboard, K down", DeviceBits(1), {KEY_K}, 137},
        {"keyboard, Enter and K: Enter is no answer", DeviceBits(1), {keycode::ENTER, KEY_K}, 137},
        {"game buttons, decide held", DeviceBits(0) | 0x10, {keycode::SPACE}, 10},
        {"game buttons, decide held but only cancel asked", DeviceBits(0) | 0x20, {keycode::SPACE}, 0},
        {"game buttons, cancel held", DeviceBits(0) | 0x30, {keycode::ESCAPE}, 11},
        {"game buttons, up only while up is held", DeviceBits(0) | 3, {keycode::UP}, 8},
        {"game buttons, eight-way", DeviceBits(0) | 2, {keycode::UP, keycode::RIGHT}, 9},
        {"game buttons, decide beats the direction", DeviceBits(0) | 0x11, {keycode::SPACE, keycode::LEFT}, 10},
        {"device 7 reads 0", DeviceBits(7), {KEY_K}, 0},
    };
    for (const Case& c : cases) {
        h.SetVar(V1, 77);
        Hold(c.keys);
        RunOnce(KeyInputScript(c.flags));
        EXPECT_EQ(h.Var(V1), c.stored) << c.name;
        EXPECT_EQ(h.Var(V2), 1) << c.name;
        // V2 is cleared so that the next case's 1 proves that case ran on.
        h.SetVar(V2, 0);
    }
}

TEST_F(InputCommands, AWaitStoresNothingUntilAnAnswerComes)
{
    // The read waits for decide or a direction. Three idle frames leave V1 at 77 and the script
    // stopped at the input.
    h.SetCommonEvent(1, KeyInputScript(WAIT | DeviceBits(0) | 0x11));
    BookedCommonEventId = 1;
    Frames(3);
    EXPECT_EQ(h.Var(V1), 77);
    EXPECT_EQ(h.Var(V2), 0);
    // Decide and a direction arrive in the same frame: decide wins.
    Hold({keycode::SPACE, keycode::DOWN});
    Frame();
    EXPECT_EQ(h.Var(V1), 10);
    EXPECT_EQ(h.Var(V2), 0);  // the script goes on in its next run
    Frame();
    EXPECT_EQ(h.Var(V2), 1);
}

// Decide held down for 30 frames, read by a waiting loop: only the press
// answers, unless value 59 lets the repeat frames answer too (at the 16th
// held frame and every 5th after it).
TEST_F(InputCommands, DecideRepeatAnswersAWaitOnlyWhenTheGameAsksForIt)
{
    struct Case {
        int32_t option59;
        int32_t option60;
        int key;
        int32_t answers;
    } cases[] = {
        {0, 0, keycode::SPACE, 1},  {1, 0, keycode::SPACE, 4},  {0, 1, keycode::SPACE, 1},
        {0, 0, keycode::ESCAPE, 1}, {0, 1, keycode::ESCAPE, 4}, {1, 0, keycode::ESCAPE, 1},
    };
    // Repeat answers only for the key its option covers: 59 for decide and 60 for cancel. Either
    // option with the other key still answers once.
    for (const Case& c : cases) {
        SystemState.keyInputMask = c.option59;
        SystemState.keyInputMode = c.option60;
        h.SetVar(V3, 0);
        // The loop adds 1 to V3 for each answer the waiting key input gets. With repeat on, 30
        // held frames give the press plus repeats at held frames 16, 21 and 26, which is 4.
        h.SetCommonEvent(1, {{170, {}}, {123, {V1, WAIT | DeviceBits(0) | 0x30}, 1}, {121, {V3, 1, 0, 0x100}, 1}, {498, {}}});
        Hold({});
        BookedCommonEventId = 1;
        Frames(2);
        Hold({c.key});
        Frames(30);
        EXPECT_EQ(h.Var(V3), c.answers) << c.option59 << c.option60 << " key " << c.key;
        // The loop never ends, so the main interpreter is cleared. One frame with nothing held
        // then leaves no key down for the next case.
        h.Main().Clear();
        Hold({});
        Frame();
    }
}

// Done in one test so the order of the steps is the player's.
TEST_F(InputCommands, AKeyboardWaitSkipsTheKeyHeldWhenItStarted)
{
    // Z is down before the wait starts and stays down for five frames. It never answers, and the
    // wait goes on until X comes after a release.
    Hold({KEY_Z});
    Frame();
    h.SetCommonEvent(1, KeyInputScript(WAIT | DeviceBits(1)));
    BookedCommonEventId = 1;
    Frames(5);
    EXPECT_EQ(h.Var(V1), 77);
    EXPECT_EQ(h.Var(V2), 0);
    Hold({});
    Frame();
    Hold({KEY_X});
    Frame();
    // X is stored as 145; V2 follows one frame later, when the script runs on.
    EXPECT_EQ(h.Var(V1), 145);
    Frame();
    EXPECT_EQ(h.Var(V2), 1);
}

TEST_F(InputCommands, AKeyPressedInTheFrameTheWaitStartsIsNotItsAnswer)
{
    h.SetCommonEvent(1, KeyInputScript(WAIT | DeviceBits(1)));
    BookedCommonEventId = 1;
    // Z goes down in the very frame the booked script starts waiting, and is skipped just the
    // same.
    Hold({KEY_Z});
    Frames(3);
    EXPECT_EQ(h.Var(V1), 77);
    Hold({KEY_Z, KEY_X});
    Frame();
    EXPECT_EQ(h.Var(V1), 145);
}

TEST_F(InputCommands, APadWaitSkipsTheButtonHeldWhenItStarted)
{
    // Pad button bits 0x10 are held before the wait starts.
    devices.SetPadButtons(0x10);
    Frame();
    h.SetCommonEvent(1, KeyInputScript(WAIT | DeviceBits(2)));
    BookedCommonEventId = 1;
    Frames(3);
    EXPECT_EQ(h.Var(V1), 77);
    // Button 2 while 1 stays down: the first button down is the old one.
    devices.SetPadButtons(0x30);
    Frame();
    EXPECT_EQ(h.Var(V1), 77);
    devices.SetPadButtons(0);
    Frame();
    // Only after everything was released does 0x20 alone answer.
    devices.SetPadButtons(0x20);
    Frame();
    EXPECT_EQ(h.Var(V1), 302);
}

TEST_F(InputCommands, ScansSkipGameKeysWhichAnswerOnlyAsTheSingleKey)
{
    // These keys read 0 in a scan even when held. A single-key test still answers them through the
    // third argument, given either as the code (100 + key) or as a variable holding it.
    const int skipped[] = {keycode::ESCAPE,     keycode::ENTER, keycode::BACKSPACE, keycode::LEFT_SHIFT,
                           keycode::RIGHT_SHIFT, keycode::SPACE, keycode::CAPS_LOCK, keycode::KANA,
                           keycode::UP,         keycode::DOWN,  keycode::LEFT,      keycode::RIGHT,
                           keycode::NUMPAD_ENTER};
    for (int key : skipped) {
        Hold({key});
        RunOnce(KeyInputScript(DeviceBits(1)));
        EXPECT_EQ(h.Var(V1), 0) << "scan, key " << key;
        RunOnce(KeyInputScript(DeviceBits(1) | SINGLE, 100 + key));
        EXPECT_EQ(h.Var(V1), 100 + key) << "single, key " << key;
        // The single key is read through its operand.
        h.SetVar(V3, 100 + key);
        RunOnce(KeyInputScript(DeviceBits(1) | SINGLE, V3));
        EXPECT_EQ(h.Var(V1), 100 + key) << "single by variable, key " << key;
    }
    // Without its third argument the flag tests no single key.
    Hold({keycode::UP});
    RunOnce({{123, {V1, DeviceBits(1) | SINGLE}}});
    EXPECT_EQ(h.Var(V1), 0);
}

TEST_F(InputCommands, PadSticksTriggersAndHat)
{
    struct Case {
        const char* name;
        platform::PadRawState raw;
        bool xinput;
        int32_t what;
        int device;
        int32_t stored;
    };
    // stick fills the first stick's axes, second fills the second stick and the third axis, and
    // hat fills the first point-of-view angle.
    auto stick = [](int x, int y) {
        platform::PadRawState raw;
        raw.x = x;
        raw.y = y;
        return raw;
    };
    auto second = [](int x, int y, int z) {
        platform::PadRawState raw;
        raw.rx = x;
        raw.ry = y;
        raw.z = z;
        return raw;
    };
    auto hat = [](int angle) {
        platform::PadRawState raw;
        raw.pov[0] = angle;
        return raw;
    };
    // Directions read in tenths of a degree clockwise from right, with y down: 0, 900, 1800, 2700.
    // Length 1000 from (600, 800) is the square root of 600² + 800². Triggers read -3 when the pad
    // is not XInput. Hat 4500 answers 9 in eight-way, 8 for up and 6 for right, but 0 for down.
    // Hat 1000 reads 0.
    const Case cases[] = {
        {"right", stick(1000, 0), true, 3, 4, 0},
        {"down", stick(0, 1000), true, 3, 4, 900},
        {"left", stick(-1000, 0), true, 3, 4, 1800},
        {"up", stick(0, -1000), true, 3, 4, 2700},
        {"centred", stick(0, 0), true, 3, 4, 0},
        {"length", stick(600, 800), true, 4, 4, 1000},
        {"y", stick(600, 800), true, 1, 4, 800},
        {"x", stick(600, 800), true, 2, 4, 600},
        {"second stick direction", second(0, 1000, 0), true, 7, 4, 900},
        {"second stick length", second(-600, -800, 0), true, 8, 4, 1000},
        {"third axis", second(0, 0, -250), true, 11, 4, -250},
        {"left trigger without XInput", stick(0, 0), false, 9, 4, -3},
        {"right trigger without XInput", stick(0, 0), false, 10, 4, -3},
        {"left trigger at rest", stick(0, 0), true, 9, 4, 0},
        {"hat 4500 eight-way", hat(4500), true, 2, 5, 9},
        {"hat 4500 up", hat(4500), true, 3, 5, 8},
        {"hat 4500 right", hat(4500), true, 6, 5, 6},
        {"hat 4500 down", hat(4500), true, 4, 5, 0},
        {"hat 22500 vertical", hat(22500), true, 7, 5, 2},
        {"hat 22500 horizontal", hat(22500), true, 8, 5, 4},
        {"hat 27000 four-way", hat(27000), true, 1, 5, 4},
        {"hat 1000 eight-way", hat(1000), true, 2, 5, 0},
    };
    for (const Case& c : cases) {
        // Each case sets the pad's kind and raw state before its single read.
        devices.SetPadConnected(true, c.xinput);
        devices.SetPadRaw(c.raw);
        RunOnce(KeyInputScript(DeviceBits(c.device) | c.what));
        EXPECT_EQ(h.Var(V1), c.stored) << c.name;
    }
    // A centred hat reads 0 whatever is asked.
    devices.SetPadRaw(hat(-1));
    for (int32_t what = 0; what <= 15; ++what) {
        RunOnce(KeyInputScript(DeviceBits(5) | what));
        EXPECT_EQ(h.Var(V1), 0) << what;
    }
}

TEST_F(InputCommands, TouchPointsInGamePixels)
{
    // At zoom 2 the reads are halved: 101 reads 50 and 51 reads 25. 900 is held to 640 / 2 = 320,
    // and -30 to 0. A negative id of -12 reads 12. Any other what, and any n outside 0 to count -
    // 1, reads -1.
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    DrawScreenZoom = 2;
    // Without a window, touch points read as drawing-screen pixels.
    devices.SetTouchPoints({{5, 101, 51}, {-12, 900, -30}});
    struct Case {
        const char* name;
        int32_t what;
        int32_t n;
        int32_t stored;
    } cases[] = {
        {"x halved", 1, 0, 50},
        {"y halved", 2, 0, 25},
        {"id", 3, 0, 5},
        {"id of the second, made positive", 3, 1, 12},
        {"x held to the screen", 1, 1, 320},
        {"y held to 0", 2, 1, 0},
        {"other what", 4, 0, -1},
        {"n equal to the count", 1, 2, -1},
        {"n of -1", 1, -1, -1},
    };
    for (const Case& c : cases) {
        // n goes in the third argument and picks the touch point.
        RunOnce(KeyInputScript(DeviceBits(6) | c.what, c.n));
        EXPECT_EQ(h.Var(V1), c.stored) << c.name;
    }
}

TEST_F(InputCommands, MouseButtonsAndPosition)
{
    // The mouse is at 100, 60 with button state 2. The 0x70 read stores 21; the 0x50 read does not
    // ask for the right button and stores 0.
    devices.SetMouse(100, 60, 2);
    struct Case {
        const char* name;
        int32_t flags;
        int32_t stored;
    } cases[] = {
        {"right held", DeviceBits(3) | 0x70, 21},
        {"right not asked", DeviceBits(3) | 0x50, 0},
        {"x", DeviceBits(3) | 1, 100},
        {"y", DeviceBits(3) | 2, 60},
    };
    for (const Case& c : cases) {
        RunOnce(KeyInputScript(c.flags));
        EXPECT_EQ(h.Var(V1), c.stored) << c.name;
    }
}

TEST_F(InputCommands, AutoInputPressesForTheNextPollOnly)
{
    // Key values are held to 100-355 and index Keys from 100: 50 becomes Keys[0], 400 becomes
    // Keys[255], and 137 read from V3 becomes Keys[37].
    struct Case {
        const char* name;
        std::vector<Cmd> script;
        std::function<bool()> pressed;
    } cases[] = {
        {"key 50 is code 100", {{125, {0x10000000, 50}}}, [] { return Input.Keys[0] == 1; }},
        {"key 400 is code 355", {{125, {0x10000000, 400}}}, [] { return Input.Keys[255] == 1; }},
        {"key 137 by variable", {{121, {V3, 137, 0, 0}}, {125, {0x10000000, V3}}},
         [] { return Input.Keys[37] == 1; }},
        {"decide", {{125, {0x01}}}, [] { return Input.Buttons[0] == 1; }},
        {"left", {{125, {0x20}}}, [] { return Input.HeldLeft == 1; }},
        {"up", {{125, {0x80}}}, [] { return Input.HeldUp == 1; }},
        {"left click", {{125, {0x20000001}}}, [] { return Input.MouseClicked[0] == 1; }},
        {"middle click", {{125, {0x20000004}}}, [] { return Input.MouseClicked[2] == 1; }},
        {"wheel", {{125, {0x20000010, 3}}}, [] { return Input.Wheel == 3; }},
    };
    for (const Case& c : cases) {
        h.SetCommonEvent(1, c.script);
        BookedCommonEventId = 1;
        // The booked script runs after this frame's poll, so its press shows only at the second
        // frame's poll and is gone by the third.
        Frame();
        EXPECT_FALSE(c.pressed()) << c.name << ": the poll of the frame ran before the script";
        Frame();
        EXPECT_TRUE(c.pressed()) << c.name;
        Frame();
        EXPECT_FALSE(c.pressed()) << c.name << ": one poll only";
    }
    // The position is given in drawing-screen pixels.
    DrawScreenWidth = 640;
    DrawScreenHeight = 480;
    DrawScreenZoom = 2;
    // 300, 200 at zoom 2 arrive as 150, 100; the extra Frame is the poll that applies them.
    RunOnce({{125, {0x20000008, 300, 200}}});
    Frame();
    EXPECT_EQ(Input.MouseX, 150);
    EXPECT_EQ(Input.MouseY, 100);
}

TEST_F(InputCommands, InputControlSwitchesButtonsKeysAndDevices)
{
    // Decide kept for scripts, taken from the hero.
    RunOnce({{126, {0x101}}});
    EXPECT_EQ(Input.ButtonEnabled[0], 1);
    EXPECT_EQ(Input.HeroButtonEnabled[0], 0);
    Hold({keycode::SPACE});
    RunOnce(KeyInputScript(DeviceBits(0) | 0x10));
    EXPECT_EQ(h.Var(V1), 10);
    // Decide off altogether.
    RunOnce({{126, {0x201}}});
    EXPECT_EQ(Input.ButtonEnabled[0], 0);
    EXPECT_EQ(Input.HeroButtonEnabled[0], 0);
    RunOnce(KeyInputScript(DeviceBits(0) | 0x10));
    EXPECT_EQ(h.Var(V1), 0);
    // And back on; the other buttons were never touched.
    RunOnce({{126, {0x01}}});
    EXPECT_EQ(Input.ButtonEnabled[0], 1);
    EXPECT_EQ(Input.HeroButtonEnabled[0], 1);
    // Decide was turned back on by 0x01. This command turns off the last four of the seven buttons
    // and leaves the first three on.
    RunOnce({{126, {0xF0 | 0x300}}});
    EXPECT_EQ(Input.ButtonEnabled, (std::array<InputState::Flag, 7>{1, 1, 1, 0, 0, 0, 0}));

    // Every key off: the next poll sees none.
    Hold({KEY_K, keycode::ENTER});
    // With -1 every key is switched off; the Frame after RunOnce is the poll that shows it.
    RunOnce({{126, {0x10000100, -1}}});
    Frame();
    for (int k = 0; k < InputState::KEYS; ++k) EXPECT_EQ(Input.Keys[static_cast<size_t>(k)], 0) << k;
    // One key on again, by its code held to 100-355.
    RunOnce({{126, {0x10000000, 137}}});
    Frame();
    EXPECT_EQ(Input.Keys[37], 1);
    EXPECT_EQ(Input.Keys[keycode::ENTER], 0);
    // 9999 is held to 355, the last key, which is Keys index 255.
    RunOnce({{126, {0x10000000, 9999}}});
    EXPECT_EQ(Input.KeyEnabled[255], 1);
    // Mouse, pad, all.
    RunOnce({{126, {0x10000101}}, {126, {0x10000102}}});
    EXPECT_EQ(Input.MouseEnabled, 0);
    EXPECT_EQ(Input.PadEnabled, 0);
    RunOnce({{126, {0x10000003}}});
    EXPECT_EQ(Input.MouseEnabled, 1);
    EXPECT_EQ(Input.PadEnabled, 1);
    EXPECT_EQ(Input.KeyEnabled[keycode::ENTER], 1);
}

TEST_F(InputCommands, NothingIsReadWhileTextIsTyped)
{
    Hold({KEY_K});
    // While text is being typed, the key input stores nothing and leaves the fixture's 77. Once
    // typing ends, K reads 137.
    SystemState.textInputState = 1;
    RunOnce(KeyInputScript(DeviceBits(1)));
    EXPECT_EQ(h.Var(V1), 77);
    SystemState.textInputState = 0;
    RunOnce(KeyInputScript(DeviceBits(1)));
    EXPECT_EQ(h.Var(V1), 137);
}

} // namespace
