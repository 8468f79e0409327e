// The font service over the test fonts: face lookup and aliases, private
// registration, metrics and outlines, without the renderer.
#include "platform/default_font.h"
#include "platform/fonts.h"
#include "tests/support/test_env.h"
#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Each test starts with the test fonts and no default face. It ends with every handle released and
// the language back to ja, so settings from one test cannot leak into the next.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestFonts();
        platform::SetDefaultFontFace("");
    }
    void TearDown() override
    {
        platform::ReleaseAllFonts();
        platform::SetFontLanguage("ja");
    }
};

// The rows and columns of a raster that carry ink (coverage above 0).
struct InkBox {
    // Starts inverted, with top and left huge and bottom and right -1, so the first inked pixel
    // sets all four. A raster with no ink keeps these values.
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};
// Positions are taken relative to originX and originY, so boxes from different rasters compare in
// the same frame. layer must hold width x height bytes, row by row.
InkBox InkOf(const platform::RasterText& r, const std::vector<uint8_t>& layer)
{
    InkBox box;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (!layer[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)]) continue;
            box.top = std::min(box.top, y - r.originY);
            box.bottom = std::max(box.bottom, y - r.originY);
            box.left = std::min(box.left, x - r.originX);
            box.right = std::max(box.right, x - r.originX);
        }
    return box;
}

TEST_F(Fonts, GamesWindowsFacesMatchInstalledFamilies)
{
    struct Case {
        const char* face;
        const char* family;
    };
    // Each face, including full-width and native-script spellings, must map to the expected family
    // and to a non-empty file path.
    for (Case c : {Case{"Meiryo", "Noto Sans CJK JP"}, Case{"MS Gothic", "IPAGothic"},
                   Case{"ＭＳ ゴシック", "IPAGothic"}, Case{"MS Mincho", "IPAMincho"},
                   Case{"Malgun Gothic", "Noto Sans CJK KR"}, Case{"Batang", "Noto Serif CJK KR"},
                   Case{"PMingLiu", "Noto Serif CJK TC"}, Case{"黑体", "Noto Sans CJK SC"},
                   Case{"Arial", "Liberation Sans"}, Case{"Times New Roman", "Liberation Serif"},
                   // Installed families by any name, case and blanks ignored.
                   Case{"IPAゴシック", "IPAGothic"}, Case{"liberationsans", "Liberation Sans"},
                   Case{"DEJAVU SANS", "DejaVu Sans"},
                   // Unknown and empty names take the language's family.
                   Case{"NoSuchFace", "Noto Sans CJK JP"}, Case{"", "Noto Sans CJK JP"}}) {
        platform::FontMatch m = platform::MatchFontFace(c.face);
        EXPECT_EQ(m.family, c.family) << c.face;
        EXPECT_FALSE(m.file.empty()) << c.face;
    }
    // The default face stands in before the language.
    platform::SetDefaultFontFace("MS Gothic");
    EXPECT_EQ(platform::MatchFontFace("NoSuchFace").family, "IPAGothic");
    platform::SetDefaultFontFace("");
    // With no default face, the language alone picks the fallback: ko gives the Korean family and
    // en the Latin one.
    platform::SetFontLanguage("ko");
    EXPECT_EQ(platform::MatchFontFace("NoSuchFace").family, "Noto Sans CJK KR");
    platform::SetFontLanguage("en");
    EXPECT_EQ(platform::MatchFontFace("").family, "Liberation Sans");
}

TEST_F(Fonts, ExistsForFamiliesAndForAliasesOfInstalledTargets)
{
    // Aliases and installed families both count, whatever the case or spacing of the name.
    for (const char* face : {"Meiryo", "meiryo", "MSGothic", "Malgun Gothic", "Arial", "Liberation Serif",
                             "IPAMincho", "Noto Sans CJK TC", "中易宋体"})
        EXPECT_TRUE(platform::FontExists(face, -1)) << face;
    // Unlike face matching, existence has no fallback to the language's family: unknown and empty
    // names are missing. The light face only appears after private registration, as a later test
    // shows.
    for (const char* face : {"NoSuchFace", "", "Comic Sans MS", "DejaVu Sans Light"})
        EXPECT_FALSE(platform::FontExists(face, 7)) << face;
}

TEST_F(Fonts, PixelSizeIsTheEmAndAdvancesAreWholePixels)
{
    const int jp = platform::CreateFontHandle("Meiryo", 24, 5, platform::FONT_ANTIALIAS);
    const int latin = platform::CreateFontHandle("Arial", 24, 5, platform::FONT_ANTIALIAS);
    ASSERT_GT(jp, 0);
    ASSERT_GT(latin, 0);
    // The requested pixel size is the em: at size 24 the full-width kana advances exactly 24,
    // while the Latin A advances 16.
    EXPECT_EQ(platform::MeasureTextWithFont("あ", jp), 24);
    EXPECT_EQ(platform::MeasureTextWithFont("A", latin), 16);
    // Advances are whole pixels, so a mixed string measures exactly as the sum of its parts.
    EXPECT_EQ(platform::MeasureTextWithFont("aあ", jp),
              platform::MeasureTextWithFont("a", jp) + platform::MeasureTextWithFont("あ", jp));
    EXPECT_EQ(platform::MeasureTextWithFont("", jp), 0);

    platform::RasterText r = platform::RasteriseTextWithFont("あ", jp);
    InkBox ink = InkOf(r, r.coverage);
    EXPECT_GE(ink.top, 0);
    EXPECT_LE(ink.bottom, 23);
    EXPECT_GT(ink.bottom - ink.top, 16) << "the kana fills most of its em";
    EXPECT_EQ(platform::GetFontBaseline(jp), 21); // round(24 x 880 / 1000)

    // An outline moves nothing and adds no width.
    const int edged = platform::CreateFontHandle("Meiryo", 24, 5, platform::FONT_ANTIALIAS | platform::FONT_EDGE, -1, 2);
    EXPECT_EQ(platform::MeasureTextWithFont("aあ", edged), platform::MeasureTextWithFont("aあ", jp));
    platform::RasterText e = platform::RasteriseTextWithFont("あ", edged);
    InkBox fill = InkOf(e, e.coverage), edge = InkOf(e, e.edge);
    EXPECT_EQ(fill.top, ink.top);
    EXPECT_EQ(fill.left, ink.left);
    // The edge layer reaches at least one pixel above and one pixel right of the fill.
    EXPECT_LE(edge.top, fill.top - 1);
    EXPECT_GE(edge.right, fill.right + 1);
}

TEST_F(Fonts, RenderTypeChoosesOneBitOrCoverage)
{
    const int mono = platform::CreateFontHandle("Arial", 22, 5, 0);
    const int smooth = platform::CreateFontHandle("Arial", 22, 5, platform::FONT_ANTIALIAS);
    // Counts distinct coverage values: a one-bit raster has exactly two (empty and inked), an
    // antialiased one more than eight.
    auto levels = [](const platform::RasterText& r) {
        std::vector<uint8_t> v = r.coverage;
        std::sort(v.begin(), v.end());
        return std::unique(v.begin(), v.end()) - v.begin();
    };
    EXPECT_EQ(levels(platform::RasteriseTextWithFont("Ag", mono)), 2);
    EXPECT_GT(levels(platform::RasteriseTextWithFont("Ag", smooth)), 8);
}

TEST_F(Fonts, ThickFacesWithoutBoldAreEmboldened)
{
    // IPA Gothic has no bold face: thickness 7 widens each advance by one.
    const int regular = platform::CreateFontHandle("MS Gothic", 24, 5, platform::FONT_ANTIALIAS);
    const int bold = platform::CreateFontHandle("MS Gothic", 24, 7, platform::FONT_ANTIALIAS);
    // Two characters, each one pixel wider, make the bold string 2 pixels wider.
    EXPECT_EQ(platform::MeasureTextWithFont("ab", bold), platform::MeasureTextWithFont("ab", regular) + 2);
    // Counts pixels above half coverage, so the emboldened ideograph must show more strongly inked
    // pixels.
    auto inked = [](const platform::RasterText& r) {
        return std::count_if(r.coverage.begin(), r.coverage.end(), [](uint8_t v) { return v > 127; });
    };
    EXPECT_GT(inked(platform::RasteriseTextWithFont("漢", bold)), inked(platform::RasteriseTextWithFont("漢", regular)));
    // Liberation Sans has one: its bold face is taken as it is.
    EXPECT_EQ(platform::MatchFontFace("Arial", 7).file.find("Bold") != std::string::npos, true);
}

// Sizes 1 to 1024 succeed even for an unknown or empty face; 0 and 1025 are refused with -1.
TEST_F(Fonts, HandlesFailOnlyForPixelSizesOutOfRange)
{
    EXPECT_EQ(platform::CreateFontHandle("Arial", 0, 5, 0), -1);
    EXPECT_EQ(platform::CreateFontHandle("Arial", 1025, 5, 0), -1);
    const int unknown = platform::CreateFontHandle("NoSuchFace", 1, 5, 0);
    const int huge = platform::CreateFontHandle("", 1024, 5, 0);
    EXPECT_GT(unknown, 0);
    EXPECT_GT(huge, 0);
    EXPECT_EQ(platform::GetFontCacheState(unknown), 1);
    EXPECT_EQ(platform::IsFontHandleValid(huge), 1);
    // After deletion the handle reads as invalid, its cache state becomes -1 and measuring with it
    // returns -1.
    EXPECT_EQ(platform::DeleteFontHandle(huge), 0);
    EXPECT_EQ(platform::IsFontHandleValid(huge), 0);
    EXPECT_EQ(platform::GetFontCacheState(huge), -1);
    EXPECT_EQ(platform::MeasureTextWithFont("a", huge), -1);
    platform::ReleaseAllFonts();
    EXPECT_EQ(platform::IsFontHandleValid(unknown), 0);
    // ReleaseAllFonts drops every handle, leaving a count of 0.
    EXPECT_EQ(platform::CountFontHandles(), 0);
}

TEST_F(Fonts, MissingCharactersComeFromTheLanguage)
{
    // Liberation Sans has no kana or Hangul: the language's family fills in.
    const int arial = platform::CreateFontHandle("Arial", 20, 5, platform::FONT_ANTIALIAS);
    struct Case {
        const char* text;
        int advance; // Noto Sans CJK sets Hangul at 0.92 em
    };
    // Each character is missing from the requested Latin face, so coverage above 200 shows a
    // fallback drew it. At size 20 the Hangul advance is 0.92 x 20 = 18.4, measured as 18.
    for (Case c : {Case{"あ", 20}, Case{"한", 18}, Case{"字", 20}}) {
        platform::RasterText r = platform::RasteriseTextWithFont(c.text, arial);
        EXPECT_GT(*std::max_element(r.coverage.begin(), r.coverage.end()), 200) << c.text;
        EXPECT_EQ(platform::MeasureTextWithFont(c.text, arial), c.advance) << c.text;
    }
    // Broken UTF-8 measures without reading past the text.
    EXPECT_GE(platform::MeasureTextWithFont(std::string_view("\xE3\x81", 2), arial), 0);
}

TEST_F(Fonts, PrivateFontsCountUntilRemovedAndBadFilesAreSkipped)
{
    // Prepares three candidates: a complete copy of the light face, an empty file and a copy cut
    // to its first 4096 bytes.
    testsupport::TempFolder folder("fonts");
    const auto light = folder.Path() / "light.ttf";
    std::filesystem::copy_file(testsupport::DejaVuSansLightFile(), light);
    const auto empty = folder.Path() / "empty.ttf";
    std::ofstream(empty).close();
    const auto cut = folder.Path() / "cut.ttf";
    {
        std::ifstream in(testsupport::DejaVuSansLightFile(), std::ios::binary);
        std::vector<char> bytes(4096);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The light face is not installed, so it only becomes known through private registration.
    EXPECT_FALSE(platform::FontExists("DejaVu Sans Light"));
    // The empty file, the truncated one and a folder each fail with -1 and leave the face unknown.
    EXPECT_EQ(platform::RegisterPrivateFont(empty.string()), -1);
    EXPECT_EQ(platform::RegisterPrivateFont(cut.string()), -1);
    EXPECT_EQ(platform::RegisterPrivateFont(folder.Str()), -1) << "a folder is no font";
    EXPECT_FALSE(platform::FontExists("DejaVu Sans Light"));

    ASSERT_EQ(platform::RegisterPrivateFont(light.string()), 0);
    EXPECT_TRUE(platform::FontExists("DejaVu Sans Light"));
    // Matching then resolves the lower-case name to the registered path.
    EXPECT_EQ(platform::MatchFontFace("dejavu sans light").file, light.string());
    EXPECT_EQ(platform::UnregisterPrivateFont(light.string()), 0);
    EXPECT_FALSE(platform::FontExists("DejaVu Sans Light"));
    // Unregistering a second time fails with -1.
    EXPECT_EQ(platform::UnregisterPrivateFont(light.string()), -1);
}

TEST_F(Fonts, DefaultFontFollowsItsSettings)
{
    // At size 11 a full-width kana measures 11, following the em rule.
    platform::ChangeDefaultFont("MS Gothic", -1, 11, 2, 5);
    EXPECT_EQ(platform::GetDefaultFontFace(), "MS Gothic");
    const int one = platform::GetDefaultFontTextWidth("あ");
    EXPECT_EQ(one, 11);
    EXPECT_EQ(platform::GetDefaultFontTextWidth("ああ"), 2 * one);
    // Releasing every font takes the default font's handle too; it comes back.
    platform::ReleaseAllFonts();
    // The width is unchanged after release, so the default font came back with the same settings.
    EXPECT_EQ(platform::GetDefaultFontTextWidth("あ"), one);
    platform::SetDefaultFontSize(22);
    EXPECT_EQ(platform::GetDefaultFontTextWidth("あ"), 22);
    // Puts the size back, since the default font's settings carry over to later tests.
    platform::SetDefaultFontSize(11);
}

} // namespace
