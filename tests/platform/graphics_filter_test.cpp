// Image filters and their parameter scales, the mask layer and rule
// transitions, checked by pixel values.
#include "files/data_image.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using testsupport::MakePixels;
using testsupport::PixelAt;
using testsupport::Rgba;

namespace {

// Checks the image filters, the mask layer and rule transitions by drawing on a headless screen
// and reading pixels back. SetUp prepares a 16x16 graphics context and skips the test when no
// OpenGL ES 3 context can be made. Solid turns one colour into an image handle, First reads that
// image's top-left pixel, and ExpectNear compares all four channels within a tolerance.
// Table-driven cases build a fresh solid image for each row, so one row's filter never feeds the
// next; only the blur test reapplies a filter on purpose, to show that the effect builds up.
class GraphicsFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp stops the test body, so machines without GL ES 3 report the test
        // as skipped rather than failed.
        if (!testsupport::SetUpGraphics(16, 16)) GTEST_SKIP() << "no OpenGL ES 3 context";
    }

    static int Solid(Rgba c, int w = 4, int h = 4)
    {
        // The lambda ignores its coordinates, so every one of the w*h pixels gets c; the default
        // size is 4x4.
        return testsupport::ImageFromPixels(MakePixels(w, h, [c](int, int) { return c; }), w, h);
    }

    // A row width of 1 is enough because only pixel (0,0) is read, and its offset is zero for any
    // width; this suits solid images, where every pixel is the same.
    static Rgba First(int image) { return PixelAt(platform::ReadImagePixels(image), 1, 0, 0); }

    // Checking channel by channel makes a failure name the channel that is off, and the message
    // carries the case label.
    static void ExpectNear(Rgba got, Rgba want, int tolerance, const std::string& what)
    {
        EXPECT_NEAR(got.r, want.r, tolerance) << what;
        EXPECT_NEAR(got.g, want.g, tolerance) << what;
        EXPECT_NEAR(got.b, want.b, tolerance) << what;
        EXPECT_NEAR(got.a, want.a, tolerance) << what;
    }

    std::string WritePng(const std::string& name, const std::vector<uint8_t>& rgba, int w, int h)
    {
        return testsupport::WritePng(folder_.Path() / name, rgba, w, h);
    }

    // Holds the PNG files that the mask and rule tests write through WritePng.
    testsupport::TempFolder folder_{"filters"};
};

TEST_F(GraphicsFilters, HueSaturationBrightnessScales)
{
    struct Case {
        const char* what;
        Rgba in;
        // Mode 0 shifts the hue by that many degrees and mode 1 sets it, as the rows below show;
        // saturation and brightness run from -100 to +100.
        int mode, hue, saturation, brightness;
        Rgba want;
    };
    // Worked rows: red shifted +120 lands on green, and 360 wraps back to no change. Saturation
    // -100 on red gives the lightness (255+0)/2 = 127.5, so 128 grey. +100 on (191,64,64) keeps
    // lightness 127.5 but doubles saturation to full, giving pure red. Brightness +50 on black
    // goes half way, to 127.5.
    const Case cases[] = {
        {"hue shift +120 turns red green", {255, 0, 0, 255}, 0, 120, 0, 0, {0, 255, 0, 255}},
        {"hue shift -120 turns red blue", {255, 0, 0, 255}, 0, -120, 0, 0, {0, 0, 255, 255}},
        {"hue shift 360 changes nothing", {200, 100, 50, 255}, 0, 360, 0, 0, {200, 100, 50, 255}},
        {"hue set 240 makes red blue", {255, 0, 0, 255}, 1, 240, 0, 0, {0, 0, 255, 255}},
        {"hue set keeps grey grey", {128, 128, 128, 255}, 1, 60, 0, 0, {128, 128, 128, 255}},
        {"saturation -100 gives grey of the same lightness", {255, 0, 0, 255}, 0, 0, -100, 0, {128, 128, 128, 255}},
        {"saturation +100 doubles it", {191, 64, 64, 255}, 0, 0, 100, 0, {255, 0, 0, 255}},
        {"brightness +100 is white", {30, 60, 90, 255}, 0, 0, 0, 100, {255, 255, 255, 255}},
        {"brightness -100 is black", {30, 60, 90, 255}, 0, 0, 0, -100, {0, 0, 0, 255}},
        {"brightness +50 goes half way to white", {0, 0, 0, 255}, 0, 0, 0, 50, {128, 128, 128, 255}},
        {"alpha is kept", {255, 0, 0, 77}, 0, 120, 0, 0, {0, 255, 0, 77}},
    };
    for (const Case& c : cases) {
        int img = Solid(c.in);
        ASSERT_EQ(platform::ApplyImageFilter(img, platform::FILTER_HUE_SATURATION_BRIGHTNESS, c.mode, c.hue,
                                             c.saturation, c.brightness),
                  0);
        // A tolerance of 2 absorbs rounding in the colour conversions.
        ExpectNear(First(img), c.want, 2, c.what);
    }
}

TEST_F(GraphicsFilters, InvertAndLevels)
{
    int img = Solid({10, 128, 250, 90});
    ASSERT_EQ(platform::ApplyImageFilter(img, platform::FILTER_INVERT), 0);
    // Each colour channel becomes 255 - v (10 to 245, 128 to 127, 250 to 5), and alpha 90 is left
    // as it is.
    ExpectNear(First(img), {245, 127, 5, 90}, 1, "invert");

    struct Case {
        const char* what;
        uint8_t in;
        // Input range, gamma in hundredths (100 is 1.0), then output range.
        int inMin, inMax, gamma, outMin, outMax;
        double want;
    };
    // Worked rows: with input 50..150, a value of 100 sits half way, so it maps to 127.5. Gamma
    // 200 is an exponent of 1/2, so 64 becomes 255*sqrt(64/255), about 127.7. Output 10..240 maps
    // 0 to 10 and 255 to 240. Input limits of -5 and 300 are treated as 0..255.
    const Case cases[] = {
        {"identity", 100, 0, 255, 100, 0, 255, 100},
        {"input range stretches", 100, 50, 150, 100, 0, 255, 127.5},
        {"below the input minimum", 40, 50, 150, 100, 0, 255, 0},
        {"above the input maximum", 200, 50, 150, 100, 0, 255, 255},
        {"output range compresses", 255, 0, 255, 100, 10, 240, 240},
        {"output minimum", 0, 0, 255, 100, 10, 240, 10},
        {"gamma 200 brightens the middle", 64, 0, 255, 200, 0, 255, 255 * std::sqrt(64 / 255.0)},
        {"gamma 50 darkens it", 128, 0, 255, 50, 0, 255, 255 * std::pow(128 / 255.0, 2.0)},
        {"values beyond 0..255 are limited", 255, -5, 300, 100, 10, 240, 240},
    };
    for (const Case& c : cases) {
        // A grey input is used so that checking the red channel alone is enough.
        int level = Solid({c.in, c.in, c.in, 255});
        ASSERT_EQ(platform::ApplyImageFilter(level, platform::FILTER_LEVELS, c.inMin, c.inMax, c.gamma, c.outMin,
                                             c.outMax),
                  0);
        // A tolerance of 1.5 lets 127.5 round either way.
        EXPECT_NEAR(First(level).r, c.want, 1.5) << c.what;
    }
    // An unknown filter kind and an invalid handle both return -1; img is the image inverted
    // above.
    EXPECT_EQ(platform::ApplyImageFilter(img, 99), -1);
    EXPECT_EQ(platform::ApplyImageFilter(-1, platform::FILTER_INVERT), -1);
}

// One white pixel on black: after the blur its share is the product of
// the centre weights of the two passes.
TEST_F(GraphicsFilters, BlurWidthAndStrengthScales)
{
    // The 33x33 size puts the dot at (16,16) with 16 pixels on every side, so the widest kernel
    // tried (radius 16) never reaches an edge.
    auto dot = MakePixels(33, 33, [](int x, int y) {
        uint8_t v = (x == 16 && y == 16) ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    // Each call starts from a fresh copy of dot, so blurs never add up between cases.
    auto centreAfter = [&](int width, int strength) {
        int img = testsupport::ImageFromPixels(dot, 33, 33);
        platform::ApplyImageFilter(img, platform::FILTER_GAUSSIAN_BLUR, width, strength);
        return PixelAt(platform::ReadImagePixels(img), 33, 16, 16).r;
    };
    // The model uses sigma = strength/400 and radius = width/2. Each of the two separable passes
    // leaves the centre 1/total of its value, so 255/total² remains. For width 8 and strength 400:
    // sigma 1, radius 4, total is about 2.507, giving about 40.6.
    auto expected = [](int width, int strength) {
        double sigma = strength / 400.0;
        int radius = width / 2;
        double total = 0;
        for (int i = -radius; i <= radius; ++i) total += std::exp(-i * i / (2 * sigma * sigma));
        return 255.0 / (total * total);
    };
    struct Case {
        int width, strength;
    };
    // Width 32 with strength 3360 gives sigma 8.4 and radius 16, which just reaches the image
    // border.
    for (Case c : {Case{8, 400}, Case{8, 800}, Case{16, 1600}, Case{32, 3360}, Case{16, 200}})
        EXPECT_NEAR(centreAfter(c.width, c.strength), expected(c.width, c.strength), 1.5)
            << "width " << c.width << " strength " << c.strength;
    // Strength 0 would make sigma 0 and the model divide by zero, so the image is expected to stay
    // exactly as it was.
    EXPECT_EQ(centreAfter(8, 0), 255) << "strength 0 leaves the image alone";

    // A second blur works on the first one's result.
    int img = testsupport::ImageFromPixels(dot, 33, 33);
    platform::ApplyImageFilter(img, platform::FILTER_GAUSSIAN_BLUR, 8, 400);
    int once = PixelAt(platform::ReadImagePixels(img), 33, 16, 16).r;
    platform::ApplyImageFilter(img, platform::FILTER_GAUSSIAN_BLUR, 8, 400);
    // The second pass spreads the remaining light further, so the centre must fall below its value
    // after one pass.
    EXPECT_LT(PixelAt(platform::ReadImagePixels(img), 33, 16, 16).r, once);
}

TEST_F(GraphicsFilters, FilterOnASubImageChangesOnlyItsRectangle)
{
    int parent = Solid({255, 0, 0, 255}, 8, 8);
    // The sub-image covers the right half of the 8x8 red parent, columns 4 to 7.
    int sub = platform::CreateSubImage(4, 0, 4, 8, parent);
    ASSERT_EQ(platform::ApplyImageFilter(sub, platform::FILTER_INVERT), 0);
    auto px = platform::ReadImagePixels(parent);
    EXPECT_EQ(PixelAt(px, 8, 3, 3), (Rgba{255, 0, 0, 255}));
    // Column 3 stays red, and column 4 becomes the inverse of red, (0,255,255).
    EXPECT_EQ(PixelAt(px, 8, 4, 3), (Rgba{0, 255, 255, 255}));
    // A blur does not pull in the neighbours outside the rectangle.
    ASSERT_EQ(platform::ApplyImageFilter(sub, platform::FILTER_GAUSSIAN_BLUR, 8, 800), 0);
    // The sub-image is uniform cyan, so an exact match shows that the red pixel at column 3 was
    // not sampled.
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(parent), 8, 4, 3), (Rgba{0, 255, 255, 255}));
}

TEST_F(GraphicsFilters, MaskLayerFillsStampsAndMasksDraws)
{
    EXPECT_EQ(platform::FillMaskLayer(1), -1) << "no layer yet";
    ASSERT_EQ(platform::CreateMaskLayer(), 0);
    // Value 0 is open and 1 is closed, as the step names below use them.
    EXPECT_EQ(platform::GetMaskLayerValue(0, 0), 0) << "a new layer is open";

    // A 4x2 mask image: white in its left half, black in its right half.
    const std::string path = WritePng("mask.png", MakePixels(4, 2, [](int x, int) {
        uint8_t v = x < 2 ? 255 : 0;
        return Rgba{v, v, v, 255};
    }), 4, 2);
    int mask = LoadMaskImage(path);
    ASSERT_GT(mask, 0);
    int w = 0, h = 0;
    ASSERT_EQ(platform::GetMaskImageSize(mask, &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    struct Step {
        const char* what;
        // -1 skips the fill; in the same way, mode -1 skips the stamp.
        int fill;   // -1: no fill
        int x, y, mode;
        // Each entry pairs a layer coordinate with its expected value.
        std::vector<std::pair<std::pair<int, int>, int>> expect; // (x, y) -> value
    };
    // Worked steps: a stamp at (5,5) covers x 5..8 and y 5..6. White columns 5 and 6 open; column
    // 7 is black and stays closed; y 7 lies below the 2-row mask. The stamp at (14,-1) loses its
    // first row, so row 0 of the layer takes mask row 1. The stamp at (-1,15) loses column 0 and
    // rows past 15, so only x 0 (white) closes.
    const Step steps[] = {
        {"fill 1 closes everything", 1, 0, 0, -1, {{{0, 0}, 1}, {{15, 15}, 1}}},
        {"stamp mode 0 opens the white part only", -1, 5, 5, 0, {{{5, 5}, 0}, {{6, 6}, 0}, {{7, 5}, 1}, {{5, 7}, 1}}},
        {"fill 0 opens everything", 0, 0, 0, -1, {{{0, 0}, 0}, {{7, 5}, 0}}},
        {"stamp mode 1 closes the white part", -1, 14, -1, 1, {{{14, 0}, 1}, {{15, 0}, 1}, {{14, 1}, 0}}},
        {"stamp partly off the layer is clipped", -1, -1, 15, 1, {{{0, 15}, 1}, {{1, 15}, 0}}},
    };
    for (const Step& s : steps) {
        if (s.fill >= 0) {
            ASSERT_EQ(platform::FillMaskLayer(s.fill), 0) << s.what;
        }
        if (s.mode >= 0) {
            ASSERT_EQ(platform::DrawMaskImage(s.x, s.y, mask, s.mode), 0) << s.what;
        }
        for (auto& [p, v] : s.expect)
            EXPECT_EQ(platform::GetMaskLayerValue(p.first, p.second), v) << s.what << " at " << p.first << "," << p.second;
    }
    // Mode 2 is rejected, and the layer keeps the 0 it got from the fill-0 step.
    EXPECT_EQ(platform::DrawMaskImage(0, 0, mask, 2), -1);
    EXPECT_EQ(platform::GetMaskLayerValue(0, 0), 0);

    // Masked draws skip closed pixels; unmasked draws ignore the layer.
    platform::FillMaskLayer(1);
    // With the layer all closed, this stamp opens only the white 2x2 block at x 2..3, y 2..3.
    platform::DrawMaskImage(2, 2, mask, 0);
    platform::EnableMaskLayer(1);
    platform::DrawRectangle(0, 0, 16, 16, platform::MakeColour(255, 255, 255), 1);
    auto px = platform::ReadImagePixels(platform::SCREEN_TARGET);
    // Only the opened block takes the white fill; (4,2) lies under the mask's black half and (0,0)
    // is closed, so both stay black.
    EXPECT_EQ(PixelAt(px, 16, 2, 2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(px, 16, 3, 3), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(px, 16, 4, 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(px, 16, 0, 0), (Rgba{0, 0, 0, 255}));
    platform::EnableMaskLayer(0);
    // With the layer disabled, (0,0) is drawn even though the layer still marks it closed.
    platform::DrawRectangle(0, 0, 1, 1, platform::MakeColour(255, 255, 255), 1);
    EXPECT_EQ(PixelAt(platform::ReadImagePixels(platform::SCREEN_TARGET), 16, 0, 0), (Rgba{255, 255, 255, 255}));

    EXPECT_EQ(LoadMaskImage(folder_.Str() + "missing.png"), -1);
    EXPECT_EQ(platform::DeleteMaskImage(mask), 0);
    // A second delete of the same mask image fails.
    EXPECT_EQ(platform::DeleteMaskImage(mask), -1);
    EXPECT_EQ(platform::DeleteMaskLayer(), 0);
    // Once the layer is deleted, reading any value gives -1.
    EXPECT_EQ(platform::GetMaskLayerValue(0, 0), -1);
}

// The rule image's dark pixels let the old image go first: at border b a
// pixel of rule value r keeps clamp((r - e) / range) of the image, with
// e = b * (255 + range) / 255 - range.
TEST_F(GraphicsFilters, RuleTransitionFollowsTheBorder)
{
    // A 16x1 ramp with value x*17 gives 0, 17, ... 255, so each column tests one rule value.
    const std::string rulePath = WritePng("rule.png", MakePixels(16, 1, [](int x, int) {
        uint8_t v = static_cast<uint8_t>(x * 17);
        return Rgba{v, v, v, 255};
    }), 16, 1);
    int rule = LoadRuleImage(rulePath);
    ASSERT_GT(rule, 0);
    int old = Solid({255, 255, 255, 255}, 16, 16);
    for (int border : {0, 64, 128, 200, 255}) {
        // Clearing and resetting to full-opacity alpha blending gives each border a clean screen
        // to measure.
        platform::ClearRenderTarget();
        platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
        ASSERT_EQ(platform::DrawImageBlendedByRule(0, 0, old, 0, rule, border, 64), 0);
        auto px = platform::ReadImagePixels(platform::SCREEN_TARGET);
        for (int x = 0; x < 16; ++x) {
            // Worked value: at border 128 and range 64, e = 128*319/255 - 64, about 96.1. Column 7
            // (rule 119) keeps (119-96.1)/64, about 0.36, so about 91. Columns at rule 85 or below
            // keep nothing. Border 0 keeps every column, and border 255 keeps none.
            double e = border * (255.0 + 64) / 255.0 - 64;
            double f = std::clamp((x * 17 - e) / 64.0, 0.0, 1.0);
            // Row 8 is read, and the expected value depends only on x, so every row of the 16x16
            // draw should follow the 16-pixel rule ramp.
            EXPECT_NEAR(PixelAt(px, 16, x, 8).r, f * 255, 6) << "border " << border << " x " << x;
        }
    }
    EXPECT_EQ(LoadRuleImage(folder_.Str() + "none.png"), -1);
    // A draw with rule handle -1 fails with -1.
    EXPECT_EQ(platform::DrawImageBlendedByRule(0, 0, old, 0, -1, 128, 64), -1);
}

} // namespace
