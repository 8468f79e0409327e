#pragma once
// Standard MIDI Files for tests and the demo, written from the file format:
// a header chunk, then track chunks of delta-timed events.
#include <cstdint>
#include <vector>

namespace gamekit {

struct MidiNote {
    int64_t tick = 0;
    int64_t length = 0;
    int channel = 0;  // 0-based: 9 is the drums' channel 10
    int key = 69;     // A4
    int velocity = 100;
};

struct MidiTempo {
    int64_t tick = 0;
    double bpm = 120.0;
};

struct MidiSong {
    int format = 1;  // 0: one track; 1: a tempo track, then one track of notes
    // Ticks per quarter note; with smpteFps (24, 25, 29 or 30) ticks per frame.
    int division = 480;
    int smpteFps = 0;
    std::vector<MidiTempo> tempos;
    std::vector<MidiNote> notes;
    // A program change at tick 0 for each channel that plays, when 0 or more.
    int program = 0;
    // Where every track ends; below 0, the last note's end.
    int64_t endTick = -1;
    // Repeated channel statuses are left out, as writers usually do.
    bool runningStatus = true;
};

std::vector<uint8_t> WriteMidiFile(const MidiSong& song);

// A variable-length quantity: seven bits a byte, most significant first.
std::vector<uint8_t> MidiVlq(uint32_t value);

} // namespace gamekit
