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
    void LoadByName(int type, int row, const std::string& name);
    void ReleaseSounds(bool all);
    void StopSe(int tag);
    void Update();
    void SizeSlotTables();

    // Per type: entry number -> loaded sound handle.
    std::array<std::map<int, int>, 3> handles;
    // Sounds loaded by name, keyed by DataFolderName + name.
    std::map<std::string, int> loadedByName;

    struct PlayCall {
        int type, index, fade, start, option;
    };
    std::vector<PlayCall> playCalls;
};

extern SoundManager MainSoundManager;
