#pragma once

namespace platform {

// Headless runs (tests, CI, the demo without a display) draw offscreen,
// play no sound and never wait for a person: dialogs print their text and
// return their default answer at once. On when ZORV_HEADLESS=1 or
// SDL_VIDEODRIVER=offscreen is set, or when a test switches it on.
bool IsHeadless();
void SetHeadless(bool on);

} // namespace platform
