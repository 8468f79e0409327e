// Font handles: face resolution through the alias table and the language
// chains, FreeType rasterising, per-handle glyph atlases and text drawing.
#include "platform/fonts.h"

#include "platform/default_font.h"
#include "platform/font_config.h"
#include "platform/graphics.h"
#include "platform/handle_table.h"
#include "platform/log.h"
#include "platform/renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

using fontcfg::FaceFile;

// The upper bound CreateFontHandle accepts for a pixel size.
constexpr int MAX_PIXEL_SIZE = 1024;
// The initial glyph cache count, and the floor for SetFontGlyphCacheCount.
constexpr int MIN_GLYPH_CACHE = 250;
// Appended to every fallback chain as the last named family.
constexpr const char* LAST_FAMILY = "DejaVu Sans";

// Windows faces that games name, and the installed family each stands for
// (docs/platform.md). A name missing here and not installed takes the
// default face.
constexpr std::pair<const char*, const char*> ALIASES[] = {
    {"Meiryo", "Noto Sans CJK JP"},
    {"MS UI Gothic", "Noto Sans CJK JP"},
    {"MS PGothic", "Noto Sans CJK JP"},
    {"MS Gothic", "IPAGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
    {"MS Mincho", "IPAMincho"},
    {"Malgun Gothic", "Noto Sans CJK KR"},
    {"Gulim", "Noto Sans CJK KR"},
    {"Batang", "Noto Serif CJK KR"},
    {"Microsoft JhengHei", "Noto Sans CJK TC"},
    {"微軟正黑體", "Noto Sans CJK TC"},
    {"PMingLiu", "Noto Serif CJK TC"},
    {"新細明體", "Noto Serif CJK TC"},
    {"Microsoft YaHei", "Noto Sans CJK SC"},
    {"黑体", "Noto Sans CJK SC"},
    {"SimHei", "Noto Sans CJK SC"},
    {"KaiTi", "Noto Serif CJK SC"},
    {"楷体", "Noto Serif CJK SC"},
    {"SimSun", "Noto Serif CJK SC"},
    {"宋体", "Noto Serif CJK SC"},
    {"SimSun-ExtB", "Noto Serif CJK SC"},
    {"中易宋体", "Noto Serif CJK SC"},
    {"Arial", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
};

const char* AliasTarget(std::string_view face)
{
    // Comparison uses folded names, so case and blanks don't matter. An empty or all-blank name
    // matches no entry.
    const std::string folded = fontcfg::FoldName(face);
    if (folded.empty()) return nullptr;
    for (const auto& [name, target] : ALIASES) {
        if (fontcfg::FoldName(name) == folded) return target;
    }
    return nullptr;
}

// The families that fill in what a face lacks, per language.
std::vector<std::string> LanguageChain(const std::string& language)
{
    // "ja" and any other unknown language get the Japanese chain. "en" tries Liberation Sans
    // before the CJK face.
    if (language == "ko") return {"Noto Sans CJK KR"};
    if (language == "zh-TW") return {"Noto Sans CJK TC"};
    if (language == "zh-CN") return {"Noto Sans CJK SC"};
    if (language == "en") return {"Liberation Sans", "Noto Sans CJK JP"};
    return {"Noto Sans CJK JP"};
}

std::string LanguageSansCjk(const std::string& language)
{
    if (language == "ko") return "Noto Sans CJK KR";
    if (language == "zh-TW") return "Noto Sans CJK TC";
    if (language == "zh-CN") return "Noto Sans CJK SC";
    return "Noto Sans CJK JP";
}

std::string FontconfigLanguage(const std::string& language)
{
    // Maps to fontconfig's lowercase language tags; any other language is treated as "en".
    return language == "ja" ? "ja" : language == "ko" ? "ko" : language == "zh-TW" ? "zh-tw"
           : language == "zh-CN" ? "zh-cn" : "en";
}

// ---- FreeType faces, shared by the handles that use them ----

struct FaceObject {
    // Owned by a shared_ptr. Handles that use the same file and index share one FaceObject through
    // openFaces.
    FT_Face face = nullptr;
    ~FaceObject()
    {
        if (face) FT_Done_Face(face);
    }
};

struct GlyphInfo {
    // Index into Font::faces. If no face has the code point, this stays 0 with glyph 0, which is
    // the primary face's missing-glyph shape.
    int faceSlot = 0;
    FT_UInt glyph = 0;
    // Whole pixels, rounded from the 26.6 advance.
    int advance = 0;
};

// Coverage of one glyph, placed relative to the pen and the cell top.
struct GlyphBitmap {
    int left = 0;
    // Equals baseline minus the bitmap's top bearing; for example, baseline 19 and bearing 15 give
    // 4.
    int top = 0; // rows below the top of the one-em cell
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Where a rendered glyph sits among the handle's textures.
struct AtlasEntry {
    int left = 0, top = 0, width = 0, height = 0;
    int page = -1;                         // -1: own texture or nothing to draw
    // Slots are numbered row by row: x = slot % perSide * cell and y = slot / perSide * cell.
    int slot = -1;
    std::shared_ptr<gfx::Texture> own;     // glyphs larger than a cell
};

struct CachedGlyph {
    AtlasEntry fill;
    AtlasEntry edge;
    // lastUse comes from the font's useCounter, and lastFrame is the renderer's frameSerial.
    // Eviction uses both.
    uint64_t lastUse = 0;
    uint64_t lastFrame = 0;
};

struct FaceUse {
    std::shared_ptr<FaceObject> face;
    // Each handle has its own FT_Size, so handles sharing a face can use different pixel sizes.
    // LoadGlyph activates it before every load.
    FT_Size size = nullptr;
    bool emboldened = false;
};

struct Font {
    std::vector<FaceUse> faces; // the chosen face first, then the fallbacks
    std::string family;
    int pixelSize = 0;
    int renderType = 0;
    int edge = 0;
    int baseline = 0;
    // Metrics are cached per code point and never evicted. glyphs holds only the atlas part, which
    // eviction and a context change can drop.
    std::unordered_map<char32_t, GlyphInfo> info;
    // The atlas.
    std::unordered_map<char32_t, CachedGlyph> glyphs;
    std::vector<std::shared_ptr<gfx::Texture>> pages;
    std::vector<std::pair<int, int>> freeSlots; // (page, slot)
    // The side of one atlas slot in pixels, and the number of slots per row of a page.
    int cell = 0;
    int perSide = 1;
    // The renderer epoch that the textures in pages and glyphs belong to.
    uint64_t epoch = 0;
    uint64_t useCounter = 0;

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font()
    {
        DropTextures();
        // Runs while faces still holds each shared face, so every size is released before its face
        // can close.
        for (FaceUse& u : faces) {
            if (u.size) FT_Done_Size(u.size);
        }
    }

    // Textures of an ended renderer are forgotten without a GL call: their
    // names may belong to the new context's objects by now.
    void DropTextures()
    {
        const bool current = gfx::TheRenderer().Ready() && epoch == gfx::TheRenderer().epoch;
        auto forget = [current](std::shared_ptr<gfx::Texture>& t) {
            if (t && !current) t->id = 0, t->fbo = 0;
            t.reset();
        };
        for (auto& p : pages) forget(p);
        for (auto& [cp, g] : glyphs) {
            forget(g.fill.own);
            forget(g.edge.own);
        }
        pages.clear();
        glyphs.clear();
        freeSlots.clear();
    }
};

struct Service {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, std::weak_ptr<FaceObject>> openFaces;
    HandleTable<Font> handles;
    std::string language = "ja";
    int glyphCacheCount = MIN_GLYPH_CACHE;

    ~Service()
    {
        // Handles go first because they hold sizes and face references. Faces close next, and the
        // library is closed last.
        handles.ReleaseAll();
        openFaces.clear();
        if (library) FT_Done_FreeType(library);
    }
};

Service& State()
{
    static Service s;
    return s;
}

FT_Library Library()
{
    Service& s = State();
    // A failed start leaves library null, so the next call tries again and logs again.
    if (!s.library && FT_Init_FreeType(&s.library) != 0) {
        s.library = nullptr;
        LogLine("fonts: FreeType could not start; text draws nothing");
    }
    return s.library;
}

std::shared_ptr<FaceObject> OpenFace(const FaceFile& f)
{
    Service& s = State();
    auto key = std::make_pair(f.file, f.index);
    // A face is reused while any handle still holds it. An expired entry is overwritten below.
    if (auto it = s.openFaces.find(key); it != s.openFaces.end()) {
        if (auto live = it->second.lock()) return live;
    }
    FT_Library lib = Library();
    if (!lib) return nullptr;
    auto obj = std::make_shared<FaceObject>();
    // Faces that are not scalable are refused, just as IndexSet leaves them out.
    if (FT_New_Face(lib, f.file.c_str(), f.index, &obj->face) != 0 || !FT_IS_SCALABLE(obj->face)) {
        if (obj->face) FT_Done_Face(obj->face);
        obj->face = nullptr;
        return nullptr;
    }
    // The Unicode charmap lets FT_Get_Char_Index take code points directly.
    FT_Select_Charmap(obj->face, FT_ENCODING_UNICODE);
    s.openFaces[key] = obj;
    return obj;
}

// ---- Face resolution ----

std::optional<FaceFile> FindFamilyOrAlias(std::string_view name, int weight, const std::string& language)
{
    // The name itself is tried first. Only names in the alias table then try the target, the
    // language's sans CJK family and DejaVu Sans; for example, "MS Gothic" under "ko" tries
    // IPAGothic, then Noto Sans CJK KR, then DejaVu Sans.
    if (auto f = fontcfg::FindFace(name, weight)) return f;
    if (const char* target = AliasTarget(name)) {
        for (const std::string& t : {std::string(target), LanguageSansCjk(language), std::string(LAST_FAMILY)}) {
            if (auto f = fontcfg::FindFace(t, weight)) return f;
        }
    }
    return std::nullopt;
}

FaceFile ResolveFace(std::string_view name, int weight, const std::string& language)
{
    // The order is the name or its alias, then the default face, then the language chain with
    // DejaVu Sans, then fontconfig's own pick. If all fail, an empty FaceFile is returned, and
    // CreateFontHandle skips it because its file is empty.
    if (auto f = FindFamilyOrAlias(name, weight, language)) return *f;
    const std::string defaultFace = GetDefaultFontFace();
    // The default face is skipped when it folds to the requested name, since that search has just
    // failed.
    if (!defaultFace.empty() && fontcfg::FoldName(defaultFace) != fontcfg::FoldName(name)) {
        if (auto f = FindFamilyOrAlias(defaultFace, weight, language)) return *f;
    }
    std::vector<std::string> chain = LanguageChain(language);
    chain.emplace_back(LAST_FAMILY);
    for (const std::string& family : chain) {
        if (auto f = fontcfg::FindFace(family, weight)) return *f;
    }
    if (auto f = fontcfg::AnyFace(FontconfigLanguage(language))) return *f;
    return FaceFile{};
}

int WeightOf(int thickness)
{
    // Thickness below 1 means 5, giving 500. Other values clamp to 1-9; for example, 7 gives 700
    // and 12 gives 900.
    if (thickness < 1) thickness = 5;
    return std::clamp(thickness, 1, 9) * 100;
}

// ---- Glyphs ----

char32_t NextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Precondition: at < text.size().
    unsigned char lead = byte(at);
    // 0xxxxxxx gives 1 byte, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4. A continuation byte or a lead
    // from 0xF8 up gives 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        // A bad or cut-off sequence uses up one byte and gives U+FFFD, so each stray byte draws
        // one replacement glyph.
        ++at;
        return 0xFFFD;
    }
    // 0x7F >> length keeps the lead's payload bits. For example, "é" is C3 A9: 0xC3 & 0x1F = 3,
    // and (3 << 6) | 0x29 = 0xE9.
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

// Embedded bitmaps are ignored, so every glyph loads as an outline that can be stroked and
// emboldened.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;

bool LoadGlyph(const Font& font, const GlyphInfo& g)
{
    const FaceUse& u = font.faces[static_cast<size_t>(g.faceSlot)];
    // Faces are shared between handles, so this handle's size must be made current before each
    // load.
    FT_Activate_Size(u.size);
    if (FT_Load_Glyph(u.face->face, g.glyph, LOAD_FLAGS) != 0) return false;
    if (u.emboldened && u.face->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&u.face->face->glyph->outline, font.pixelSize * 64 / 24);
    return true;
}

const GlyphInfo& InfoOf(Font& font, char32_t cp)
{
    auto it = font.info.find(cp);
    if (it != font.info.end()) return it->second;
    GlyphInfo g;
    // The first face in the chain that maps the code point supplies the glyph.
    for (size_t i = 0; i < font.faces.size(); ++i) {
        FT_UInt index = FT_Get_Char_Index(font.faces[i].face->face, cp);
        if (index) {
            g.faceSlot = static_cast<int>(i);
            g.glyph = index;
            break;
        }
    }
    // With no faces, the advance stays 0.
    if (!font.faces.empty() && LoadGlyph(font, g)) {
        const FT_GlyphSlot slot = font.faces[static_cast<size_t>(g.faceSlot)].face->face->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // Emboldening widens the glyph, so one pixel is added to its advance.
        if (font.faces[static_cast<size_t>(g.faceSlot)].emboldened) g.advance += 1;
    }
    // Misses are cached too. The reference stays valid as more entries are added, since
    // unordered_map keeps element references across rehashing.
    return font.info.emplace(cp, g).first->second;
}

// The glyph's fill, or with edge its outline (the glyph grown by the edge
// size), as coverage.
GlyphBitmap RenderGlyph(Font& font, const GlyphInfo& g, bool edge)
{
    GlyphBitmap out;
    if (font.faces.empty() || !LoadGlyph(font, g)) return out;
    FT_GlyphSlot slot = font.faces[static_cast<size_t>(g.faceSlot)].face->face->glyph;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return out;
    if (edge && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(Library(), &stroker) == 0) {
            // The stroke radius is edge pixels in 26.6. Only the outer border is kept, and it
            // replaces the glyph. If the stroker cannot be made, the plain fill shape is used.
            FT_Stroker_Set(stroker, font.edge * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
            FT_Stroker_Done(stroker);
        }
    }
    const bool antialias = (font.renderType & FONT_ANTIALIAS) != 0;
    // Without FONT_ANTIALIAS the glyph renders as 1-bit and is expanded to 0 or 255 below.
    if (FT_Glyph_To_Bitmap(&glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO, nullptr, 1) == 0) {
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& bm = bg->bitmap;
        out.left = bg->left;
        out.top = font.baseline - bg->top;
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        for (int row = 0; row < out.height; ++row) {
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (int col = 0; col < out.width; ++col) {
                // Mono rows pack 8 pixels per byte, most significant bit first.
                uint8_t v = mono ? (((src[col >> 3] >> (7 - (col & 7))) & 1) ? 255 : 0) : src[col];
                out.pixels[static_cast<size_t>(row) * static_cast<size_t>(out.width) + static_cast<size_t>(col)] = v;
            }
        }
    }
    FT_Done_Glyph(glyph);
    return out;
}

// ---- The atlas ----

// White texels whose alpha is the coverage, with a clear border of one
// pixel so scaled draws do not bleed into the neighbour.
std::vector<uint8_t> TexelsOf(const GlyphBitmap& b, int width, int height)
{
    // Width and height must be at least the bitmap's size plus 2. Pixel (x, y) goes to texel (x+1,
    // y+1).
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y + 1) * static_cast<size_t>(width) + static_cast<size_t>(x + 1)) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)];
        }
    return rgba;
}

void FreeEntry(Font& font, AtlasEntry& e)
{
    // The atlas slot goes back to the free list for reuse. An own texture is simply dropped.
    if (e.page >= 0) font.freeSlots.emplace_back(e.page, e.slot);
    e.page = e.slot = -1;
    e.own.reset();
}

// Frees the least recently used glyph not drawn in this frame.
bool EvictOne(Font& font, uint64_t frame)
{
    auto victim = font.glyphs.end();
    for (auto it = font.glyphs.begin(); it != font.glyphs.end(); ++it) {
        // Glyphs stamped with this frame are skipped, because a draw in progress may still hold
        // pointers to them.
        if (it->second.lastFrame == frame) continue;
        if (victim == font.glyphs.end() || it->second.lastUse < victim->second.lastUse) victim = it;
    }
    if (victim == font.glyphs.end()) return false;
    FreeEntry(font, victim->second.fill);
    FreeEntry(font, victim->second.edge);
    font.glyphs.erase(victim);
    return true;
}

bool TakeSlot(Font& font, uint64_t frame, std::pair<int, int>& slot)
{
    auto& r = gfx::TheRenderer();
    // At most one glyph is evicted per request, and only when the cache is full. If every glyph
    // belongs to this frame, nothing is freed and a new page is made.
    if (font.freeSlots.empty() && font.glyphs.size() >= static_cast<size_t>(State().glyphCacheCount))
        EvictOne(font, frame);
    if (font.freeSlots.empty()) {
        // Pages grow: the cache never refuses a glyph.
        const int side = font.perSide * font.cell;
        // A page is perSide × cell pixels square and starts fully transparent.
        std::vector<uint8_t> clear(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
        auto texture = r.CreateTexture(side, side, true, clear.data());
        if (!texture) return false;
        const int page = static_cast<int>(font.pages.size());
        font.pages.push_back(std::move(texture));
        // Slots are pushed in reverse, so pop_back hands out slot 0 first.
        for (int i = font.perSide * font.perSide - 1; i >= 0; --i) font.freeSlots.emplace_back(page, i);
    }
    slot = font.freeSlots.back();
    font.freeSlots.pop_back();
    return true;
}

bool Upload(Font& font, const GlyphBitmap& b, uint64_t frame, AtlasEntry& e)
{
    auto& r = gfx::TheRenderer();
    e.left = b.left;
    e.top = b.top;
    e.width = b.width;
    e.height = b.height;
    // Blank glyphs, such as a space, keep their metrics but take no texture.
    if (b.width <= 0 || b.height <= 0) return true;
    // The bitmap plus its one-pixel border must fit in a cell; otherwise the glyph gets a texture
    // of its own.
    if (b.width + 2 > font.cell || b.height + 2 > font.cell) {
        auto texels = TexelsOf(b, b.width + 2, b.height + 2);
        e.own = r.CreateTexture(b.width + 2, b.height + 2, true, texels.data());
        return e.own != nullptr;
    }
    std::pair<int, int> slot;
    if (!TakeSlot(font, frame, slot)) return false;
    e.page = slot.first;
    e.slot = slot.second;
    // The whole cell is uploaded, so anything left from an evicted glyph is cleared.
    auto texels = TexelsOf(b, font.cell, font.cell);
    r.UploadRegion(*font.pages[static_cast<size_t>(e.page)], (e.slot % font.perSide) * font.cell,
                   (e.slot / font.perSide) * font.cell, font.cell, font.cell, texels.data());
    return true;
}

CachedGlyph* GlyphFor(Font& font, char32_t cp, uint64_t frame)
{
    auto& r = gfx::TheRenderer();
    // A new renderer epoch means a new context. The old textures are forgotten and the atlas
    // refills as glyphs are drawn, while the metrics in info are kept.
    if (font.epoch != r.epoch) {
        font.DropTextures();
        font.epoch = r.epoch;
    }
    auto it = font.glyphs.find(cp);
    if (it == font.glyphs.end()) {
        const GlyphInfo& info = InfoOf(font, cp);
        CachedGlyph g;
        // On failure the glyph is not drawn, but DrawGlyphs still moves the pen by its advance.
        if (!Upload(font, RenderGlyph(font, info, false), frame, g.fill)) return nullptr;
        if (font.edge > 0 && !Upload(font, RenderGlyph(font, info, true), frame, g.edge)) {
            // The fill slot is given back so a failed edge upload doesn't leak it.
            FreeEntry(font, g.fill);
            return nullptr;
        }
        it = font.glyphs.emplace(cp, std::move(g)).first;
    }
    it->second.lastUse = ++font.useCounter;
    it->second.lastFrame = frame;
    return &it->second;
}

// ---- Drawing ----

struct Corner {
    double x, y;
};

// Draws every glyph of a text; place maps a point of the text (its
// one-em cell's top left at 0, 0) to the target.
template <class Place>
int DrawGlyphs(int handle, std::string_view text, unsigned int colour, unsigned int edgeColour, bool stateFilter,
               Place&& place)
{
    auto& r = gfx::TheRenderer();
    Font* font = State().handles.Get(handle);
    if (!font || !r.Ready()) return -1;
    const uint64_t frame = r.frameSerial;
    struct Placed {
        CachedGlyph* glyph;
        int pen;
    };
    std::vector<Placed> placed;
    int pen = 0;
    for (size_t at = 0; at < text.size();) {
        char32_t cp = NextCodePoint(text, at);
        CachedGlyph* g = GlyphFor(*font, cp, frame);
        if (g) placed.push_back({g, pen});
        // GlyphFor has just cached the info, so this is a lookup.
        pen += InfoOf(*font, cp).advance;
    }
    auto submit = [&](const AtlasEntry& e, int penX, unsigned int rgb) {
        if (e.width <= 0 || e.height <= 0) return;
        const gfx::Texture* t = e.own ? e.own.get()
                                      : (e.page >= 0 ? font->pages[static_cast<size_t>(e.page)].get() : nullptr);
        if (!t) return;
        // An own texture starts at its origin; an atlas glyph starts at its slot's corner.
        const int tx = e.own ? 0 : (e.slot % font->perSide) * font->cell;
        const int ty = e.own ? 0 : (e.slot / font->perSide) * font->cell;
        const float u0 = static_cast<float>(tx) / static_cast<float>(t->width);
        const float v0 = static_cast<float>(ty) / static_cast<float>(t->height);
        // The sampled area includes the one-pixel border on both sides, so it spans width + 2 by
        // height + 2 texels.
        const float u1 = static_cast<float>(tx + e.width + 2) / static_cast<float>(t->width);
        const float v1 = static_cast<float>(ty + e.height + 2) / static_cast<float>(t->height);
        // The quad starts one pixel left of and above the glyph so the border lands around it. For
        // example, pen 10, left 1 and width 8 give x from 10 to 20.
        const double x0 = penX + e.left - 1, y0 = e.top - 1;
        const double x1 = x0 + e.width + 2, y1 = y0 + e.height + 2;
        Corner c[4] = {place(x0, y0), place(x1, y0), place(x1, y1), place(x0, y1)};
        uint8_t col[4];
        r.ColourFor(col, static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                    static_cast<int>(rgb & 0xFF));
        gfx::BatchKey key = r.KeyFor(t->id, true);
        // Coverage always blends: mode 0 would paint the glyph's box.
        if (key.mode == BLEND_NONE) {
            key.mode = BLEND_ALPHA;
            // With alpha blending forced, full vertex alpha lets the texel coverage alone set the
            // opacity.
            col[3] = 255;
        }
        // Unscaled text turns linear filtering off so glyphs stay sharp. The scaled and rotated
        // calls keep the renderer's filter.
        if (!stateFilter) key.linear = false;
        auto vertex = [&](const Corner& p, float u, float v) {
            return gfx::Vertex{static_cast<float>(p.x), static_cast<float>(p.y), u, v, col[0], col[1], col[2], col[3]};
        };
        // Two triangles, corners 0-1-3 and 1-2-3, cover the quad.
        gfx::Vertex v[6] = {vertex(c[0], u0, v0), vertex(c[1], u1, v0), vertex(c[3], u0, v1),
                            vertex(c[1], u1, v0), vertex(c[2], u1, v1), vertex(c[3], u0, v1)};
        r.Submit(key, v, 6);
    };
    // Outlines go under every glyph of the text, not only their own.
    if (font->edge > 0) {
        for (const Placed& p : placed) submit(p.glyph->edge, p.pen, edgeColour);
    }
    for (const Placed& p : placed) submit(p.glyph->fill, p.pen, colour);
    return 0;
}

} // namespace

// ---- Configuration ----

void UseFontSources(const std::vector<std::string>& sources) { fontcfg::UseSources(sources); }

int RegisterPrivateFont(std::string_view path)
{
    const std::string p(path);
    struct stat st{};
    // stat follows links. Only a non-empty regular file is accepted.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
    // A file FreeType cannot open, or whose first face has no glyph it
    // can load, is skipped: a cut file may still carry a good header.
    FT_Library lib = Library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, p.c_str(), 0, &face) != 0) return -1;
    // The check is made at 16 pixels. Up to four glyphs are loaded from the highest index down;
    // for example, 100 glyphs means indices 99 to 96, and a single glyph means index 0.
    bool usable = FT_IS_SCALABLE(face) && FT_Set_Pixel_Sizes(face, 0, 16) == 0;
    for (FT_UInt g = 0; usable && g < std::min<FT_UInt>(static_cast<FT_UInt>(face->num_glyphs), 4); ++g)
        usable = FT_Load_Glyph(face, face->num_glyphs > 1 ? static_cast<FT_UInt>(face->num_glyphs) - 1 - g : g,
                               LOAD_FLAGS) == 0;
    FT_Done_Face(face);
    if (!usable) return -1;
    // Fontconfig must accept the file as well. Returns 0 on success and -1 otherwise.
    return fontcfg::AddFile(p) ? 0 : -1;
}

int UnregisterPrivateFont(std::string_view path) { return fontcfg::RemoveFile(std::string(path)) ? 0 : -1; }

void SetFontLanguage(std::string_view language)
{
    const std::string l(language);
    // Any other language is ignored. The setting affects only handles and matches made after it.
    if (l == "ja" || l == "ko" || l == "zh-TW" || l == "zh-CN" || l == "en") State().language = l;
}

std::string GetFontLanguage() { return State().language; }

bool FontExists(std::string_view face, int)
{
    // Checks only the family and its alias target at weight 400, with no fallbacks. The second
    // argument is ignored.
    if (fontcfg::FindFace(face, 400)) return true;
    const char* target = AliasTarget(face);
    return target && fontcfg::FindFace(target, 400);
}

FontMatch MatchFontFace(std::string_view face, int thickness)
{
    // Uses the same resolution as a new handle's primary face. The strings are empty when nothing
    // was found at all.
    FaceFile f = ResolveFace(face, WeightOf(thickness), State().language);
    return FontMatch{f.family, f.file, f.index};
}

// ---- Handles ----

int CreateFontHandle(std::string_view face, int pixelSize, int thickness, int renderType, int, int edgeSize, int,
                     int)
{
    if (pixelSize < 1 || pixelSize > MAX_PIXEL_SIZE) return -1;
    Service& s = State();
    const int weight = WeightOf(thickness);
    auto font = std::make_unique<Font>();
    font->pixelSize = pixelSize;
    // A negative render type means antialiased.
    font->renderType = renderType < 0 ? FONT_ANTIALIAS : renderType;
    // An edge exists only with FONT_EDGE. A negative size means 1, and other values clamp to
    // 0-100.
    font->edge = (font->renderType & FONT_EDGE) ? std::clamp(edgeSize < 0 ? 1 : edgeSize, 0, 100) : 0;
    const FaceFile primary = ResolveFace(face, weight, s.language);
    font->family = primary.family;
    std::vector<FaceFile> chain{primary};
    // The primary face comes first, followed by the language's families and DejaVu Sans as
    // fallbacks.
    std::vector<std::string> fallbacks = LanguageChain(s.language);
    fallbacks.emplace_back(LAST_FAMILY);
    for (const std::string& family : fallbacks) {
        if (auto f = fontcfg::FindFace(family, weight)) chain.push_back(*f);
    }
    std::vector<std::pair<std::string, int>> opened;
    for (const FaceFile& f : chain) {
        if (f.file.empty()) continue;
        const auto key = std::make_pair(f.file, f.index);
        // A file and index already opened is skipped, so a fallback equal to the primary is not
        // added twice.
        if (std::find(opened.begin(), opened.end(), key) != opened.end()) continue;
        opened.push_back(key);
        FaceUse use;
        use.face = OpenFace(f);
        // A face that fails to open or size is dropped. faces may end up empty, and then every
        // glyph has no advance and draws nothing.
        if (!use.face || FT_New_Size(use.face->face, &use.size) != 0) continue;
        FT_Activate_Size(use.size);
        FT_Set_Pixel_Sizes(use.face->face, 0, static_cast<FT_UInt>(pixelSize));
        // A family without a bold face is emboldened for weights from 600.
        use.emboldened = weight >= 600 && f.weight < 600;
        font->faces.push_back(std::move(use));
    }
    if (!font->faces.empty()) {
        FT_Face primaryFace = font->faces.front().face->face;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(primaryFace, FT_SFNT_OS2));
        // The OS/2 typographic ascender is preferred, and a version of 0xFFFF marks the table as
        // unusable. For example, size 20, ascender 880 and 1000 units per em give a baseline of
        // 18.
        const double ascender = os2 && os2->version != 0xFFFF ? os2->sTypoAscender : primaryFace->ascender;
        font->baseline = static_cast<int>(std::lround(pixelSize * ascender / primaryFace->units_per_EM));
    } else {
        font->baseline = pixelSize * 4 / 5;
    }
    // For example, size 24 with edge 2 gives 24+12+4+2+4 = 46. 1024/46 = 22, which clamps to 16
    // slots per row, so a page is 736 pixels square.
    font->cell = pixelSize + pixelSize / 2 + 2 * font->edge + pixelSize / 12 + 4;
    font->perSide = std::clamp(1024 / font->cell, 1, 16);
    // Recording the epoch now keeps GlyphFor from dropping an empty atlas at the first draw.
    font->epoch = gfx::TheRenderer().epoch;
    return s.handles.Add(std::move(font));
}

int DeleteFontHandle(int handle) { return State().handles.Release(handle) ? 0 : -1; }

int ReleaseAllFonts()
{
    State().handles.ReleaseAll();
    return 0;
}

int CountFontHandles() { return static_cast<int>(State().handles.Count()); }

int IsFontHandleValid(int handle) { return State().handles.Get(handle) ? 1 : 0; }

// 1 for a live handle and -1 otherwise.
int GetFontCacheState(int handle) { return State().handles.Get(handle) ? 1 : -1; }

// Has no effect; always returns 0.
int UseTextureGlyphCache(int) { return 0; }

int SetFontGlyphCacheCount(int count)
{
    // Counts below 250 are raised to 250. The count applies to every handle's atlas.
    State().glyphCacheCount = std::max(count, MIN_GLYPH_CACHE);
    return 0;
}

int GetFontPixelSize(int handle)
{
    const Font* f = State().handles.Get(handle);
    return f ? f->pixelSize : 0;
}

int GetFontBaseline(int handle)
{
    const Font* f = State().handles.Get(handle);
    return f ? f->baseline : 0;
}

// ---- Text ----

int MeasureTextWithFont(std::string_view text, int handle)
{
    Font* font = State().handles.Get(handle);
    if (!font) return -1;
    int width = 0;
    // Adds up the advances with no kerning and needs no renderer. Returns -1 for an unknown
    // handle.
    for (size_t at = 0; at < text.size();) width += InfoOf(*font, NextCodePoint(text, at)).advance;
    return width;
}

int DrawTextWithFont(int x, int y, std::string_view text, unsigned int colour, int handle, unsigned int edgeColour,
                     int)
{
    // The top left of the text's one-em cell is placed at (x, y).
    return DrawGlyphs(handle, text, colour, edgeColour, false, [x, y](double px, double py) {
        return Corner{x + px, y + py};
    });
}

int DrawTextScaled(float x, float y, double scaleX, double scaleY, std::string_view text, unsigned int colour,
                   int handle, unsigned int edgeColour, int)
{
    return DrawGlyphs(handle, text, colour, edgeColour, true, [=](double px, double py) {
        return Corner{x + px * scaleX, y + py * scaleY};
    });
}

int DrawTextRotated(int x, int y, double scaleX, double scaleY, int cx, int cy, double angle, std::string_view text,
                    unsigned int colour, int handle, unsigned int edgeColour, int)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    return DrawGlyphs(handle, text, colour, edgeColour, true, [=](double px, double py) {
        // Scales about the pivot (cx, cy) in text coordinates, then rotates by angle radians. The
        // pivot lands on (x, y).
        const double dx = (px - cx) * scaleX, dy = (py - cy) * scaleY;
        return Corner{x + dx * cs - dy * sn, y + dx * sn + dy * cs};
    });
}

RasterText RasteriseTextWithFont(std::string_view text, int handle)
{
    RasterText out;
    Font* font = State().handles.Get(handle);
    if (!font) return out;
    const int width = MeasureTextWithFont(text, handle);
    // Room for glyphs that stick out of the cell. For example, size 20 with edge 2 gives a margin
    // of 14, so the image is 48 rows high and 28 pixels wider than the text.
    const int margin = font->pixelSize / 2 + font->edge + 2;
    out.originX = margin;
    out.originY = margin;
    out.width = width + 2 * margin;
    out.height = font->pixelSize + 2 * margin;
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.coverage.assign(count, 0);
    if (font->edge > 0) out.edge.assign(count, 0);
    auto paint = [&](std::vector<uint8_t>& into, const GlyphBitmap& b, int pen) {
        for (int row = 0; row < b.height; ++row)
            for (int col = 0; col < b.width; ++col) {
                const int x = margin + pen + b.left + col, y = margin + b.top + row;
                // Pixels outside the image are clipped.
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                uint8_t& d = into[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)];
                // Overlapping glyphs combine by the larger coverage rather than the sum, so no
                // value can overflow.
                d = std::max(d, b.pixels[static_cast<size_t>(row) * static_cast<size_t>(b.width) + static_cast<size_t>(col)]);
            }
    };
    int pen = 0;
    for (size_t at = 0; at < text.size();) {
        const GlyphInfo info = InfoOf(*font, NextCodePoint(text, at));
        // Renders on the CPU each time, with no atlas or renderer involved.
        paint(out.coverage, RenderGlyph(*font, info, false), pen);
        if (font->edge > 0) paint(out.edge, RenderGlyph(*font, info, true), pen);
        pen += info.advance;
    }
    return out;
}

} // namespace platform
