#pragma once
// Sounds: our own mixer over one SDL2 output (48 kHz, stereo float), with
// decoders for Ogg Vorbis, Ogg Opus, WAVE and MP3. One handle is one voice:
// its own position, volume, pitch and loop points. Duplicates share the
// decoded frames or the compressed image of the sound they copy.
//
// Every call is for the main thread; the mixer runs in the device's
// callback thread and sees changes through one short lock. Calls on a
// released handle do nothing (IsSoundPlaying gives -1 for them).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int MIX_RATE = 48000;
constexpr int MIX_CHANNELS = 2;

// PlaySoundHandle's play types.
constexpr int SOUND_PLAY_ONCE = 1;
constexpr int SOUND_PLAY_LOOP = 3;

// Storage for the sounds loaded next: 0 decodes the whole sound at load
// (short effects start at once), 2 keeps the compressed image and decodes
// while playing (music). 1 counts as 0, 3 and above as 2.
int ChooseSoundStorage(int storage);
int GetSoundStorage();
// Recorded for the sounds to come; the program reads loop tags itself.
int IgnoreSoundLoopTags(int ignore);

// Makes a sound of a file image (the bytes are copied). The decoder is
// chosen by content; anything but Ogg Vorbis, Ogg Opus, WAVE or MP3, and
// any image that does not decode, gives -1. bufferCount and unionHandle
// are accepted for the callers' sake and ignored.
int LoadSoundFromFileImage(const void* image, int64_t length, int bufferCount = 1, int unionHandle = -1);
// Takes the bytes of a file (no copy); stream keeps the image and decodes
// while playing, as storage 2 does. -1 as LoadSoundFromFileImage.
int LoadSoundFromBytes(std::vector<uint8_t> bytes, bool stream);
// A new voice sharing the sound's data, with its volume, frequency and loop
// points but a position of 0; -1 when the handle names nothing.
int DuplicateSound(int handle, int bufferCount = 1);

// Playback rate in Hz (the native rate until changed); -1 for no sound.
int GetSoundFrequency(int handle);
// Hz, -1 = native. Playback runs at Hz / native (pitch and speed together).
// Other values of 0 or less leave the rate as it is; the rest is clamped
// to native / 16 .. native x 16.
int SetSoundFrequency(int hz, int handle);
// 0..255 (larger values play as 255). The gain is (v / 255)^2, or
// (min(v, 100) / 100)^2 under the legacy curve; changes glide over 5 ms.
int SetSoundVolume(int volume, int handle);
int UseLegacyVolumeCurve(int on);
bool UsesLegacyVolumeCurve();
// The gain of volume 0..255 under the curve in use.
float SoundVolumeGain(int volume);

// playType SOUND_PLAY_ONCE or SOUND_PLAY_LOOP. From the top, a playing
// voice restarts; otherwise play goes on from where a stop or SeekSound
// left it.
int PlaySoundHandle(int handle, int playType, int fromTop);
// Stops; the position stays where it was.
int StopSoundHandle(int handle);
// Moves the position (native samples of milliseconds).
int SeekSound(int milliseconds, int handle);
// Loop points in the file's own samples (Opus counts at 48 kHz). A looping
// play that reaches the jump point (or the end) goes on at the return
// point. A return point at or past the jump point or the length counts as
// 0; a jump point of 0 or less or past the length counts as the end.
int SetSoundLoopReturnMs(int milliseconds, int handle);
int SetSoundLoopReturnSample(int64_t sample, int handle);
int SetSoundLoopJumpSample(int64_t sample, int handle);
// 1 playing, 0 not, -1 for a handle that names no sound.
int IsSoundPlaying(int handle);
// Source samples at the native rate, in milliseconds, whatever the pitch.
int64_t GetSoundPositionMs(int handle);
int64_t GetSoundLengthMs(int handle);
int ReleaseSoundHandle(int handle);
// Every sound, duplicates included.
int ReleaseAllSounds();
int CountSoundHandles();

// Renders frames of the mix (interleaved stereo float at MIX_RATE) and
// advances every playing voice; with no device this is the only output.
void MixAudio(float* out, int frames);

// A stream input for sources that make their own frames (MIDI, movies):
// pull is called from the mixer's thread for stereo float frames at
// MIX_RATE and returns how many it wrote; the rest of the block is silent.
using AudioStreamPull = std::function<int64_t(float* out, int64_t frames)>;
int OpenAudioStream(AudioStreamPull pull);
int SetAudioStreamGain(int stream, float gain);
// Once this returns, pull is never called again.
int CloseAudioStream(int stream);

// What a file image holds, without making a sound of it.
struct SoundFileInfo {
    std::string format;  // "Ogg Vorbis", "Ogg Opus", "WAVE", "MP3"
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    int64_t LengthMs() const { return sampleRate > 0 ? frames * 1000 / sampleRate : 0; }
};
bool ReadSoundFileInfo(const void* image, int64_t length, SoundFileInfo& info);

// Keeps a copy of everything the device (or the silent sink) plays from
// now on, until StopAudioCapture hands it over (interleaved stereo float).
void StartAudioCapture();
std::vector<float> StopAudioCapture();

} // namespace platform
