// Sound decoders on arbitrary bytes: Ogg Vorbis, Ogg Opus, WAVE and MP3 are
// told apart by content, so one target reaches all four. The first byte
// picks storage, looping and pitch; the rest is the file image, loaded,
// played for a bounded time and released.
#include "platform/sound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t settings = data[0];
    platform::ChooseSoundStorage(settings & 1 ? 2 : 0);
    const int h = platform::LoadSoundFromFileImage(data + 1, static_cast<int64_t>(size - 1), 3, -1);
    platform::ChooseSoundStorage(0);
    if (h == -1) return 0;
    if (h <= 0 || platform::GetSoundLengthMs(h) < 0) __builtin_trap();
    if (settings & 4) platform::SetSoundFrequency(platform::GetSoundFrequency(h) * 3 / 2, h);
    platform::SetSoundLoopReturnSample(settings >> 4, h);
    platform::PlaySoundHandle(h, settings & 2 ? platform::SOUND_PLAY_LOOP : platform::SOUND_PLAY_ONCE, 1);
    std::vector<float> out(4096 * 2);
    for (int i = 0; i < 24 && platform::IsSoundPlaying(h) == 1; ++i) platform::MixAudio(out.data(), 4096);
    for (float v : out)
        if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
    platform::ReleaseSoundHandle(h);
    return 0;
}
