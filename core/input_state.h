#pragma once
// The one input record of the game. PollInput fills it once per frame from
// the keyboard, pad 1 and the mouse, applies the key configuration and the
// script's switches and requests, derives directions, edges and repeats,
// and records the frame into the replay or plays it back from it. Nothing
// else reads the devices directly.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/input_devices.h"

// Key codes (the DirectInput scan codes the games store).
namespace keycode {
inline constexpr int ESCAPE = 0x01;
inline constexpr int BACKSPACE = 0x0E;
inline constexpr int ENTER = 0x1C;
inline constexpr int LEFT_CONTROL = 0x1D;
inline constexpr int LEFT_SHIFT = 0x2A;
inline constexpr int RIGHT_SHIFT = 0x36;
inline constexpr int SPACE = 0x39;
inline constexpr int CAPS_LOCK = 0x3A;
inline constexpr int F1 = 0x3B;
inline constexpr int F10 = 0x44;
inline constexpr int SCROLL_LOCK = 0x46;
inline constexpr int NUMPAD8 = 0x48;
inline constexpr int NUMPAD4 = 0x4B;
inline constexpr int NUMPAD6 = 0x4D;
inline constexpr int NUMPAD2 = 0x50;
inline constexpr int NUMPAD0 = 0x52;
inline constexpr int F11 = 0x57;
inline constexpr int F12 = 0x58;
inline constexpr int KANA = 0x70;
inline constexpr int KANJI = 0x94;
inline constexpr int NUMPAD_ENTER = 0x9C;
inline constexpr int RIGHT_CONTROL = 0x9D;
inline constexpr int PRINT_SCREEN = 0xB7;
inline constexpr int PAUSE = 0xC5;
inline constexpr int UP = 0xC8;
inline constexpr int LEFT = 0xCB;
inline constexpr int RIGHT = 0xCD;
inline constexpr int DOWN = 0xD0;
inline constexpr int INSERT = 0xD2;
inline constexpr int LEFT_WINDOWS = 0xDB;
inline constexpr int RIGHT_WINDOWS = 0xDC;
} // namespace keycode

// Pad bits that are not buttons of the key configuration.
inline constexpr int PAD_LEFT_TRIGGER_BIT = 0x4000;
inline constexpr int PAD_RIGHT_TRIGGER_BIT = 0x8000;

namespace input_detail {
template <std::size_t N>
constexpr std::array<uint8_t, N> AllSet()
{
    std::array<uint8_t, N> a{};
    for (auto& v : a) v = 1;
    return a;
}
} // namespace input_detail

class InputState {
public:
    using Flag = uint8_t;
    static constexpr int KEYS = 256;
    static constexpr int FORCE_NONE = -1000;

    // Polls the devices into this record; see the file comment. A call made
    // from inside another poll does nothing.
    void PollInput();
    void Reset();

    // Mouse and directions.
    std::array<Flag, 3> MouseHeldLast{};
    Flag HeldUp = 0, HeldDown = 0, HeldLeft = 0, HeldRight = 0;
    Flag CtrlHeld = 0, ShiftHeld = 0;
    Flag CtrlPressed = 0, ShiftPressed = 0;
    Flag PressedUp = 0, PressedDown = 0, PressedLeft = 0, PressedRight = 0;
    Flag AxisUp = 0, AxisDown = 0, AxisLeft = 0, AxisRight = 0;
    Flag Dir4Up = 0, Dir4Down = 0, Dir4Left = 0, Dir4Right = 0;
    std::array<Flag, 3> MouseHeld{};
    std::array<Flag, 3> MouseClicked{};
    int32_t MouseX = 0, MouseY = 0;
    int32_t Dir8 = 0;
    int32_t Dir4 = 0;
    int32_t DirPressed = 0;
    int32_t Dir4Trigger = 0;
    int32_t Dir8Changed = 0;
    int32_t Dir8Trigger = 0;
    int32_t Wheel = 0;
    int32_t MouseDeltaX = 0, MouseDeltaY = 0;
    int32_t DirVertical = 0, DirVerticalPressed = 0, DirVerticalTrigger = 0;
    int32_t DirHorizontal = 0, DirHorizontalPressed = 0, DirHorizontalTrigger = 0;

    // Game buttons: decide, cancel, sub, fourth.
    std::array<Flag, 4> LiveButtons{};
    std::array<Flag, 4> Buttons{};
    std::array<Flag, 4> ButtonsPressed{};

    // Function and system keys.
    Flag F2Held = 0, F2Pressed = 0, F3Held = 0, F3Pressed = 0, F4Held = 0, F4Pressed = 0;
    Flag F5Held = 0, F5Pressed = 0, F6Held = 0, F6Pressed = 0, F7Held = 0, F7Pressed = 0;
    Flag F9Held = 0, F9Pressed = 0, F8Held = 0, F8Pressed = 0;
    Flag F10Held = 0, F10Pressed = 0, F10Released = 0;
    Flag F11Held = 0, F11Pressed = 0, F12Held = 0, F12Pressed = 0;
    Flag PrintKeyHeld = 0, PrintKeyPressed = 0;

    // Mouse position memory.
    int32_t MousePrevX = 0, MousePrevY = 0;
    int32_t MouseRawX = 0, MouseRawY = 0;

    // Keyboard tables and repeat.
    std::array<Flag, KEYS> Keys{};
    std::array<uint8_t, KEYS> RawKeys{};
    std::array<uint8_t, KEYS> PrevKeys{};
    Flag DecideRepeat = 0, CancelRepeat = 0;
    int32_t DecideHeldFrames = 0, CancelHeldFrames = 0;

    int32_t PadButtons = 0;

    // Script requests for one poll.
    Flag ForceDecide = 0, ForceCancel = 0, ForceSub = 0;
    Flag ForceUp = 0, ForceDown = 0, ForceLeft = 0, ForceRight = 0;
    std::array<Flag, KEYS> ForcedKeys{};
    Flag ForceLeftClick = 0, ForceMiddleClick = 0, ForceRightClick = 0;
    Flag ForceWheel = 0;
    int32_t ForceMouseX = FORCE_NONE, ForceMouseY = FORCE_NONE, ForceWheelValue = FORCE_NONE;

    // Input switches: decide, cancel, sub, up, down, left, right.
    std::array<Flag, KEYS> KeyEnabled = input_detail::AllSet<KEYS>();
    std::array<Flag, 7> ButtonEnabled = input_detail::AllSet<7>();
    std::array<Flag, 7> HeroButtonEnabled = input_detail::AllSet<7>();
    Flag MouseEnabled = 1, PadEnabled = 1;

    Flag EscHeld = 0, EscPressed = 0;
    Flag PovUsable = 1;
    Flag WinKeyHeld = 0, WinKeyPressed = 0;
    platform::PadRawState PadRaw{};
    platform::PadXInputState PadXInput{};
    Flag ForcedEnter = 0;
    int32_t PovAngle = -1;
    int32_t PovLastStraight = -1;
    int32_t Pov4Angle = -1;
    int32_t StickX = 0, StickY = 0, StickRx = 0, StickRy = 0;
    int32_t TriggerLeft = -1, TriggerRight = -1;
    int32_t StickZ = 0;

private:
    // True when the pad gave an XInput record.
    bool ReadPad(bool padRead);
    void ReadKeyboard(bool active, bool padRead, bool xinputRead);
    void ReadPov(bool padRead);
    void ReadLiveDirections(bool active);
    void ReadMouse(bool active);
    void ReadModifierKeys(bool active);
    void ReadLiveButtons(bool active);
    void ReadPlaybackButtons();
    void DeriveDirections(const std::array<Flag, 4>& heldBefore, int32_t dir8Before);
    void DeriveRepeats(int32_t dir8Before);
    void ReadFunctionKeys(bool active);
    void EndScriptRequests();

    // Values of the previous live poll (the playback poll leaves them).
    Flag liveCtrlBefore_ = 0, liveShiftBefore_ = 0, livePrintBefore_ = 0, liveEscBefore_ = 0, liveWinBefore_ = 0;
    // Window activity at the last two live polls, for the wheel rule.
    std::array<bool, 2> activeBefore_{};
    int32_t directionHoldCount_ = 0;
    bool polling_ = false;
};

extern InputState& Input;

// Polls Input (the frame loop's and the waiting loops' call).
inline void PollInput() { Input.PollInput(); }
// Back to the start-of-game switches and an idle record (title set-up).
void ResetInput();

// The 8-bit frame state of the replay: bit 0 up .. bit 7 fourth.
uint8_t ReplayStateOf(const InputState& input);
