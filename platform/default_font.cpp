/*
 * Holds the default font's settings and its cached font handle in one static record. Any setter
 * that changes a value deletes the handle, and GetDefaultFontHandle makes a new one from the
 * current settings at the next use. Measuring, rasterising and drawing all fetch the handle
 * through that getter, so a change takes effect on their next call.
 */
#include "platform/default_font.h"

#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

struct DefaultFont {
    std::string face;
    // -1 in handle means no handle has been made yet.
    int size = 16;
    int renderType = FONT_ANTIALIAS;
    int thickness = 5;
    int handle = -1;
};

DefaultFont& State()
{
    static DefaultFont s;
    return s;
}

// A changed setting lets the next use make the handle again.
void Forget(DefaultFont& s)
{
    // Only positive handles are deleted; -1 and 0 are simply reset.
    if (s.handle > 0) DeleteFontHandle(s.handle);
    s.handle = -1;
}

} // namespace

int ChangeDefaultFont(std::string_view face, int charset, int size, int renderType, int thickness)
{
    // An empty face leaves the face as it is. Size is set last, and its result, always 0, is
    // returned.
    if (!face.empty()) SetDefaultFontFace(face, charset);
    SetDefaultFontRenderType(renderType);
    SetDefaultFontThickness(thickness);
    return SetDefaultFontSize(size);
}

int SetDefaultFontFace(std::string_view face, int)
{
    DefaultFont& s = State();
    if (face != s.face) {
        s.face = std::string(face);
        Forget(s);
    }
    return 0;
}

std::string GetDefaultFontFace() { return State().face; }

int SetDefaultFontSize(int size)
{
    DefaultFont& s = State();
    // A size of zero or less becomes 16: setting 0 after 20 drops the handle and returns to 16.
    if (size <= 0) size = 16;
    if (size != s.size) {
        s.size = size;
        Forget(s);
    }
    return 0;
}

int GetDefaultFontSize() { return State().size; }

int SetDefaultFontThickness(int thickness)
{
    DefaultFont& s = State();
    if (thickness != s.thickness) {
        s.thickness = thickness;
        Forget(s);
    }
    return 0;
}

int SetDefaultFontRenderType(int renderType)
{
    DefaultFont& s = State();
    if (renderType != s.renderType) {
        s.renderType = renderType;
        Forget(s);
    }
    return 0;
}

int GetDefaultFontHandle()
{
    DefaultFont& s = State();
    // Checking validity, rather than only -1, also remakes a handle the font service has released.
    // If creation fails, the value stays whatever CreateFontHandle returned.
    if (!IsFontHandleValid(s.handle)) s.handle = CreateFontHandle(s.face, s.size, s.thickness, s.renderType);
    return s.handle;
}

// A negative measurement from the font service reads as width 0.
int GetDefaultFontTextWidth(std::string_view utf8) { return std::max(0, MeasureTextWithFont(utf8, GetDefaultFontHandle())); }

RasterText RasteriseDefaultFontText(std::string_view utf8) { return RasteriseTextWithFont(utf8, GetDefaultFontHandle()); }

int DrawDefaultFontText(int x, int y, std::string_view utf8, uint32_t colour)
{
    return DrawTextWithFont(x, y, utf8, colour, GetDefaultFontHandle());
}

int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first call only measures. The copy made by va_copy feeds the second call, since args is
    // used up by the first.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // One extra byte holds vsnprintf's terminator and is trimmed afterwards. A length of 0, or
        // an error, draws an empty text.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return DrawDefaultFontText(x, y, text, colour);
}

} // namespace platform
