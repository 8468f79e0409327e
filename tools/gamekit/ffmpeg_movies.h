#pragma once
// MP4, MPEG and AVI movies for fixtures and the demo, made by Debian's
// ffmpeg command (started with an argument vector, no shell): frame k is
// the flat colour (red, 5k, blue), with a tone as its sound. Each codec is
// the usual one of its container: H.264 + AAC, MPEG-1 + MP2, MPEG-4 Part 2
// + MP3, with B-frames and a keyframe every `keyframeEvery` frames.
#include <cstdint>
#include <string>
#include <vector>

namespace gamekit {

enum class MovieKind { Mp4, Mpg, Avi };

struct FfmpegMovieSpec {
    MovieKind kind = MovieKind::Mp4;
    int width = 64;
    int height = 48;
    int fps = 25;
    int frames = 50;
    int keyframeEvery = 10;
    int red = 0;
    int blue = 0;
    double toneHz = 440.0;  // 0: no sound track
    double toneLevel = 0.25;
};

// ".mp4", ".mpg" or ".avi".
const char* MovieExtension(MovieKind kind);

// The fixtures' clip of each kind: 64 x 48, 25 frames a second, 2 s, in
// a colour and with a tone of its own (MP4 (200, 5k, 40) at 440 Hz, MPG
// (40, 5k, 200) at 660 Hz, AVI (120, 5k, 120) at 880 Hz).
FfmpegMovieSpec FixtureMovieSpec(MovieKind kind);

// The file's bytes; empty when ffmpeg is missing or fails (it says why on
// standard error). Each spec is made once per process.
std::vector<uint8_t> FfmpegMovie(const FfmpegMovieSpec& spec);

} // namespace gamekit
