// gamekit's PNG writer against the runtime's decoder.
#include "platform/image_codec.h"
#include "tools/gamekit/png_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(GamekitPng, DecodesToTheWrittenPixels)
{
    // Six pixels of four bytes make the 3 x 2 image, with alpha values of 0 and 128 included, so
    // the decode must return every channel exactly.
    const std::vector<uint8_t> rgba{1, 2, 3, 4, 250, 0, 9, 255, 7, 7, 7, 0, 0, 0, 0, 128, 10, 20, 30, 40, 5, 6, 7, 8};
    const auto png = gamekit::WritePngRgba(rgba, 3, 2);
    auto image = platform::DecodePng(png.data(), png.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->rgba, rgba);
}

TEST(GamekitPng, GradientTellsEachPixelsPosition)
{
    const auto png = gamekit::GradientPng(300, 2, 9);
    auto image = platform::DecodePng(png.data(), png.size());
    ASSERT_TRUE(image);
    // This is the byte offset of pixel (260, 1) in row-major RGBA: (1 * 300 + 260) * 4 = 2240. Red
    // holds x modulo 256 (here 4), green holds the row and blue the third argument.
    const size_t at = (1 * 300 + 260) * 4;
    EXPECT_EQ(image->rgba[at], 260 % 256);
    EXPECT_EQ(image->rgba[at + 1], 1);
    EXPECT_EQ(image->rgba[at + 2], 9);
    EXPECT_EQ(image->rgba[at + 3], 255);
}

TEST(GamekitPng, RefusesPixelsThatDoNotFitTheSize)
{
    // Three by one pixels need 12 bytes, but only 8 are given.
    EXPECT_THROW(gamekit::WritePngRgba(std::vector<uint8_t>(8), 3, 1), std::invalid_argument);
}

} // namespace
