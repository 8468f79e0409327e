/*
 * Turns one frame of keyboard, pad, mouse and replay input into the InputState flags the game
 * reads. PollInput fixes the order: pad, then keyboard and sticks, then hat switch. Next come
 * either the live directions, mouse, modifiers and buttons, with the frame recorded to the replay,
 * or the buttons and directions played back from it. Pressed, repeat and direction values are then
 * derived from the held flags against the previous poll, and the script's one-poll Force requests
 * are cleared last. Edge state (the *Before_ members, MouseHeldLast, PovLastStraight, the hold
 * counters) carries from one poll to the next.
 */
#include "core/input_state.h"

#include "core/input_settings.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "platform/window.h"

namespace {

constexpr int MOUSE_BITS[3] = {1, 2, 4}; // left, right, middle
constexpr double PAD_DEAD_ZONE = 0.15;
// A stick axis counts as a direction at magnitude 50 or more on either side.
constexpr int STICK_THRESHOLD = 50;
// An XInput trigger value of 10 or more counts as its pad button bit.
constexpr int TRIGGER_THRESHOLD = 10;
// The dead zone is handed to the pad only on the first poll of the process; Reset leaves this flag
// alone.
bool padDeadZoneSet = false;

// Raises the flag for one scope and lowers it on exit, including an exception exit. PollInput
// cannot re-enter itself, and a throw does not leave polling blocked.
struct PollGuard {
    bool& flag;
    explicit PollGuard(bool& f) : flag(f) { flag = true; }
    ~PollGuard() { flag = false; }
};

// True on the poll where the count reaches delay, then every interval polls after that. With delay
// 16 and interval 5 it fires at counts 16, 21, 26 and so on. DeriveRepeats keeps the interval at
// least 1, so the modulo never divides by zero.
bool Repeats(int32_t count, int32_t delay, int32_t interval)
{
    return count == delay || (count > delay && (count - delay) % interval == 0);
}

// Inclusive at both ends, so a boundary angle counts for both neighbours: 4500 is both up and
// right in ReadLiveDirections.
bool InRange(uint32_t angle, uint32_t low, uint32_t high) { return angle >= low && angle <= high; }

// Of a diagonal, the component that was not the last straight direction;
// the vertical one when the last straight direction was neither.
int32_t DiagonalToFourWay(int32_t angle, int32_t lastStraight)
{
    // Here 0, 9000, 18000 and 27000 are the straight directions. At 13500 with last straight 9000
    // the result is 18000. With last straight 0 (neither component), it is the vertical 18000. An
    // angle outside the table, such as -1, comes back unchanged.
    struct Diagonal {
        int32_t angle, first, second, vertical;
    };
    constexpr Diagonal DIAGONALS[] = {
        {4500, 0, 9000, 0}, {13500, 9000, 18000, 18000}, {22500, 18000, 27000, 18000}, {31500, 27000, 0, 0}};
    for (const auto& d : DIAGONALS) {
        if (d.angle != angle) continue;
        if (lastStraight == d.first) return d.second;
        if (lastStraight == d.second) return d.first;
        return d.vertical;
    }
    return angle;
}

} // namespace

bool InputState::ReadPad(bool padRead)
{
    // PadButtons is cleared first, so a skipped pad read leaves no buttons held.
    PadButtons = 0;
    if (!padRead) {
        PadRaw = platform::PadRawState{};
        // A centred hat (-1) cast to uint32 later falls outside every range in ReadLiveDirections,
        // so an unread pad gives no hat direction.
        PadRaw.pov[0] = -1;
        return false;
    }
    PadButtons = platform::GetPadButtons(1);
    platform::GetPadRawState(1, &PadRaw);
    const bool xinputRead = platform::GetPadXInputState(1, &PadXInput) == 0;
    if (xinputRead) {
        // Triggers are folded into PadButtons as extra bits, but only when the XInput read
        // returned 0.
        if (PadXInput.leftTrigger >= TRIGGER_THRESHOLD) PadButtons |= PAD_LEFT_TRIGGER_BIT;
        if (PadXInput.rightTrigger >= TRIGGER_THRESHOLD) PadButtons |= PAD_RIGHT_TRIGGER_BIT;
    }
    platform::GetPadRawState(1, &PadRaw);
    // A centred hat marks the hat usable again.
    if (PadRaw.pov[0] == -1) PovUsable = 1;
    return xinputRead;
}

void InputState::ReadKeyboard(bool active, bool padRead, bool xinputRead)
{
    // PrevKeys keeps the previous poll's Keys before they are rebuilt.
    PrevKeys = Keys;
    Keys.fill(0);
    platform::GetKeyboardState(RawKeys.data());
    std::array<uint8_t, KEYS> held{};
    // While the window is inactive, held stays all zero, so only script-forced keys reach Keys. An
    // enabled key needs a device press; a disabled key passes only when forced.
    if (active) {
        held = RawKeys;
        if (padRead) {
            platform::PadRawState fresh;
            platform::GetPadRawState(1, &fresh);
            StickX = fresh.x;
            StickY = fresh.y;
            StickZ = fresh.z;
            StickRx = fresh.rx;
            StickRy = fresh.ry;
        } else {
            // A pad switched off by the script must not keep steering with
            // the last stick position it showed.
            StickX = StickY = StickZ = StickRx = StickRy = 0;
        }
        // -1 marks a trigger that could not be read, apart from 0 for released.
        TriggerLeft = xinputRead ? PadXInput.leftTrigger : -1;
        TriggerRight = xinputRead ? PadXInput.rightTrigger : -1;
    } else {
        StickX = StickY = StickZ = StickRx = StickRy = 0;
        TriggerLeft = TriggerRight = -1;
    }
    for (int k = 0; k < KEYS; ++k) Keys[k] = ((held[k] && KeyEnabled[k]) || ForcedKeys[k]) ? 1 : 0;
    // Taken here because EndScriptRequests clears ForcedKeys at the end of the same poll.
    ForcedEnter = ForcedKeys[keycode::ENTER] ? 1 : 0;
}

void InputState::ReadPov(bool padRead)
{
    if (!padRead) {
        // PovLastStraight is forgotten too, so the first diagonal after the pad returns resolves
        // to its vertical component.
        PovAngle = PovLastStraight = Pov4Angle = -1;
        PadRaw.pov[0] = -1;
        return;
    }
    PovAngle = PadRaw.pov[0];
    if (PovAngle == 0 || PovAngle == 9000 || PovAngle == 18000 || PovAngle == 27000) {
        PovLastStraight = Pov4Angle = PovAngle;
    } else {
        Pov4Angle = DiagonalToFourWay(PovAngle, PovLastStraight);
    }
}

void InputState::ReadLiveDirections(bool active)
{
    const bool stickOn = SystemInputSettings.inputOption2 != 0;
    const bool povOn = PovUsable && SystemInputSettings.inputOption1 != 0;
    const uint32_t pov = static_cast<uint32_t>(PadRaw.pov[0]);
    // A forced direction always wins. Stick and keys need the window active and ButtonEnabled
    // slots 3 to 6. The hat is checked apart from those; it is already off while inactive, because
    // the pad is then not read and its angle is -1.
    auto held = [&](Flag force, int enabledIndex, bool stick, int arrow, int numpad, bool povIn) -> Flag {
        if (force) return 1;
        if (active && ButtonEnabled[static_cast<size_t>(enabledIndex)] &&
            ((stickOn && stick) || Keys[static_cast<size_t>(arrow)] || Keys[static_cast<size_t>(numpad)]))
            return 1;
        return povOn && povIn ? 1 : 0;
    };
    HeldUp = held(ForceUp, 3, StickY <= -STICK_THRESHOLD, keycode::UP, keycode::NUMPAD8,
                  InRange(pov, 0, 4500) || InRange(pov, 31500, 36000));
    HeldDown = held(ForceDown, 4, StickY >= STICK_THRESHOLD, keycode::DOWN, keycode::NUMPAD2,
                    InRange(pov, 13500, 22500));
    HeldLeft = held(ForceLeft, 5, StickX <= -STICK_THRESHOLD, keycode::LEFT, keycode::NUMPAD4,
                    InRange(pov, 22500, 31500));
    HeldRight = held(ForceRight, 6, StickX >= STICK_THRESHOLD, keycode::RIGHT, keycode::NUMPAD6,
                     InRange(pov, 4500, 13500));
}

void InputState::ReadMouse(bool active)
{
    MouseHeld.fill(0);
    MouseClicked.fill(0);
    const bool live = active && MouseEnabled;
    bool newPosition = false;
    // Starts from the last raw position, so with no live read and no forcing the position stays
    // where it was.
    int x = MouseRawX, y = MouseRawY;
    if (live) {
        platform::GetMousePosition(&x, &y);
        newPosition = true;
    }
    if (ForceMouseX != FORCE_NONE) {
        x = ForceMouseX;
        newPosition = true;
    }
    if (ForceMouseY != FORCE_NONE) {
        y = ForceMouseY;
        newPosition = true;
    }
    const bool inside = x >= 0 && x <= DrawScreenWidth && y >= 0 && y <= DrawScreenHeight;
    const int deviceButtons = live ? platform::GetMouseButtons() : 0;
    const Flag forced[3] = {ForceLeftClick, ForceRightClick, ForceMiddleClick};
    for (size_t b = 0; b < 3; ++b) {
        // A button counts as held only if it was pressed inside the drawing screen or was already
        // held on the last poll. A drag that leaves the screen stays held, but a press begun
        // outside never starts one.
        bool held = forced[b] || (live && (inside || MouseHeldLast[b]) && (deviceButtons & MOUSE_BITS[b]));
        MouseHeld[b] = held ? 1 : 0;
        MouseClicked[b] = held && !MouseHeldLast[b] ? 1 : 0;
    }
    MouseHeldLast = MouseHeld;

    if (ForceWheel) {
        Wheel = ForceWheelValue;
    } else if (live) {
        int steps = platform::GetMouseWheelSteps(1);
        // A wheel turned while the window was being activated belongs to
        // another program.
        Wheel = activeBefore_[0] && activeBefore_[1] ? steps : 0;
    } else {
        Wheel = 0;
    }
    activeBefore_[1] = activeBefore_[0];
    activeBefore_[0] = active;

    MouseRawX = x;
    MouseRawY = y;

    // With the cursor set hidden, y 0 or more hides it and y -2 or less shows it. y -1 changes
    // nothing, so the cursor does not toggle back and forth at the top edge.
    if (SystemInputSettings.mouseCursorVisible == 0) {
        const bool shown = platform::IsMouseCursorShown() != 0;
        if (!active) {
            if (!shown) platform::ShowMouseCursor(1);
        } else if (y >= 0 && shown) {
            platform::ShowMouseCursor(0);
        } else if (y <= -2 && !shown) {
            platform::ShowMouseCursor(1);
        }
    }

    // MouseX/MouseY move only on a new position, clamped to the drawing screen and then divided by
    // the zoom: x 700 with width 640 and zoom 2 gives 320.
    if (newPosition) {
        x = std::clamp(x, 0, std::max(0, DrawScreenWidth));
        y = std::clamp(y, 0, std::max(0, DrawScreenHeight));
        if (DrawScreenZoom >= 2) {
            x /= DrawScreenZoom;
            y /= DrawScreenZoom;
        }
        MouseX = x;
        MouseY = y;
    }
    // The delta is taken against the previous poll even when the position did not change, giving 0
    // then.
    MouseDeltaX = MouseX - MousePrevX;
    MouseDeltaY = MouseY - MousePrevY;
    MousePrevX = MouseX;
    MousePrevY = MouseY;
}

void InputState::ReadModifierKeys(bool active)
{
    if (active) {
        // Ctrl, Shift and the print keys read Keys, so KeyEnabled and forcing apply. The Windows
        // keys read RawKeys and ignore both.
        CtrlHeld = Keys[keycode::LEFT_CONTROL] || Keys[keycode::RIGHT_CONTROL];
        ShiftHeld = Keys[keycode::LEFT_SHIFT] || Keys[keycode::RIGHT_SHIFT];
        PrintKeyHeld = Keys[keycode::PRINT_SCREEN] || Keys[keycode::SCROLL_LOCK] || Keys[keycode::PAUSE];
        WinKeyHeld = RawKeys[keycode::LEFT_WINDOWS] || RawKeys[keycode::RIGHT_WINDOWS];
    } else {
        CtrlHeld = ShiftHeld = PrintKeyHeld = WinKeyHeld = 0;
    }
    // The *Before_ members hold the last computed held state, so a press is reported once per
    // hold, and again after the window was inactive.
    CtrlPressed = CtrlHeld && !liveCtrlBefore_;
    ShiftPressed = ShiftHeld && !liveShiftBefore_;
    PrintKeyPressed = PrintKeyHeld && !livePrintBefore_;
    WinKeyPressed = WinKeyHeld && !liveWinBefore_;
    liveCtrlBefore_ = CtrlHeld;
    liveShiftBefore_ = ShiftHeld;
    livePrintBefore_ = PrintKeyHeld;
    liveWinBefore_ = WinKeyHeld;
}

namespace {

bool ConfiguredKeyHeld(const InputState& in, int32_t code)
{
    // Configured codes 100 to 355 map to Keys index code - 100, so 144 reads Keys[44]; any other
    // code is never held.
    return code >= 100 && code <= 355 && in.Keys[static_cast<size_t>(code - 100)];
}

} // namespace

void InputState::ReadLiveButtons(bool active)
{
    const InputSettings& s = SystemInputSettings;
    const bool decide = (PadButtons & s.decidePadButton) || ConfiguredKeyHeld(*this, s.decideKey) ||
                        Keys[keycode::ENTER] || Keys[keycode::SPACE] || Keys[keycode::NUMPAD_ENTER];
    const bool cancel = (PadButtons & s.cancelPadButton) || ConfiguredKeyHeld(*this, s.cancelKey) ||
                        Keys[keycode::NUMPAD0] || Keys[keycode::INSERT] || Keys[keycode::ESCAPE] ||
                        Keys[keycode::BACKSPACE];
    const bool sub = (PadButtons & s.subPadButton) || Keys[keycode::LEFT_SHIFT] || Keys[keycode::RIGHT_SHIFT] ||
                     ConfiguredKeyHeld(*this, s.subKey);
    // Forcing bypasses ButtonEnabled. Slot 3 is the left trigger, and only while the window is
    // active.
    LiveButtons[0] = ForceDecide || (ButtonEnabled[0] && decide);
    LiveButtons[1] = ForceCancel || (ButtonEnabled[1] && cancel);
    LiveButtons[2] = ForceSub || (ButtonEnabled[2] && sub);
    LiveButtons[3] = active && (PadButtons & PAD_LEFT_TRIGGER_BIT);
    EscHeld = Keys[keycode::ESCAPE];
    EscPressed = EscHeld && !liveEscBefore_;
    liveEscBefore_ = EscHeld;
    // Buttons is what the rest of the poll and ReplayStateOf read; in playback it is filled from
    // the replay instead.
    Buttons = LiveButtons;
}

void InputState::ReadPlaybackButtons()
{
    const InputSettings& s = SystemInputSettings;
    // LiveButtons still follows the devices here, with no forcing or ButtonEnabled, no numpad
    // Enter, and KANJI as an extra cancel key. Buttons and the held directions come from the
    // replay frame.
    LiveButtons[0] = (PadButtons & s.decidePadButton) || ConfiguredKeyHeld(*this, s.decideKey) ||
                     Keys[keycode::ENTER] || Keys[keycode::SPACE];
    LiveButtons[1] = (PadButtons & s.cancelPadButton) || ConfiguredKeyHeld(*this, s.cancelKey) ||
                     Keys[keycode::NUMPAD0] || Keys[keycode::INSERT] || Keys[keycode::KANJI] ||
                     Keys[keycode::ESCAPE] || Keys[keycode::BACKSPACE];
    LiveButtons[2] = (PadButtons & s.subPadButton) || Keys[keycode::LEFT_SHIFT] || Keys[keycode::RIGHT_SHIFT] ||
                     ConfiguredKeyHeld(*this, s.subKey);
    LiveButtons[3] = 0;
    Replay.PlayFrame(&HeldUp, &HeldDown, &HeldLeft, &HeldRight, &Buttons[0], &Buttons[1], &Buttons[2],
                     &Buttons[3]);
}

void InputState::DeriveDirections(const std::array<Flag, 4>& heldBefore, int32_t dir8Before)
{
    const std::array<Flag, 4> held = {HeldUp, HeldDown, HeldLeft, HeldRight};
    std::array<Flag, 4> pressed{};
    for (size_t d = 0; d < 4; ++d) pressed[d] = held[d] && !heldBefore[d];
    PressedUp = pressed[0];
    PressedDown = pressed[1];
    PressedLeft = pressed[2];
    PressedRight = pressed[3];

    // Of the two directions of an axis, the one pressed last wins.
    auto chooseAxis = [](Flag& first, Flag& second, bool firstHeld, bool secondHeld, bool firstPressed,
                         bool secondPressed) {
        // The last press on an axis wins, and releasing it hands the axis back. Hold up, then
        // press down: down is set and up is cleared. Release down while up is still held: up
        // returns.
        if (firstPressed) first = 1, second = 0;
        if (!firstHeld) first = 0, second = secondHeld ? 1 : second;
        if (secondPressed) second = 1, first = 0;
        if (!secondHeld) second = 0, first = firstHeld ? 1 : first;
    };
    chooseAxis(AxisUp, AxisDown, held[0], held[1], pressed[0], pressed[1]);
    chooseAxis(AxisLeft, AxisRight, held[2], held[3], pressed[2], pressed[3]);

    // Keypad layout: 8 up, 2 down, 4 left, 6 right, 7/9/1/3 the diagonals, 0 none.
    if (AxisUp) Dir8 = AxisLeft ? 7 : AxisRight ? 9 : 8;
    else if (AxisDown) Dir8 = AxisLeft ? 1 : AxisRight ? 3 : 2;
    else Dir8 = AxisLeft ? 4 : AxisRight ? 6 : 0;

    std::array<Flag*, 4> four = {&Dir4Up, &Dir4Down, &Dir4Left, &Dir4Right};
    // When a released direction leaves none of the four set, the first still-held one in its row
    // takes over. Hold right, press up (Dir4 is up), release up, and right returns.
    constexpr size_t FALLBACK[4][3] = {{1, 2, 3}, {0, 2, 3}, {3, 0, 1}, {2, 0, 1}};
    for (size_t d = 0; d < 4; ++d) {
        // A press clears the others and takes over. If several are pressed on one poll, the later
        // index wins: right over left over down over up.
        if (pressed[d]) {
            for (Flag* f : four) *f = 0;
            *four[d] = 1;
            continue;
        }
        if (held[d]) continue;
        *four[d] = 0;
        if (*four[0] || *four[1] || *four[2] || *four[3]) continue;
        for (size_t next : FALLBACK[d]) {
            if (held[next]) {
                *four[next] = 1;
                break;
            }
        }
    }
    constexpr int32_t DIRECTION_OF[4] = {8, 2, 4, 6};
    Dir4 = 0;
    for (size_t d = 0; d < 4; ++d)
        if (*four[d]) Dir4 = DIRECTION_OF[d];
    DirVertical = AxisUp ? 8 : AxisDown ? 2 : 0;
    DirHorizontal = AxisLeft ? 4 : AxisRight ? 6 : 0;
    DirPressed = 0;
    for (size_t d = 0; d < 4; ++d)
        if (pressed[d]) DirPressed = DIRECTION_OF[d];
    // These edge values become the triggers; DeriveRepeats may replace them with the held values
    // on a repeat poll.
    Dir8Changed = Dir8 != dir8Before ? Dir8 : 0;
    DirVerticalPressed = (DirVertical == 8 && pressed[0]) || (DirVertical == 2 && pressed[1]) ? DirVertical : 0;
    DirHorizontalPressed =
        (DirHorizontal == 4 && pressed[2]) || (DirHorizontal == 6 && pressed[3]) ? DirHorizontal : 0;
    Dir4Trigger = DirPressed;
    Dir8Trigger = Dir8Changed;
    DirVerticalTrigger = DirVerticalPressed;
    DirHorizontalTrigger = DirHorizontalPressed;
}

void InputState::DeriveRepeats(int32_t dir8Before)
{
    // FrameStep divides the repeat timings, each kept at least 1: delay 16 with FrameStep 2
    // becomes 8 polls.
    const int32_t step = std::max(1, FrameStep);
    const int32_t delay = std::max(1, SystemInputSettings.keyRepeatDelay / step);
    const int32_t interval = std::max(1, SystemInputSettings.keyRepeatInterval / step);
    DecideRepeat = Repeats(DecideHeldFrames, delay, interval);
    CancelRepeat = Repeats(CancelHeldFrames, delay, interval);
    // The count restarts at 0 when no direction is held or Dir8 changes, so a new direction waits
    // the full delay again.
    directionHoldCount_ = (Dir8 == 0 || Dir8 != dir8Before) ? 0 : directionHoldCount_ + 1;
    if (Repeats(directionHoldCount_, delay, interval)) {
        Dir4Trigger = Dir4;
        Dir8Trigger = Dir8;
        DirVerticalTrigger = DirVertical;
        DirHorizontalTrigger = DirHorizontal;
    }
}

void InputState::ReadFunctionKeys(bool active)
{
    struct FunctionKey {
        Flag InputState::*held;
        Flag InputState::*pressed;
        int code;
    };
    static constexpr FunctionKey KEYS_OF[] = {
        {&InputState::F2Held, &InputState::F2Pressed, 0x3C},   {&InputState::F3Held, &InputState::F3Pressed, 0x3D},
        {&InputState::F4Held, &InputState::F4Pressed, 0x3E},   {&InputState::F5Held, &InputState::F5Pressed, 0x3F},
        {&InputState::F6Held, &InputState::F6Pressed, 0x40},   {&InputState::F7Held, &InputState::F7Pressed, 0x41},
        {&InputState::F8Held, &InputState::F8Pressed, 0x42},   {&InputState::F9Held, &InputState::F9Pressed, 0x43},
        {&InputState::F10Held, &InputState::F10Pressed, 0x44}, {&InputState::F11Held, &InputState::F11Pressed, 0x57},
        {&InputState::F12Held, &InputState::F12Pressed, 0x58},
    };
    const Flag f10Before = F10Held;
    for (const auto& k : KEYS_OF) {
        const Flag before = this->*k.held;
        // Keys already include script-forced keys, so a forced function key counts here too;
        // everything reads as released while inactive.
        this->*k.held = active && Keys[static_cast<size_t>(k.code)] ? 1 : 0;
        this->*k.pressed = this->*k.held && !before ? 1 : 0;
    }
    // Released needs the window active, so losing focus with F10 down reports no release.
    F10Released = active && f10Before && !F10Held ? 1 : 0;
}

void InputState::EndScriptRequests()
{
    // Force requests last one poll; the coordinate and wheel forcings go back to FORCE_NONE.
    ForceDecide = ForceCancel = ForceSub = 0;
    ForceUp = ForceDown = ForceLeft = ForceRight = 0;
    ForcedKeys.fill(0);
    ForceLeftClick = ForceMiddleClick = ForceRightClick = 0;
    ForceWheel = 0;
    ForceMouseX = ForceMouseY = ForceWheelValue = FORCE_NONE;
}

void InputState::PollInput()
{
    // A re-entered call, or a playback that has ended, returns without touching any state, so all
    // flags keep their last values.
    if (polling_) return;
    if (ReplayPlaying && ReplayEnded) return;
    PollGuard guard(polling_);

    const std::array<Flag, 4> heldBefore = {HeldUp, HeldDown, HeldLeft, HeldRight};
    const std::array<Flag, 4> buttonsBefore = Buttons;
    const int32_t dir8Before = Dir8;

    HeldUp = HeldDown = HeldLeft = HeldRight = 0;
    // Ctrl, Shift and Esc stay 0 during playback, because only the live path sets them.
    CtrlHeld = ShiftHeld = EscHeld = 0;
    const bool active = platform::IsWindowActive() != 0;
    if (!padDeadZoneSet) {
        platform::SetPadDeadZone(1, PAD_DEAD_ZONE);
        padDeadZoneSet = true;
    }
    const bool padRead = active && PadEnabled;
    const bool xinputRead = ReadPad(padRead);
    ReadKeyboard(active, padRead, xinputRead);
    ReadPov(padRead);

    if (!ReplayPlaying) {
        ReadLiveDirections(active);
        ReadMouse(active);
        ReadModifierKeys(active);
        ReadLiveButtons(active);
        // The recorded byte holds this poll's final held directions and buttons.
        Replay.RecordFrame(ReplayStateOf(*this));
    } else {
        ReadPlaybackButtons();
    }

    for (size_t b = 0; b < 4; ++b) ButtonsPressed[b] = Buttons[b] && !buttonsBefore[b];
    // Each counter is 1 on the first held poll and 0 once the button is released.
    DecideHeldFrames = Buttons[0] ? DecideHeldFrames + 1 : 0;
    CancelHeldFrames = Buttons[1] ? CancelHeldFrames + 1 : 0;
    DeriveDirections(heldBefore, dir8Before);
    DeriveRepeats(dir8Before);
    ReadFunctionKeys(active);
    EndScriptRequests();
}

void InputState::Reset()
{
    Wheel = 0;
    MouseDeltaX = MouseDeltaY = 0;
    MousePrevX = MousePrevY = 0;
    DecideRepeat = CancelRepeat = 0;
    DecideHeldFrames = CancelHeldFrames = 0;
    AxisUp = AxisDown = AxisLeft = AxisRight = 0;
    Keys.fill(0);
    PrevKeys.fill(0);
    PrintKeyHeld = PrintKeyPressed = 0;
    PadButtons = 0;
    EscHeld = EscPressed = 0;
    StickX = StickY = StickZ = StickRx = StickRy = 0;
    // Stick and trigger readings are zeroed here; the pad refills them on the next active poll.
    TriggerLeft = 0;
    EndScriptRequests();
    // Every key, button, the mouse and the pad are enabled again, and the hat state is back to
    // centred.
    KeyEnabled.fill(1);
    ButtonEnabled.fill(1);
    HeroButtonEnabled.fill(1);
    MouseEnabled = PadEnabled = 1;
    PovUsable = 1;
    PovAngle = PovLastStraight = Pov4Angle = -1;
}

void ResetInput() { Input.Reset(); }

uint8_t ReplayStateOf(const InputState& in)
{
    // Bits 0 to 3 are up, down, left and right; bits 4 to 7 are the four buttons. For example, up
    // with decide gives 0x11.
    const InputState::Flag bits[8] = {in.HeldUp,     in.HeldDown,   in.HeldLeft,   in.HeldRight,
                                      in.Buttons[0], in.Buttons[1], in.Buttons[2], in.Buttons[3]};
    uint8_t state = 0;
    for (int i = 0; i < 8; ++i)
        if (bits[i]) state |= static_cast<uint8_t>(1 << i);
    return state;
}
