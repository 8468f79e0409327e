#include "platform/movie_video.h"

#include "platform/image_movie.h"
#include "platform/movie_container.h"
#include "platform/yuv_to_rgba.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// The pixel formats the fixed-point conversion takes: three 8-bit planes
// of Y'CbCr.
bool PlanarYuv8(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components != 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & AV_PIX_FMT_FLAG_RGB))
        return false;
    for (int i = 0; i < 3; ++i)
        if (d->comp[i].depth != 8 || d->comp[i].plane != i || d->comp[i].step != 1) return false;
    return true;
}

bool FullRange(const AVFrame& f)
{
    switch (f.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return f.color_range == AVCOL_RANGE_JPEG;
    }
}

int64_t TimestampOf(const AVPacket& p) { return p.pts != AV_NOPTS_VALUE ? p.pts : p.dts; }

} // namespace

struct MovieVideo::State {
    MovieBytes bytes;
    std::unique_ptr<MovieContainer> container;
    DecoderPtr decoder;
    PacketPtr packet{av_packet_alloc()};
    FramePtr current{av_frame_alloc()};  // the last frame at or before the asked one
    FramePtr ahead{av_frame_alloc()};    // a frame decoded past it, kept for the next ask
    bool haveCurrent = false;
    bool haveAhead = false;
    int64_t currentIndex = -1;
    int64_t aheadIndex = -1;
    int64_t reached = -1;  // the last frame this pass delivered (or the one before its keyframe)
    int64_t target = 0;
    bool needKey = false;   // packets before the pass's first keyframe are passed over
    int64_t passKey = 0;    // the keyframe the pass started from
    bool firstOfPass = false;
    bool flushing = false;  // the container has ended; the decoder gives what it holds
    SwsContext* scaler = nullptr;

    int width = 0;
    int height = 0;
    int64_t frameUs = 1;
    std::vector<int64_t> times;      // each frame's presentation time, in order
    std::vector<int64_t> keyframes;  // frame numbers, in order
    bool gridMode = false;           // the times are on the frame rate's grid
    std::vector<int64_t> gridKeyTimes;

    ~State() { sws_freeContext(scaler); }

    // The frame whose time is nearest `ts`.
    int64_t IndexOfTime(int64_t ts) const
    {
        auto at = std::lower_bound(times.begin(), times.end(), ts);
        if (at == times.end() || (at != times.begin() && ts - *std::prev(at) < *at - ts)) --at;
        return at - times.begin();
    }

    static bool Untimed(const AVFrame& f) { return f.best_effort_timestamp == AV_NOPTS_VALUE && f.pts == AV_NOPTS_VALUE; }

    int64_t IndexOf(const AVFrame& f) const
    {
        const int64_t ts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        return ts == AV_NOPTS_VALUE ? reached + 1 : IndexOfTime(ts);
    }

    int64_t KeyframeFor(int64_t frame) const
    {
        auto after = std::upper_bound(keyframes.begin(), keyframes.end(), frame);
        return after == keyframes.begin() ? 0 : *std::prev(after);
    }

    void StartPass(int64_t from)
    {
        avcodec_flush_buffers(decoder.get());
        haveCurrent = haveAhead = false;
        flushing = false;
        reached = from - 1;
        needKey = true;
        passKey = from;
        firstOfPass = true;
    }

    // A fresh pass from the first frame: a seek back to it, or the file
    // opened again when the container cannot seek there.
    void Rewind()
    {
        StartPass(0);
        if (container && container->SeekBack(times.front())) return;
        Reopen();
    }

    void Reopen()
    {
        StartPass(0);
        needKey = false;
        std::string why;
        container = MovieContainer::Open(bytes, AVMEDIA_TYPE_VIDEO, why);
    }

    void JumpTo(int64_t keyframe)
    {
        if (keyframe == 0 || !container) {
            Rewind();
            return;
        }
        StartPass(keyframe);
        if (!container->SeekBack(times[static_cast<size_t>(keyframe)])) PassFailed();
    }

    // A keyframe the container cannot seek to, or that turns out to lie
    // past the frame asked for, is not used again; the pass starts over
    // from the keyframe before it, and a start that fails too opens the
    // file again.
    void PassFailed()
    {
        if (passKey == 0) {
            Reopen();
            return;
        }
        keyframes.erase(std::remove(keyframes.begin(), keyframes.end(), passKey), keyframes.end());
        JumpTo(KeyframeFor(target));
    }

    // 1 with a new frame in `ahead`, 0 when the budget ran out, -1 at the
    // end of the stream.
    int NextFrame(int& budget)
    {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), ahead.get());
            if (got == 0) {
                // The first frame of a jump tells where it landed: past the
                // frame asked for, or nowhere it can tell, the keyframe was
                // placed wrongly.
                if (firstOfPass && passKey > 0 && (Untimed(*ahead) || IndexOf(*ahead) > target)) {
                    av_frame_unref(ahead.get());
                    PassFailed();
                    continue;
                }
                firstOfPass = false;
                return 1;
            }
            if (got == AVERROR_EOF || !container) return -1;
            if (budget-- <= 0) return 0;
            if (got != AVERROR(EAGAIN)) continue;  // a damaged frame; the next may decode
            if (flushing) return -1;
            if (!container->NextPacket(packet.get())) {
                flushing = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (needKey) {
                if (!(packet->flags & AV_PKT_FLAG_KEY)) continue;
                needKey = false;
                if (IndexOfTime(TimestampOf(*packet)) > target) {
                    PassFailed();
                    continue;
                }
            }
            // A damaged packet is refused; the next may decode.
            avcodec_send_packet(decoder.get(), packet.get());
        }
    }

    bool Convert(const AVFrame& f, std::vector<uint8_t>& rgba)
    {
        if (f.width < width || f.height < height || !f.data[0]) return false;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        const auto format = static_cast<AVPixelFormat>(f.format);
        if (PlanarYuv8(format)) {
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
            YuvPlanes planes;
            for (int i = 0; i < 3; ++i) {
                planes.data[i] = f.data[i];
                planes.stride[i] = f.linesize[i];
            }
            planes.chromaShiftX = d->log2_chroma_w;
            planes.chromaShiftY = d->log2_chroma_h;
            planes.matrix = f.colorspace == AVCOL_SPC_BT709 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
            planes.fullRange = FullRange(f);
            YuvToRgba(planes, 0, 0, width, height, rgba.data());
            return true;
        }
        scaler = sws_getCachedContext(scaler, width, height, format, width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
        if (!scaler) return false;
        uint8_t* out[4] = {rgba.data(), nullptr, nullptr, nullptr};
        const int outStride[4] = {width * 4, 0, 0, 0};
        return sws_scale(scaler, f.data, f.linesize, 0, height, out, outStride) == height;
    }

    void PlaceKeyframes(const std::vector<int64_t>& keyTimes)
    {
        keyframes.clear();
        for (int64_t ts : keyTimes) keyframes.push_back(IndexOfTime(ts));
        std::sort(keyframes.begin(), keyframes.end());
        keyframes.erase(std::unique(keyframes.begin(), keyframes.end()), keyframes.end());
    }

    // A grid of frame times starts at the first frame's time, which only
    // the decoder tells (the frames that a reordering decoder holds back
    // start it later than the first packet).
    void AnchorGrid()
    {
        if (!gridMode) return;
        int budget = MAX_MOVIE_PACKETS_PER_SHOW;
        if (NextFrame(budget) != 1) return;
        const int64_t ts = ahead->best_effort_timestamp;
        av_frame_unref(ahead.get());
        if (ts != AV_NOPTS_VALUE) {
            const int64_t shift = ts - times.front();
            for (int64_t& t : times) t += shift;
            PlaceKeyframes(gridKeyTimes);
        }
        Rewind();
    }

    // Every picture packet, for the frame count, the frame times and the
    // keyframes; false, with the reason, past the frame bound. A container
    // that leaves the presentation times of reordered frames out (MPEG
    // program streams, AVI with B-frames) gets frame times on the grid of
    // its frame rate.
    bool Index(std::string& why)
    {
        const AVStream* stream = container->Stream();
        std::vector<int64_t> keyTimes;
        int64_t packets = 0;
        int64_t first = INT64_MAX;
        bool allTimed = true;
        while (container->NextPacket(packet.get())) {
            if (packet->flags & AV_PKT_FLAG_DISCARD) continue;
            if (++packets > MAX_MOVIE_FRAMES) {
                why = "more than " + std::to_string(MAX_MOVIE_FRAMES) + " frames";
                return false;
            }
            const int64_t ts = TimestampOf(*packet);
            if (ts != AV_NOPTS_VALUE) first = std::min(first, ts);
            allTimed = allTimed && packet->pts != AV_NOPTS_VALUE;
            if (allTimed) times.push_back(packet->pts);
            // Without its presentation time, a keyframe is placed at its
            // decoding time, which is never later: a jump that lands past
            // its frame finds out from the frame decoded.
            if ((packet->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE) keyTimes.push_back(ts);
        }
        av_packet_unref(packet.get());
        if (packets == 0) {
            why = "no frames";
            return false;
        }
        AVRational rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            frameUs = av_rescale(1'000'000, rate.den, rate.num);
        } else if (allTimed && times.size() > 1) {
            const auto [low, high] = std::minmax_element(times.begin(), times.end());
            const int64_t span = av_rescale_q(*high - *low, stream->time_base, AVRational{1, 1'000'000});
            frameUs = span / static_cast<int64_t>(times.size() - 1);
        }
        frameUs = std::max<int64_t>(1, frameUs);
        if (allTimed) {
            std::sort(times.begin(), times.end());
            times.erase(std::unique(times.begin(), times.end()), times.end());
        } else {
            times.clear();
            if (stream->start_time != AV_NOPTS_VALUE) first = std::min(first, stream->start_time);
            if (first == INT64_MAX) first = 0;
            const AVRational tick = av_inv_q(rate.num > 0 && rate.den > 0 ? rate : AVRational{25, 1});
            for (int64_t i = 0; i < packets; ++i) times.push_back(first + av_rescale_q(i, tick, stream->time_base));
            gridKeyTimes = keyTimes;
            gridMode = true;
        }
        PlaceKeyframes(keyTimes);
        if (frameUs > MAX_MOVIE_LENGTH_US / static_cast<int64_t>(times.size())) {
            why = "a length past " + std::to_string(MAX_MOVIE_LENGTH_US / 3'600'000'000) + " hours";
            return false;
        }
        return true;
    }
};

MovieVideo::MovieVideo(std::unique_ptr<State> state) : s_(std::move(state)) {}

MovieVideo::~MovieVideo() = default;

std::unique_ptr<MovieVideo> MovieVideo::Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string& why)
{
    auto s = std::make_unique<State>();
    if (!s->packet || !s->current || !s->ahead) return nullptr;
    s->bytes = std::move(bytes);
    s->container = MovieContainer::Open(s->bytes, AVMEDIA_TYPE_VIDEO, why);
    if (!s->container) return nullptr;
    const AVCodecParameters* parameters = s->container->Stream()->codecpar;
    s->width = parameters->width;
    s->height = parameters->height;
    if (!MovieFrameSizeAllowed(s->width, s->height)) {
        why = "frame size " + std::to_string(s->width) + "x" + std::to_string(s->height) + " is not one a movie may have";
        return nullptr;
    }
    if (s->container->ClaimedLengthUs() > MAX_MOVIE_LENGTH_US) {
        why = "claims a length past " + std::to_string(MAX_MOVIE_LENGTH_US / 3'600'000'000) + " hours";
        return nullptr;
    }
    if (!s->Index(why)) return nullptr;
    s->decoder = s->container->OpenDecoder(MAX_MOVIE_FRAME_PIXELS, why);
    if (!s->decoder) return nullptr;
    s->Rewind();
    s->AnchorGrid();
    return std::unique_ptr<MovieVideo>(new MovieVideo(std::move(s)));
}

int MovieVideo::Width() const { return s_->width; }
int MovieVideo::Height() const { return s_->height; }
int64_t MovieVideo::FrameTimeUs() const { return s_->frameUs; }
int64_t MovieVideo::FrameCount() const { return static_cast<int64_t>(s_->times.size()); }

bool MovieVideo::Show(int64_t frame, std::vector<uint8_t>& rgba)
{
    State& s = *s_;
    frame = std::clamp<int64_t>(frame, 0, FrameCount() - 1);
    s.target = frame;
    const int64_t keyframe = s.KeyframeFor(frame);
    if ((s.haveCurrent && frame < s.currentIndex) || keyframe > s.reached + 1) s.JumpTo(keyframe);
    int budget = MAX_MOVIE_PACKETS_PER_SHOW;
    for (;;) {
        if (s.haveAhead) {
            if (s.aheadIndex > frame) break;
            std::swap(s.current, s.ahead);
            av_frame_unref(s.ahead.get());
            s.currentIndex = s.aheadIndex;
            s.haveCurrent = true;
            s.haveAhead = false;
            continue;
        }
        const int got = s.NextFrame(budget);
        if (got == 0) return false;
        if (got < 0) break;
        s.haveAhead = true;
        s.aheadIndex = s.IndexOf(*s.ahead);
        s.reached = std::max(s.reached, s.aheadIndex);
    }
    // A stream whose first frames are lost starts with the first it has.
    if (s.haveCurrent) return s.Convert(*s.current, rgba);
    return s.haveAhead && s.Convert(*s.ahead, rgba);
}

} // namespace platform
