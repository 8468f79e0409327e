#include "platform/default_font.h"

#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "platform/log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

namespace platform {
namespace {

constexpr int DEFAULT_SIZE = 16;

struct FontState {
    FT_Library library = nullptr;
    std::vector<FT_Face> faces; // the chosen face first, then fallbacks
    std::string family = "sans-serif";
    int size = DEFAULT_SIZE;
    bool antialias = true;
    bool loaded = false;
};

FontState& State()
{
    static FontState s;
    return s;
}

// The file and face index fontconfig picks for a pattern text.
bool MatchFont(const std::string& pattern, std::string& file, int& index)
{
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p) return false;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return ok;
}

void CloseFaces(FontState& s)
{
    for (FT_Face f : s.faces) FT_Done_Face(f);
    s.faces.clear();
    s.loaded = false;
}

void LoadFaces(FontState& s)
{
    if (s.loaded) return;
    s.loaded = true;
    if (!s.library && FT_Init_FreeType(&s.library) != 0) {
        LogLine("platform: FreeType could not start; the default font draws nothing");
        return;
    }
    // fontconfig keeps its configuration until FcFini; end it at exit so
    // leak checkers see a clean process.
    static struct FontconfigSession {
        FontconfigSession() { FcInit(); }
        ~FontconfigSession() { FcFini(); }
    } fontconfig;
    std::vector<std::string> files;
    // The chosen family, then a Japanese face, then whatever sans face the
    // system has, so every script the games use finds some glyph.
    for (const std::string& pattern : {s.family, std::string("sans-serif:lang=ja"), std::string("sans-serif")}) {
        std::string file;
        int index = 0;
        if (!MatchFont(pattern, file, index)) continue;
        if (std::find(files.begin(), files.end(), file + "#" + std::to_string(index)) != files.end()) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) continue;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.size));
        s.faces.push_back(face);
        files.push_back(file + "#" + std::to_string(index));
    }
    if (s.faces.empty()) LogLine("platform: no font found for the default font");
}

// The next code point of a UTF-8 text; a broken sequence gives U+FFFD and
// moves one byte on.
char32_t NextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char c = byte(at + static_cast<size_t>(i));
        if ((c & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    at += static_cast<size_t>(length);
    return cp;
}

FT_Face FaceFor(const FontState& s, char32_t cp, FT_UInt& glyph)
{
    for (FT_Face f : s.faces) {
        glyph = FT_Get_Char_Index(f, cp);
        if (glyph) return f;
    }
    glyph = 0;
    return s.faces.empty() ? nullptr : s.faces.front();
}

// Walks the glyphs of a text; draw receives each rendered glyph bitmap and
// its pen position.
template <class Draw>
int WalkText(FontState& s, std::string_view text, bool render, Draw&& draw)
{
    LoadFaces(s);
    if (s.faces.empty()) return 0;
    int pen = 0;
    const FT_Int32 flags = render ? (FT_LOAD_RENDER | (s.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO))
                                  : FT_LOAD_DEFAULT;
    for (size_t at = 0; at < text.size();) {
        char32_t cp = NextCodePoint(text, at);
        FT_UInt glyph = 0;
        FT_Face face = FaceFor(s, cp, glyph);
        if (!face || FT_Load_Glyph(face, glyph, flags) != 0) continue;
        if (render) draw(face->glyph, pen);
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return pen;
}

} // namespace

int ChangeDefaultFont(std::string_view face, int, int size, int renderType, int)
{
    FontState& s = State();
    if (!face.empty() && face != s.family) {
        CloseFaces(s);
        s.family = std::string(face);
    }
    s.antialias = renderType >= 2;
    return SetDefaultFontSize(size);
}

int SetDefaultFontSize(int size)
{
    FontState& s = State();
    if (size <= 0) size = DEFAULT_SIZE;
    s.size = size;
    for (FT_Face f : s.faces) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size));
    return 0;
}

int GetDefaultFontSize() { return State().size; }

int GetDefaultFontTextWidth(std::string_view utf8)
{
    return WalkText(State(), utf8, false, [](FT_GlyphSlot, int) {});
}

RasterText RasteriseDefaultFontText(std::string_view utf8)
{
    FontState& s = State();
    RasterText out;
    const int width = GetDefaultFontTextWidth(utf8);
    if (s.faces.empty() || width <= 0) return out;
    const FT_Size_Metrics& m = s.faces.front()->size->metrics;
    const int ascender = static_cast<int>(m.ascender >> 6);
    out.width = width + 2; // room for glyphs that overhang their advance
    out.height = std::max(1, static_cast<int>((m.ascender - m.descender) >> 6));
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    WalkText(s, utf8, true, [&](FT_GlyphSlot g, int pen) {
        const FT_Bitmap& bm = g->bitmap;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = ascender - g->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= out.height) continue;
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = pen + g->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= out.width) continue;
                uint8_t v = mono ? ((src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0) : src[col];
                uint8_t& dst = out.coverage[static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                                            static_cast<size_t>(x)];
                dst = std::max(dst, v);
            }
        }
    });
    return out;
}

} // namespace platform

namespace platform {

int DrawDefaultFontText(int x, int y, std::string_view utf8, uint32_t colour)
{
    if (!IsGraphicsReady()) return -1;
    RasterText r = RasteriseDefaultFontText(utf8);
    if (r.width <= 0 || r.height <= 0) return -1;
    std::vector<uint8_t> rgba(r.coverage.size() * 4);
    for (size_t i = 0; i < r.coverage.size(); ++i) {
        rgba[i * 4] = static_cast<uint8_t>(colour >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(colour >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(colour);
        rgba[i * 4 + 3] = r.coverage[i];
    }
    auto png = EncodePng(rgba.data(), r.width, r.height, 1, true);
    if (!png) return -1;
    int image = CreateImageFromFileImage(png->data(), static_cast<int64_t>(png->size()));
    if (image <= 0) return -1;
    SelectBlendMode(BLEND_ALPHA, 255);
    DrawImage(x, y, image, 1);
    SelectBlendMode(BLEND_NONE, 0);
    ReleaseHandle(image);
    return 0;
}

} // namespace platform
