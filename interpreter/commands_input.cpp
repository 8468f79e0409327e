// Key input (123), automatic input (125) and input control (126): the
// player's input as scripts read it, presses made on the player's behalf for
// the next poll, and the switches that take buttons, keys and devices away.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/input_state.h"
#include "core/key_config.h"
#include "core/startup.h"
#include "interpreter/game_interpreter.h"
#include "picture/game_system_state.h"
#include "platform/input_devices.h"

namespace {

// Argument 2 of the key input command.
constexpr int32_t KEYIN_DECIDE = 0x10;
constexpr int32_t KEYIN_CANCEL = 0x20;
constexpr int32_t KEYIN_SUB = 0x40;
constexpr int32_t KEYIN_WAIT = 0x80;
// Bit 0x1000 of argument 2: argument 3 names the one key or pad button the scan reads, stored in
// singleKeyCode by CommandKeyInput.
constexpr int32_t KEYIN_SINGLE_KEY = 0x1000;

// Bits 8-11 of argument 2 pick the device in this order: flags 0x0100 selects KEYBOARD and 0x0300
// selects MOUSE.
enum Device { GAME_BUTTONS, KEYBOARD, PAD_BUTTONS, MOUSE, PAD_STICKS, PAD_HAT, TOUCH };

// Codes of kind 1 in the automatic input and input control commands are clamped into 100-355, so
// the index code - 100 stays in 0-255: 50 becomes index 0 and 400 becomes 255.
constexpr int32_t KEY_CODE_FIRST = 100;
constexpr int32_t KEY_CODE_LAST = 355;
constexpr int32_t PAD_CODE_FIRST = 301;
constexpr int32_t PAD_CODE_LAST = 315;
// No single key: the keyboard scan looks at every key.
constexpr int32_t NO_SINGLE_KEY = -1;

// The stored games computed stick angles with this pi.
constexpr double PI = 3.1415926535;

// Buttons of codes 125 and 126, kind 0: bit -> index of the Input switches
// (decide, cancel, sub, up, down, left, right).
struct ButtonBit {
    int32_t bit;
    size_t index;
    // Member pointer: CommandAutoInput sets Input.*force to 1 for each selected bit.
    InputState::Flag InputState::*force;
};
// Bit 0x08 has no entry, so in kind 0 it selects nothing; up comes last in the table but still
// takes index 3.
constexpr ButtonBit BUTTON_BITS[] = {
    {0x01, 0, &InputState::ForceDecide}, {0x02, 1, &InputState::ForceCancel}, {0x04, 2, &InputState::ForceSub},
    {0x10, 4, &InputState::ForceDown},   {0x20, 5, &InputState::ForceLeft},   {0x40, 6, &InputState::ForceRight},
    {0x80, 3, &InputState::ForceUp},
};

int32_t ClampKeyCode(int32_t code) { return std::clamp(code, KEY_CODE_FIRST, KEY_CODE_LAST); }

// The first set pad button 301-315, 0 when none is down.
int32_t FirstPadCode()
{
    // The scan runs in ascending order, so with 303 and 310 both down the answer is 303.
    for (int32_t code = PAD_CODE_FIRST; code <= PAD_CODE_LAST; ++code)
        if (Input.PadButtons & PadBitsOfCode(code)) return code;
    return 0;
}

// One of decide/cancel/sub: pressed this frame while waiting, held
// otherwise. A repeat frame counts as a press when the game asks for it.
bool ButtonGiven(size_t button, bool waiting, bool repeatCounts, InputState::Flag repeat)
{
    // Outside a wait the held state is read, so a button still down from earlier counts.
    if (!waiting) return Input.Buttons[button] != 0;
    return Input.ButtonsPressed[button] != 0 || (repeatCounts && repeat != 0);
}

int32_t GameButtonValue(int32_t flags, bool waiting)
{
    // The checks run in order: decide, cancel, sub, then directions. With flags 0x31 and both
    // decide and a direction given, the result is 10.
    if ((flags & KEYIN_DECIDE) && ButtonGiven(0, waiting, SystemState.keyInputMask == 1, Input.DecideRepeat))
        return 10;
    if ((flags & KEYIN_CANCEL) && ButtonGiven(1, waiting, SystemState.keyInputMode == 1, Input.CancelRepeat))
        return 11;
    if ((flags & KEYIN_SUB) && ButtonGiven(2, waiting, false, 0)) return 12;
    // One direction alone: held, or (waiting) newly pressed or repeating.
    auto only = [&](InputState::Flag held, InputState::Flag pressed, int32_t code) {
        // Outside a wait only the held state matters. While waiting, a still-held direction counts
        // again on a frame where Dir4Trigger is nonzero.
        if (!waiting) return held ? code : 0;
        return pressed || (held && Input.Dir4Trigger != 0) ? code : 0;
    };
    // The low four bits choose the reading: 1 four-way, 2 eight-way, 3-6 one direction answered as
    // 8, 2, 4 or 6, 7 vertical, 8 horizontal; any other value gives 0.
    switch (flags & 15) {
    case 1: return waiting ? Input.Dir4Trigger : Input.Dir4;
    case 2: return waiting ? Input.Dir8Trigger : Input.Dir8;
    case 3: return only(Input.HeldUp, Input.PressedUp, 8);
    case 4: return only(Input.HeldDown, Input.PressedDown, 2);
    case 5: return only(Input.HeldLeft, Input.PressedLeft, 4);
    case 6: return only(Input.HeldRight, Input.PressedRight, 6);
    case 7: return waiting ? Input.DirVerticalTrigger : Input.DirVertical;
    case 8: return waiting ? Input.DirHorizontalTrigger : Input.DirHorizontal;
    default: return 0;
    }
}

int32_t MouseValue(int32_t flags, bool waiting)
{
    switch (flags & 15) {
    case 0: {
        // While waiting only a click counts, otherwise a held button; the results 20-22 follow the
        // order decide, cancel, sub.
        const auto& buttons = waiting ? Input.MouseClicked : Input.MouseHeld;
        if ((flags & KEYIN_DECIDE) && buttons[0]) return 20;
        if ((flags & KEYIN_CANCEL) && buttons[1]) return 21;
        if ((flags & KEYIN_SUB) && buttons[2]) return 22;
        return 0;
    }
    // Position and wheel ignore the wait and return their current value, so a waiting read ends as
    // soon as that value is nonzero.
    case 1: return Input.MouseX;
    case 2: return Input.MouseY;
    case 3: return Input.Wheel;
    default: return 0;
    }
}

int32_t StickDirection(int32_t x, int32_t y)
{
    if (x == 0 && y == 0) return 0;
    // atan2(x, -y) is scaled to 3600 per turn and truncated, then turned so that (1, 0) gives 0,
    // (-1, 0) gives 1800 and (0, -1) gives 2700; the result stays in 0-3599.
    const int32_t d = static_cast<int32_t>(std::trunc(std::atan2(x, -y) / -PI * 1800));
    return ((2700 - d) % 3600 + 3600) % 3600;
}

int32_t StickLength(int32_t x, int32_t y)
{
    // The Euclidean length is truncated: (3, 4) gives 5 and (1, 1) gives 1. The squares are taken
    // in double, so they cannot overflow int32.
    return static_cast<int32_t>(std::trunc(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y)));
}

int32_t PadStickValue(int32_t flags)
{
    switch (flags & 15) {
    case 1: return Input.StickY;
    case 2: return Input.StickX;
    case 3: return StickDirection(Input.StickX, Input.StickY);
    case 4: return StickLength(Input.StickX, Input.StickY);
    case 5: return Input.StickRy;
    case 6: return Input.StickRx;
    case 7: return StickDirection(Input.StickRx, Input.StickRy);
    case 8: return StickLength(Input.StickRx, Input.StickRy);
    // Triggers scale to 0-1000 by integer division: 255 gives 1000 and 128 gives 501.
    case 9: return Input.TriggerLeft * 1000 / 255;
    case 10: return Input.TriggerRight * 1000 / 255;
    case 11: return Input.StickZ;
    default: return 0;
    }
}

int32_t PadHatValue(int32_t flags)
{
    const int32_t h = Input.PovAngle;
    // A PovAngle of -1 makes every reading 0.
    if (h == -1) return 0;
    // The ranges share their borders, so 4500 is both up and right and 22500 is both down and
    // left.
    const bool up = h <= 4500 || h >= 31500;
    const bool down = h >= 13500 && h <= 22500;
    const bool left = h >= 22500 && h <= 31500;
    const bool right = h >= 4500 && h <= 13500;
    switch (flags & 15) {
    case 1:
        switch (Input.Pov4Angle) {
        case 0: return 8;
        case 9000: return 6;
        case 18000: return 2;
        case 27000: return 4;
        default: return 0;
        }
    case 2: {
        constexpr int32_t EIGHT_WAY[] = {8, 9, 6, 3, 2, 1, 4, 7};
        // Only exact multiples of 4500 below 36000 answer: 13500 gives EIGHT_WAY[3] = 3, and 1000
        // gives 0.
        if (h < 0 || h % 4500 != 0 || h / 4500 >= 8) return 0;
        return EIGHT_WAY[h / 4500];
    }
    case 3: return up ? 8 : 0;
    case 4: return down ? 2 : 0;
    case 5: return left ? 4 : 0;
    case 6: return right ? 6 : 0;
    case 7: return down ? 2 : up ? 8 : 0;
    case 8: return left ? 4 : right ? 6 : 0;
    default: return 0;
    }
}

// Touch point n in game pixels, held inside the game screen; -1 when the
// point is not there.
int32_t TouchValue(int32_t flags, int32_t n)
{
    // A point index outside the platform's current count gives -1 before any read.
    if (n < 0 || n >= platform::CountTouchPoints()) return -1;
    int x = -1, y = -1;
    int64_t id = -1;
    if (platform::GetTouchPoint(n, &x, &y, &id) != 0) return -1;
    // A zoom below 1 is taken as 1. With zoom 2, a touch at x 700 reads 350, capped at
    // DrawScreenWidth / 2.
    const int zoom = std::max(1, DrawScreenZoom);
    switch (flags & 15) {
    case 1: return std::clamp(x / zoom, 0, DrawScreenWidth / zoom);
    case 2: return std::clamp(y / zoom, 0, DrawScreenHeight / zoom);
    // The platform id is 64-bit; its magnitude is capped at INT32_MAX so it fits a variable.
    case 3: return static_cast<int32_t>(std::min<int64_t>(std::llabs(id), INT32_MAX));
    default: return -1;
    }
}

} // namespace

bool Game_Interpreter::CommandKeyInput()
{
    // Reset on every call, so a single key from an earlier command never carries over.
    singleKeyCode = 0;
    const int32_t flags = Arg(2);
    if ((flags & KEYIN_SINGLE_KEY) && ArgCount() >= 4) singleKeyCode = ReadOperand(Arg(3));
    // Without bit 0x80, the value is read and written at once and the command ends.
    if (!(flags & KEYIN_WAIT)) {
        PollKeyInput();
        return true;
    }
    keyInputWait = true;
    // What is already down when the wait starts is not the answer, even a
    // key that went down in this very frame.
    switch ((flags >> 8) & 15) {
    case KEYBOARD: ScanKeyboardCode(true, false, &lastKeyboardCode, NO_SINGLE_KEY); break;
    case PAD_BUTTONS: lastPadCode = FirstPadCode(); break;
    default: break;
    }
    return true;
}

void Game_Interpreter::PollKeyInput()
{
    // While text input is active or a save was loaded this frame, nothing is read and a pending
    // wait stays pending.
    if (SystemState.textInputState == 1 || SaveLoadedThisFrame) return;
    const bool waiting = keyInputWait;
    // While waiting, pc has already moved past the key input command.
    const std::vector<EventCommand>* list = CommandList();
    const int32_t line = waiting ? pc - 1 : pc;
    // A line outside the list cannot be read, so the wait is dropped instead of being retried
    // every frame.
    if (!list || line < 0 || static_cast<size_t>(line) >= list->size()) {
        keyInputWait = false;
        return;
    }
    const EventCommand& command = (*list)[static_cast<size_t>(line)];
    const int32_t target = command.Number(1);
    const int32_t flags = command.Number(2);
    const int32_t operand = command.Number(3);

    int32_t v = 0;
    switch ((flags >> 8) & 15) {
    case GAME_BUTTONS: v = GameButtonValue(flags, waiting); break;
    case KEYBOARD: v = ScanKeyboardCode(false, waiting, &lastKeyboardCode, singleKeyCode); break;
    case PAD_BUTTONS: v = ScanPadButtonCode(false, waiting, &lastPadCode, singleKeyCode); break;
    case MOUSE: v = MouseValue(flags, waiting); break;
    case PAD_STICKS: v = PadStickValue(flags); break;
    case PAD_HAT: v = PadHatValue(flags); break;
    case TOUCH: v = TouchValue(flags, ReadOperand(operand)); break;
    default: break;
    }
    // Outside a wait every result is written, 0 included.
    if (!waiting) {
        WriteVariable(target, v);
        return;
    }
    // While waiting, 0 means no answer yet: the variable keeps its value and the next poll tries
    // again.
    if (v == 0) return;
    WriteVariable(target, v);
    keyInputWait = false;
}

bool Game_Interpreter::CommandAutoInput()
{
    const int32_t selection = Arg(1);
    // The top four bits pick the kind: 0 buttons, 1 one key, 2 mouse; for example, 0x10000000 is
    // kind 1.
    switch (static_cast<uint32_t>(selection) >> 28) {
    case 0:
        for (const ButtonBit& b : BUTTON_BITS)
            if (selection & b.bit) Input.*b.force = 1;
        break;
    case 1: Input.ForcedKeys[static_cast<size_t>(ClampKeyCode(ReadOperand(Arg(2))) - KEY_CODE_FIRST)] = 1; break;
    case 2:
        if (selection & 0x01) Input.ForceLeftClick = 1;
        if (selection & 0x02) Input.ForceRightClick = 1;
        if (selection & 0x04) Input.ForceMiddleClick = 1;
        // Bit 0x08 reads arguments 2 and 3 as x and y. Bit 0x10 also reads argument 2, so with
        // both set the wheel value and x come from the same operand.
        if (selection & 0x08) {
            Input.ForceMouseX = ReadOperand(Arg(2));
            Input.ForceMouseY = ReadOperand(Arg(3));
        }
        if (selection & 0x10) {
            Input.ForceWheel = 1;
            Input.ForceWheelValue = ReadOperand(Arg(2));
        }
        break;
    default: break;
    }
    return true;
}

bool Game_Interpreter::CommandInputControl()
{
    const int32_t selection = Arg(1);
    switch (static_cast<uint32_t>(selection) >> 28) {
    case 0:
        for (const ButtonBit& b : BUTTON_BITS) {
            if (!(selection & b.bit)) continue;
            // Bit 0x200 disables the button outright, while HeroButtonEnabled is cleared by either
            // 0x100 or 0x200. Selection 0x101 leaves decide enabled but takes it from the hero.
            Input.ButtonEnabled[b.index] = (selection & 0x200) ? 0 : 1;
            Input.HeroButtonEnabled[b.index] = (selection & 0x300) ? 0 : 1;
        }
        break;
    case 1: {
        const InputState::Flag enable = (selection & 0x100) ? 0 : 1;
        auto keys = [&] {
            // Argument 2 is compared raw: -1 means every key, and any other value is read as an
            // operand and clamped.
            if (Arg(2) == -1) {
                Input.KeyEnabled.fill(enable);
                return;
            }
            Input.KeyEnabled[static_cast<size_t>(ClampKeyCode(ReadOperand(Arg(2))) - KEY_CODE_FIRST)] = enable;
        };
        // The low four bits choose what changes: 0 keys, 1 mouse, 2 pad, 3 all three; other values
        // change nothing.
        switch (selection & 15) {
        case 0: keys(); break;
        case 1: Input.MouseEnabled = enable; break;
        case 2: Input.PadEnabled = enable; break;
        case 3:
            Input.KeyEnabled.fill(enable);
            Input.MouseEnabled = enable;
            Input.PadEnabled = enable;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return true;
}
