#pragma once
// The kit's default font: the text of the on-screen error box, the debug
// overlays and the text-input field. It is a font handle of the font
// service, made again whenever a setting changes or the fonts are
// released.
#include "platform/fonts.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// face: a family or Windows face name ("" keeps the current face); the
// character set is ignored; render type and thickness as CreateFontHandle.
int ChangeDefaultFont(std::string_view face, int charset, int size, int renderType, int thickness);
int SetDefaultFontFace(std::string_view face, int charset = -1);
std::string GetDefaultFontFace();
int SetDefaultFontSize(int size);
int GetDefaultFontSize();
int SetDefaultFontThickness(int thickness);
int SetDefaultFontRenderType(int renderType);

// The default font's handle (made on demand; -1 when none can be made).
int GetDefaultFontHandle();

// Width in pixels of a UTF-8 text in the default font.
int GetDefaultFontTextWidth(std::string_view utf8);

// A line of text as coverage (see RasteriseTextWithFont).
RasterText RasteriseDefaultFontText(std::string_view utf8);

// Draws the text with the top left of its cell at (x, y) of the current
// render target, blended by coverage in the colour (0xRRGGBB). 0, or -1
// when nothing could be drawn.
int DrawDefaultFontText(int x, int y, std::string_view utf8, uint32_t colour);
// The same for a printf-style text.
int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace platform
