#pragma once
// Decoders of sound file images. Each reads its bytes only through a
// bounded MemoryReader and hands out stereo float frames, so a damaged
// image can only make a read fail, never run past its buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

enum class SoundFormat { Unknown, OggVorbis, OggOpus, Wave, Mp3 };

const char* SoundFormatName(SoundFormat format);
// Chosen by content, never by name.
SoundFormat DetectSoundFormat(const uint8_t* data, size_t size);

using SoundBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct SoundStreamInfo {
    SoundFormat format = SoundFormat::Unknown;
    int sampleRate = 0;  // Opus always decodes at 48 kHz
    int channels = 0;
    int64_t frames = 0;  // at sampleRate
};

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    const SoundStreamInfo& Info() const { return info_; }
    // Up to `frames` interleaved stereo frames (mono is doubled, more
    // channels keep the front pair). 0 at the end, -1 at damage.
    virtual int64_t Read(float* out, int64_t frames) = 0;
    virtual bool Seek(int64_t frame) = 0;

protected:
    SoundStreamInfo info_;
};

// Opens a decoder over the shared bytes; nothing when they are not a sound
// we decode.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(const SoundBytes& bytes);

} // namespace platform
