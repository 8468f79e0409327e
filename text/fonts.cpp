/*
 * Manages font faces and a cache of font handles indexed by face slot, edge width, mode and pixel
 * size. SetupLanguageFonts picks a fallback face from the game's language setting, fills the four
 * slot faces, sets the default font and render types, and empties the cache. GetFontHandle then
 * creates handles on demand, retrying first after a cache clear and then with the fallback face.
 * SetFontSlotFace and ApplySavedFontFaces change a slot's face, record it in SystemState and clear
 * the cache so later handles use it. The cache functions reach the platform only through the
 * current FontKit, which SetFontKit can replace.
 */
#include "text/fonts.h"

#include "core/error_message.h"
#include "data/basic_game_data.h"
#include "picture/game_system_state.h"
#include "platform/default_font.h"
#include "platform/fonts.h"

#include <algorithm>
#include <utility>

namespace {

// Charset passed when creating slot handles and setting the default face.
constexpr int32_t UTF8_CHARSET = 7;
constexpr int32_t ANY_CHARSET = -1;
// Once more than 50 handles have been created, the next lookup clears the cache first.
constexpr int32_t MAX_CREATED_HANDLES = 50;
// The largest pixel size a lookup uses; it also bounds how far a size vector can grow.
constexpr int32_t MAX_CACHED_PIXEL_SIZE = 256;
// Size every cleared vector is set to, so pixel sizes up to 256 index it without growing.
constexpr size_t CLEARED_VECTOR_SIZE = 500;

FontKit realKit;
// Points at realKit unless SetFontKit installed a replacement.
FontKit* kit = &realKit;

struct LanguageFaces {
    const char* language;                // for the font service; nullptr keeps it
    std::vector<const char*> faces;      // tried in order
    const char* whenNone;                // nullptr keeps the previous face
};

// The fallback faces of a game language L (Game.dat's setting mod 100).
LanguageFaces FacesForLanguage(int language)
{
    // Languages 0 and 1 (and anything below) share one list, as do 6 and 7.
    if (language <= 1) return {"ja", {"Meiryo"}, "MS UI Gothic"};
    if (language == 2) return {"ko", {"Malgun Gothic", "Batang", "Gulim"}, "Malgun Gothic"};
    if (language == 3) return {"zh-TW", {"Microsoft JhengHei", "微軟正黑體", "PMingLiu", "新細明體"}, "Microsoft JhengHei"};
    if (language == 4)
        return {"zh-CN",
                {"Microsoft YaHei", "黑体", "SimHei", "KaiTi", "楷体", "SimSun", "宋体", "SimSun-ExtB", "中易宋体"},
                "Microsoft YaHei"};
    if (language == 5) return {"en", {"Arial", "Segoe UI", "Times New Roman", "MS Serif", "System"}, "Arial"};
    if (language <= 7) return {"en", {"Segoe UI", "Times New Roman", "MS Serif"}, "Arial"};
    // A language above 7 returns no language and no faces, so SetupLanguageFonts leaves the
    // language and the fallback face as they were.
    return {nullptr, {}, nullptr};
}

std::string& SlotDefaultFace(int32_t slot)
{
    return BasicGameData.FontFaceName(slot);
}

void EnsureSavedFaceFields()
{
    // Slots 0-4 must exist, because SetFontSlotFace writes them by index.
    if (SystemState.fontFaces.size() < 5) SystemState.fontFaces.resize(5);
    if (SystemState.fontSlotFlags.size() < 5) SystemState.fontSlotFlags.resize(5, 0);
}

} // namespace

// ---- The real kit ----

bool FontKit::FontExists(const std::string& face, int charset) { return platform::FontExists(face, charset); }
int FontKit::CreateFontHandle(const std::string& face, int pixelSize, int thickness, int renderType, int charset,
                              int edgeSize)
{
    return platform::CreateFontHandle(face, pixelSize, thickness, renderType, charset, edgeSize, 0, -1);
}
void FontKit::ReleaseAllFonts() { platform::ReleaseAllFonts(); }
void FontKit::UseTextureGlyphCache(int on) { platform::UseTextureGlyphCache(on); }
void FontKit::SetFontGlyphCacheCount(int count) { platform::SetFontGlyphCacheCount(count); }
void FontKit::SetDefaultFontSize(int size) { platform::SetDefaultFontSize(size); }
void FontKit::SetDefaultFontThickness(int thickness) { platform::SetDefaultFontThickness(thickness); }
void FontKit::SetDefaultFontRenderType(int renderType) { platform::SetDefaultFontRenderType(renderType); }
void FontKit::SetDefaultFontFace(const std::string& face, int charset) { platform::SetDefaultFontFace(face, charset); }
void FontKit::SetFontLanguage(const std::string& language) { platform::SetFontLanguage(language); }
void FontKit::ReportError(const std::string& line1, const std::string& line2, const std::string& line3)
{
    ShowErrorMessage(line1, line2, line3);
}

int FontKit::DeleteFontHandle(int handle) { return platform::DeleteFontHandle(handle); }
int FontKit::IsFontHandleValid(int handle) { return platform::IsFontHandleValid(handle); }
int FontKit::GetFontCacheState(int handle) { return platform::GetFontCacheState(handle); }
int FontKit::MeasureTextWithFont(std::string_view text, int handle) { return platform::MeasureTextWithFont(text, handle); }
int FontKit::DrawTextWithFont(int x, int y, std::string_view text, uint32_t colour, int handle, uint32_t edgeColour)
{
    return platform::DrawTextWithFont(x, y, text, colour, handle, edgeColour, 0);
}
int FontKit::DrawTextScaled(float x, float y, double scaleX, double scaleY, std::string_view text, uint32_t colour,
                            int handle, uint32_t edgeColour)
{
    return platform::DrawTextScaled(x, y, scaleX, scaleY, text, colour, handle, edgeColour, 0);
}
int FontKit::DrawTextRotated(int x, int y, double scaleX, double scaleY, int cx, int cy, double angle,
                             std::string_view text, uint32_t colour, int handle, uint32_t edgeColour)
{
    return platform::DrawTextRotated(x, y, scaleX, scaleY, cx, cy, angle, text, colour, handle, edgeColour, 0);
}

FontKit& GetFontKit() { return *kit; }

// A null replacement restores the built-in kit.
void SetFontKit(FontKit* replacement) { kit = replacement ? replacement : &realKit; }

// ---- The cache ----

void SetupLanguageFonts()
{
    FontHandleCache& c = FontCache;
    // The four slot faces come from the game data; empty ones are filled with the fallback face
    // further down.
    c.faceNames.assign(4, std::string());
    for (int32_t slot = 0; slot < 4; ++slot) c.faceNames[static_cast<size_t>(slot)] = SlotDefaultFace(slot);
    c.reportedFailures.clear();
    kit->SetDefaultFontSize(10);
    kit->SetDefaultFontThickness(5);

    const int language = BasicGameData.LanguageSetting() % 100;
    const LanguageFaces faces = FacesForLanguage(language);
    if (faces.language) {
        kit->SetFontLanguage(faces.language);
        c.fallbackFace = faces.whenNone;
        // The first installed face in the list wins; if none is installed, whenNone stays the
        // fallback.
        for (const char* face : faces.faces) {
            if (kit->FontExists(face, ANY_CHARSET)) {
                c.fallbackFace = face;
                break;
            }
        }
    }
    // 65001 is the UTF-8 code page, matching UTF8_CHARSET.
    TextCodePage = 65001;

    SystemState.baseFontFace = c.fallbackFace;
    kit->SetDefaultFontFace(c.fallbackFace, UTF8_CHARSET);
    for (std::string& name : c.faceNames) {
        if (name.empty()) name = c.fallbackFace;
    }
    c.faceCharsets.fill(UTF8_CHARSET);
    // The faces may have changed, so handles made with the old faces are dropped.
    ClearFontHandles();

    TextScale = 100;
    // Mode 0 uses the 0x22/0x23 types with default mode 1, mode 1 uses 0/1 with default mode 0,
    // and mode 2 doubles TextScale and uses 0/1 without changing defaultMode. Any other value
    // keeps the previous types.
    switch (BasicGameData.FontRenderMode()) {
    case 0:
        c.renderTypes = {0x22, 0x23};
        c.defaultMode = 1;
        break;
    case 1:
        c.renderTypes = {0, 1};
        c.defaultMode = 0;
        break;
    case 2:
        TextScale = 200;
        c.renderTypes = {0, 1};
        break;
    default:
        break;
    }
}

int32_t GetFontHandle(int32_t face, int32_t pixelSize, int32_t thickness, int32_t edgeWidth, int32_t mode)
{
    FontHandleCache& c = FontCache;
    // Out-of-range requests would index past the tables or grow a vector
    // without bound.
    if (face < 0 || face > 3) face = 0;
    // Clamping keeps edgeWidth inside the cache's ten edge columns and pixelSize within 1..256.
    edgeWidth = std::clamp(edgeWidth, 0, 9);
    pixelSize = std::clamp(pixelSize, 1, MAX_CACHED_PIXEL_SIZE);
    kit->UseTextureGlyphCache(1);
    kit->SetFontGlyphCacheCount(250);

    std::array<int32_t, 2> types{};
    // Modes 0 and 1 pick their type pair directly. Any other mode uses the pair chosen at setup
    // and files the handle under defaultMode, so the cache column is always 0 or 1.
    if (mode == 0) {
        types = {0, 1};
    } else if (mode == 1) {
        types = {0x22, 0x23};
    } else {
        types = c.renderTypes;
        mode = c.defaultMode == 1 ? 1 : 0;
    }
    if (c.handleCount > MAX_CREATED_HANDLES) ClearFontHandles();

    // A handle of 0 in this vector means none has been cached for that pixel size.
    std::vector<int32_t>& sizes = c.handles[static_cast<size_t>(face)][static_cast<size_t>(edgeWidth)][static_cast<size_t>(mode)];
    const size_t at = static_cast<size_t>(pixelSize);
    if (sizes.size() < at + 1) sizes.resize(at + 1, 0);
    if (sizes[at] != 0) return sizes[at];

    // An edge width of 0 uses the first type of the pair; any edge uses the second.
    const int32_t renderType = edgeWidth == 0 ? types[0] : types[1];
    auto create = [&] {
        return kit->CreateFontHandle(c.faceNames[static_cast<size_t>(face)], pixelSize, thickness, renderType,
                                     c.faceCharsets[static_cast<size_t>(face)], edgeWidth);
    };
    int32_t handle = create();
    // On the first failure, every font is released and the creation is tried again.
    if (handle <= 0) {
        ClearFontHandles();
        handle = create();
    }
    if (handle <= 0) {
        // The error is shown once per face slot and pixel size; the slot then switches to the
        // fallback face for all later lookups.
        if (c.reportedFailures.insert({face, pixelSize}).second)
            kit->ReportError(c.faceNames[static_cast<size_t>(face)], "This font was not generable.", "");
        c.faceNames[static_cast<size_t>(face)] = c.fallbackFace;
        handle = create();
    }
    // ClearFontHandles in the retries reassigns this vector, so its size is checked again before
    // writing.
    if (sizes.size() < at + 1) sizes.resize(at + 1, 0);
    // A failed creation leaves the entry 0, so the next request tries again.
    if (handle > 0) {
        sizes[at] = handle;
        ++c.handleCount;
    }
    return sizes[at];
}

void ClearFontHandles()
{
    // Releases every platform font and zeroes all cache entries, so no cached number outlives its
    // handle.
    kit->ReleaseAllFonts();
    FontCache.handleCount = 0;
    for (auto& byEdge : FontCache.handles)
        for (auto& byMode : byEdge)
            for (auto& sizes : byMode) sizes.assign(CLEARED_VECTOR_SIZE, 0);
}

bool SetFontSlotFace(int32_t slot, const std::string& face)
{
    // Slots 0-3 are the handle faces and slot 4 is the base face; any other slot is refused.
    if (slot < 0 || slot > 4) return false;
    FontHandleCache& c = FontCache;
    EnsureSavedFaceFields();
    if (c.faceNames.size() < 4) c.faceNames.resize(4);
    const size_t s = static_cast<size_t>(slot);
    SystemState.fontFaces[s] = face;
    // Forgetting this slot's failures lets errors for the new face be reported again.
    std::erase_if(c.reportedFailures, [slot](const auto& failure) { return failure.first == slot; });
    // An installed face sets the flag to 1. Otherwise the flag becomes 0 for an empty name or -1
    // for a missing one, and the slot's default or fallback face comes back.
    if (!face.empty() && kit->FontExists(face, UTF8_CHARSET)) {
        SystemState.fontSlotFlags[s] = 1;
        if (slot < 4) {
            c.faceNames[s] = face;
        } else {
            SystemState.baseFontFace = face;
        }
    } else {
        SystemState.fontSlotFlags[s] = face.empty() ? 0 : -1;
        if (slot < 4) {
            c.faceNames[s] = SlotDefaultFace(slot);
        } else {
            SystemState.baseFontFace = c.fallbackFace;
        }
    }
    // Clearing makes every later GetFontHandle use the new face.
    ClearFontHandles();
    return true;
}

void ApplySavedFontFaces()
{
    EnsureSavedFaceFields();
    // A copy is needed because SetFontSlotFace writes SystemState.fontFaces while the loop reads
    // it.
    const std::vector<std::string> saved = SystemState.fontFaces;
    for (size_t slot = 0; slot < saved.size() && slot < 5; ++slot) SetFontSlotFace(static_cast<int32_t>(slot), saved[slot]);
}
