#pragma once
// Placeholder of the sound manager: it records what it was asked to play
// and plays nothing. The sound issue replaces this file in place.
#include <array>
#include <map>
#include <string>
#include <vector>

class SoundManager {
public:
    // type 0 background music, 1 background sound, 2 sound effect;
    // index -1 stops the type.
    void Play(int type, int index, int fade, int start, int option);
    // Plays a file by name; the number to pass to Play, or -10 when there
    // is nothing to start. The stand-in records the call and returns
    // playByNameResult.
    int PlayByName(int type, const std::string& name, int fadeTime, int loop, int volume, int frequency, int start);
    void LoadByName(int type, int row, const std::string& name);
    void ReleaseSounds(bool all);
    void StopSe(int tag);
    void Update();
    void SizeSlotTables();

    // Per type: entry number -> loaded sound handle.
    std::array<std::map<int, int>, 3> handles;
    // Sounds loaded by name, keyed by DataFolderName + name.
    std::map<std::string, int> loadedByName;

    // The playing BGM and BGS: frequency in percent of the base frequency,
    // current volume and whether a fade is changing it, and the file names
    // of sounds played by name (empty for database sounds).
    int bgmFrequency = 100;
    int bgsFrequency = 100;
    int bgmBaseFrequency = 44100;
    int bgsBaseFrequency = 44100;
    int bgmPlayingVolume = 0;
    int bgsPlayingVolume = 0;
    bool bgmFading = false;
    bool bgsFading = false;
    bool bgmVolumeChanged = false;
    bool bgsVolumeChanged = false;
    bool bgmIsMidi = false;
    std::string bgmFileName;
    std::string bgsFileName;

    // Sets the playing BGM's (type 0) or BGS's (1) frequency to percent of
    // its base frequency; MIDI music takes it as the library's tempo.
    void SetFrequencyPercent(int type, int percent);

    // What the stand-in was asked to apply.
    int appliedBgmFrequency = 0;
    int appliedBgsFrequency = 0;
    double midiMasterTempo = 1.0;

    struct PlayCall {
        int type, index, fade, start, option;
    };
    std::vector<PlayCall> playCalls;
    struct PlayByNameCall {
        int type;
        std::string name;
        int fadeTime, loop, volume, frequency, start;
    };
    std::vector<PlayByNameCall> playByNameCalls;
    int playByNameResult = -10;
    // The volume percent of the BGM and BGS as the last Play or PlayByName
    // left it, and the BGS a PlayByName asked for (-3: the one playing).
    std::array<int, 2> volumePercent{100, 100};
    int wantedBgsIndex = -1;

    // Type 0 BGM, 1 BGS. The entry playing (-1 none) and how many entries
    // the sound list holds; the stand-in plays nothing, so position and
    // length are what a test set.
    std::array<int, 2> currentNumber{-1, -1};
    std::array<int, 2> entryCount{0, 0};
    int GetPositionMs(int type) const { return type == 0 || type == 1 ? fakePositionMs[static_cast<size_t>(type)] : 0; }
    int GetLengthMs(int type) const { return type == 0 || type == 1 ? fakeLengthMs[static_cast<size_t>(type)] : 0; }
    // The MIDI list entry of the BGM when it is MIDI music.
    int currentMidiEntry = 0;
    std::array<int, 2> fakePositionMs{};
    std::array<int, 2> fakeLengthMs{};
};

extern SoundManager& MainSoundManager;
