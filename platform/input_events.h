#pragma once
// Internal to platform/: the window's message pump hands every SDL event
// to the input devices, which keep the wheel, touch and pad state.
#include <SDL.h>

namespace platform::detail {

void HandleInputEvent(const SDL_Event& event);
// Called after SDL's input subsystems start and before they end.
void OpenInputDevices();
void CloseInputDevices();

} // namespace platform::detail

namespace platform::detail {
// -1 without a scripted input device, else its window-active flag.
int ScriptedWindowActive();
}
