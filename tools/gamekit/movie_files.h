#pragma once
// Ogg movies for fixtures and the demo, written with libtheora's encoder
// and libvorbisenc: frame k is a flat grey of 5k (studio-range luma, so it
// decodes back to that grey), with a 440 Hz tone as its sound.
#include <cstdint>
#include <vector>

namespace gamekit {

struct MovieSpec {
    int width = 64;
    int height = 48;
    int fps = 25;
    int frames = 50;
    bool tone = true;
    // Above 0, the frames carry one fixed pattern of this many luma steps
    // over their grey, so keyframes are large (a page holds at most 255
    // segments of 255 bytes: larger packets span pages) and later frames
    // small.
    int texture = 0;
};

std::vector<uint8_t> TheoraMovie(const MovieSpec& spec);

} // namespace gamekit
