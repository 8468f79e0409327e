#pragma once
// Raw reads of the keyboard, pads, mouse and touch screen. The game's input
// record is built over these once per frame; nothing here knows about game
// buttons or key configuration.
//
// Keyboard codes are the game's 256 key numbers, which are DirectInput scan
// codes (Escape 0x01, Enter 0x1C, Space 0x39, Up 0xC8, keypad Enter 0x9C).
// SDL scancodes map to them by key position, so a key keeps its code under
// any keyboard layout, except for the four keys a Japanese layout renames.
//
// For tests, a ScriptedInput object replaces every device while it lives.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

constexpr int KEY_CODE_COUNT = 256;

// The key code of an SDL scancode, 0 when the key has none. A Japanese
// layout turns the keys at the positions of = [ ' ` into ^ @ : and
// Hankaku/Zenkaku (0x90, 0x91, 0x92, 0x94).
int KeyCodeForScancode(int sdlScancode, bool japaneseLayout);

// POV angle of an SDL hat (SDL_HAT_* bits) and of four d-pad buttons
// (opposite buttons cancel out): hundredths of a degree, -1 centred.
int PovAngleFromHat(int sdlHatBits);
int PovAngleFromDpad(bool up, bool down, bool left, bool right);

// Fills 256 bytes, 1 for each held key. An unfocused window reads every key
// released. Returns 0.
int GetKeyboardState(uint8_t keys[KEY_CODE_COUNT]);
// Whether PrintScreen is down right now, read from the system rather than
// the last poll (a press can come and go between two polls). 1 or 0.
int IsPrintScreenDown();

// Pads are numbered from 1. Pad 1 is the first SDL game controller, or the
// first joystick when no controller is connected.
constexpr int PAD_BUTTON_COUNT = 32;

// The raw record of a pad: axes -1000..1000 (after the dead zone), POV
// angles in hundredths of a degree clockwise from up, -1 when centred or
// absent, and one byte per button (0 or 128).
struct PadRawState {
    int x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    std::array<int, 2> slider{};
    std::array<int, 4> pov{-1, -1, -1, -1};
    std::array<uint8_t, PAD_BUTTON_COUNT> buttons{};
};

// The record of a game controller in the XInput layout: buttons in the
// order d-pad up, down, left, right, Start, Back, left stick, right stick,
// LB, RB, -, -, A, B, X, Y (1 when held); triggers 0-255; thumb axes
// -32768..32767 with up positive.
struct PadXInputState {
    std::array<uint8_t, 16> buttons{};
    int leftTrigger = 0, rightTrigger = 0;
    int thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Button bits of a pad: button n (1-based) is 0x10 << (n - 1). A game
// controller gives A, B, X, Y, LB, RB, Back, Start, left stick, right stick
// as buttons 1-10; a joystick gives its button b (0-based) as 0x10 << b.
// Bits 0-3 (directions) stay clear: directions come from the raw record.
int GetPadButtons(int pad);
// 0, or -1 when the pad is not connected (the record then reads neutral).
int GetPadRawState(int pad, PadRawState* state);
// 0 for a game controller, -1 otherwise (the record then reads zero).
int GetPadXInputState(int pad, PadXInputState* state);
int GetPadCount();
// Axis readings whose size is below zone (0..1) of full scale read 0; the
// rest is stretched so that full deflection still reads 1000.
int SetPadDeadZone(int pad, double zone);

// Mouse position in the drawing screen's pixels (through the screen's
// place in the window; may lie outside the screen), and in window pixels.
int GetMousePosition(int* x, int* y);
int GetMouseWindowPosition(int* x, int* y);
// Bit 1 left, 2 right, 4 middle.
int GetMouseButtons();
// Moves the mouse cursor to a point of the drawing screen.
int SetMousePosition(int x, int y);
// Whole wheel steps turned since the last reset (up positive). Fractions of
// smooth wheels add up across events. reset != 0 starts a new count.
int GetMouseWheelSteps(int reset);

struct TouchPoint {
    int64_t id = 0;
    int x = 0, y = 0; // window pixels
};
std::vector<TouchPoint> GetTouchPoints();
// The touch points as scripts see them: point n (from 0) of the list above
// in drawing-screen pixels, mapped as GetMousePosition maps the mouse.
// Returns 0, or -1 (x, y and id untouched) when there is no point n.
int CountTouchPoints();
int GetTouchPoint(int n, int* x, int* y, int64_t* id);

// Replaces every device with states a test sets. Only one may live at a
// time; the devices return when it is destroyed.
class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // A key that goes down also reaches the active text-entry field
    // (platform/text_input.h), with Shift and Ctrl as held here.
    void SetKey(int keyCode, bool held);
    // Text the IME commits, and its composition ("" ends it): start and
    // length in characters mark the clause being converted.
    void TypeText(std::string_view utf8);
    void Compose(std::string_view utf8, int start, int length);
    void ReleaseAllKeys();
    void SetWindowActive(bool active);
    void SetPadConnected(bool connected, bool gameController = true);
    void SetPadButtons(int bits);
    void SetPadRaw(const PadRawState& raw);
    void SetPadXInput(const PadXInputState& xinput);
    void SetMouse(int screenX, int screenY, int buttons);
    void SetMouseWindowPosition(int windowX, int windowY);
    void AddWheelSteps(int steps);
    void SetTouchPoints(std::vector<TouchPoint> points);
};

} // namespace platform
