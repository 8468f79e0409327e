/*
 * Reads the keyboard, pads, mouse and touch screen through SDL and converts the readings into the
 * game's key codes, pad records and drawing-screen coordinates. All state lives in one
 * DeviceState: a scancode-to-key-code table, the open pads, per-pad dead zones, the wheel counter
 * and the live touches. The event pump passes SDL events to detail::HandleInputEvent, which
 * rebuilds the key table on keymap changes, reopens pads on hot-plug, and accumulates wheel and
 * touch input. While a ScriptedInput lives, every public reader returns its ScriptState instead of
 * touching SDL. detail::OpenInputDevices must run after SDL starts so the layout check and pad
 * enumeration see initialised subsystems.
 */
#include "platform/input_devices.h"

#include "platform/input_events.h"
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace platform {
namespace {

// One row of KEY_TABLE. Several scancodes may share a code, so either of two keys (for example the
// two backslash positions) reads as the same game key.
struct KeyPair {
    SDL_Scancode scancode;
    uint8_t code;
};

// Looked up directly in scripted key states by IsPrintScreenDown.
constexpr int PRINT_SCREEN_CODE = 0xB7;

// Key position -> the game's key code (DirectInput scan code).
constexpr KeyPair KEY_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_LANG3, 0x70}, {SDL_SCANCODE_LANG4, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_LANG5, 0x94}, {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_AUDIONEXT, 0x99}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF}, {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6}, {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9}, {SDL_SCANCODE_AC_BACK, 0xEA}, {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC}, {SDL_SCANCODE_MEDIASELECT, 0xED}, {SDL_SCANCODE_AUDIOPREV, 0x90},
};

// Modifier keys, as game key codes.
constexpr size_t SHIFT_LEFT = 0x2A;
// Indices into ScriptState::keys, read by ScriptedInput::SetKey to pass Shift and Ctrl with a key
// that goes down.
constexpr size_t SHIFT_RIGHT = 0x36;
constexpr size_t CTRL_LEFT = 0x1D;
constexpr size_t CTRL_RIGHT = 0x9D;

// Holds exactly one open handle: a game controller or a plain joystick, never both.
struct PadDevice {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr; // plain joysticks only
    double deadZone = 0.35;
};

// What a live ScriptedInput has set. Keys are indexed by game key code, and touches are in window
// pixels, as with real devices. The mouse position is already in drawing-screen pixels.
struct ScriptState {
    // Read only while active is true; an inactive scripted window reads every key released.
    std::array<uint8_t, KEY_CODE_COUNT> keys{};
    bool active = true;
    bool padConnected = false;
    // False makes GetPadXInputState refuse pad 1, as it would for a real plain joystick.
    bool padIsController = true;
    int padButtons = 0;
    PadRawState padRaw;
    PadXInputState padXInput;
    int mouseX = 0, mouseY = 0, mouseButtons = 0;
    int mouseWindowX = 0, mouseWindowY = 0;
    int wheel = 0;
    std::vector<TouchPoint> touches;
};

// Shared by every function in this file through Devices().
struct DeviceState {
    // Filled by BuildKeyTable so that GetKeyboardState can index by scancode instead of searching
    // KEY_TABLE on each poll.
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    bool japanese = false;
    // Index i is pad i + 1; the order is the one OpenPads gives.
    std::vector<PadDevice> pads;
    // Keyed by number rather than by device, so a zone follows the slot, not the hardware, when
    // OpenPads renumbers.
    std::map<int, double> deadZones; // by pad number, kept across reconnects
    // Sub-step wheel movement not yet counted as a whole step; keeps the sign of the movement.
    float wheelFraction = 0.0f;
    int wheelSteps = 0;
    // Keyed by SDL finger id, so motion events replace a finger's point rather than adding one,
    // and GetTouchPoints lists fingers in id order.
    std::map<int64_t, TouchPoint> touches;
    // Non-null exactly while a ScriptedInput exists; each reader checks it first.
    std::unique_ptr<ScriptState> script;
};

// A function-local static, so the state is built on first use and needs no start-up order.
DeviceState& Devices()
{
    static DeviceState d;
    return d;
}

// Rebuilt at start-up and on each SDL_KEYMAPCHANGED, because the Japanese check depends on the
// current layout.
void BuildKeyTable()
{
    DeviceState& d = Devices();
    // A layout counts as Japanese when the keys right of P and of 0 carry
    // @ and ^; those keys then report their own codes, as they do under the
    // Japanese keyboard driver.
    d.japanese = SDL_WasInit(SDL_INIT_VIDEO) &&
                 (SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT ||
                  SDL_GetKeyFromScancode(SDL_SCANCODE_EQUALS) == SDLK_CARET);
    // Every scancode gets an entry; those without a game key store 0, which GetKeyboardState
    // skips.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        d.table[static_cast<size_t>(sc)] = static_cast<uint8_t>(KeyCodeForScancode(sc, d.japanese));
}

// Pads with no SetPadDeadZone call use 0.35.
double ZoneOf(int pad)
{
    auto it = Devices().deadZones.find(pad);
    return it == Devices().deadZones.end() ? 0.35 : it->second;
}

// Maps a signed 16-bit axis to -1000..1000 after the dead zone. With zone 0.35, a reading of 16384
// gives a = 0.5, scaled = 0.15 / 0.65 = 0.2308, result 231. The clamp makes -32768 read exactly
// -1000. The a == 0 test keeps zone 0 from dividing a centred stick. With zone 1 only full
// deflection passes, reading 1000.
int ScaleAxis(int value, double zone)
{
    double f = std::clamp(value / 32767.0, -1.0, 1.0);
    double a = std::fabs(f);
    if (a < zone || a == 0.0) return 0;
    double scaled = zone >= 1.0 ? 1.0 : (a - zone) / (1.0 - zone);
    int r = static_cast<int>(std::lround(scaled * 1000.0));
    return f < 0 ? -r : r;
}

// Closes whichever handle each slot holds and empties the list, so pad numbers are invalid until
// OpenPads runs again.
void ClosePads()
{
    for (auto& p : Devices().pads) {
        if (p.controller) SDL_GameControllerClose(p.controller);
        if (p.joystick) SDL_JoystickClose(p.joystick);
    }
    Devices().pads.clear();
}

// Controllers come first so that pad 1 is a controller whenever one is
// connected; a plain joystick is pad 1 only when it is alone.
void OpenPads()
{
    // Each open starts from an empty list, so a hot-plug event renumbers every pad.
    ClosePads();
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) Devices().pads.push_back({c, nullptr});
    }
    for (int i = 0; i < n; ++i) {
        if (SDL_IsGameController(i)) continue;
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) Devices().pads.push_back({nullptr, j});
    }
}

// Converts the 1-based pad number to a slot; nullptr for 0, negative numbers or pads past the end.
const PadDevice* PadAt(int pad)
{
    if (pad < 1 || static_cast<size_t>(pad) > Devices().pads.size()) return nullptr;
    return &Devices().pads[static_cast<size_t>(pad - 1)];
}

// Controller buttons in the order they fill raw buttons 0-9, which GetPadButtons turns into bits
// 0x10 through 0x2000.
constexpr SDL_GameControllerButton CONTROLLER_BUTTONS[10] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

} // namespace

// Japanese overrides are checked before the table; otherwise the first matching row in KEY_TABLE
// wins.
int KeyCodeForScancode(int sdlScancode, bool japaneseLayout)
{
    if (japaneseLayout) {
        switch (sdlScancode) {
        case SDL_SCANCODE_EQUALS: return 0x90;      // ^
        case SDL_SCANCODE_LEFTBRACKET: return 0x91; // @
        case SDL_SCANCODE_APOSTROPHE: return 0x92;  // :
        case SDL_SCANCODE_GRAVE: return 0x94;       // Hankaku/Zenkaku
        default: break;
        }
    }
    for (const auto& k : KEY_TABLE)
        if (k.scancode == sdlScancode) return k.code;
    return 0;
}

// Diagonals are two SDL hat bits ORed together, so they match their own case; a centred hat, or
// one no case matches, reads -1.
int PovAngleFromHat(int hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

// Pressing both opposite buttons on an axis leaves that axis at 0. Up+down+right is SDL_HAT_RIGHT,
// giving 9000; all four together give centred, -1.
int PovAngleFromDpad(bool up, bool down, bool left, bool right)
{
    int hat = 0;
    if (up != down) hat |= up ? SDL_HAT_UP : SDL_HAT_DOWN;
    if (left != right) hat |= left ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
    return PovAngleFromHat(hat);
}

int GetKeyboardState(uint8_t keys[KEY_CODE_COUNT])
{
    // Cleared first, so every early return reports all keys released.
    std::fill(keys, keys + KEY_CODE_COUNT, 0);
    DeviceState& d = Devices();
    if (d.script) {
        if (d.script->active) std::copy(d.script->keys.begin(), d.script->keys.end(), keys);
        return 0;
    }
    if (!IsStartedUp() || !IsWindowActive()) return 0;
    int count = 0;
    const Uint8* sdlKeys = SDL_GetKeyboardState(&count);
    // Bounded by both SDL's count and the table size before indexing.
    for (int sc = 0; sc < count && sc < SDL_NUM_SCANCODES; ++sc) {
        if (!sdlKeys[sc]) continue;
        uint8_t code = d.table[static_cast<size_t>(sc)];
        if (code) keys[code] = 1;
    }
    return 0;
}

int IsPrintScreenDown()
{
    DeviceState& d = Devices();
    // Reads the scripted byte directly; an inactive scripted window reads it released.
    if (d.script) return d.script->active && d.script->keys[PRINT_SCREEN_CODE] ? 1 : 0;
    if (!IsStartedUp()) return 0;
    // Refreshes SDL's key array so a brief press between two frame polls is still seen.
    SDL_PumpEvents();
    const Uint8* sdlKeys = SDL_GetKeyboardState(nullptr);
    return sdlKeys[SDL_SCANCODE_PRINTSCREEN] || sdlKeys[SDL_SCANCODE_SYSREQ] ? 1 : 0;
}

int GetPadCount()
{
    // A script offers at most one pad.
    if (Devices().script) return Devices().script->padConnected ? 1 : 0;
    return static_cast<int>(Devices().pads.size());
}

int SetPadDeadZone(int pad, double zone)
{
    // The negated comparison also rejects NaN. The zone is stored even for a pad number with no
    // device yet and applies once a pad fills that slot.
    if (pad < 1 || !(zone >= 0.0) || zone > 1.0) return -1;
    Devices().deadZones[pad] = zone;
    return 0;
}

int GetPadRawState(int pad, PadRawState* state)
{
    // The record is reset before any check, so every failure leaves a neutral record: axes 0, POVs
    // -1.
    if (!state) return -1;
    *state = PadRawState{};
    DeviceState& d = Devices();
    if (d.script) {
        // A script offers only pad 1, and only while it is marked connected.
        if (pad != 1 || !d.script->padConnected) return -1;
        *state = d.script->padRaw;
        return 0;
    }
    const PadDevice* p = PadAt(pad);
    if (!p) return -1;
    double zone = ZoneOf(pad);
    // A controller fills only x, y, rx, ry, pov[0] and buttons 0-9; z, rz, sliders, the other POVs
    // and later buttons keep their reset values.
    if (p->controller) {
        SDL_GameController* c = p->controller;
        state->x = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), zone);
        state->y = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), zone);
        state->rx = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX), zone);
        state->ry = ScaleAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY), zone);
        state->pov[0] = PovAngleFromDpad(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP),
                                         SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                         SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                                         SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
        for (int b = 0; b < 10; ++b)
            state->buttons[static_cast<size_t>(b)] = SDL_GameControllerGetButton(c, CONTROLLER_BUTTONS[b]) ? 128 : 0;
        return 0;
    }
    SDL_Joystick* j = p->joystick;
    // Joystick axes fill these in SDL axis order; axes past the eighth are ignored.
    int* axes[8] = {&state->x, &state->y, &state->z, &state->rx, &state->ry, &state->rz,
                    &state->slider[0], &state->slider[1]};
    int axisCount = std::min(SDL_JoystickNumAxes(j), 8);
    // Axes 6 and 7 are the sliders, which get no dead zone.
    for (int a = 0; a < axisCount; ++a) *axes[a] = ScaleAxis(SDL_JoystickGetAxis(j, a), a < 6 ? zone : 0.0);
    int hats = std::min(SDL_JoystickNumHats(j), 4);
    for (int h = 0; h < hats; ++h) state->pov[static_cast<size_t>(h)] = PovAngleFromHat(SDL_JoystickGetHat(j, h));
    int buttons = std::min(SDL_JoystickNumButtons(j), PAD_BUTTON_COUNT);
    for (int b = 0; b < buttons; ++b)
        state->buttons[static_cast<size_t>(b)] = SDL_JoystickGetButton(j, b) ? 128 : 0;
    return 0;
}

int GetPadButtons(int pad)
{
    DeviceState& d = Devices();
    // A script's bits are returned exactly as set, not rebuilt from its raw record.
    if (d.script) return pad == 1 && d.script->padConnected ? d.script->padButtons : 0;
    PadRawState raw;
    // A missing pad gives 0: no buttons held.
    if (GetPadRawState(pad, &raw) != 0) return 0;
    int bits = 0;
    // Bit 0x10 << 27 would be the sign bit; buttons beyond 27 have no bit.
    for (int b = 0; b < 27; ++b)
        if (raw.buttons[static_cast<size_t>(b)]) bits |= 0x10 << b;
    return bits;
}

int GetPadXInputState(int pad, PadXInputState* state)
{
    if (!state) return -1;
    *state = PadXInputState{};
    DeviceState& d = Devices();
    if (d.script) {
        if (pad != 1 || !d.script->padConnected || !d.script->padIsController) return -1;
        *state = d.script->padXInput;
        return 0;
    }
    const PadDevice* p = PadAt(pad);
    if (!p || !p->controller) return -1;
    SDL_GameController* c = p->controller;
    // Index b of the record reads this button; the two INVALID slots stay 0.
    constexpr SDL_GameControllerButton ORDER[16] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_INVALID,
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    };
    for (int b = 0; b < 16; ++b)
        if (ORDER[b] != SDL_CONTROLLER_BUTTON_INVALID)
            state->buttons[static_cast<size_t>(b)] = SDL_GameControllerGetButton(c, ORDER[b]) ? 1 : 0;
    // SDL triggers run 0..32767, so a half pull of 16384 gives 16384 * 255 / 32767 = 127. Negative
    // readings clamp to 0.
    auto trigger = [c](SDL_GameControllerAxis a) {
        return std::clamp(SDL_GameControllerGetAxis(c, a) * 255 / 32767, 0, 255);
    };
    // SDL's vertical axes are positive downward, so they are negated to make up positive.
    // -(-32768) would be 32768, so the clamp holds it at 32767.
    auto up = [](int v) { return std::clamp(-v, -32768, 32767); };
    state->leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // Horizontal axes are copied raw, with no dead zone.
    state->thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state->thumbLY = up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state->thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state->thumbRY = up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return 0;
}

int GetMouseWindowPosition(int* x, int* y)
{
    int mx = 0, my = 0;
    if (Devices().script) {
        mx = Devices().script->mouseWindowX;
        my = Devices().script->mouseWindowY;
    } else if (IsStartedUp()) {
        // Before start-up, and with no script, the position reads 0, 0.
        SDL_GetMouseState(&mx, &my);
    }
    if (x) *x = mx;
    if (y) *y = my;
    return 0;
}

namespace {
// Window points -> drawable pixels -> drawing-screen pixels. Without a
// window (headless tests) the points pass unchanged.
void WindowToScreen(int wx, int wy, int* x, int* y)
{
    // Each step is skipped when its size is 0. For example, a 1280x720 window with a 1280x720
    // drawable and a 640x480 screen shown in viewport x=160, width 960 maps wx=160 to 0 and wx=100
    // to floor(-60 * 640 / 960) = -40, left of the screen.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (SDL_Window* w = MainSdlWindow()) SDL_GetWindowSize(w, &ww, &wh);
    GetDrawableSize(&dw, &dh);
    double px = ww > 0 ? wx * static_cast<double>(dw) / ww : wx;
    double py = wh > 0 ? wy * static_cast<double>(dh) / wh : wy;
    ViewRect v = GetScreenViewport();
    int sx = v.width > 0 ? static_cast<int>(std::floor((px - v.x) * GetScreenWidth() / v.width)) : wx;
    int sy = v.height > 0 ? static_cast<int>(std::floor((py - v.y) * GetScreenHeight() / v.height)) : wy;
    if (x) *x = sx;
    if (y) *y = sy;
}
} // namespace

int GetMousePosition(int* x, int* y)
{
    // A scripted position is already in screen pixels, so no mapping applies.
    if (Devices().script) {
        if (x) *x = Devices().script->mouseX;
        if (y) *y = Devices().script->mouseY;
        return 0;
    }
    int mx = 0, my = 0;
    GetMouseWindowPosition(&mx, &my);
    WindowToScreen(mx, my, x, y);
    return 0;
}

int SetMousePosition(int x, int y)
{
    // Stored as given, so the next GetMousePosition reads the same point back.
    if (Devices().script) {
        Devices().script->mouseX = x;
        Devices().script->mouseY = y;
        return 0;
    }
    SDL_Window* w = MainSdlWindow();
    if (!w) return -1;
    int wx = 0, wy = 0;
    // Converts the screen point to window coordinates, the space SDL_WarpMouseInWindow takes.
    MapScreenToWindow(x, y, &wx, &wy);
    SDL_WarpMouseInWindow(w, wx, wy);
    return 0;
}

int GetMouseButtons()
{
    if (Devices().script) return Devices().script->mouseButtons;
    if (!IsStartedUp()) return 0;
    // Middle and right are swapped relative to SDL's button numbers, so the bits follow the game's
    // layout: 1 left, 2 right, 4 middle.
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    int bits = 0;
    if (b & SDL_BUTTON_LMASK) bits |= 1;
    if (b & SDL_BUTTON_RMASK) bits |= 2;
    if (b & SDL_BUTTON_MMASK) bits |= 4;
    return bits;
}

int GetMouseWheelSteps(int reset)
{
    // Picks the scripted or the real counter, so reset clears only the one being read.
    int* counter = Devices().script ? &Devices().script->wheel : &Devices().wheelSteps;
    int steps = *counter;
    if (reset) *counter = 0;
    return steps;
}

std::vector<TouchPoint> GetTouchPoints()
{
    // Returns the scripted list in the order the test gave.
    if (Devices().script) return Devices().script->touches;
    std::vector<TouchPoint> points;
    for (const auto& [id, p] : Devices().touches) points.push_back(p);
    return points;
}

int CountTouchPoints() { return static_cast<int>(GetTouchPoints().size()); }

int GetTouchPoint(int n, int* x, int* y, int64_t* id)
{
    // One snapshot is taken, so the count check and the read agree.
    const std::vector<TouchPoint> points = GetTouchPoints();
    if (n < 0 || static_cast<size_t>(n) >= points.size()) return -1;
    const TouchPoint& p = points[static_cast<size_t>(n)];
    // Scripted and real points alike are window pixels and get the same mapping as the mouse.
    WindowToScreen(p.x, p.y, x, y);
    if (id) *id = p.id;
    return 0;
}

namespace detail {

void OpenInputDevices()
{
    // Builds the key table first, while SDL video is up, so the Japanese check can query the
    // layout.
    BuildKeyTable();
    OpenPads();
    // Leftover wheel movement and touches from an earlier session are dropped.
    Devices().wheelFraction = 0.0f;
    Devices().wheelSteps = 0;
    Devices().touches.clear();
}

void CloseInputDevices() { ClosePads(); }

int ScriptedWindowActive()
{
    // -1 tells the caller no script is live and the real window focus applies.
    if (!Devices().script) return -1;
    return Devices().script->active ? 1 : 0;
}

void HandleInputEvent(const SDL_Event& e)
{
    DeviceState& d = Devices();
    switch (e.type) {
    case SDL_KEYMAPCHANGED: BuildKeyTable(); break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEADDED:
    // Any add or removal reopens every pad, so numbers shift while the dead zones stay with their
    // numbers.
    case SDL_JOYDEVICEREMOVED: OpenPads(); break;
    case SDL_MOUSEWHEEL: {
        // With a flipped direction setting SDL reports reversed values; negating restores physical
        // direction, so up stays positive.
        float y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        d.wheelFraction += y;
        // Truncation toward zero keeps the sign in the fraction. For example, 0.4 three times
        // gives 1.2: one step, 0.2 left. -0.7 then +0.5 leaves -0.2 with no step.
        int whole = static_cast<int>(d.wheelFraction); // toward zero
        d.wheelSteps += whole;
        d.wheelFraction -= static_cast<float>(whole);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
        int ww = 0, wh = 0;
        if (SDL_Window* w = MainSdlWindow()) SDL_GetWindowSize(w, &ww, &wh);
        TouchPoint p;
        p.id = static_cast<int64_t>(e.tfinger.fingerId);
        // SDL gives finger positions as 0..1 fractions of the window, so scaling by the window
        // size yields window pixels. With no window both read 0.
        p.x = static_cast<int>(e.tfinger.x * static_cast<float>(ww));
        p.y = static_cast<int>(e.tfinger.y * static_cast<float>(wh));
        // A motion event for an unknown finger adds it, the same as a down event.
        d.touches[p.id] = p;
        break;
    }
    case SDL_FINGERUP: d.touches.erase(static_cast<int64_t>(e.tfinger.fingerId)); break;
    default: break;
    }
}

} // namespace detail

// Replacing the pointer starts a fresh state: keys up, window active, no pad, mouse at 0, 0.
ScriptedInput::ScriptedInput() { Devices().script = std::make_unique<ScriptState>(); }
// Dropping the state sends every reader back to the real devices.
ScriptedInput::~ScriptedInput() { Devices().script.reset(); }

void ScriptedInput::SetKey(int keyCode, bool held)
{
    // Out-of-range codes are ignored.
    if (keyCode < 0 || keyCode >= KEY_CODE_COUNT) return;
    auto& keys = Devices().script->keys;
    // Only a transition from up to down counts, so setting a held key again sends no further
    // text-entry key.
    const bool wentDown = held && !keys[static_cast<size_t>(keyCode)];
    keys[static_cast<size_t>(keyCode)] = held ? 1 : 0;
    // A key that goes down reaches a text-entry field as its key event would.
    if (wentDown) {
        // Read after the store, so pressing Shift itself reports Shift held.
        const bool shift = keys[SHIFT_LEFT] || keys[SHIFT_RIGHT];
        const bool ctrl = keys[CTRL_LEFT] || keys[CTRL_RIGHT];
        detail::DeliverTextInputKey(keyCode, shift, ctrl);
    }
}
void ScriptedInput::TypeText(std::string_view utf8) { detail::DeliverCommittedText(utf8); }
void ScriptedInput::Compose(std::string_view utf8, int start, int length)
{
    detail::DeliverComposition(utf8, start, length);
}
// Clears every key without sending anything to text entry.
void ScriptedInput::ReleaseAllKeys() { Devices().script->keys.fill(0); }
void ScriptedInput::SetWindowActive(bool active) { Devices().script->active = active; }
// While disconnected, GetPadCount reads 0 and every pad reader fails or reads neutral.
void ScriptedInput::SetPadConnected(bool connected, bool gameController)
{
    Devices().script->padConnected = connected;
    Devices().script->padIsController = gameController;
}
void ScriptedInput::SetPadButtons(int bits) { Devices().script->padButtons = bits; }
void ScriptedInput::SetPadRaw(const PadRawState& raw) { Devices().script->padRaw = raw; }
void ScriptedInput::SetPadXInput(const PadXInputState& xinput) { Devices().script->padXInput = xinput; }
void ScriptedInput::SetMouse(int screenX, int screenY, int buttons)
{
    Devices().script->mouseX = screenX;
    Devices().script->mouseY = screenY;
    Devices().script->mouseButtons = buttons;
}
void ScriptedInput::SetMouseWindowPosition(int windowX, int windowY)
{
    Devices().script->mouseWindowX = windowX;
    Devices().script->mouseWindowY = windowY;
}
// Adds to the scripted counter, which GetMouseWheelSteps reads and optionally resets.
void ScriptedInput::AddWheelSteps(int steps) { Devices().script->wheel += steps; }
void ScriptedInput::SetTouchPoints(std::vector<TouchPoint> points) { Devices().script->touches = std::move(points); }

} // namespace platform
