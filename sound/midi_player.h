#pragma once
// The MIDI library as the game calls it: a table of twelve entries that
// stays empty while the library is not loaded, so every caller skips an
// empty entry. Loading never reads a path of the game: it makes the synth
// and loads a General MIDI SoundFont of the system (platform/midi_synth.h).

struct MidiEntries {
    int (*GGS4OpenDevice)(int device, int window) = nullptr;
    int (*GGS4Play)(int option, int id, int startMs, int fadeInMs, int keyShift) = nullptr;
    int (*GGS4Stop)(int fadeOutMs) = nullptr;
    int (*GGS4Pause)() = nullptr;
    int (*GGS4Restart)() = nullptr;
    int (*GGS4SetMasterTempo)(float tempo) = nullptr;
    int (*GGS4SetMasterVolume)(int volume) = nullptr;
    int (*GGS4GetPlayerStatus)(void* record, int size) = nullptr;
    int (*GGS4AddListFromMemory)(const void* image, int length, int option, int id) = nullptr;
    int (*GGS4DeleteListItem)(int id) = nullptr;
    int (*GGS4ClearList)() = nullptr;
    int (*GGS4GetSmfInformation)(void* record, int size, int id) = nullptr;
};

class MidiPlayer {
public:
    // Empty until Start loads the library.
    MidiEntries entries;

    // Loads the library and fills the entries; false when no SoundFont
    // loads (the entries stay empty and the game runs without MIDI).
    bool Start();
    // GGS4Stop(0), when the library is loaded.
    void Stop();
    // GGS4ClearList, when the library is loaded.
    void ClearList();
    // Empties the entries and drops the library (a fresh program's state).
    void Unload();
    // The playing position in ms (the player status record's third word)
    // and the length of list entry `entry` in ms; 0 while the library is
    // not loaded.
    int PlayerPositionMs() const;
    int SmfLengthMs(int entry) const;
};

// Made on first use.
MidiPlayer& GetMidiPlayer();
