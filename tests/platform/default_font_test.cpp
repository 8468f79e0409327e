/*
 * Exercises the default font as a whole. After choosing a face and size 11, Latin and Japanese
 * strings must measure wider than zero. They must also rasterise to a coverage bitmap at least as
 * wide as that measure, holding some value above 128. Widths add up per character, the empty
 * string measures 0, and a larger size measures wider.
 */
#include "platform/default_font.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(DefaultFont, MeasuresAndRasterisesLatinAndJapanese)
{
    platform::ChangeDefaultFont("MS Gothic", -1, 11, 2, 5);
    EXPECT_EQ(platform::GetDefaultFontSize(), 11);
    struct Case {
        const char* text;
    };
    for (Case c : {Case{"Data/a.png not found"}, Case{"あいう"}, Case{"処理地点"}}) {
        const int width = platform::GetDefaultFontTextWidth(c.text);
        EXPECT_GT(width, 0) << c.text;
        platform::RasterText r = platform::RasteriseDefaultFontText(c.text);
        EXPECT_GE(r.width, width) << c.text;
        EXPECT_GT(r.height, 0) << c.text;
        ASSERT_EQ(r.coverage.size(), static_cast<size_t>(r.width * r.height));
        EXPECT_GT(*std::max_element(r.coverage.begin(), r.coverage.end()), 128) << c.text << " has ink";
    }
    const int one = platform::GetDefaultFontTextWidth("あ");
    EXPECT_EQ(platform::GetDefaultFontTextWidth("ああ"), 2 * one);
    EXPECT_EQ(platform::GetDefaultFontTextWidth(""), 0);
    // Broken UTF-8 still measures without reading past the text.
    EXPECT_GE(platform::GetDefaultFontTextWidth(std::string_view("\xE3\x81", 2)), 0);

    platform::SetDefaultFontSize(22);
    EXPECT_GT(platform::GetDefaultFontTextWidth("あ"), one);
    // Puts the size back, since the default font's settings carry over to later tests in the same
    // process.
    platform::SetDefaultFontSize(11);
}
