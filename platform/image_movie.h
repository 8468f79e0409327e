#pragma once
// Movies shown as images. A movie file (MP4, MPEG, AVI or Ogg Theora, see
// platform/movie_video.h) becomes an image whose pixels show the movie's
// current frame, with the movie attached to it. A movie's
// clock is the platform clock (platform/clock.h) times its speed; before
// each present, playing movies decode up to their clock, and a movie that
// reaches its end stops there (state 0, position = length). Every operation
// names the movie by its image and answers -1 when the image carries none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace platform {

// The frame sizes a movie may have: every movie source asks this before
// it allocates anything for its frames, and its decoders refuse frames of
// more pixels than MAX_MOVIE_FRAME_PIXELS.
bool MovieFrameSizeAllowed(int width, int height);
inline constexpr int64_t MAX_MOVIE_FRAME_PIXELS = MAX_IMAGE_PIXELS;

// An image showing the first frame of the movie in `bytes`, stopped at 0;
// -1 when the bytes hold no movie we play (damaged ones included), with
// the reason in `why` when given.
int CreateImageMovie(std::vector<uint8_t> bytes, std::string* why = nullptr);

// Starts or resumes playing from the current position (play type and flag
// are taken for the caller's record only: the platform never loops).
int PlayImageMovie(int image, int playType, int flag);
int PauseImageMovie(int image);
// Moves to the frame that holds `milliseconds` (decoding forward from the
// keyframe at or before it when the frame lies behind the shown one or
// past a later keyframe).
int SeekImageMovie(int image, int milliseconds);
// 1.0 is the movie's own rate; 0 or less holds the clock.
int SetImageMovieSpeed(int image, double speed);
// Hundredths of a decibel below full: gain = 10^((volume - 10000) / 2000),
// 0 silent.
int SetImageMovieVolume(int image, int volume);
double ImageMovieGain(int image);
int GetImageMoviePosition(int image);
// 1 playing, 0 paused or stopped.
int GetImageMovieState(int image);
// One frame's duration in microseconds.
int64_t GetImageMovieFrameTime(int image);
int64_t GetImageMovieFrameCount(int image);
// The frame the image shows (0-based), -1 when none.
int64_t GetImageMovieShownFrame(int image);

// Decodes every playing movie up to its clock (PresentFrame calls it).
void UpdateImageMovies();
// Frees the movie of an image (ReleaseHandle calls it).
void ReleaseImageMovie(int image);
void ReleaseAllImageMovies();
// Images that carry a movie now.
int CountImageMovies();

// Writes RGBA pixels over a whole image of that size; -1 when the image
// is gone or of another size.
int WriteImagePixels(int image, const uint8_t* rgba, int width, int height);

} // namespace platform
