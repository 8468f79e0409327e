// A movie file on arbitrary bytes, as a picture's movie reads it: the first
// byte picks where to jump; the rest is the file, whose pictures are opened
// and shown at a few frames, and whose sound track is opened, read, sought
// into and read again for a bounded number of samples.
#include "platform/image_movie.h"
#include "platform/movie_track_decoder.h"
#include "platform/movie_video.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data + 1, data + size);
    std::string why;
    if (auto video = platform::MovieVideo::Open(bytes, why)) {
        const int64_t frames = video->FrameCount();
        if (!platform::MovieFrameSizeAllowed(video->Width(), video->Height()) || frames <= 0 ||
            frames > platform::MAX_MOVIE_FRAMES || video->FrameTimeUs() <= 0)
            __builtin_trap();
        std::vector<uint8_t> rgba;
        for (int64_t frame : {int64_t{0}, int64_t{1}, frames / 255 * data[0], frames - 1, int64_t{0}}) {
            if (video->Show(frame, rgba) &&
                rgba.size() != static_cast<size_t>(video->Width()) * static_cast<size_t>(video->Height()) * 4)
                __builtin_trap();
        }
    }
    if (auto track = platform::OpenMovieTrackDecoder(bytes)) {
        const auto& info = track->Info();
        if (info.sampleRate <= 0 || info.channels <= 0 || info.frames < 0) __builtin_trap();
        std::vector<float> out(4096 * 2);
        for (int i = 0; i < 8; ++i)
            if (track->Read(out.data(), 4096) <= 0) break;
        track->Seek(info.frames / 255 * data[0]);
        for (int i = 0; i < 8; ++i) {
            const int64_t n = track->Read(out.data(), 4096);
            if (n > 4096) __builtin_trap();
            if (n <= 0) break;
        }
    }
    return 0;
}
