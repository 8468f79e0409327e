#pragma once
// Sound files for tests and the demo: 16-bit PCM WAVE and Ogg Vorbis
// (libvorbisenc), written from interleaved float frames.
#include <cstdint>
#include <optional>
#include <vector>

namespace gamekit {

// A 16-bit PCM WAVE; each sample is clamped to -1..1 and scaled by 32767.
std::vector<uint8_t> WriteWave16(const std::vector<float>& interleaved, int sampleRate, int channels);
// A 16-bit PCM WAVE holding these sample values exactly.
std::vector<uint8_t> WriteWave16Samples(const std::vector<int16_t>& interleaved, int sampleRate, int channels);

// The loop tags a game's music carries in its Vorbis comments, in samples.
struct OggLoopTags {
    int64_t loopStart = 0;
    int64_t loopLength = 0;
};

// Ogg Vorbis at the given VBR quality (-0.1..1).
std::vector<uint8_t> WriteOggVorbis(const std::vector<float>& interleaved, int sampleRate, int channels,
                                    const std::optional<OggLoopTags>& loop = std::nullopt, float quality = 0.4f);

// A sine of `hz` at `amplitude`, `frames` long, the same in every channel.
std::vector<float> SineFrames(double hz, double amplitude, int64_t frames, int sampleRate, int channels);

} // namespace gamekit
