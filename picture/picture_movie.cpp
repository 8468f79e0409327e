/*
 * Drives a picture's platform movie through the picture graphics layer and mirrors its settings in
 * the picture's movie fields. Effect commands set speed, position and volume on the platform and
 * record them. The frame update first replays those recorded fields when a restore is pending,
 * then polls position and state and restarts a looping movie that has stopped. The value queries
 * derive length from frame count and frame time. Volume always follows the system state's BGM
 * master volume.
 */
#include "picture/picture_movie.h"

#include <algorithm>
#include <cmath>

#include "picture/game_system_state.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"

using picture_arithmetic::SaturateInt32;

namespace {

// A stopped movie this close to its end has played to the end: the last
// frame's time may not reach the length exactly.
constexpr int64_t END_SLACK_MS = 24;

} // namespace

int32_t MovieVolume(int32_t percent, int32_t master)
{
    // The effective percent, truncated: 33 under 50 gives 16. Another case, 80 under 50: q = 40,
    // quiet = 60, cube = 216000, result 10000 - 2160 = 7840.
    const int64_t q = static_cast<int64_t>(percent) * master / 100;
    const double quiet = 100.0 - static_cast<double>(q);
    const auto cube = static_cast<int64_t>(quiet * quiet * quiet);
    return SaturateInt32(int64_t{10000} - cube / 100);
}

bool ApplyMovieEffect(Game_ScreenPicture& p, int32_t type, int32_t value)
{
    PictureGraphics& graphics = GetPictureGraphics();
    switch (static_cast<MovieEffect>(type)) {
    case MovieEffect::Speed:
        // Speed is a percentage handed on as a rate, 150 becoming 1.5; below 1 the movie pauses
        // and speed and state are both recorded as 0.
        if (value < 1) {
            graphics.PauseImageMovie(p.imageHandle);
            p.movieSpeed = 0;
            p.movieState = 0;
        } else {
            graphics.SetImageMovieSpeed(p.imageHandle, value * 0.01);
            graphics.PlayImageMovie(p.imageHandle, 1, 0);
            p.movieSpeed = value;
            p.movieState = 1;
        }
        return true;
    case MovieEffect::Seek:
        graphics.SeekImageMovie(p.imageHandle, value);
        p.moviePositionMs = value;
        return true;
    case MovieEffect::Volume:
        graphics.SetImageMovieVolume(MovieVolume(value, SystemState.bgmMasterVolume), p.imageHandle);
        p.movieVolume = value;
        return true;
    }
    return false;
}

void RestartMovie(Game_ScreenPicture& p)
{
    PictureGraphics& graphics = GetPictureGraphics();
    // If this play returns -1, nothing more is done; otherwise the seek to 0 and second play start
    // the movie from the beginning.
    if (graphics.PlayImageMovie(p.imageHandle, 1, 0) == -1) return;
    graphics.SeekImageMovie(p.imageHandle, 0);
    graphics.PlayImageMovie(p.imageHandle, 1, 0);
}

void UpdateMovie(Game_ScreenPicture& p)
{
    PictureGraphics& graphics = GetPictureGraphics();
    // The restore runs before the isMovie test, so a pending restore is sent even for a picture
    // not marked as a movie.
    if (p.movieRestorePending == 1) {
        p.movieRestorePending = 0;
        graphics.SeekImageMovie(p.imageHandle, p.moviePositionMs);
        graphics.SetImageMovieSpeed(p.imageHandle, p.movieSpeed * 0.01);
        graphics.SetImageMovieVolume(MovieVolume(p.movieVolume, SystemState.bgmMasterVolume), p.imageHandle);
        if (p.movieState == 1) {
            graphics.PlayImageMovie(p.imageHandle, 1, 0);
        } else {
            graphics.PauseImageMovie(p.imageHandle);
        }
    }
    if (p.isMovie == 0) return;
    // The state is kept from before the poll so that a change from playing to stopped can be seen.
    const int32_t wasPlaying = p.movieState;
    p.moviePositionMs = graphics.GetImageMoviePosition(p.imageHandle);
    p.movieState = graphics.GetImageMovieState(p.imageHandle);
    if (p.movieLoops == 1 && wasPlaying == 1 && p.movieState == 0) {
        graphics.SeekImageMovie(p.imageHandle, 0);
        p.moviePositionMs = 0;
        graphics.PlayImageMovie(p.imageHandle, 1, 0);
        p.movieState = 1;
    }
}

int32_t MovieLengthValue(const Game_ScreenPicture& p)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int64_t f = graphics.GetImageMovieFrameTime(p.imageHandle);
    const int64_t n = graphics.GetImageMovieFrameCount(p.imageHandle);
    // In 64 bits: long movies overflow 32 bits of microseconds.
    const long double us = static_cast<long double>(n) * static_cast<long double>(f <= 0 ? 1 : f);
    return SaturateInt32(static_cast<int64_t>(std::clamp<long double>(us / 1000.0L, -4e18L, 4e18L)));
}

int32_t MoviePositionValue(const Game_ScreenPicture& p)
{
    const int32_t position = GetPictureGraphics().GetImageMoviePosition(p.imageHandle);
    const int64_t length = MovieLengthValue(p);
    // Example: stopped, length 10000, position 9980: the gap of 20 is within the slack, so the
    // answer is 10000.
    if (p.movieState == 0 && length > 0 && length - position <= END_SLACK_MS) return static_cast<int32_t>(length);
    return position;
}
