/*
 * Builds the sound call table from the platform functions and keeps one shared copy for the sound
 * manager. PlatformSoundCalls returns a new table on every call. GetSoundPlatform returns a
 * reference to a single static table, so entries swapped into it stay in force for every later
 * caller until they are put back.
 */
#include "sound/sound_platform.h"

#include "platform/sound.h"

SoundPlatformCalls PlatformSoundCalls()
{
    SoundPlatformCalls c{};
    c.IgnoreSoundLoopTags = platform::IgnoreSoundLoopTags;
    c.ChooseSoundStorage = platform::ChooseSoundStorage;
    c.LoadSoundFromFileImage = platform::LoadSoundFromFileImage;
    c.GetSoundFrequency = platform::GetSoundFrequency;
    c.SetSoundFrequency = platform::SetSoundFrequency;
    c.SetSoundVolume = platform::SetSoundVolume;
    c.PlaySoundHandle = platform::PlaySoundHandle;
    c.StopSoundHandle = platform::StopSoundHandle;
    c.SeekSound = platform::SeekSound;
    c.SetSoundLoopReturnMs = platform::SetSoundLoopReturnMs;
    c.SetSoundLoopReturnSample = platform::SetSoundLoopReturnSample;
    c.SetSoundLoopJumpSample = platform::SetSoundLoopJumpSample;
    c.IsSoundPlaying = platform::IsSoundPlaying;
    c.DuplicateSound = platform::DuplicateSound;
    c.ReleaseSoundHandle = platform::ReleaseSoundHandle;
    c.ReleaseAllSounds = platform::ReleaseAllSounds;
    c.GetSoundPositionMs = platform::GetSoundPositionMs;
    c.GetSoundLengthMs = platform::GetSoundLengthMs;
    return c;
}

SoundPlatformCalls& GetSoundPlatform()
{
    // Filled from PlatformSoundCalls on the first call only; every later call returns the same
    // object.
    static SoundPlatformCalls calls = PlatformSoundCalls();
    return calls;
}
