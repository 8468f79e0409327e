#pragma once
// The MIDI library: one FluidSynth synth at the mixer's rate with a General
// MIDI SoundFont, a list of songs by id and one player. It renders into a
// stream input of the mixer, so songs advance with the rendered samples
// (offline through MixAudio as on a device, and under a fake clock).
//
// Every call is for the main thread; the mixer's thread renders under the
// library's lock, which the main thread holds to replace or delete a
// player. Until LoadMidiSynth succeeds every call does nothing and gives -1.
#include <string>
#include <vector>

namespace platform {

// Where the SoundFont comes from, first that loads wins: ZORV_SOUNDFONT
// from the environment, then Debian's General MIDI alternative, TimGM6mb
// and FluidR3_GM. Never a path of the game.
std::vector<std::string> DefaultSoundFontSearchList();
// Replaces the list for the loads to come; empty brings the default back.
void SetSoundFontSearchList(std::vector<std::string> paths);

// Makes the synth and loads the SoundFont; false when none loads. Loading
// twice keeps the first.
bool LoadMidiSynth();
bool IsMidiSynthLoaded();
// Closes the device, forgets every song and deletes the synth.
void UnloadMidiSynth();

// The library's entries. Records are int32 words; nothing is written past
// size.
// Opens the stream input (the device number is ignored).
int MidiOpenDevice(int device, int window);
// Copies the file; the same id replaces. A file the reader refuses is not
// added (-1).
int MidiAddListFromMemory(const void* image, int length, int option, int id);
// A song already playing keeps its copy.
int MidiDeleteListItem(int id);
// Forgets every song and stops; works on the list alone once the device
// is closed.
int MidiClearList();
// Replaces the playing song and starts at startMs of song time; the song
// loops from its first tick. keyShift transposes every channel but the
// drums' (channel 10) by semitones, clamped to -24..24. An absent id stops.
int MidiPlay(int option, int id, int startMs, int fadeInMs, int keyShift);
// Stops with all notes off; the position goes back to 0.
int MidiStop(int fadeOutMs);
// Freezes at the current tick with the notes off; MidiRestart resumes
// there (and does nothing when not paused).
int MidiPause();
int MidiRestart();
// 1.0 is the song's own tempo; clamped to 0.1..10, NaN or <= 0 ignored.
// Persists across songs.
int MidiSetMasterTempo(float tempo);
// The game's unit: a volume percent p is sent as (p - 110) x 1.27, with
// the part below -110 halved (below 0 on the legacy volume curve of
// UseLegacyVolumeCurve); -12 is 100 %. <= -127 is silent; otherwise the
// gain is that of the mixer's curve for the same percent (at most 1.0),
// so MIDI sounds as loud as sampled music at one setting. Persists across
// songs.
int MidiSetMasterVolume(int volume);
// [0] 0 stopped, 1 playing, 2 paused; [2] position in ms of song time;
// [3] the song id; other words 0.
int MidiGetPlayerStatus(void* record, int size);
// [1] the length in ms (0 for an absent id); other words 0.
int MidiGetSmfInformation(void* record, int size, int id);

namespace detail {
// The platform's end: the stream input closes and the player goes, so
// nothing renders after it. The song list stays.
void CloseMidiDevice();
} // namespace detail

} // namespace platform
