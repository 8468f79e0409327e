#pragma once
// One pass of libavformat over a movie file held in memory, reading one
// stream (the pictures or the sound) and passing the others over, with a
// decoder for that stream. The file's bytes are untrusted: they are read
// through a bounded cursor, only the containers and codecs that movie
// files use are opened, and a container never opens another file or URL.
// Internal to platform/: only movie_video.cpp and movie_track_decoder.cpp
// include it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using MovieBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct DecoderDeleter {
    void operator()(AVCodecContext* decoder) const { avcodec_free_context(&decoder); }
};
using DecoderPtr = std::unique_ptr<AVCodecContext, DecoderDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;


class MovieContainer {
public:
    // The best stream of `kind` of the file; nothing, with the reason in
    // `why`, when the bytes are no container we play or hold no such
    // stream.
    static std::unique_ptr<MovieContainer> Open(MovieBytes bytes, AVMediaType kind, std::string& why);
    ~MovieContainer();
    MovieContainer(const MovieContainer&) = delete;
    MovieContainer& operator=(const MovieContainer&) = delete;

    AVStream* Stream() const { return format_->streams[index_]; }
    // The format's claim of its length in microseconds, -1 when it makes
    // none.
    int64_t ClaimedLengthUs() const;
    // Whether that length comes from the file's timestamps rather than a
    // guess from its bit rate.
    bool LengthIsExact() const;

    // The next packet of the stream; false at the end or at a read error.
    bool NextPacket(AVPacket* packet);
    // Goes back to the last keyframe at or before `timestamp` (in the
    // stream's time base); false when the container cannot.
    bool SeekBack(int64_t timestamp);

    // A single-threaded decoder for the stream whose frames may hold at
    // most `maxPixels`; nothing when the codec is not one we play.
    DecoderPtr OpenDecoder(int64_t maxPixels, std::string& why);

private:
    MovieContainer() = default;

    MovieBytes bytes_;
    size_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    int index_ = -1;

    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
};

} // namespace platform
