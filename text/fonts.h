#pragma once
// The game's fonts: the face of each of the four font slots (the game's own
// or a fallback face per game language), the cache of kit font handles by
// slot, outline width, anti-alias mode and pixel size, and the faces that
// scripts choose at run time (saved with the game).
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FontHandleCache {
    // [face slot 0-4][outline width 0-9][mode 0 plain, 1 anti-aliased]:
    // kit font handles by pixel size, 0 = not created.
    std::array<std::array<std::array<std::vector<int32_t>, 2>, 10>, 5> handles;
    // The kit render types of the default mode: without and with outline.
    std::array<int32_t, 2> renderTypes{};
    int32_t handleCount = 0; // handles created since the last clear
    std::array<int32_t, 4> faceCharsets{};
    int32_t defaultMode = 0; // 1 anti-aliased, 0 plain
    std::string fallbackFace;
    std::vector<std::string> faceNames = std::vector<std::string>(4);
    // (slot, pixel size) whose creation failure was reported since the
    // slot's face was last set: a face that even the fallback cannot draw
    // is reported once, not on every request.
    std::set<std::pair<int32_t, int32_t>> reportedFailures;
};

extern FontHandleCache& FontCache;
// 100, or 200 in double-size mode: fonts made at half size, drawn doubled.
extern int32_t& TextScale;
// The code page in which drawn characters' byte counts are taken.
extern int32_t& TextCodePage;

// Chooses the fallback face for the game's language and sets the slots up
// from Game.dat (start-up and every title set-up).
void SetupLanguageFonts();
// Makes sure the cache holds a handle for the request and returns it (0
// when none could be made). A face outside 0-3 reads slot 0, the outline
// width is held to 0-9 and the pixel size to 1-256; mode 0 plain, 1
// anti-aliased, any other the default mode. Read the handle again after
// every call: a call may clear the cache.
int32_t GetFontHandle(int32_t face, int32_t pixelSize, int32_t thickness, int32_t edgeWidth, int32_t mode);
// Releases every kit font and empties the cache.
void ClearFontHandles();
// A script's or a loaded game's face for slot 0-4; false only for a slot
// outside 0-4.
bool SetFontSlotFace(int32_t slot, const std::string& face);
// After a saved game is applied: every saved face request again, in slot
// order (which recomputes the request states and the extra face).
void ApplySavedFontFaces();

// The kit's font operations that the cache calls. Tests put a recording
// fake in place of the font service.
class FontKit {
public:
    virtual ~FontKit() = default;
    virtual bool FontExists(const std::string& face, int charset);
    virtual int CreateFontHandle(const std::string& face, int pixelSize, int thickness, int renderType, int charset,
                                 int edgeSize);
    virtual void ReleaseAllFonts();
    virtual void UseTextureGlyphCache(int on);
    virtual void SetFontGlyphCacheCount(int count);
    virtual void SetDefaultFontSize(int size);
    virtual void SetDefaultFontThickness(int thickness);
    virtual void SetDefaultFontRenderType(int renderType);
    virtual void SetDefaultFontFace(const std::string& face, int charset);
    virtual void SetFontLanguage(const std::string& language);
    virtual void ReportError(const std::string& line1, const std::string& line2, const std::string& line3);
    // What the text layout asks of a handle: its glyph state, its widths,
    // its drawing, and deleting one the cache drops.
    virtual int DeleteFontHandle(int handle);
    virtual int IsFontHandleValid(int handle);
    virtual int GetFontCacheState(int handle);
    virtual int MeasureTextWithFont(std::string_view text, int handle);
    virtual int DrawTextWithFont(int x, int y, std::string_view text, uint32_t colour, int handle, uint32_t edgeColour);
    virtual int DrawTextScaled(float x, float y, double scaleX, double scaleY, std::string_view text, uint32_t colour,
                               int handle, uint32_t edgeColour);
    virtual int DrawTextRotated(int x, int y, double scaleX, double scaleY, int cx, int cy, double angle,
                                std::string_view text, uint32_t colour, int handle, uint32_t edgeColour);
};
// nullptr puts the real font service back.
void SetFontKit(FontKit* kit);
// The font operations in use (a test's own while it has one installed).
FontKit& GetFontKit();
