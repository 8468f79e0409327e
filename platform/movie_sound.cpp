#include "platform/movie_sound.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/audio_device.h"
#include "platform/rate_converter.h"
#include "platform/sound.h"
#include "platform/movie_track_decoder.h"

namespace platform {
namespace {

constexpr int64_t MAX_DRIFT_US = 200'000;

} // namespace

struct MovieSound::Track {
    explicit Track(std::unique_ptr<SoundDecoder> d)
        : decoder(std::move(d)), converter([this](float* out, int64_t frames) { return ReadSource(out, frames); })
    {
    }
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    int64_t ToFrames(int64_t us) const { return us * decoder->Info().sampleRate / 1'000'000; }
    int64_t ToUs(int64_t frames) const
    {
        // A damaged last page may claim any length: no product overflows.
        const int64_t rate = decoder->Info().sampleRate;
        const int64_t seconds = frames / rate;
        if (seconds > INT64_MAX / 1'000'000 - 1) return INT64_MAX;
        return seconds * 1'000'000 + frames % rate * 1'000'000 / rate;
    }

    int64_t ReadSource(float* out, int64_t frames)
    {
        const int64_t n = std::max<int64_t>(0, decoder->Read(out, frames));
        position += n;
        return n;
    }

    // The mixer thread's side.
    int64_t Pull(float* out, int64_t frames)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (seekTo >= 0) {
            decoder->Seek(seekTo);
            seekTo = -1;
            converter.Reset();
        }
        if (!playing || speed <= 0.0) return 0;
        return converter.Render(out, static_cast<int>(frames), decoder->Info().sampleRate * speed);
    }

    std::mutex lock;
    std::unique_ptr<SoundDecoder> decoder;
    RateConverter converter;
    int64_t position = 0;  // source frames handed on, or the sought frame
    int64_t seekTo = -1;   // made by the mixer thread before its next frames
    bool playing = false;
    double speed = 1.0;
};

std::unique_ptr<MovieSound> MovieSound::Open(const SoundBytes& bytes)
{
    auto decoder = OpenMovieTrackDecoder(bytes);
    if (!decoder) return nullptr;
    auto track = std::make_shared<Track>(std::move(decoder));
    if (!track->converter.Ready()) return nullptr;
    const int stream = OpenAudioStream([track](float* out, int64_t frames) { return track->Pull(out, frames); });
    if (stream == -1) return nullptr;
    return std::unique_ptr<MovieSound>(new MovieSound(std::move(track), stream));
}

MovieSound::MovieSound(std::shared_ptr<Track> track, int stream) : track_(std::move(track)), stream_(stream) {}

MovieSound::~MovieSound()
{
    // What played before the release is mixed with the track still in.
    detail::PumpAudioSink();
    CloseAudioStream(stream_);
}

// Each change first mixes the time that passed under the old settings, so
// it lands at its time on the silent output too.
void MovieSound::Play(double speed)
{
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(track_->lock);
    track_->playing = true;
    track_->speed = speed;
}

void MovieSound::Pause()
{
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(track_->lock);
    track_->playing = false;
}

void MovieSound::SetSpeed(double speed)
{
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(track_->lock);
    track_->speed = speed;
}

void MovieSound::Seek(int64_t positionUs)
{
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(track_->lock);
    track_->seekTo = track_->ToFrames(std::max<int64_t>(0, positionUs));
    track_->position = track_->seekTo;
}

void MovieSound::SetGain(double gain)
{
    detail::PumpAudioSink();
    SetAudioStreamGain(stream_, static_cast<float>(gain));
}

void MovieSound::Follow(int64_t positionUs)
{
    detail::PumpAudioSink();
    int64_t drift = 0;
    {
        std::lock_guard<std::mutex> guard(track_->lock);
        // Past the track's end there is nothing to put back.
        if (positionUs >= track_->ToUs(track_->decoder->Info().frames)) return;
        drift = std::llabs(track_->ToUs(track_->position) - positionUs);
    }
    if (drift > MAX_DRIFT_US) Seek(positionUs);
}

int64_t MovieSound::PositionUs() const
{
    std::lock_guard<std::mutex> guard(track_->lock);
    return track_->ToUs(track_->position);
}

int64_t MovieSound::LengthUs() const
{
    std::lock_guard<std::mutex> guard(track_->lock);
    return track_->ToUs(track_->decoder->Info().frames);
}

} // namespace platform
