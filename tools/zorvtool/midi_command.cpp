// zorvtool midi info FILE
// zorvtool midi render FILE OUT.wav [--start MS] [--tempo X] [--transpose K] [--seconds N]
// info prints what the player's MIDI reader makes of a file; render plays
// it offline through the MIDI library and the mixer into a WAVE file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/midi_file.h"
#include "platform/midi_synth.h"
#include "platform/sound.h"
#include "tools/gamekit/audio_files.h"
#include "tools/zorvtool/command.h"

namespace {

// MidiAddListFromMemory and MidiPlay get the same id, so the play call refers to the song just
// added.
constexpr int SONG_ID = 1;
// Caps both --seconds and the song's own length, which also bounds the mix buffer at 600 times
// MIX_RATE frames.
constexpr double MAX_RENDER_SECONDS = 600.0;

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads the whole file in binary mode; an empty file still returns true and is left to
    // ReadMidiFile.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Reads and checks the file; prints why not and returns false.
bool ReadSong(const std::string& path, std::vector<uint8_t>& bytes, platform::MidiFileInfo& info)
{
    if (!ReadBytes(path, bytes)) {
        std::fprintf(stderr, "zorvtool midi: cannot read %s\n", path.c_str());
        return false;
    }
    std::string why;
    if (!platform::ReadMidiFile(bytes.data(), bytes.size(), info, &why)) {
        std::fprintf(stderr, "zorvtool midi: %s is not a MIDI file the player takes: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

int Info(const std::string& path)
{
    std::vector<uint8_t> bytes;
    platform::MidiFileInfo info;
    if (!ReadSong(path, bytes, info)) return 1;
    std::printf("format: %d\ntracks: %d\n", info.format, info.trackCount);
    // A nonzero smpteFps means SMPTE timing, and 29 is printed as 29.97; zero means division
    // counts ticks per quarter note.
    if (info.smpteFps) std::printf("division: SMPTE %s fps x %d ticks\n", info.smpteFps == 29 ? "29.97" : std::to_string(info.smpteFps).c_str(), info.division);
    else std::printf("division: %d ticks per quarter\n", info.division);
    // BPM is 60,000,000 microseconds per minute divided by microseconds per quarter: 500000 gives
    // 120.000.
    for (const platform::MidiTempoChange& t : info.tempoChanges)
        std::printf("tempo: tick %lld at %lld ms, %.3f BPM\n", static_cast<long long>(t.tick),
                    static_cast<long long>(info.TickToMs(t.tick)), 60'000'000.0 / static_cast<double>(t.microsecondsPerQuarter));
    std::printf("length_ticks: %lld\nlength_ms: %lld\n", static_cast<long long>(info.lengthTicks), static_cast<long long>(info.LengthMs()));
    return 0;
}

// Returns true only when stod used the whole text and the result is finite, so "1.5x" and "inf"
// fail; stod's exceptions also give false.
bool ParseNumber(const std::string& text, double& value)
{
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (...) {
        return false;
    }
}

int Render(const std::vector<std::string>& args)
{
    double start = 0, tempo = 1, transpose = 0, seconds = -1;
    // Options are flag and value pairs after FILE and OUT; a repeated flag overwrites the earlier
    // value.
    for (size_t i = 2; i < args.size(); i += 2) {
        double* target = args[i] == "--start" ? &start : args[i] == "--tempo" ? &tempo : args[i] == "--transpose" ? &transpose
                                                       : args[i] == "--seconds" ? &seconds : nullptr;
        if (!target || i + 1 >= args.size() || !ParseNumber(args[i + 1], *target)) {
            std::fprintf(stderr, "zorvtool midi: bad option %s\n", args[i].c_str());
            return 2;
        }
    }
    std::vector<uint8_t> bytes;
    platform::MidiFileInfo info;
    if (!ReadSong(args[0], bytes, info)) return 1;
    if (!platform::LoadMidiSynth()) {
        std::fprintf(stderr, "zorvtool midi: no General MIDI SoundFont loads (set ZORV_SOUNDFONT)\n");
        return 1;
    }
    // A negative --seconds, the default, means the song's length with at least 1 s: 2500 ms gives
    // 2.5 s and 300 ms gives 1 s. An explicit 0 renders no frames.
    if (seconds < 0) seconds = std::max(1.0, static_cast<double>(info.LengthMs()) / 1000.0);
    seconds = std::min(seconds, MAX_RENDER_SECONDS);
    platform::MidiOpenDevice(-1, 0);
    platform::MidiSetMasterVolume(-12);
    platform::MidiSetMasterTempo(static_cast<float>(tempo));
    platform::MidiAddListFromMemory(bytes.data(), static_cast<int>(bytes.size()), 1, SONG_ID);
    // The clamps keep start and transpose inside int range before the casts.
    platform::MidiPlay(1, SONG_ID, static_cast<int>(std::clamp(start, 0.0, 2e9)), 0, static_cast<int>(std::clamp(transpose, -1e6, 1e6)));
    // Frames count per channel: 2.5 s at a MIX_RATE of 44100 is 110250 frames, and the buffer
    // holds that many times MIX_CHANNELS samples.
    const auto frames = static_cast<int>(seconds * platform::MIX_RATE);
    std::vector<float> mix(static_cast<size_t>(frames) * platform::MIX_CHANNELS);
    // The song is added and started before the single MixAudio call, and the synth is unloaded
    // only after that call.
    platform::MixAudio(mix.data(), frames);
    platform::UnloadMidiSynth();
    float peak = 0;
    // The peak absolute sample is printed so that a silent render, with peak 0, shows without
    // opening the file.
    for (float v : mix) peak = std::max(peak, std::fabs(v));
    const std::vector<uint8_t> wave = gamekit::WriteWave16(mix, platform::MIX_RATE, platform::MIX_CHANNELS);
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "zorvtool midi: cannot write %s\n", args[1].c_str());
        return 1;
    }
    // Reports the length after the cap and the int truncation: 110250 frames at 44100 gives 2500
    // ms.
    std::printf("rendered_ms: %lld\npeak: %.6f\n", static_cast<long long>(frames) * 1000 / platform::MIX_RATE, peak);
    return 0;
}

int RunMidi(const std::vector<std::string>& args)
{
    // render passes on its arguments without the word render, so Render finds FILE at 0, OUT at 1
    // and options from 2.
    if (args.size() == 2 && args[0] == "info") return Info(args[1]);
    if (args.size() >= 3 && args[0] == "render") return Render({args.begin() + 1, args.end()});
    std::fprintf(stderr, "usage: zorvtool midi info FILE\n"
                         "       zorvtool midi render FILE OUT.wav [--start MS] [--tempo X] [--transpose K] [--seconds N]\n");
    return 2;
}

zorvtool::CommandRegistrar reg{"midi", "midi info FILE | render FILE OUT.wav [--start MS] [--tempo X] [--transpose K] [--seconds N]", RunMidi};

} // namespace
