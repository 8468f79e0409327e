// A movie's Vorbis sound track on arbitrary bytes: the first byte picks
// where to seek; the rest is the movie file, whose track is opened, read,
// sought into and read again for a bounded number of frames.
#include "platform/vorbis_track_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data + 1, data + size);
    auto decoder = platform::OpenVorbisTrackDecoder(bytes);
    if (!decoder) return 0;
    const auto& info = decoder->Info();
    if (info.sampleRate <= 0 || info.channels <= 0 || info.frames < 0) __builtin_trap();
    std::vector<float> out(4096 * 2);
    for (int i = 0; i < 8; ++i)
        if (decoder->Read(out.data(), 4096) <= 0) break;
    decoder->Seek(info.frames / 255 * data[0]);
    for (int i = 0; i < 8; ++i) {
        const int64_t n = decoder->Read(out.data(), 4096);
        if (n > 4096) __builtin_trap();
        if (n <= 0) break;
    }
    return 0;
}
