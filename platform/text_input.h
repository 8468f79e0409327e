#pragma once
// The kit's one-line text-entry field: the player types into it through
// SDL's text input, with the system IME's composition shown at the caret,
// edits with the cursor keys, pastes with Ctrl+V, and ends it with Enter
// (confirmed) or Escape (cancelled, when allowed). Fields are handles from
// handle_table.h; the keyboard goes to the field activated last. SDL's text
// input (and with it the IME) runs only while that field exists, so the
// IME never opens during play. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int TEXT_INPUT_TYPING = 0;
constexpr int TEXT_INPUT_CONFIRMED = 1;
constexpr int TEXT_INPUT_CANCELLED = 2;

// 17 pairs of (colour, outline colour), 0xRRGGBB; see SetTextInputColours.
constexpr int TEXT_INPUT_COLOUR_COUNT = 34;
using TextInputColours = std::array<int, TEXT_INPUT_COLOUR_COUNT>;

// A field holding at most maxBytes bytes of UTF-8 (never a character cut
// in two); Escape cancels it only when cancelAllowed is not 0. The four
// further options are accepted for the callers' sake and ignored. A handle,
// or -1 when the maximum is below 1 or no field can be made.
int CreateTextInput(int maxBytes, int cancelAllowed, int option1, int option2, int option3, int option4);
// Gives the field the keyboard and starts SDL's text input; 0 or -1.
int ActivateTextInput(int handle);
// Replaces the content (cut at the last character that fits) and puts the
// caret at its end; 0 or -1.
int SetTextInputContent(int handle, std::string_view utf8);
// TEXT_INPUT_TYPING, _CONFIRMED or _CANCELLED; -1 for a handle that names
// no field. A field that has ended takes no more input.
int GetTextInputStatus(int handle);
// The content, without a pending composition ("" for a bad handle).
std::string GetTextInputContent(int handle);
// Deleting the active field stops SDL's text input; a stale handle is a
// harmless -1.
int DeleteTextInput(int handle);
// Deletes every field (the platform's shutdown).
void DeleteAllTextInputs();
int CountTextInputs();
// Whether the IME's compositions are taken (on by default). Off, only
// committed text reaches a field.
int EnableImeInput(int on);

// Colour pairs, by slot: 0 text, 1 caret, 2 composition underline,
// 3 composition text, 4 background of the clause being converted,
// 5 selected text, 6 selection background, 7-9 candidate list (unused: the
// system IME draws its own), 10-16 reserved. A negative value keeps the
// slot's colour. The outline colour shows when the default font's render
// type has an outline.
int SetTextInputColours(const TextInputColours& colours);
TextInputColours GetTextInputColours();

// Draws the field with the default font, its cell's top left at (x, y) of
// the current render target (no wrap, no clipping): the content, the
// selection, the composition underlined at the caret and, when cursorFlag
// is 1, the caret (2 px wide, one font height tall, shown 500 ms and
// hidden 500 ms from the last edit). For the active field the IME's
// candidate list is placed beside the caret. 0, or -1 for a bad handle.
int DrawTextInput(int x, int y, int handle, int cursorFlag);

} // namespace platform
