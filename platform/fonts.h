#pragma once
// The kit's fonts: font handles over FreeType faces found through a
// private fontconfig configuration (the system's fonts plus the game's
// registered ones). Games name Windows faces; an alias table maps them to
// installed families (docs/platform.md). A handle keeps its glyphs in an
// atlas of renderer textures. Handles are generation-checked: positive,
// -1 on failure, a stale handle names nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Render type bits of CreateFontHandle.
constexpr int FONT_EDGE = 0x01;       // an outline of the edge size under each glyph
constexpr int FONT_ANTIALIAS = 0x02;  // coverage in 256 levels, else 1 bit

// ---- Configuration ----------------------------------------------------------

// Builds the configuration from these font files and folders only, instead
// of the system's (tests and tools, so results do not move with the
// machine's fonts). An empty list returns to the system's fonts. Private
// fonts stay registered.
void UseFontSources(const std::vector<std::string>& sources);

// Adds a font file for this process only; 0, or -1 when the path is not a
// regular file or holds no face FreeType can load.
int RegisterPrivateFont(std::string_view path);
// Removes a registered file again (the configuration is rebuilt without
// it); -1 when it was not registered.
int UnregisterPrivateFont(std::string_view path);

// The language whose faces fill in characters a face lacks and whose
// shapes Han characters take: "ja", "ko", "zh-TW", "zh-CN" or "en".
// Handles created afterwards use it.
void SetFontLanguage(std::string_view language);
std::string GetFontLanguage();

// True for an installed or registered family (any of its names, case and
// blanks ignored) and for an alias whose target is installed; the
// character set is ignored.
bool FontExists(std::string_view face, int charset = -1);

// The face that a handle of this name would draw with.
struct FontMatch {
    std::string family;
    std::string file;
    int index = 0;
};
FontMatch MatchFontFace(std::string_view face, int thickness = 5);

// ---- Handles ----------------------------------------------------------------

// Never fails for a name: an unknown or empty face gives the default face,
// then the language's family. -1 only for a pixel size outside 1-1024.
// thickness 1-9 asks weight thickness x 100; italic is ignored; handle is
// accepted for the callers' sake (always a new handle).
int CreateFontHandle(std::string_view face, int pixelSize, int thickness, int renderType, int charset = -1,
                     int edgeSize = -1, int italic = 0, int handle = -1);
int DeleteFontHandle(int handle);
// Frees every font handle.
int ReleaseAllFonts();
int CountFontHandles();
int IsFontHandleValid(int handle);
// 1 for a valid handle (the glyph cache never refuses a glyph), else -1.
int GetFontCacheState(int handle);
// Glyphs always live in textures; both calls are kept for the callers.
int UseTextureGlyphCache(int on);
// The least number of glyphs a handle keeps before it evicts (at least
// 250).
int SetFontGlyphCacheCount(int count);

// The pixel size of a handle (0 when not valid) and the baseline within its
// one-em cell.
int GetFontPixelSize(int handle);
int GetFontBaseline(int handle);

// ---- Text ---------------------------------------------------------------------

// Width of a UTF-8 text in whole pixels: the sum of its hinted advances.
// -1 for a handle that is not valid.
int MeasureTextWithFont(std::string_view text, int handle);

// (x, y) is the top left of the text's one-em cell; colours are
// 0xRRGGBB (MakeColour). The vertical flag is ignored. 0, or -1 when the
// handle is not valid or nothing can be drawn.
int DrawTextWithFont(int x, int y, std::string_view text, unsigned int colour, int handle,
                     unsigned int edgeColour = 0, int vertical = 0);
int DrawTextScaled(float x, float y, double scaleX, double scaleY, std::string_view text, unsigned int colour,
                   int handle, unsigned int edgeColour = 0, int vertical = 0);
// Puts the text's point (cx, cy) at (x, y), scales and turns it clockwise
// by angle radians about that point.
int DrawTextRotated(int x, int y, double scaleX, double scaleY, int cx, int cy, double angle, std::string_view text,
                    unsigned int colour, int handle, unsigned int edgeColour = 0, int vertical = 0);

// A text as coverage without the renderer (0-255 per pixel, rows top
// first): the text's (0, 0) lies at (originX, originY), and a margin keeps
// what glyphs and outlines draw outside the one-em cell. edge holds the
// outline's coverage (empty without one).
struct RasterText {
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    std::vector<uint8_t> coverage;
    std::vector<uint8_t> edge;
};
RasterText RasteriseTextWithFont(std::string_view text, int handle);

} // namespace platform
