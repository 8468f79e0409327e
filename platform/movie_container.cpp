/*
 * Plays a movie file held in memory through libavformat, reading its bytes through a custom I/O
 * context whose Read and Seek callbacks move a cursor over the shared byte vector. Open sets
 * whitelists of formats, codecs and protocols, refuses any nested file open, checks the header's
 * frame sizes before probing, then keeps the best stream of the asked kind and discards the rest.
 * The container owns the I/O buffer, the I/O context and the format context, which its destructor
 * frees. OpenDecoder then builds a single-threaded decoder for that one stream.
 */
#include "platform/movie_container.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/image_movie.h"

namespace platform {
namespace {

constexpr int IO_BUFFER_BYTES = 32 * 1024;

// The containers of the four movie extensions (an ".mpg" may hold a
// program stream, a transport stream or bare MPEG video).
constexpr const char* FORMATS = "mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo,avi,ogg";
// The codecs such files carry, by their decoders' names.
constexpr const char* CODECS =
    "h264,hevc,mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4,h263,theora,vp3,vp8,vp9,mjpeg,"
    "aac,mp3float,mp3,mp2float,mp2,mp1float,mp1,vorbis,opus,flac,ac3,"
    "pcm_s16le,pcm_s16be,pcm_u8,pcm_s24le,pcm_f32le,adpcm_ima_wav,adpcm_ms";

// A container asking for another file (a reference movie, a playlist's
// segments) gets none.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

void QuietLibraries()
{
    // A damaged file makes the libraries report on standard error at every
    // packet; what the player says of a file goes to its own log.
    static std::once_flag once;
    // The sound track's decoder reopens its container on the mixer's thread while the pictures
    // open theirs on the main thread, so the level is set once, under call_once.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct DictionaryDeleter {
    // Frees whatever options avformat_open_input left unconsumed, which it hands back in the same
    // dictionary.
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

} // namespace

int MovieContainer::Read(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<MovieContainer*>(opaque);
    const std::vector<uint8_t>& bytes = *self->bytes_;
    // Seek keeps position_ within size, and the min holds that anyway. For example, with 100
    // bytes, position 90 and a request of 32, left is 10 and n is 10; the next call finds left 0
    // and returns AVERROR_EOF. A negative size also gives EOF.
    const size_t left = bytes.size() - std::min(self->position_, bytes.size());
    const size_t n = std::min(left, static_cast<size_t>(std::max(size, 0)));
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, bytes.data() + self->position_, n);
    self->position_ += n;
    return static_cast<int>(n);
}

int64_t MovieContainer::Seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<MovieContainer*>(opaque);
    const auto size = static_cast<int64_t>(self->bytes_->size());
    int64_t to = offset;
    // AVSEEK_FORCE is masked off so a forced seek takes the same cases. AVSEEK_SIZE only reports
    // the length and leaves the cursor where it is.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: to = static_cast<int64_t>(self->position_) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
    }
    // A target outside 0..size fails and keeps the cursor. Seeking to exactly size is allowed, and
    // the next Read then gives EOF.
    if (to < 0 || to > size) return -1;
    self->position_ = static_cast<size_t>(to);
    return to;
}

std::unique_ptr<MovieContainer> MovieContainer::Open(MovieBytes bytes, AVMediaType kind, std::string& why)
{
    QuietLibraries();
    // Each early return below leaves the partly built container to its destructor, which frees
    // only the members already made.
    std::unique_ptr<MovieContainer> c(new MovieContainer);
    c->bytes_ = std::move(bytes);
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (!buffer) return nullptr;
    // Write flag 0 makes the context read-only. The opaque pointer is the container itself, which
    // stays at one address inside the unique_ptr.
    c->io_ = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, c.get(), &MovieContainer::Read, nullptr,
                                &MovieContainer::Seek);
    if (!c->io_) {
        av_free(buffer);
        return nullptr;
    }
    c->format_ = avformat_alloc_context();
    if (!c->format_) return nullptr;
    c->format_->pb = c->io_;
    c->format_->io_open = RefuseOpen;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", FORMATS, 0);
    av_dict_set(&options, "codec_whitelist", CODECS, 0);
    // With pb set and no protocol allowed, no URL can be opened.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&c->format_, nullptr, nullptr, &options);
    std::unique_ptr<AVDictionary, DictionaryDeleter> left(options);
    if (opened < 0) {
        // avformat_open_input frees the context on failure.
        c->format_ = nullptr;
        why = "unsupported movie format";
        return nullptr;
    }
    // Learning the streams decodes a few frames: a size the header claims
    // is checked first, and the decoders refuse larger frames.
    for (unsigned i = 0; i < c->format_->nb_streams; ++i) {
        const AVCodecParameters* p = c->format_->streams[i]->codecpar;
        // Width and height both 0 mean the header gives no size; such a stream is left to the
        // decoders' max_pixels bound.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width || p->height) &&
            !MovieFrameSizeAllowed(p->width, p->height)) {
            why = "frame size " + std::to_string(p->width) + "x" + std::to_string(p->height) +
                  " is not one a movie may have";
            return nullptr;
        }
    }
    std::vector<AVDictionary*> streamOptions(c->format_->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions) av_dict_set_int(&o, "max_pixels", MAX_MOVIE_FRAME_PIXELS, 0);
    const int found = avformat_find_stream_info(c->format_, streamOptions.data());
    for (AVDictionary*& o : streamOptions) av_dict_free(&o);
    if (found < 0) {
        why = "damaged movie file";
        return nullptr;
    }
    c->index_ = av_find_best_stream(c->format_, kind, -1, -1, nullptr, 0);
    if (c->index_ < 0) {
        why = kind == AVMEDIA_TYPE_VIDEO ? "no pictures in the movie" : "no sound in the movie";
        return nullptr;
    }
    for (unsigned i = 0; i < c->format_->nb_streams; ++i)
        if (static_cast<int>(i) != c->index_) c->format_->streams[i]->discard = AVDISCARD_ALL;
    return c;
}

MovieContainer::~MovieContainer()
{
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // The library may have replaced the buffer it was given, so the buffer freed is the one
        // the context holds now. avformat_close_input leaves a custom pb alone, which is why it is
        // freed here.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int64_t MovieContainer::ClaimedLengthUs() const
{
    const AVStream* s = Stream();
    int64_t claimed = -1;
    // The larger claim wins. For example, a format duration of 10 s and a stream duration of 12000
    // in time base 1/1000 give 12'000'000 us.
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) claimed = format_->duration;
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0 && s->time_base.num > 0 && s->time_base.den > 0)
        claimed = std::max(claimed, av_rescale_q(s->duration, s->time_base, AVRational{1, 1'000'000}));
    return claimed;
}

bool MovieContainer::LengthIsExact() const
{
    return format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

bool MovieContainer::NextPacket(AVPacket* packet)
{
    for (;;) {
        // Unref at the top of each pass drops a packet of another stream before the next read.
        av_packet_unref(packet);
        if (av_read_frame(format_, packet) < 0) return false;
        if (packet->stream_index == index_) return true;
    }
}

bool MovieContainer::SeekBack(int64_t timestamp)
{
    // With AVSEEK_FLAG_BACKWARD the container lands on a keyframe at or before the timestamp, not
    // after it.
    return av_seek_frame(format_, index_, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

DecoderPtr MovieContainer::OpenDecoder(int64_t maxPixels, std::string& why)
{
    const AVCodecParameters* parameters = Stream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        why = "unsupported movie codec";
        return nullptr;
    }
    DecoderPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) return nullptr;
    decoder->thread_count = 1;
    decoder->max_pixels = maxPixels;
    // Lets the decoder read the packets' timestamps in the stream's time base, as the callers'
    // frame times expect.
    decoder->pkt_timebase = Stream()->time_base;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", CODECS, 0);
    const int opened = avcodec_open2(decoder.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        why = std::string("unsupported movie codec ") + codec->name;
        return nullptr;
    }
    return decoder;
}

} // namespace platform
