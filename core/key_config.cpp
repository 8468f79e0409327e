/*
 * Maps the script codes of keys and pad buttons to the stored key configuration and back, names
 * them for display, and scans the current input for a pressed key or button. A keyboard code is
 * key + 100 and is stored as is; a pad code is stored as its bit in the pad button mask, from
 * PadBitsOfCode, and only codes 301-315 are read back from bits. The scans read Input.Keys,
 * Input.PrevKeys and Input.PadButtons, so they see what the last PollInput left.
 */
#include "core/key_config.h"

#include <array>
#include <string>

#include "core/error_message.h"
#include "core/input_settings.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "messages/system_message.h"

namespace {

// Keyboard codes cover keys 0-255; pad codes 301-320 can be set, but only 301-315 are read back
// from bits or scanned.
constexpr int KEY_CODE_FIRST = 100;
constexpr int KEY_CODE_LAST = 355;
constexpr int PAD_CODE_FIRST = 301;
constexpr int PAD_CODE_READABLE_LAST = 315;
constexpr int PAD_CODE_LAST = 320;
// The scan stops here: arrows and the keys beyond never answer a
// "press any key" wait, as the games expect.
constexpr int SCAN_LAST_KEY = 146;

// Pointers to the settings fields in button order, so a button number indexes them; with a const
// State they point to const.
template <class State>
auto KeyFields(State& s)
{
    return std::array{&s.decideKey, &s.cancelKey, &s.subKey};
}
template <class State>
auto PadFields(State& s)
{
    return std::array{&s.decidePadButton, &s.cancelPadButton, &s.subPadButton};
}

// Keys the keyboard scan never reports, even when newly held.
bool IsGameOrModifierKey(int k)
{
    switch (k) {
    case keycode::ESCAPE:
    case keycode::BACKSPACE:
    case keycode::ENTER:
    case keycode::LEFT_SHIFT:
    case keycode::RIGHT_SHIFT:
    case keycode::SPACE:
    case keycode::CAPS_LOCK:
    case keycode::KANA:
        return true;
    default:
        return false;
    }
}

} // namespace

int PadBitsOfCode(int code)
{
    // Codes 301-317 each take one bit, shifted up from 0x10: 301 gives 0x10, 305 gives 0x100 and
    // 317 gives 0x100000.
    if (code >= PAD_CODE_FIRST && code <= 317) return 0x10 << (code - PAD_CODE_FIRST);
    switch (code) {
    case 318: return 0x400;
    case 319: return 0x2000;
    case 320: return 0x400000;
    default: return 0;
    }
}

void SetKeyConfig(int code, int button, bool keyboard, InputSettings* state)
{
    InputSettings& s = state ? *state : SystemInputSettings;
    int32_t value = 0;
    if (keyboard) {
        if (code < KEY_CODE_FIRST || code > KEY_CODE_LAST) {
            if (TestPlay)
                ShowErrorMessage(SystemMessage("ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"), "", "");
            return;
        }
        value = code;
    } else {
        value = PadBitsOfCode(code);
        if (value == 0) {
            if (TestPlay)
                ShowErrorMessage(SystemMessage("ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました"), "", "");
            return;
        }
    }
    // Checked after the code, so an invalid code is reported even when the button number is also
    // bad.
    if (button < 0 || button > 2) return;
    auto fields = keyboard ? KeyFields(s) : PadFields(s);
    int32_t& target = *fields[static_cast<size_t>(button)];
    // Keeps the three values of one set distinct by swapping: with decide 128 and cancel 144,
    // assigning 144 to decide leaves cancel at 128 and decide at 144.
    for (size_t other = 0; other < 3; ++other) {
        if (other != static_cast<size_t>(button) && *fields[other] == value) *fields[other] = target;
    }
    target = value;
}

int GetKeyConfig(int button, bool keyboard, const InputSettings* state)
{
    if (button < 0 || button > 2) return 0;
    const InputSettings& s = state ? *state : SystemInputSettings;
    if (keyboard) return *KeyFields(s)[static_cast<size_t>(button)];
    const int32_t bits = *PadFields(s)[static_cast<size_t>(button)];
    // Only an exact match counts, so a mask of several buttons, or a bit such as code 320's
    // 0x400000, reads back as 0.
    for (int code = PAD_CODE_FIRST; code <= PAD_CODE_READABLE_LAST; ++code)
        if (bits == PadBitsOfCode(code)) return code;
    return 0;
}

std::string GetKeyConfigName(int button, bool keyboard)
{
    if (button < 0 || button > 2) return {};
    if (keyboard) return GetKeyName(GetKeyConfig(button, true) - KEY_CODE_FIRST);
    const int code = GetKeyConfig(button, false);
    if (code == 0) return {};
    // The button number is the code less 300: code 305 gives ボタン5 through SystemMessage.
    return SystemMessage("ボタン" + std::to_string(code - 300));
}

std::string GetKeyName(int key)
{
    static constexpr const char* LETTERS_Q = "QWERTYUIOP";
    static constexpr const char* LETTERS_A = "ASDFGHJKL";
    static constexpr const char* LETTERS_Z = "ZXCVBNM";
    static constexpr const char* KEYPAD[] = {"Num 7", "Num 8", "Num 9", "Num -", "Num 4", "Num 5", "Num 6",
                                             "Num +", "Num 1", "Num 2", "Num 3", "Num 0", "Num ."};
    if (key >= 2 && key <= 10) return std::string(1, static_cast<char>('0' + key - 1));
    if (key >= 16 && key <= 25) return std::string(1, LETTERS_Q[key - 16]);
    if (key >= 30 && key <= 38) return std::string(1, LETTERS_A[key - 30]);
    if (key >= 44 && key <= 50) return std::string(1, LETTERS_Z[key - 44]);
    if (key >= 59 && key <= 68) {
        // Appended, not `"F" + std::to_string(...)`: gcc 12 at -O3 warns of
        // an impossible overlap in that operator's inlined copy.
        std::string name = "F";
        name += std::to_string(key - 58);
        return name;
    }
    if (key >= 71 && key <= 83) return KEYPAD[key - 71];
    switch (key) {
    case 1: return "ESC";
    case 11: return "0";
    case 12: return "-";
    case 14: return "BS";
    case 15: return "TAB";
    case 26: return "[";
    case 27: return "]";
    case 28: return "Enter";
    case 29: return SystemMessage("左Ctrl");
    case 39: return SystemMessage(";");
    case 42: return SystemMessage("左Shift");
    case 43:
    case 125: return "\\";
    case 51: return SystemMessage(",");
    case 52: return ".";
    case 53: return "/";
    case 54: return SystemMessage("右Shift");
    case 55: return "Num *";
    case 56: return SystemMessage("左Alt");
    case 57: return "SPACE";
    case 58: return "Caps";
    case 69: return "NumLock";
    case 70: return "Scroll";
    case 87: return "F11";
    case 88: return "F12";
    case 144: return "^";
    case 145: return "@";
    case 146: return SystemMessage(":");
    case 156: return "Num Enter";
    case 157: return SystemMessage("右Ctrl");
    case 181: return "Num /";
    case 184: return SystemMessage("右Alt");
    case 197: return "Pause";
    case 199: return "HOME";
    case 200: return SystemMessage("↑");
    case 201: return "PageUp";
    case 203: return SystemMessage("←");
    case 205: return SystemMessage("→");
    case 207: return "END";
    case 208: return SystemMessage("↓");
    case 209: return "PageDown";
    case 211: return "DEL";
    default: return "???";
    }
}

// remember: report a held key once, remembering it in *last; newOnly: only
// keys not held at the previous poll. A code 100-355 tests that one key.
int ScanKeyboardCode(bool remember, bool newOnly, int* last, int code)
{
    if (remember) *last = 0;
    // A single-key test only reports whether Keys holds exactly 1 at that key.
    if (code >= KEY_CODE_FIRST && code <= KEY_CODE_LAST)
        return Input.Keys[static_cast<size_t>(code - KEY_CODE_FIRST)] == 1 ? code : 0;
    for (int k = 2; k <= SCAN_LAST_KEY; ++k) {
        if (Input.Keys[static_cast<size_t>(k)] != 1 || IsGameOrModifierKey(k)) continue;
        if (remember || newOnly) {
            // Keys already held at the previous poll are passed over, so a key held through a wait
            // is not reported again.
            if (k == *last || Input.PrevKeys[static_cast<size_t>(k)] != 0) continue;
            *last = remember ? k : 0;
        }
        return k + KEY_CODE_FIRST;
    }
    *last = 0;
    return 0;
}

int ScanPadButtonCode(bool remember, bool newOnly, int* last, int code)
{
    // With neither remember nor newOnly, *last is cleared so a held button is reported on every
    // call.
    if (!remember && !newOnly) *last = 0;
    auto decide = [&](int padCode) {
        // The same button as *last gives 0, so a remembered button is reported once while it stays
        // held; with newOnly alone, *last is cleared again after each report.
        if (padCode == *last) return 0;
        *last = remember ? padCode : 0;
        return padCode;
    };
    if (code >= PAD_CODE_FIRST && code <= PAD_CODE_READABLE_LAST) {
        if (!(Input.PadButtons & PadBitsOfCode(code))) {
            *last = 0;
            return 0;
        }
        return decide(code);
    }
    // Code 300 and codes 316-320 always give 0; any other code, 0 included, scans all readable
    // buttons.
    if (code == 300 || (code > PAD_CODE_READABLE_LAST && code <= PAD_CODE_LAST)) {
        *last = 0;
        return 0;
    }
    for (int padCode = PAD_CODE_FIRST; padCode <= PAD_CODE_READABLE_LAST; ++padCode)
        if (Input.PadButtons & PadBitsOfCode(padCode)) return decide(padCode);
    *last = 0;
    return 0;
}
