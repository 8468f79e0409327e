/*
 * Plays movies into images. Each movie owns an image handle, a frame decoder and an optional sound
 * track, and is kept in a process-wide map keyed by that handle. Playback time comes from a clock
 * anchored at a position and a platform tick: while playing, elapsed ticks times speed are added
 * to the anchor. Calls that change play state, speed or position re-anchor, so that earlier time
 * keeps its old rate. Each UpdateImageMovies call stops movies that have reached their end, writes
 * the frame for the current position into the image, and lets the sound follow. Most calls that
 * take an image return -1 when it has no movie.
 */
#include "platform/image_movie.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/movie_sound.h"
#include "platform/movie_video.h"

namespace platform {
namespace {

struct Movie {
    std::unique_ptr<MovieVideo> video;
    int width = 0;
    int height = 0;
    int64_t frameCount = 0;
    int64_t frameUs = 1;
    int64_t shown = -1;  // the frame the image shows
    bool playing = false;
    double speed = 1.0;
    int volume = 10000;
    int64_t anchorUs = 0;   // the position when the clock was last anchored
    int64_t anchorTick = 0; // the platform clock then
    std::vector<uint8_t> rgba;
    std::unique_ptr<MovieSound> sound;  // none when the file has no sound track

    // A damaged stream may claim any frame count or rate: no product
    // overflows.
    int64_t LengthUs() const { return frameCount > INT64_MAX / frameUs ? INT64_MAX : frameCount * frameUs; }

    int64_t PositionUs() const
    {
        // A paused movie, or a speed of 0 or below, freezes time at the anchor. For example, an
        // anchor of 2,000,000 us with 500,000 us elapsed at speed 2 gives 3,000,000 us, capped at
        // the length.
        if (!playing || speed <= 0.0) return anchorUs;
        const double run = static_cast<double>(GetMicrosecondTick() - anchorTick) * speed;
        return std::min<int64_t>(LengthUs(), anchorUs + static_cast<int64_t>(run));
    }

    void Anchor(int64_t positionUs)
    {
        anchorUs = std::clamp<int64_t>(positionUs, 0, LengthUs());
        anchorTick = GetMicrosecondTick();
    }

    // The sound track follows every change of the clock.
    void SetPlaying(bool on)
    {
        playing = on;
        if (!sound) return;
        if (on) sound->Play(speed);
        else sound->Pause();
    }

    void SeekTo(int64_t positionUs)
    {
        Anchor(positionUs);
        if (sound) sound->Seek(anchorUs);
    }

    // A playing movie that reached its end stops there.
    void Settle()
    {
        if (playing && PositionUs() >= LengthUs()) {
            Anchor(LengthUs());
            SetPlaying(false);
        }
    }

    // Shows frame `frame` once the decoder has reached it; a decoder that
    // needs more than one update's work shows it at a later update.
    void Show(int64_t frame, int image)
    {
        // Clamps to the last frame. With no frames, frame 0 is asked for.
        frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, frameCount - 1));
        // Neither the image nor shown changes when the frame is already shown, or when the decoder
        // has not yet produced it.
        if (frame == shown || !video->Show(frame, rgba)) return;
        WriteImagePixels(image, rgba.data(), width, height);
        shown = frame;
    }

    // For example, 1,000,000 us at 40,000 us per frame is frame 25.
    void ShowPosition(int image) { Show(PositionUs() / frameUs, image); }
};

std::map<int, Movie>& Movies()
{
    // Function-local static, built on first use. Entries die when they are erased or cleared.
    static std::map<int, Movie> movies;
    return movies;
}

Movie* Find(int image)
{
    auto it = Movies().find(image);
    return it == Movies().end() ? nullptr : &it->second;
}

} // namespace

bool MovieFrameSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           static_cast<int64_t>(width) * height <= MAX_MOVIE_FRAME_PIXELS;
}

int CreateImageMovie(std::vector<uint8_t> bytes, std::string* why)
{
    std::string reason;
    // Shared, so that the video and sound decoders read the same bytes.
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    Movie movie;
    movie.video = MovieVideo::Open(shared, reason);
    if (movie.video) {
        movie.width = movie.video->Width();
        movie.height = movie.video->Height();
        movie.frameUs = movie.video->FrameTimeUs();
        movie.frameCount = movie.video->FrameCount();
        // A movie without a frame that decodes is no movie.
        if (!movie.video->Show(0, movie.rgba)) {
            movie.video.reset();
            reason = "no frame decodes";
        }
    }
    if (!movie.video) {
        if (why) *why = reason;
        return -1;
    }
    // The new image is filled with frame 0 before the movie is stored, so shown starts at 0.
    const int image = CreateEmptyImage(movie.width, movie.height, 0);
    if (image == -1) {
        if (why) *why = "no image for its frames";
        return -1;
    }
    WriteImagePixels(image, movie.rgba.data(), movie.width, movie.height);
    movie.shown = 0;
    movie.Anchor(0);
    // May be null. Every use of sound checks it first.
    movie.sound = MovieSound::Open(shared);
    // Overwrites any movie already stored under the same image number.
    Movies()[image] = std::move(movie);
    return image;
}

int PlayImageMovie(int image, int, int)
{
    Movie* m = Find(image);
    if (!m) return -1;
    // Settle first, so a movie that ran to its end is stopped there before playback is restarted.
    m->Settle();
    if (!m->playing) {
        // Re-anchoring at the frozen position resets the tick, so time spent paused is not
        // counted.
        m->Anchor(m->anchorUs);
        m->SetPlaying(true);
    }
    return 0;
}

int PauseImageMovie(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Anchor(m->PositionUs());
    m->SetPlaying(false);
    return 0;
}

int SeekImageMovie(int image, int milliseconds)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->SeekTo(static_cast<int64_t>(milliseconds) * 1000);
    m->ShowPosition(image);
    return 0;
}

int SetImageMovieSpeed(int image, double speed)
{
    Movie* m = Find(image);
    if (!m) return -1;
    // Anchors at the old speed before switching, so the new speed applies only from now. A
    // non-finite speed falls back to 1.0.
    m->Anchor(m->PositionUs());
    m->speed = std::isfinite(speed) ? speed : 1.0;
    if (m->sound) m->sound->SetSpeed(m->speed);
    return 0;
}

int SetImageMovieVolume(int image, int volume)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->volume = std::clamp(volume, 0, 10000);
    if (m->sound) m->sound->SetGain(ImageMovieGain(image));
    return 0;
}

double ImageMovieGain(int image)
{
    const Movie* m = Find(image);
    if (!m || m->volume <= 0) return 0.0;
    // Maps volume to a linear gain at 20 dB per 2000 steps. For example, 10000 gives 1.0 and 8000
    // gives 0.1; 0 or below is silent.
    return std::pow(10.0, (m->volume - 10000) / 2000.0);
}

int GetImageMoviePosition(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Settle();
    // Milliseconds, capped at INT32_MAX so that very long streams still fit an int.
    return static_cast<int>(std::min<int64_t>(m->PositionUs() / 1000, INT32_MAX));
}

int GetImageMovieState(int image)
{
    Movie* m = Find(image);
    if (!m) return -1;
    m->Settle();
    return m->playing ? 1 : 0;
}

int64_t GetImageMovieFrameTime(int image)
{
    const Movie* m = Find(image);
    return m ? m->frameUs : -1;
}

int64_t GetImageMovieFrameCount(int image)
{
    const Movie* m = Find(image);
    return m ? m->frameCount : -1;
}

int64_t GetImageMovieShownFrame(int image)
{
    const Movie* m = Find(image);
    return m ? m->shown : -1;
}

void UpdateImageMovies()
{
    for (auto& [image, movie] : Movies()) {
        movie.Settle();
        movie.ShowPosition(image);
        // The sound track is given the clock's position, so it follows the clock.
        if (movie.playing && movie.sound) movie.sound->Follow(movie.PositionUs());
    }
}

// Erasing frees the decoder and sound. The image itself is left as it is.
void ReleaseImageMovie(int image) { Movies().erase(image); }

void ReleaseAllImageMovies() { Movies().clear(); }

int CountImageMovies() { return static_cast<int>(Movies().size()); }

} // namespace platform
