#pragma once
// Placeholder of the MIDI player: silent until the sound issue lands.
// Nothing is ever loaded by path.
class MidiPlayer {
public:
    // False when the player cannot start (then the game runs without MIDI).
    bool Start() { return true; }
    void Stop() {}
    void ClearList() {}
    // The playing position in ms (the player status record's third int)
    // and the length of list entry `entry` in ms.
    int PlayerPositionMs() const { return fakePositionMs; }
    int SmfLengthMs(int) const { return fakeLengthMs; }
    int fakePositionMs = 0;
    int fakeLengthMs = 0;
};

// Made on first use.
MidiPlayer& GetMidiPlayer();
