// Text drawn through the renderer, headless, against golden images: each
// render type, an outline in its own colour, scaled and turned text, the
// blend modes, and Han shapes that follow the language.
#include "platform/default_font.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::Rgba;

namespace {

// W and H size the headless screen, the background rectangle in Clear and every golden comparison.
constexpr int W = 112;
constexpr int H = 40;
constexpr const char* TEXT = "Aあ한字";

// SetUp skips the test when no graphics context can be made, points the font service at the test
// fonts and clears the default face. TearDown releases all fonts and restores the language, blend
// mode and filter a test may have changed, so later tests do not inherit them.
class FontGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::SetUpGraphics(W, H)) GTEST_SKIP() << "no OpenGL ES 3 context";
        testsupport::UseTestFonts();
        platform::SetDefaultFontFace("");
        Clear();
    }
    void TearDown() override
    {
        platform::ReleaseAllFonts();
        platform::SetFontLanguage("ja");
        platform::SelectBlendMode(platform::BLEND_NONE, 0);
        platform::SetSamplingFilter(0);
    }

    static void Clear()
    {
        // Blending is switched off first so the background rectangle overwrites whatever was drawn
        // before instead of mixing with it.
        platform::SelectBlendMode(platform::BLEND_NONE, 0);
        platform::DrawRectangle(0, 0, W, H, platform::MakeColour(30, 30, 40), 1);
    }

    static std::vector<uint8_t> Screen() { return platform::ReadImagePixels(platform::SCREEN_TARGET); }

    static ::testing::AssertionResult Check(const std::string& name)
    {
        return testsupport::MatchesGolden(name, Screen(), W, H, 8);
    }

    static unsigned Red() { return platform::MakeColour(255, 40, 40); }
    static unsigned Blue() { return platform::MakeColour(40, 80, 255); }
};

TEST_F(FontGolden, RenderTypes)
{
    struct Case {
        int type;
        const char* golden;
    };
    // Each render type is drawn on a fresh background with a blue outline colour and compared with
    // its own golden image; a return of 0 means the draw succeeded.
    for (Case c : {Case{0, "text_type_0"}, Case{0x22, "text_type_22"}, Case{1, "text_type_1"},
                   Case{0x23, "text_type_23"}}) {
        Clear();
        const int font = platform::CreateFontHandle("Arial", 22, 5, c.type, -1, 2);
        ASSERT_GT(font, 0);
        EXPECT_EQ(platform::DrawTextWithFont(6, 8, TEXT, Red(), font, Blue()), 0);
        EXPECT_TRUE(Check(c.golden)) << c.golden;
    }
}

TEST_F(FontGolden, ScaledAndRotated)
{
    const int font = platform::CreateFontHandle("Arial", 22, 5, 0x23, -1, 2);
    // Changes the sampling filter for the scaled draw; TearDown sets it back to 0.
    platform::SetSamplingFilter(1);
    EXPECT_EQ(platform::DrawTextScaled(2.0f, 2.0f, 1.5, 1.5, "Aあ", Red(), font, Blue()), 0);
    EXPECT_TRUE(Check("text_scaled"));
    Clear();
    // The angle is pi/6 radians, i.e. 30 degrees, at scale 1.
    EXPECT_EQ(platform::DrawTextRotated(20, 2, 1.0, 1.0, 0, 0, 3.14159265358979323846 / 6, "Aあ한", Red(), font, Blue()),
              0);
    EXPECT_TRUE(Check("text_rotated"));
}

// Draws the same text under full alpha blending and under no blending. The pixels must be
// identical, because text under BLEND_NONE still blends by glyph coverage.
TEST_F(FontGolden, BlendModeNoneBlendsByCoverage)
{
    const int font = platform::CreateFontHandle("Arial", 22, 5, 0x22);
    platform::SelectBlendMode(platform::BLEND_ALPHA, 255);
    platform::DrawTextWithFont(6, 8, TEXT, Red(), font);
    const std::vector<uint8_t> alpha = Screen();
    Clear();
    platform::SelectBlendMode(platform::BLEND_NONE, 0);
    platform::DrawTextWithFont(6, 8, TEXT, Red(), font);
    EXPECT_EQ(Screen(), alpha);
    // A half parameter halves the coverage.
    Clear();
    platform::SelectBlendMode(platform::BLEND_ALPHA, 128);
    platform::DrawTextWithFont(6, 8, TEXT, Red(), font);
    const std::vector<uint8_t> half = Screen();
    int brightest = 0;
    for (size_t i = 0; i < half.size(); i += 4) brightest = std::max<int>(brightest, half[i]);
    // Every fourth byte is the red channel of an RGBA pixel. The background red is 30 and the text
    // red 255, so at parameter 128 the brightest red should be about 30 + 225 / 2 = 142, within 4.
    EXPECT_NEAR(brightest, 30 + (255 - 30) / 2, 4);
}

TEST_F(FontGolden, HanShapesFollowTheLanguage)
{
    // Each draw clears the screen, sets the language and makes a fresh handle, then deletes it, so
    // each language's glyph comes from its own handle.
    auto draw = [](const char* language) {
        Clear();
        platform::SetFontLanguage(language);
        const int font = platform::CreateFontHandle("Arial", 32, 5, 0x22);
        platform::DrawTextWithFont(4, 4, "骨", platform::MakeColour(255, 255, 255), font);
        platform::DeleteFontHandle(font);
        return Screen();
    };
    const std::vector<uint8_t> ja = draw("ja");
    EXPECT_TRUE(Check("text_han_ja"));
    const std::vector<uint8_t> zh = draw("zh-CN");
    EXPECT_TRUE(Check("text_han_zh_cn"));
    // The two languages must give different pixels, not merely each match their own golden.
    EXPECT_NE(ja, zh);
}

// The atlas never refuses a glyph: a frame that draws more glyphs than the
// cache keeps grows its pages, and a later frame evicts old glyphs without
// disturbing the ones it draws.
TEST_F(FontGolden, GlyphCacheGrowsWithinAFrameAndEvictsAcrossFrames)
{
    // Encodes each code point as three-byte UTF-8, which is correct only for code points 0x800 to
    // 0xFFFF. For example, 0x4E00 gives E4 B8 80.
    auto kanji = [](char32_t first, int count) {
        std::string text;
        for (char32_t cp = first; cp < first + static_cast<char32_t>(count); ++cp) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return text;
    };
    platform::SetFontGlyphCacheCount(0);
    const int font = platform::CreateFontHandle("Meiryo", 12, 5, 0x23, -1, 1);
    auto drawFirst = [&] {
        Clear();
        platform::DrawTextWithFont(4, 4, "一", Red(), font, Blue());
        return Screen();
    };
    const std::vector<uint8_t> reference = drawFirst();
    // Drawn at x = -20000, off screen, so the 400 glyphs only load the cache. The following
    // drawFirst must still match the reference.
    platform::DrawTextWithFont(-20000, 4, kanji(0x4E00, 400), Red(), font, Blue());
    EXPECT_EQ(drawFirst(), reference) << "400 glyphs with outlines in one frame";
    for (int frame = 0; frame < 3; ++frame) {
        // Each PresentFrame starts a new frame, and the next 400 code points (from 0x5000 + 400
        // per frame) push older glyphs out.
        platform::PresentFrame();
        platform::DrawTextWithFont(-20000, 4, kanji(0x5000 + 400 * frame, 400), Red(), font, Blue());
        EXPECT_EQ(drawFirst(), reference) << "frame " << frame;
    }
    // A live handle reports cache state 1, as the handle tests in the renderer-free suite also
    // expect.
    EXPECT_EQ(platform::GetFontCacheState(font), 1);
}

// Glyph pages are renderer textures: they survive a lost context.
TEST_F(FontGolden, GlyphsSurviveALostContext)
{
    const int font = platform::CreateFontHandle("Arial", 22, 5, 0x23, -1, 2);
    platform::DrawTextWithFont(6, 8, TEXT, Red(), font, Blue());
    const std::vector<uint8_t> before = Screen();
    // After the context is recreated, the same draw must match both the earlier pixels and the
    // golden used for render type 0x23.
    ASSERT_TRUE(testsupport::RecreateGraphicsContext());
    Clear();
    platform::DrawTextWithFont(6, 8, TEXT, Red(), font, Blue());
    EXPECT_TRUE(testsupport::MatchesGolden("text_type_23", Screen(), W, H, 8));
    EXPECT_EQ(Screen(), before);
}

TEST_F(FontGolden, DefaultFontDrawsFormattedText)
{
    platform::ChangeDefaultFont("MS Gothic", -1, 11, 2, 5);
    EXPECT_EQ(platform::DrawFormattedText(2, 2, platform::MakeColour(255, 255, 255), "[%s %d]", "処理", 42), 0);
    const std::vector<uint8_t> s = Screen();
    int lit = 0;
    // Counts pixels with red above 200 in the band x 2..79, y 2..12, eleven rows for the size-11
    // font. More than 20 lit pixels shows the formatted text was drawn.
    for (int y = 2; y < 13; ++y)
        for (int x = 2; x < 80; ++x) lit += testsupport::PixelAt(s, W, x, y).r > 200;
    EXPECT_GT(lit, 20);
}

} // namespace
