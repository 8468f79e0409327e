/*
 * Replaces the sound platform's call table and the MIDI player's entries with lambdas that add one
 * text line per call to a shared log, or answer from shared maps. The destructor puts the saved
 * tables back. The log, maps and handle counter are statics rather than members, so the
 * capture-free lambdas reach them and tests read them through the static accessors. Each
 * constructor clears them. Keep one recorder alive at a time: a second would save the first one's
 * lambdas as the tables to restore.
 */
#include "tests/support/sound_recorder.h"

#include <cstdio>

#include "sound/midi_player.h"
#include "sound/sound_platform.h"

namespace testsupport {
namespace {

// Reset to 1 by each recorder; loads and duplicates both draw from it.
int nextHandle = 1;
SoundPlatformCalls savedCalls;
MidiEntries savedMidi;

// Logs the text and returns result, 0 by default, so most stubs answer with 0.
int Rec(const std::string& text, int result = 0)
{
    SoundRecorder::Log().push_back(text);
    return result;
}
std::string S(int64_t v) { return std::to_string(v); }

} // namespace

std::vector<std::string>& SoundRecorder::Log()
{
    // These statics outlive any recorder and are emptied only by a constructor.
    static std::vector<std::string> log;
    return log;
}
std::map<int, int>& SoundRecorder::Playing()
{
    static std::map<int, int> m;
    return m;
}
std::map<int, int64_t>& SoundRecorder::PositionMs()
{
    static std::map<int, int64_t> m;
    return m;
}
std::map<int, int64_t>& SoundRecorder::LengthMs()
{
    static std::map<int, int64_t> m;
    return m;
}

// Matches at the start of each entry and keeps log order; for example, Calls("Volume") gives lines
// like "Volume 80 2".
std::vector<std::string> SoundRecorder::Calls(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& c : Log())
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

SoundRecorder::SoundRecorder()
{
    Log().clear();
    Playing().clear();
    PositionMs().clear();
    LengthMs().clear();
    nextHandle = 1;
    // Saved before the lambdas are assigned, so the destructor restores the calls in place before
    // this recorder.
    savedCalls = GetSoundPlatform();
    savedMidi = GetMidiPlayer().entries;
    SoundPlatformCalls& c = GetSoundPlatform();
    c.IgnoreSoundLoopTags = [](int v) { return Rec("IgnoreSoundLoopTags " + S(v)); };
    c.ChooseSoundStorage = [](int v) { return Rec("ChooseSoundStorage " + S(v)); };
    c.LoadSoundFromFileImage = [](const void*, int64_t length, int, int) {
        // The first load of 2048 bytes logs "Load 2048 -> 1" and returns 1; the next load returns
        // 2.
        const int h = nextHandle++;
        return Rec("Load " + S(length) + " -> " + S(h), h);
    };
    // Queries with no side effect are not logged, and the frequency is fixed.
    c.GetSoundFrequency = [](int) { return 44100; };
    c.SetSoundFrequency = [](int hz, int h) { return Rec("Frequency " + S(hz) + " " + S(h)); };
    c.SetSoundVolume = [](int v, int h) { return Rec("Volume " + S(v) + " " + S(h)); };
    c.PlaySoundHandle = [](int h, int type, int top) {
        return Rec("Play " + S(h) + " " + S(type) + " " + S(top));
    };
    c.StopSoundHandle = [](int h) { return Rec("Stop " + S(h)); };
    c.SeekSound = [](int ms, int h) { return Rec("Seek " + S(ms) + " " + S(h)); };
    c.SetSoundLoopReturnMs = [](int ms, int h) { return Rec("ReturnMs " + S(ms) + " " + S(h)); };
    c.SetSoundLoopReturnSample = [](int64_t s, int h) { return Rec("ReturnSample " + S(s) + " " + S(h)); };
    c.SetSoundLoopJumpSample = [](int64_t s, int h) { return Rec("JumpSample " + S(s) + " " + S(h)); };
    c.IsSoundPlaying = [](int h) {
        auto it = Playing().find(h);
        return it == Playing().end() ? 0 : it->second;
    };
    c.DuplicateSound = [](int h, int) {
        // Only a positive handle gets a new number; otherwise -1 is logged and returned without
        // using up a handle.
        const int d = h > 0 ? nextHandle++ : -1;
        return Rec("Duplicate " + S(h) + " -> " + S(d), d);
    };
    c.ReleaseSoundHandle = [](int h) { return Rec("Release " + S(h)); };
    c.ReleaseAllSounds = [] { return Rec("ReleaseAll"); };
    // Position and length are 0 for any handle the test has not set.
    c.GetSoundPositionMs = [](int h) -> int64_t { return PositionMs().count(h) ? PositionMs()[h] : 0; };
    c.GetSoundLengthMs = [](int h) -> int64_t { return LengthMs().count(h) ? LengthMs()[h] : 0; };

    MidiEntries& m = GetMidiPlayer().entries;
    m.GGS4Play = [](int o, int id, int start, int fade, int key) {
        return Rec("GGS4Play " + S(o) + " " + S(id) + " " + S(start) + " " + S(fade) + " " + S(key));
    };
    m.GGS4Stop = [](int f) { return Rec("GGS4Stop " + S(f)); };
    m.GGS4Pause = [] { return Rec("GGS4Pause"); };
    m.GGS4Restart = [] { return Rec("GGS4Restart"); };
    m.GGS4SetMasterTempo = [](float t) {
        char text[32];
        // Two decimals keep the log text fixed for floats like 1.1f, which is logged as "1.10".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
        return Rec(std::string("GGS4SetMasterTempo ") + text);
    };
    m.GGS4SetMasterVolume = [](int v) { return Rec("GGS4SetMasterVolume " + S(v)); };
    m.GGS4AddListFromMemory = [](const void*, int length, int, int id) {
        return Rec("GGS4AddList " + S(length) + " " + S(id));
    };
    m.GGS4DeleteListItem = [](int id) { return Rec("GGS4DeleteListItem " + S(id)); };
    m.GGS4ClearList = [] { return Rec("GGS4ClearList"); };
}

SoundRecorder::~SoundRecorder()
{
    GetSoundPlatform() = savedCalls;
    GetMidiPlayer().entries = savedMidi;
}

} // namespace testsupport
