#pragma once
// The key configuration of the three game buttons (decide, cancel, sub),
// the codes by which scripts name keys (100-355: key + 100) and pad buttons
// (301-320), the display names of both, and the "press any key" scans.
#include <string>

struct InputSettings;

// Button numbers.
inline constexpr int KEY_CONFIG_DECIDE = 0;
inline constexpr int KEY_CONFIG_CANCEL = 1;
inline constexpr int KEY_CONFIG_SUB = 2;

// Assigns a keyboard code (keyboard set) or a pad code to a button of
// state (the running game's, SystemInputSettings, when null). A value
// another button holds moves the target's old value to that button. An invalid code changes nothing and
// is reported in test play only.
void SetKeyConfig(int code, int button, bool keyboard, InputSettings* state = nullptr);
// The keyboard code, or the pad code 301-315 of the stored bits (0 for any
// other bits or button number).
int GetKeyConfig(int button, bool keyboard, const InputSettings* state = nullptr);
std::string GetKeyConfigName(int button, bool keyboard);
// The display name of a key code 0-255; "???" for keys without one.
std::string GetKeyName(int key);

// The bit of pad code 301-320 in the pad button mask, 0 for other codes.
int PadBitsOfCode(int code);

// The first newly held key of 2-146 (game buttons and modifiers skipped)
// as a keyboard code, or the test of one given code; see the .cpp.
int ScanKeyboardCode(bool remember, bool newOnly, int* last, int code);
int ScanPadButtonCode(bool remember, bool newOnly, int* last, int code);
