#pragma once
// Placeholder of the MIDI player: silent until the sound issue lands.
// Nothing is ever loaded by path.
class MidiPlayer {
public:
    // False when the player cannot start (then the game runs without MIDI).
    bool Start() { return true; }
    void Stop() {}
    void ClearList() {}
};

// Made on first use.
MidiPlayer& GetMidiPlayer();
