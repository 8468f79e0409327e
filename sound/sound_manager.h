#pragma once
// The sound manager: every sound the running game has loaded, and the
// playback state of its background music (BGM), background sounds (BGS)
// and sound effects (SE). Play sets a sound up; Update, once a frame,
// runs the cross-fades and the sound-effect list. MIDI music goes to the
// MIDI library's one player (sound/midi_player.h); everything else is a
// sound of the mixer (sound/sound_platform.h).
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

constexpr int SOUND_BGM = 0;
constexpr int SOUND_BGS = 1;
constexpr int SOUND_SE = 2;
// PlayByName's result when nothing more is to be played.
constexpr int PLAY_BY_NAME_DONE = -10;
// Rows appended to each sound list for sounds played by file name.
constexpr int SPARE_SOUND_ROWS = 10;
// Loop tags count only when they start in the first bytes of a file.
constexpr int LOOP_TAG_WINDOW = 1000;

// The fields of the system state the manager reads and writes; the game
// world registers where they live (SetSoundStateHook). Until then they
// point at a record of the manager's own.
struct SoundStateFields {
    int32_t* currentBgmIndex;
    int32_t* currentBgsIndex;
    int32_t* bgmMasterVolume;
    int32_t* bgsMasterVolume;
    int32_t* seMasterVolume;
    std::string* currentBgmName;
    std::string* currentBgsName;
    int32_t* currentBgmVolume;
    int32_t* currentBgmTempo;
    int32_t* currentBgmLoopMs;
    int32_t* currentBgsVolume;
    int32_t* currentBgsFrequency;
    int32_t* currentBgsLoopMs;
};
using SoundStateHook = SoundStateFields (*)();
void SetSoundStateHook(SoundStateHook hook);
SoundStateFields GetSoundStateFields();

// One pending or playing sound effect. handle -1 is a delayed stop; delay
// is -1 once the sound plays.
struct SeEntry {
    int handle = 0;
    int delay = 0;
    int channel = 0;
};

// Shared by every manager of the process (constructing, resetting or
// destroying one empties the name caches).
struct SoundSharedState {
    // [0] BGM and BGS, [1] SE; DataFolderName + name -> sound (0 = looked
    // up, not loaded).
    std::array<std::map<std::string, int>, 2> SoundNameCache;
    bool MidiPaused = false;
    int CurrentBgmBaseVolume = 0;
    int CurrentBgsBaseVolume = 0;
    int LastByNameVolume = 0;
};
SoundSharedState& GetSoundShared();
extern SoundSharedState& SoundShared;
// Back to a fresh program's values (the spare cursors live with the
// start-up values).
void ResetSoundSharedState();

// The loop points a sound file's tags give, in samples: LOOPSTART= and
// LOOPLENGTH= followed by digits, counted when the tag starts in the first
// LOOP_TAG_WINDOW bytes; the last of each wins. 0 = no such tag (or 0).
struct LoopTagPoints {
    int start = 0;
    int end = 0;  // start + length
};
LoopTagPoints FindLoopTags(const uint8_t* image, int64_t length);

class SoundManager {
public:
    // A new manager starts with empty name caches. Copies are plain: the
    // platform's sounds are deleted by whoever ends the manager's use (the
    // title set-up, the end of the frame loop, shut-down), never by a
    // manager going away, since at static destruction the mixer may
    // already be gone.
    SoundManager();

    bool SizeSlotTables();
    bool Reset();
    // type 0 BGM, 1 BGS, 2 SE; index -1 stops; for an SE, fade is the
    // delay in frames and channel picks the voice.
    void Play(int type, int index, int fade, int start, int channel);
    void Update();
    void StopSe(int channel);
    bool LoadByIndex(int type, int index);
    void LoadByName(int type, int spareIndex, const std::string& name);
    void ReadLoopTags(int handle, const uint8_t* image, int64_t length);
    void ReleaseSound(int type, int handle);
    bool UnloadByIndex(int type, int index);
    bool ReleaseSounds(bool all);
    void PreloadMidi();
    int PlayByName(int type, int fade, int loopValue, int volume, int tempo, int start, const std::string& name);

    // What other parts change while a sound plays; the next Update takes
    // the volumes over.
    // A new volume percent of the running BGM or BGS: glides over 3 frames
    // unless a fade runs.
    void SetVolumePercent(int type, int percent);
    // A new BGM or BGS master volume (stored at 0 or more), applied at the
    // next update.
    void SetMasterVolume(int type, int master);
    // After the map started its music: no fade, the by-name volume or the
    // base volume straight away.
    void ApplyVolumeWithoutFade(int type);
    // Frequency (BGM: tempo) percent, applied at once.
    void SetFrequencyPercent(int type, int percent);

    // Position and length in ms of the current sampled BGM (0) or BGS (1).
    int GetPositionMs(int type) const;
    int GetLengthMs(int type) const;

    std::array<std::map<int, int>, 3> soundHandles;
    std::map<int, int> baseFrequency;
    std::map<int, int> loopStartSample;
    std::map<int, int> loopEndSample;
    int previousBgmHandle = 0, previousBgsHandle = 0;
    int currentBgmHandle = 0, currentBgsHandle = 0;
    int bgmFadeFramesLeft = -1, bgsFadeFramesLeft = -1;
    int bgmFadeDuration = -1, bgsFadeDuration = -1;
    int bgmVolume = 100, bgsVolume = 100;
    int bgmTempo = 100, bgsFrequency = 100;
    int bgmFadeOutVolume = 0, bgsFadeOutVolume = 0;
    int bgmFadeInFrom = 0, bgsFadeInFrom = 0;
    std::list<SeEntry> seEntries;
    std::vector<int> midiFlags;
    bool currentBgmIsMidi = false, previousBgmIsMidi = false;
    bool midiPrepared = false;
    int midiListId = 0;
    std::vector<int> byNameSeHandles;
    double volumeScale = 2.5;

    // The handle held by entry index of the type's list (0 = none).
    int HandleAt(int type, int index) const;

private:
    void PlayBgm(int index, int fade, int start);
    void PlayBgs(int index, int fade, int start);
    void PlaySe(int index, int delay, int channel);
    void UpdateBgm();
    void UpdateBgs();
    void UpdateSe();
    int PlatformVolume(int64_t level) const;
    void SetMidiVolume(double m);
};

// Plays SE entry index (delay 0, channel -1) when it names a file.
void PlaySystemSe(int index);

// The spare rows of each sound list start after the game's own rows of the
// loaded system database (never at a negative row), none given out yet.
void StartSpareSoundRows();

extern SoundManager& MainSoundManager;
