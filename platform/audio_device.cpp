/*
 * Sends the mixed audio either to an SDL2 device or to a silent sink that the clock drives, and
 * can record whatever gets mixed. OpenAudio picks one output and keeps it in the shared
 * DeviceState until CloseAudio. Both outputs run through Drain, which mixes a block and, while
 * capture is on, appends it under the capture lock. SDL calls Drain from its own thread, while
 * PumpAudioSink calls it from its caller. StartAudioCapture and StopAudioCapture pump first, so
 * sink time from before the call is mixed outside the recording.
 */
#include "platform/audio_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/sound.h"

namespace platform {
namespace {

enum class Output { None, Device, Sink };

struct DeviceState {
    Output output = Output::None;
    SDL_AudioDeviceID device = 0;
    int64_t sinkLastUs = 0;
    // Kept in microseconds times MIX_RATE, so fractions of a frame carry over to the next pump
    // instead of being lost.
    int64_t sinkRemainder = 0;  // microsecond-frames not yet a whole frame
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

// The capture is written from whichever thread drains the mix.
struct Capture {
    std::mutex lock;
    bool on = false;
    std::vector<float> frames;
};

Capture& TheCapture()
{
    // Allocated once and never deleted, so it stays valid however late a drain runs during exit.
    static Capture* capture = new Capture;
    return *capture;
}

constexpr int64_t MAX_UNCAPTURED_PUMP_US = 10'000'000;

bool CaptureOn()
{
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.on;
}

void Drain(float* out, int frames)
{
    MixAudio(out, frames);
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    // Appends every channel of each frame, interleaved as MixAudio wrote them.
    if (c.on) c.frames.insert(c.frames.end(), out, out + static_cast<ptrdiff_t>(frames) * MIX_CHANNELS);
}

void DeviceCallback(void*, Uint8* stream, int bytes)
{
    // SDL asks in bytes, so the request becomes whole frames of float samples over all channels.
    Drain(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * MIX_CHANNELS));
}

bool DummyDriverAsked()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && std::strcmp(driver, "dummy") == 0;
}

bool OpenDevice(DeviceState& s)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogLine(std::string("platform: no audio, playing silently: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = MIX_CHANNELS;
    want.samples = 1024;
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) {
        LogLine(std::string("platform: no audio device, playing silently: ") + SDL_GetError());
        // The subsystem was opened just above, so a failed device open closes it again before
        // falling back to the sink.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A device opens paused; unpausing starts the callbacks.
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

} // namespace

namespace detail {

void OpenAudio()
{
    DeviceState& s = State();
    // Opening twice keeps the first choice.
    if (s.output != Output::None) return;
    if (!IsHeadless() && !DummyDriverAsked() && OpenDevice(s)) {
        s.output = Output::Device;
        return;
    }
    // Falling back resets the sink's clock, so the first pump mixes only time passed since
    // opening.
    s.output = Output::Sink;
    s.sinkLastUs = GetMicrosecondTick();
    s.sinkRemainder = 0;
}

void CloseAudio()
{
    DeviceState& s = State();
    if (s.output == Output::None) return;
    // Mixes the sink's outstanding time before the output goes away.
    PumpAudioSink();
    if (s.output == Output::Device) {
        SDL_CloseAudioDevice(s.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.device = 0;
    }
    s.output = Output::None;
    ReleaseAllSounds();
}

void PumpAudioSink()
{
    DeviceState& s = State();
    if (s.output != Output::Sink) return;
    const int64_t now = GetMicrosecondTick();
    // A clock that went backwards counts as no time.
    int64_t elapsed = std::max<int64_t>(0, now - s.sinkLastUs);
    s.sinkLastUs = now;
    // A test that swaps a fake clock for the real one would otherwise ask
    // for hours of silence at once; nobody hears the sink, and a capture
    // runs on one clock.
    if (!CaptureOn()) elapsed = std::min(elapsed, MAX_UNCAPTURED_PUMP_US);
    // At 48 frames a millisecond, 1001 µs gives 48,048,000 units: 48 frames now, with 48,000 units
    // kept for the next pump.
    const int64_t units = elapsed * MIX_RATE + s.sinkRemainder;
    int64_t frames = units / 1'000'000;
    s.sinkRemainder = units % 1'000'000;
    float block[1024 * MIX_CHANNELS];
    while (frames > 0) {
        // Mixes in chunks of at most 1024 frames, the size of the stack block.
        const int n = static_cast<int>(std::min<int64_t>(frames, 1024));
        Drain(block, n);
        frames -= n;
    }
}

} // namespace detail

void StartAudioCapture()
{
    detail::PumpAudioSink();
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    // Clearing here also resets a vector left moved-from by the previous stop.
    c.frames.clear();
    c.on = true;
}

std::vector<float> StopAudioCapture()
{
    detail::PumpAudioSink();
    Capture& c = TheCapture();
    std::lock_guard<std::mutex> guard(c.lock);
    c.on = false;
    // Moving hands over the recording without copying; the next start clears what is left behind.
    return std::move(c.frames);
}

} // namespace platform
