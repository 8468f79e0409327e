// One golden image per visual behaviour of the renderer, drawn headless
// and compared with tests/golden/*.png within a small tolerance.
#include "files/data_image.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using testsupport::MakePixels;
using testsupport::Rgba;

namespace {

// Draws one renderer feature per test onto a 48x48 headless screen and compares the frame with a
// named golden PNG through MatchesGolden with a tolerance of 3. SetUp first paints a checked
// background of 4-pixel squares, so untouched areas and transparent parts of a draw show in the
// golden image. Sprite supplies a 16x12 image with a transparent corner, a white frame and
// half-transparent right columns, which most draws reuse. Mask and rule images are written as PNG
// files into a temporary folder and loaded back from there.
constexpr int S = 48;
// Converts degrees to radians for the rotation arguments.
constexpr double DEG = 3.14159265358979323846 / 180.0;

class Golden : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::SetUpGraphics(S, S)) GTEST_SKIP() << "no OpenGL ES 3 context";
        // A dark checked background shows what a draw leaves alone.
        int bg = testsupport::ImageFromPixels(MakePixels(S, S, [](int x, int y) {
            // Squares alternate between 40 and 70 every 4 pixels, and blue is raised by 20.
            uint8_t v = ((x / 4 + y / 4) % 2) ? 40 : 70;
            return Rgba{v, v, uint8_t(v + 20), 255};
        }), S, S);
        platform::DrawImage(0, 0, bg, 0);
        // The background handle is released after drawing; the screen keeps the pixels.
        platform::ReleaseHandle(bg);
    }

    // 16x12: a colour ramp with a white frame and a see-through corner.
    static int Sprite()
    {
        return testsupport::ImageFromPixels(MakePixels(16, 12, [](int x, int y) {
            // The top-left 4x4 corner is fully transparent.
            if (x < 4 && y < 4) return Rgba{0, 0, 0, 0};
            if (x == 0 || y == 0 || x == 15 || y == 11) return Rgba{255, 255, 255, 255};
            // Red grows with x, green with y, and blue falls with x; columns 12 to 14 have alpha
            // 128, so blending is visible.
            return Rgba{uint8_t(x * 16), uint8_t(y * 20), uint8_t(255 - x * 12), uint8_t(x >= 12 ? 128 : 255)};
        }), 16, 12);
    }

    // Returning an AssertionResult lets EXPECT_TRUE print the comparison's own failure message.
    static ::testing::AssertionResult Check(const std::string& name)
    {
        return testsupport::MatchesGolden(name, platform::ReadImagePixels(platform::SCREEN_TARGET), S, S, 3);
    }

    std::string WritePng(const std::string& name, const std::vector<uint8_t>& rgba, int w, int h)
    {
        return testsupport::WritePng(folder_.Path() / name, rgba, w, h);
    }

    testsupport::TempFolder folder_{"golden"};
};

TEST_F(Golden, RotatedAndScaledImages)
{
    int sprite = Sprite();
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    // Three rotate-and-scale entry points with different argument shapes share one frame and one
    // golden image.
    platform::DrawImageRotatedScaledF(16, 16, 1.5, 30 * DEG, sprite, 1);
    platform::DrawImageRotatedScaledXYFast(34, 34, 8, 6, 0.75f, 1.5f, static_cast<float>(-60 * DEG), sprite, 1);
    platform::DrawImageRotatedScaledXY(30, 4, 0, 0, 1.0, 1.0, 90 * DEG, sprite, 1, 1, 0);
    EXPECT_TRUE(Check("rotated_scaled"));
}

TEST_F(Golden, FourCornerQuad)
{
    int sprite = Sprite();
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    // Top-left, top-right, bottom-right, bottom-left; split along TR-BL.
    platform::DrawImageQuadF(10, 4, 38, 8, 46, 44, 2, 30, sprite, 1);
    EXPECT_TRUE(Check("quad"));
}

TEST_F(Golden, NineSliceWithTiledEdges)
{
    // A 12x12 window skin: nine 4x4 cells, each its own colour with a dot.
    int skin = testsupport::ImageFromPixels(MakePixels(12, 12, [](int x, int y) {
        // Cells are numbered 0..8 row by row over the 3x3 grid, and each cell has a white dot at
        // its own (1,1).
        int cell = (y / 4) * 3 + x / 4;
        bool dot = x % 4 == 1 && y % 4 == 1;
        return dot ? Rgba{255, 255, 255, 255}
                   : Rgba{uint8_t(cell * 28), uint8_t(200 - cell * 20), uint8_t(cell % 2 ? 220 : 60), 255};
    }), 12, 12);
    int cells[9];
    // cells[i] is the 4x4 sub-image at column i%3, row i/3 of the skin.
    for (int i = 0; i < 9; ++i) cells[i] = platform::CreateSubImage((i % 3) * 4, (i / 3) * 4, 4, 4, skin);
    // Window edges L, T, R, B with 4x4 corner cells.
    const int L = 3, T = 5, R = 45, B = 41, w = 4, h = 4;
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    platform::DrawImageStretchedF(L, T, L + w, T + h, cells[0], 1);
    platform::DrawImageStretchedF(R - w, T, R, T + h, cells[2], 1);
    platform::DrawImageStretchedF(L, B - h, L + w, B, cells[6], 1);
    platform::DrawImageStretchedF(R - w, B - h, R, B, cells[8], 1);
    // Worked offsets: the horizontal span is 45-4-3 = 38, 38 % 8 = 6, so offX is 3; the vertical
    // span is 41-4-5 = 32, 32 % 8 = 0, so offY is 0.
    const int offX = ((R - w - L) % (2 * w)) / 2, offY = ((B - h - T) % (2 * h)) / 2;
    struct Part {
        int cell, x1, y1, x2, y2, ox, oy;
        double angle;
    };
    // Cells 3 and 5 tile the left and right edges, cells 1 and 7 the top and bottom, and the
    // centre cell 4 is tiled at a 20 degree angle.
    const Part parts[] = {
        {3, L, T + h, L + w, B - h, 0, offY, 0},          {5, R - w, T + h, R, B - h, 0, offY, 0},
        {1, L + w, T, R - w, T + h, offX, 0, 0},          {4, L + w, T + h, R - w, B - h, offX, offY, 20 * DEG},
        {7, L + w, B - h, R - w, B, offX, 0, 0},
    };
    for (const Part& p : parts)
        platform::FillRectWithImageTiles(p.x1, p.y1, p.x2, p.y2, p.ox, p.oy, 1.0, p.angle, cells[p.cell], 1);
    EXPECT_TRUE(Check("nine_slice_tiles"));
}

TEST_F(Golden, FilledAndOutlineShapes)
{
    // Every shape uses white, so the colour multiplier set before each group alone decides its
    // tint.
    const unsigned white = platform::MakeColour(255, 255, 255);
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    platform::SetColourMultiplier(255, 80, 80);
    // A last argument of 1 fills the shape and 0 outlines it, as the filled and outline pairs
    // show.
    platform::DrawRectangle(2, 2, 14, 10, white, 1);
    platform::DrawRectangle(16, 2, 30, 12, white, 0);
    platform::SetColourMultiplier(80, 255, 80);
    platform::DrawLineSegment(32, 2, 46, 14, white, 3);
    platform::DrawLineSegment(2, 14, 20, 14, white, 1);
    platform::SetColourMultiplier(80, 120, 255);
    platform::DrawEllipse(10, 26, 8, 6, white, 1);
    platform::DrawEllipse(32, 26, 12, 7, white, 0, 2);
    platform::SetColourMultiplier(255, 220, 60);
    platform::DrawTrianglePrimitive(4, 36, 20, 36, 12, 46, white, 1);
    platform::DrawTrianglePrimitive(26, 46, 44, 46, 35, 36, white, 0);
    // An additive draw at strength 128 over the shapes, with the multiplier reset so (60,60,0) is
    // used as given.
    platform::SelectBlendMode(platform::BLEND_ADD, 128);
    platform::SetColourMultiplier(255, 255, 255);
    platform::DrawRectangle(8, 20, 40, 30, platform::MakeColour(60, 60, 0), 1);
    EXPECT_TRUE(Check("shapes"));
}

TEST_F(Golden, MaskedDraw)
{
    ASSERT_EQ(platform::CreateMaskLayer(), 0);
    platform::FillMaskLayer(1);
    // A white disc opens the layer; a white bar closes part of it again.
    int disc = LoadMaskImage(WritePng("disc.png", MakePixels(32, 32, [](int x, int y) {
        // A disc of radius 15 centred in the 32x32 image.
        bool in = (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) < 15 * 15;
        uint8_t v = in ? 255 : 0;
        return Rgba{v, v, v, 255};
    }), 32, 32));
    int bar = LoadMaskImage(WritePng("bar.png", MakePixels(40, 4, [](int, int) {
        return Rgba{255, 255, 255, 255};
    }), 40, 4));
    platform::DrawMaskImage(8, 8, disc, 0);
    // Mode 1 closes again a 4-pixel band across the opened disc.
    platform::DrawMaskImage(4, 22, bar, 1);
    platform::EnableMaskLayer(1);
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    // The sprite stretched over the whole screen shows only where the disc is open and the bar has
    // not closed it.
    platform::DrawImageStretched(0, 0, S, S, Sprite(), 1);
    platform::EnableMaskLayer(0);
    // Drawn after the layer is disabled, this magenta corner appears even though the layer is
    // closed there.
    platform::DrawRectangle(0, 44, 8, 48, platform::MakeColour(255, 0, 255), 1);
    EXPECT_TRUE(Check("masked_draw"));
}

TEST_F(Golden, RuleTransitionMidpoint)
{
    int rule = LoadRuleImage(WritePng("rule.png", MakePixels(24, 24, [](int x, int y) {
        // The rule value grows with distance from the centre; 16.3 is just above the corner
        // distance 11.5*sqrt(2), about 16.26, so the corners reach 255.
        double d = std::hypot(x - 11.5, y - 11.5) / 16.3;
        uint8_t v = static_cast<uint8_t>(std::clamp(d, 0.0, 1.0) * 255);
        return Rgba{v, v, v, 255};
    }), 24, 24));
    int oldScreen = testsupport::ImageFromPixels(MakePixels(S, S, [](int x, int y) {
        return Rgba{uint8_t(200 + (x % 8) * 5), uint8_t(y * 4), 40, 255};
    }), S, S);
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    // At border 128 and range 64, rule values below about 96 draw none of the image and values
    // above about 160 draw all of it, per the formula in the filter test.
    platform::DrawImageBlendedByRule(0, 0, oldScreen, 0, rule, 128, 64);
    EXPECT_TRUE(Check("rule_midpoint"));
}

TEST_F(Golden, EachImageFilter)
{
    struct Case {
        const char* name;
        int kind, p1, p2, p3, p4, p5;
    };
    const Case cases[] = {
        {"filter_blur", platform::FILTER_GAUSSIAN_BLUR, 16, 1200, 0, 0, 0},
        {"filter_hue_shift", platform::FILTER_HUE_SATURATION_BRIGHTNESS, 0, 90, -30, 20, 0},
        {"filter_hue_set", platform::FILTER_HUE_SATURATION_BRIGHTNESS, 1, 200, 40, -20, 0},
        {"filter_invert", platform::FILTER_INVERT, 0, 0, 0, 0, 0},
        {"filter_levels", platform::FILTER_LEVELS, 30, 220, 160, 20, 235},
    };
    for (const Case& c : cases) {
        // All cases run in one test, so SetUp is called again to repaint the background before
        // each golden comparison.
        SetUp();
        int sprite = Sprite();
        // A 32x24 render target takes the sprite stretched to twice its size; BLEND_NONE copies
        // the sprite's alpha in without blending.
        int big = platform::CreateRenderTargetImage(32, 24, 1);
        platform::SelectRenderTarget(big);
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::DrawImageStretched(0, 0, 32, 24, sprite, 1);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        // The filter runs on the render-target image, with p1..p5 passed in order as that filter's
        // parameters.
        ASSERT_EQ(platform::ApplyImageFilter(big, c.kind, c.p1, c.p2, c.p3, c.p4, c.p5), 0) << c.name;
        platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
        // Alpha blending over the background makes the filtered alpha visible in the golden image.
        platform::DrawImage(8, 12, big, 1);
        EXPECT_TRUE(Check(c.name));
    }
}

// Nine-cell windows pass narrow rectangles on as computed: a reversed one
// draws the image mirrored, an empty one draws nothing.
TEST_F(Golden, StretchedDrawsMirrorReversedRectanglesAndSkipEmptyOnes)
{
    const int halves = testsupport::ImageFromPixels(MakePixels(2, 1, [](int x, int) {
        return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    }), 2, 1);
    const auto before = platform::ReadImagePixels(platform::SCREEN_TARGET);
    platform::SelectBlendMode(platform::BLEND_NONE, 255);
    // Zero-width and zero-height rectangles must leave the frame byte for byte as it was.
    platform::DrawImageStretched(20, 10, 20, 30, halves, 0);
    platform::DrawImageStretched(10, 40, 30, 40, halves, 0);
    EXPECT_EQ(platform::ReadImagePixels(platform::SCREEN_TARGET), before);
    // Left edge 40 and right edge 0 give a reversed rectangle, which should mirror the image
    // across x 0..40.
    platform::DrawImageStretched(40, 0, 0, 8, halves, 0);
    const auto after = platform::ReadImagePixels(platform::SCREEN_TARGET);
    // Returns a pointer to the RGBA bytes of pixel (x, y) in the 48-wide frame.
    auto at = [&](int x, int y) { return &after[static_cast<size_t>((y * S + x) * 4)]; };
    // The left half shows the image's right (blue) pixel, the right half red.
    EXPECT_GT(at(5, 4)[2], 200);
    EXPECT_LT(at(5, 4)[0], 50);
    EXPECT_GT(at(35, 4)[0], 200);
    EXPECT_LT(at(35, 4)[2], 50);
    platform::ReleaseHandle(halves);
}


} // namespace
