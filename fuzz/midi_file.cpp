// The MIDI file reader on arbitrary bytes. A file it accepts must convert
// for the synth into a file it accepts again, with the same length and
// timing, and its tempo map must give finite times both ways.
#include "platform/midi_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::MidiFileInfo info;
    if (!platform::ReadMidiFile(data, size, info)) return 0;
    const double length = info.TickToMs(info.lengthTicks);
    if (!std::isfinite(length) || length < 0) __builtin_trap();
    if (info.MsToTick(length) > info.lengthTicks + 1) __builtin_trap();
    const std::vector<uint8_t> forSynth = platform::MidiFileForSynth(data, size, info);
    platform::MidiFileInfo converted;
    if (!platform::ReadMidiFile(forSynth.data(), forSynth.size(), converted)) __builtin_trap();
    if (converted.lengthTicks != info.lengthTicks || converted.smpteFps != 0) __builtin_trap();
    if (std::fabs(converted.TickToMs(info.lengthTicks) - length) > 1e-6 * (1 + length)) __builtin_trap();
    return 0;
}
