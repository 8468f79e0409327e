#pragma once
// The platform's default font: the text of the on-screen error box and the
// debug overlays. Faces come from fontconfig by family name, with a
// Japanese fallback face for characters the chosen face lacks, and are
// rasterised with FreeType.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// face: a family name ("" keeps the current face); charset and thickness
// are accepted for the callers' sake; renderType 2 and above antialias.
int ChangeDefaultFont(std::string_view face, int charset, int size, int renderType, int thickness);
int SetDefaultFontSize(int size);
int GetDefaultFontSize();

// Width in pixels of a UTF-8 text in the default font.
int GetDefaultFontTextWidth(std::string_view utf8);

// A line of text as coverage (0-255 per pixel, rows top first).
struct RasterText {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};
RasterText RasteriseDefaultFontText(std::string_view utf8);

// Draws the text with its top left at (x, y) of the current render
// target, alpha-blended in the colour (0xRRGGBB). 0, or -1 when nothing
// could be drawn.
int DrawDefaultFontText(int x, int y, std::string_view utf8, uint32_t colour);

} // namespace platform
