#pragma once
// A recording stand-in for the mixer and the MIDI library under the sound
// manager: every call lands in one log, in order, as "Name arg arg".
// Loading makes handles 1, 2, ... at 44100 Hz; a sound plays while
// `playing` says so (absent: 0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SoundRecorder {
    SoundRecorder();
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    static std::vector<std::string>& Log();
    static std::map<int, int>& Playing();
    static std::map<int, int64_t>& PositionMs();
    static std::map<int, int64_t>& LengthMs();
    // The calls whose text starts with prefix.
    static std::vector<std::string> Calls(const std::string& prefix);
};

} // namespace testsupport
