#include "platform/movie_track_decoder.h"

#include "platform/movie_container.h"
#include "platform/movie_video.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

// Rates and channel counts outside these are not sound we can play.
constexpr int MAX_RATE = 384000;
constexpr int MAX_CHANNELS = 255;
// A seek starts decoding this long before its sample, so that a codec
// whose first frames after a jump are lost (Vorbis, AAC, MP3) has its
// sample by then.
constexpr int64_t PREROLL_US = 200'000;
// Packets one Read takes at most without a sample coming out: a damaged
// track ends instead of stalling the mixer.
constexpr int MAX_EMPTY_PACKETS = 256;

struct ResamplerDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

class MovieTrackDecoder final : public SoundDecoder {
public:
    explicit MovieTrackDecoder(SoundBytes bytes) : bytes_(std::move(bytes)) {}

    bool Open()
    {
        if (!packet_ || !frame_) return false;
        std::string why;
        container_ = MovieContainer::Open(bytes_, AVMEDIA_TYPE_AUDIO, why);
        if (!container_) return false;
        decoder_ = container_->OpenDecoder(1, why);
        if (!decoder_) return false;
        const AVStream* stream = container_->Stream();
        const int rate = decoder_->sample_rate;
        const int channels = decoder_->ch_layout.nb_channels;
        if (rate <= 0 || rate > MAX_RATE || channels < 1 || channels > MAX_CHANNELS) return false;
        timeBase_ = stream->time_base;
        if (timeBase_.num <= 0 || timeBase_.den <= 0) return false;
        start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t lengthUs = std::min(container_->ClaimedLengthUs(), MAX_MOVIE_LENGTH_US);
        info_ = {SoundFormat::Unknown, rate, channels, std::max<int64_t>(0, av_rescale(lengthUs, rate, 1'000'000))};
        // A codec's last frame may run past the track's end, which the
        // container trims only when read from the start.
        end_ = container_->LengthIsExact() && info_.frames > 0 ? info_.frames : INT64_MAX;
        return true;
    }

    int64_t Read(float* out, int64_t frames) override
    {
        int64_t got = 0;
        int empty = 0;
        while (got < frames) {
            if (taken_ < pending_.size() / 2) {
                const auto n = std::min<int64_t>(frames - got, static_cast<int64_t>(pending_.size() / 2 - taken_));
                std::copy_n(pending_.begin() + static_cast<ptrdiff_t>(taken_ * 2), n * 2, out + got * 2);
                taken_ += static_cast<size_t>(n);
                got += n;
                continue;
            }
            if (!DecodeFrame(empty)) break;
        }
        return got;
    }

    bool Seek(int64_t frame) override
    {
        target_ = std::max<int64_t>(0, frame);
        pending_.clear();
        taken_ = 0;
        next_ = -1;
        ended_ = false;
        avcodec_flush_buffers(decoder_.get());
        const int64_t from = std::max<int64_t>(0, av_rescale(target_, 1'000'000, info_.sampleRate) - PREROLL_US);
        const int64_t ts = start_ + av_rescale_q(from, AVRational{1, 1'000'000}, timeBase_);
        if (container_ && container_->SeekBack(ts)) return true;
        // A container that cannot seek is read again from its start.
        std::string why;
        container_ = MovieContainer::Open(bytes_, AVMEDIA_TYPE_AUDIO, why);
        next_ = 0;
        return container_ != nullptr;
    }

private:
    // Decodes the next frame into `pending_`; false at the end of the track.
    bool DecodeFrame(int& empty)
    {
        for (;;) {
            const int got = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (got == 0) {
                Take(*frame_);
                av_frame_unref(frame_.get());
                if (taken_ < pending_.size() / 2) return true;
                continue;
            }
            if (got == AVERROR_EOF || ++empty > MAX_EMPTY_PACKETS) return false;
            if (got != AVERROR(EAGAIN)) continue;  // a damaged frame; the next may decode
            if (ended_ || !container_) return false;
            if (container_->NextPacket(packet_.get())) {
                avcodec_send_packet(decoder_.get(), packet_.get());
            } else {
                // What the decoder still holds comes out before its end.
                ended_ = true;
                avcodec_send_packet(decoder_.get(), nullptr);
            }
        }
    }

    // The frame's samples as stereo, less those before a sought sample.
    void Take(const AVFrame& f)
    {
        pending_.clear();
        taken_ = 0;
        int64_t n = f.nb_samples;
        const int channels = f.ch_layout.nb_channels;
        if (n <= 0 || channels < 1 || channels > MAX_CHANNELS) return;
        int64_t first = next_;
        if (f.pts != AV_NOPTS_VALUE) first = av_rescale_q(f.pts - start_, timeBase_, AVRational{1, info_.sampleRate});
        if (first < 0 && next_ < 0) first = target_;
        next_ = first + n;
        n = std::clamp<int64_t>(end_ - first, 0, n);
        const int64_t skip = std::clamp<int64_t>(target_ - first, 0, n);
        if (skip == n) return;
        const float* const* planes = Planar(f);
        if (!planes) return;
        int left = av_channel_layout_index_from_channel(&f.ch_layout, AV_CHAN_FRONT_LEFT);
        int right = av_channel_layout_index_from_channel(&f.ch_layout, AV_CHAN_FRONT_RIGHT);
        if (left < 0 || right < 0) {
            left = 0;
            right = channels > 1 ? 1 : 0;
        }
        pending_.resize(static_cast<size_t>(n - skip) * 2);
        for (int64_t i = skip; i < n; ++i) {
            pending_[static_cast<size_t>(i - skip) * 2] = planes[left][i];
            pending_[static_cast<size_t>(i - skip) * 2 + 1] = planes[right][i];
        }
        target_ = -1;
    }

    // The frame's channels as float planes.
    const float* const* Planar(const AVFrame& f)
    {
        if (f.format == AV_SAMPLE_FMT_FLTP) return reinterpret_cast<const float* const*>(f.extended_data);
        const int channels = f.ch_layout.nb_channels;
        if (!resampler_ || f.format != resamplerFormat_ || channels != static_cast<int>(planes_.size())) {
            SwrContext* c = nullptr;
            AVChannelLayout layout{};
            if (av_channel_layout_copy(&layout, &f.ch_layout) < 0) return nullptr;
            const int made = swr_alloc_set_opts2(&c, &layout, AV_SAMPLE_FMT_FLTP, info_.sampleRate, &layout,
                                                 static_cast<AVSampleFormat>(f.format), info_.sampleRate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            if (made < 0) return nullptr;
            resampler_.reset(c);
            if (swr_init(c) < 0) {
                resampler_.reset();
                return nullptr;
            }
            resamplerFormat_ = f.format;
            planes_.assign(static_cast<size_t>(channels), {});
        }
        pointers_.clear();
        for (auto& plane : planes_) {
            plane.resize(static_cast<size_t>(f.nb_samples));
            pointers_.push_back(reinterpret_cast<uint8_t*>(plane.data()));
        }
        const int done = swr_convert(resampler_.get(), pointers_.data(), f.nb_samples,
                                     const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
        if (done != f.nb_samples) return nullptr;
        floats_.clear();
        for (auto& plane : planes_) floats_.push_back(plane.data());
        return floats_.data();
    }

    SoundBytes bytes_;
    std::unique_ptr<MovieContainer> container_;
    DecoderPtr decoder_;
    PacketPtr packet_{av_packet_alloc()};
    FramePtr frame_{av_frame_alloc()};
    AVRational timeBase_{1, 1};
    int64_t start_ = 0;
    std::vector<float> pending_;  // stereo frames decoded and not yet read
    size_t taken_ = 0;
    int64_t next_ = 0;     // the sample after the last decoded frame, -1 when unknown
    int64_t target_ = 0;   // samples before this are passed over (-1 none)
    int64_t end_ = INT64_MAX;  // samples from this on are passed over
    bool ended_ = false;  // the container has ended
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
    int resamplerFormat_ = -1;
    std::vector<std::vector<float>> planes_;
    std::vector<uint8_t*> pointers_;
    std::vector<const float*> floats_;
};

} // namespace

std::unique_ptr<SoundDecoder> OpenMovieTrackDecoder(const SoundBytes& bytes)
{
    if (!bytes) return nullptr;
    auto decoder = std::make_unique<MovieTrackDecoder>(bytes);
    if (!decoder->Open()) return nullptr;
    return decoder;
}

} // namespace platform
