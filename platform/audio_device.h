#pragma once
// The output that drains the mix: the SDL2 audio device, or, headless, with
// SDL_AUDIODRIVER=dummy or without a sound card, a silent sink that pulls
// MIX_RATE frames a second of the platform clock (48 per millisecond of a
// fake clock), so playback advances and ends as it would on a device.
// window.cpp opens it in StartUp and closes it in ShutDown.

namespace platform::detail {

void OpenAudio();
void CloseAudio();
// Mixes the time the clock has moved since the last pump into the silent
// sink; does nothing while a device (or nothing) is open. Every sound call
// and the message pump run it first, so sound changes land at their time.
void PumpAudioSink();

} // namespace platform::detail
