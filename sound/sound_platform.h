#pragma once
// The mixer and MIDI calls the sound manager makes, as one table of
// entries. The running game fills it with the platform's own functions;
// tests put recording functions in its place to see every call in order.
#include <cstdint>

struct SoundPlatformCalls {
    int (*IgnoreSoundLoopTags)(int ignore);
    int (*ChooseSoundStorage)(int storage);
    int (*LoadSoundFromFileImage)(const void* image, int64_t length, int bufferCount, int unionHandle);
    int (*GetSoundFrequency)(int handle);
    int (*SetSoundFrequency)(int hz, int handle);
    int (*SetSoundVolume)(int volume, int handle);
    int (*PlaySoundHandle)(int handle, int playType, int fromTop);
    int (*StopSoundHandle)(int handle);
    int (*SeekSound)(int milliseconds, int handle);
    int (*SetSoundLoopReturnMs)(int milliseconds, int handle);
    int (*SetSoundLoopReturnSample)(int64_t sample, int handle);
    int (*SetSoundLoopJumpSample)(int64_t sample, int handle);
    int (*IsSoundPlaying)(int handle);
    int (*DuplicateSound)(int handle, int bufferCount);
    int (*ReleaseSoundHandle)(int handle);
    int (*ReleaseAllSounds)();
    int64_t (*GetSoundPositionMs)(int handle);
    int64_t (*GetSoundLengthMs)(int handle);
};

// The platform's own entries.
SoundPlatformCalls PlatformSoundCalls();
// What the sound manager calls; starts as PlatformSoundCalls().
SoundPlatformCalls& GetSoundPlatform();
