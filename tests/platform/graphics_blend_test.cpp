// Every blend mode under every multiplier and opacity, pixel by pixel,
// against the blend equations of docs/platform.md.
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using testsupport::PixelAt;
using testsupport::Rgba;

namespace {

// Colour multiplier per channel. The cases below include values outside 0..255, which the expected
// equations clamp.
struct Mult {
    int r, g, b;
};

// Opaque destination colour painted under each draw.
constexpr Rgba DEST{60, 120, 180, 255};
// The four texels of the 2x2 test image, row by row: opaque, alpha 128, fully transparent white
// and alpha 64.
const std::array<Rgba, 4> SOURCE = {Rgba{200, 100, 50, 255}, Rgba{10, 220, 130, 128}, Rgba{255, 255, 255, 0},
                                    Rgba{90, 40, 250, 64}};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The equations, written out independently of the shader.
std::array<double, 3> Expected(int mode, int param, Mult m, Rgba texel, Rgba dest, bool& untouched)
{
    const double mul[3] = {std::clamp(m.r, 0, 255) / 255.0, std::clamp(m.g, 0, 255) / 255.0,
                           std::clamp(m.b, 0, 255) / 255.0};
    const double t[3] = {texel.r / 255.0, texel.g / 255.0, texel.b / 255.0};
    const double d[3] = {dest.r / 255.0, dest.g / 255.0, dest.b / 255.0};
    // Effective alpha is texel alpha times the clamped parameter, both scaled to 0..1. For
    // example, texel 128 at parameter 128 gives about 0.25.
    const double a = texel.a / 255.0 * std::clamp(param, 0, 255) / 255.0;
    // Only mode 0 with a fully transparent texel leaves the destination as it was; otherwise mode
    // 0 writes the multiplied texel whatever its alpha.
    untouched = mode == 0 && texel.a == 0;
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
        // The source is texel times multiplier, so a multiplier of 600 clamps to 1 and -40 to 0.
        const double s = t[c] * mul[c];
        switch (mode) {
        case 0: out[c] = untouched ? d[c] : s; break;
        case 1: out[c] = s * a + d[c] * (1 - a); break;
        case 2: out[c] = d[c] + s * a; break;
        case 3: out[c] = d[c] - s * a; break;
        // Mode 10 blends the inverted source over the destination.
        case 10: out[c] = (1 - s) * a + d[c] * (1 - a); break;
        // The fog's multiply takes its opacity as 11 does.
        case 4:
        case 11: out[c] = d[c] * (s * a + 1 - a); break;
        }
        // Results clamp to 0..1 before scaling, so the additive and subtractive modes saturate.
        // For example, mode 2 on red gives 60 + 200 = 260, clamped to 255.
        out[c] = Clamp01(out[c]) * 255.0;
    }
    return out;
}

class BlendModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::SetUpGraphics(8, 8)) GTEST_SKIP() << "no OpenGL ES 3 context";
        // Sized once and filled by index: growing the vector by inserted
        // lists trips gcc 12's false -Wstringop-overflow at -O3.
        std::vector<uint8_t> pixels(std::size(SOURCE) * 4);
        size_t at = 0;
        for (const Rgba& c : SOURCE)
            for (uint8_t channel : {c.r, c.g, c.b, c.a}) pixels[at++] = channel;
        // Texel i sits at column i % 2 and row i / 2, the same mapping the reads below use.
        image_ = testsupport::ImageFromPixels(pixels, 2, 2);
        ASSERT_GT(image_, 0);
    }

    void PaintDestination(Rgba dest)
    {
        // Paints with no blending, full opacity and a neutral multiplier so every case starts from
        // exactly dest.
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::SetColourMultiplier(255, 255, 255);
        platform::DrawRectangle(0, 0, 2, 2, platform::MakeColour(dest.r, dest.g, dest.b), 1);
    }

    int image_ = -1;
};

TEST_F(BlendModes, EveryModeMultiplierAndOpacityFollowsTheEquations)
{
    const int modes[] = {0, 1, 2, 3, 4, 10, 11};
    const Mult mults[] = {{255, 255, 255}, {128, 128, 128}, {-40, -40, -40}, {600, 600, 600}, {600, -40, 128}};
    // 300 lies above 0..255 and is expected to act as 255.
    const int opacities[] = {0, 128, 255, 300};
    for (int mode : modes) {
        for (Mult m : mults) {
            for (int opacity : opacities) {
                PaintDestination(DEST);
                platform::SelectBlendMode(mode, opacity);
                platform::SetColourMultiplier(m.r, m.g, m.b);
                // The last argument 1 draws with transparency; the next test draws with 0.
                ASSERT_EQ(platform::DrawImage(0, 0, image_, 1), 0);
                auto got = platform::ReadRenderTargetPixels(0, 0, 2, 2);
                ASSERT_EQ(got.size(), 16u);
                for (int i = 0; i < 4; ++i) {
                    bool untouched = false;
                    auto want = Expected(mode, opacity, m, SOURCE[i], DEST, untouched);
                    Rgba px = PixelAt(got, 2, i % 2, i / 2);
                    const uint8_t ch[3] = {px.r, px.g, px.b};
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(ch[c], want[c], 1.0)
                            << "mode " << mode << " multiplier (" << m.r << ", " << m.g << ", " << m.b
                            << ") opacity " << opacity << " pixel " << i << " channel " << c;
                }
            }
        }
    }
}

TEST_F(BlendModes, WithoutTransparencyTheTexelAlphaCountsAsOpaque)
{
    PaintDestination(DEST);
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    // With transparency 0 the texel's own alpha is ignored, so even alpha blending sees an opaque
    // source.
    platform::DrawImage(0, 0, image_, 0);
    auto got = platform::ReadRenderTargetPixels(0, 0, 2, 2);
    EXPECT_EQ(PixelAt(got, 2, 0, 1), (Rgba{255, 255, 255, 255})); // alpha 0 texel drawn fully
    EXPECT_EQ(PixelAt(got, 2, 1, 0), (Rgba{10, 220, 130, 255}));
}

TEST_F(BlendModes, AlphaOnATargetWithAlphaCombinesAsOver)
{
    // Created with 1 as its last argument, the target keeps an alpha channel that this test reads
    // back.
    int target = platform::CreateRenderTargetImage(2, 2, 1);
    ASSERT_GT(target, 0);
    platform::SelectRenderTarget(target);
    // Destination alpha 0.5 everywhere.
    platform::SelectBlendMode(platform::BLEND_NONE, 255);
    int half = testsupport::ImageFromPixels(testsupport::MakePixels(2, 2, [](int, int) {
        return Rgba{0, 0, 0, 128};
    }), 2, 2);
    platform::DrawImage(0, 0, half, 1);
    struct Case {
        int mode;
        int opacity;
    };
    for (Case c : {Case{1, 255}, Case{1, 128}, Case{2, 200}, Case{3, 255}, Case{11, 64}}) {
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        // Resets destination alpha to 128 before each case so results do not compound.
        platform::DrawImage(0, 0, half, 1);
        platform::SelectBlendMode(c.mode, c.opacity);
        platform::DrawImage(0, 0, image_, 1);
        auto got = platform::ReadRenderTargetPixels(0, 0, 2, 2);
        for (int i = 0; i < 4; ++i) {
            double a = SOURCE[i].a / 255.0 * c.opacity / 255.0;
            // Alpha composes as a + d(1 - a) with d = 128/255 in every mode listed. For example,
            // the alpha-128 texel at opacity 128 gives 0.25 + 0.50 x 0.75, about 0.63, i.e. 160.
            double want = (a + (128 / 255.0) * (1 - a)) * 255.0;
            EXPECT_NEAR(PixelAt(got, 2, i % 2, i / 2).a, want, 1.0) << "mode " << c.mode << " pixel " << i;
        }
    }
    // Returns drawing to the screen for later tests.
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
}

} // namespace

namespace {

// Many draws and state changes with a single read at the end: whatever the
// batch merges, each draw must keep the state it was issued with.
TEST(Batching, DrawsKeepTheStateTheyWereIssuedWith)
{
    // The 16x4 screen leaves room for eight draws at (2i, 1) and the render target's copy at (15,
    // 0), so one read-back checks them all.
    if (!testsupport::SetUpGraphics(16, 4)) GTEST_SKIP() << "no OpenGL ES 3 context";
    int white = testsupport::ImageFromPixels(testsupport::MakePixels(1, 1, [](int, int) {
        return Rgba{255, 255, 255, 255};
    }), 1, 1);
    int half = testsupport::ImageFromPixels(testsupport::MakePixels(1, 1, [](int, int) {
        return Rgba{200, 200, 200, 128};
    }), 1, 1);
    int target = platform::CreateRenderTargetImage(1, 1, 0);
    struct Step {
        int mode, param, r, g, b, image, transparent;
        bool toTarget;
    };
    const Step steps[] = {
        {1, 255, 255, 0, 0, white, 1, false},   {1, 255, 0, 255, 0, white, 1, false},
        {2, 255, 0, 0, 255, white, 1, false},   {1, 128, 255, 255, 255, white, 1, false},
        {1, 255, 255, 255, 255, half, 1, false}, {1, 255, 255, 255, 255, half, 0, false},
        {1, 255, 10, 20, 30, white, 1, true},   {0, 255, 255, 255, 255, white, 1, false},
    };
    for (int i = 0; i < 8; ++i) {
        const Step& s = steps[i];
        platform::SelectRenderTarget(s.toTarget ? target : platform::SCREEN_TARGET);
        platform::SelectBlendMode(s.mode, s.param);
        platform::SetColourMultiplier(s.r, s.g, s.b);
        // The target step draws at (0, 0) in the 1x1 target; every other step goes to x = 2i, y =
        // 1 on the screen.
        platform::DrawImage(s.toTarget ? 0 : i * 2, s.toTarget ? 0 : 1, s.image, s.transparent);
    }
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::SetColourMultiplier(255, 255, 255);
    platform::SelectBlendMode(platform::BLEND_NONE, 255);
    // Copies the target's single pixel to (15, 0) with no blending. Its expected colour 10,20,30
    // is the target step's multiplier applied to white.
    platform::DrawImage(15, 0, target, 0);
    auto px = platform::ReadImagePixels(platform::SCREEN_TARGET);
    // Against a zero background, step 4 gives 255 x 128/255 = 128. Step 5 gives 200 x 128/255,
    // about 100. Step 6, drawn without transparency, gives the full 200.
    const Rgba want[] = {{255, 0, 0, 255},     {0, 255, 0, 255},     {0, 0, 255, 255},     {128, 128, 128, 255},
                         {100, 100, 100, 255}, {200, 200, 200, 255}, {0, 0, 0, 255},       {255, 255, 255, 255}};
    for (int i = 0; i < 8; ++i) {
        Rgba got = PixelAt(px, 16, i * 2, 1);
        EXPECT_NEAR(got.r, want[i].r, 1) << "draw " << i;
        EXPECT_NEAR(got.g, want[i].g, 1) << "draw " << i;
        EXPECT_NEAR(got.b, want[i].b, 1) << "draw " << i;
    }
    EXPECT_EQ(PixelAt(px, 16, 15, 0), (Rgba{10, 20, 30, 255})) << "the draw onto the other target";
}

} // namespace
