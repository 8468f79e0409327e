#pragma once
// Internal to platform/: the window's message pump hands every SDL event
// to the input devices, which keep the wheel, touch and pad state.
#include <SDL.h>
#include <string_view>

namespace platform::detail {

void HandleInputEvent(const SDL_Event& event);
// Committed text, compositions and editing keys for the active text-entry
// field (platform/text_input.h).
void HandleTextInputEvent(const SDL_Event& event);
// What a scripted input hands the active field in their place: a key that
// went down (a game key code), committed text and a composition.
void DeliverTextInputKey(int keyCode, bool shift, bool ctrl);
void DeliverCommittedText(std::string_view text);
void DeliverComposition(std::string_view text, int start, int length);
// Called after SDL's input subsystems start and before they end.
void OpenInputDevices();
// The debug window's own events (platform/debug_window.h); true when the
// event was its and must reach nobody else.
bool HandleDebugWindowEvent(const SDL_Event& event);
void CloseInputDevices();

} // namespace platform::detail

namespace platform::detail {
// -1 without a scripted input device, else its window-active flag.
int ScriptedWindowActive();
}
