#pragma once
// The pictures of a movie file held in memory (MP4, MPEG, AVI or Ogg, as
// libavformat reads them), decoded frame by frame with libavcodec and
// converted to RGBA. Frames are numbered in presentation order from an
// index made of every picture packet when the file opens; a jump decodes
// from the keyframe at or before its frame, and each Show does bounded
// work, so a damaged or hostile file costs the frame loop little.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Longer movies are refused as damaged, as are those whose header claims
// more; no game opening or cut-scene comes near.
inline constexpr int64_t MAX_MOVIE_LENGTH_US = int64_t{24} * 3600 * 1'000'000;
// The most frames a movie may have: 24 hours at 48 frames a second. Each
// costs its index 8 bytes.
inline constexpr int64_t MAX_MOVIE_FRAMES = int64_t{24} * 3600 * 48;
// Packets one Show reads at most: more than a keyframe interval of the
// usual encoders, so a jump lands within one call.
inline constexpr int MAX_MOVIE_PACKETS_PER_SHOW = 300;

class MovieVideo {
public:
    // Nothing, with the reason in `why`, when the bytes hold no pictures
    // we decode, their size is one a movie may not have
    // (MovieFrameSizeAllowed), or the file claims or holds an absurd
    // length. Nothing is allocated for the frames before those checks.
    static std::unique_ptr<MovieVideo> Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string& why);
    ~MovieVideo();
    MovieVideo(const MovieVideo&) = delete;
    MovieVideo& operator=(const MovieVideo&) = delete;

    int Width() const;
    int Height() const;
    int64_t FrameTimeUs() const;
    int64_t FrameCount() const;

    // Decodes on to frame `frame` (0-based) and writes it as RGBA into
    // `rgba` (Width() x Height() x 4 bytes, resized to that). A stream that
    // ends early shows its last frame. False, `rgba` unchanged, when the
    // work of one call ran out first (the next call goes on) or nothing
    // decodes.
    bool Show(int64_t frame, std::vector<uint8_t>& rgba);

private:
    struct State;
    explicit MovieVideo(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace platform
