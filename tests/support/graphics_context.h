#pragma once
// Headless drawing for tests: an offscreen SDL window with an OpenGL ES 3
// context (SDL_VIDEODRIVER=offscreen, EGL through Mesa) and the renderer
// set up on it, plus golden-image comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Makes the shared offscreen context current and (re)initialises the
// renderer with a screen of the given size; every image, pixel buffer and
// mask of an earlier test is released and the drawing state reset. Returns
// false when no GL ES 3 context can be had.
bool SetUpGraphics(int screenWidth, int screenHeight);

// Destroys the GL context and makes a fresh one current, as a full-screen
// switch does on some drivers.
bool RecreateGraphicsContext();

// The pixels the window shows in a rectangle of its drawable, RGBA, top
// row first, as the last present left them (the offscreen surface keeps
// them across the swap). The offscreen surface keeps the size the window
// was made with: of a window grown since, only that much of its bottom
// left can be read.
std::vector<uint8_t> ReadWindowPixels(int x, int y, int width, int height);

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);

// A pixel of an RGBA buffer of the given width.
Rgba PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y);

// Compares RGBA pixels with tests/golden/<name>.png, each channel within
// tolerance. On a mismatch the actual frame and a difference image go to
// <build>/golden-out/. With ZORV_UPDATE_GOLDEN=1 a missing or differing
// golden is (re)written instead.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint8_t>& rgba, int width,
                                         int height, int tolerance = 2);

// An RGBA image of width x height from a function of (x, y).
template <class F>
std::vector<uint8_t> MakePixels(int width, int height, F colourAt)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba c = colourAt(x, y);
            uint8_t* p = out.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    return out;
}

// A PNG file's bytes holding the given pixels.
std::vector<uint8_t> PngBytes(const std::vector<uint8_t>& rgba, int width, int height, bool withAlpha = true);

// Writes the pixels as a PNG file at `path`; gives the path.
std::string WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int width, int height);

// An image handle made from RGBA pixels through the PNG path.
int ImageFromPixels(const std::vector<uint8_t>& rgba, int width, int height);

} // namespace testsupport
