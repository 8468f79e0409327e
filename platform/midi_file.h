#pragma once
// Standard MIDI Files (formats 0 and 1, quarter-note or SMPTE division):
// our own reader, so that the synth only ever sees files we checked, and the
// tempo map that turns ticks into milliseconds and back (the synth reports
// ticks only). Game data is untrusted: every length is checked against the
// bytes of its chunk before it is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MidiTempoChange {
    int64_t tick = 0;
    int64_t microsecondsPerQuarter = 0;
};

struct MidiFileInfo {
    int format = 0;
    int trackCount = 0;
    // Ticks per quarter note, or with SMPTE timing ticks per frame.
    int division = 0;
    // 0 for quarter-note timing; else 24, 25, 29 (29.97 drop frame) or 30.
    int smpteFps = 0;
    // In tick order; before the first one a song runs at 120 BPM. SMPTE
    // timing has none (its tempo events do not count).
    std::vector<MidiTempoChange> tempoChanges;
    // The tick of the last event of any track.
    int64_t lengthTicks = 0;

    double TickToMs(int64_t tick) const;
    // The first tick at or after ms.
    int64_t MsToTick(double ms) const;
    int64_t LengthMs() const { return static_cast<int64_t>(TickToMs(lengthTicks)); }
};

// False, with the reason in error, for anything but a well-formed file.
bool ReadMidiFile(const uint8_t* data, size_t size, MidiFileInfo& info, std::string* error = nullptr);

// The file as the synth takes it. The synth knows quarter-note timing only,
// so an SMPTE file gets a quarter-note division and one fixed tempo that
// give the same ticks per second, and its own tempo events become text
// events; other files come back as they are. Only for files ReadMidiFile
// accepted.
std::vector<uint8_t> MidiFileForSynth(const uint8_t* data, size_t size, const MidiFileInfo& info);

} // namespace platform
