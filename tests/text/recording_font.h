#pragma once
// A font kit for the text layout's tests and fuzz target: it makes no real
// fonts. Every handle remembers its pixel size, a text is as wide as its
// characters' fixed advances (a one-byte character half the pixel size, a
// longer one the whole), and every draw is logged with the character, the
// position, the colours, the handle, the scales and the angle. Image draws
// and sampling changes of the text go through the picture seam and are
// logged the same way.
#include "picture/picture_graphics.h"
#include "platform/code_page.h"
#include "text/fonts.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testtext {

struct TextDraw {
    std::string kind; // "plain", "scaled", "rotated"
    std::string text;
    double x = 0;
    double y = 0;
    uint32_t colour = 0;
    uint32_t edgeColour = 0;
    int handle = 0;
    double scaleX = 1;
    double scaleY = 1;
    double angle = 0;
};

struct ImageDraw {
    std::string kind; // "stretched", "rotated", "filter"
    int image = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double scaleX = 1, scaleY = 1, angle = 0;
    int mode = 0; // sampling filter of a "filter" entry
};

class RecordingFont : public FontKit, public PictureGraphics {
public:
    RecordingFont()
    {
        SetFontKit(this);
        SetPictureGraphics(this);
    }
    ~RecordingFont() override
    {
        SetFontKit(nullptr);
        SetPictureGraphics(nullptr);
    }
    RecordingFont(const RecordingFont&) = delete;
    RecordingFont& operator=(const RecordingFont&) = delete;

    static int Advance(std::string_view character, int pixelSize)
    {
        return character.size() == 1 ? pixelSize / 2 : pixelSize;
    }

    bool FontExists(const std::string&, int) override { return true; }
    int CreateFontHandle(const std::string&, int pixelSize, int, int, int, int edgeSize) override
    {
        const int handle = nextHandle++;
        sizes[handle] = pixelSize;
        edges[handle] = edgeSize;
        return handle;
    }
    void ReleaseAllFonts() override { sizes.clear(); }
    void UseTextureGlyphCache(int) override {}
    void SetFontGlyphCacheCount(int) override {}
    void SetDefaultFontSize(int) override {}
    void SetDefaultFontThickness(int) override {}
    void SetDefaultFontFace(const std::string&, int) override {}
    void SetFontLanguage(const std::string&) override {}
    void ReportError(const std::string& l1, const std::string&, const std::string&) override { reports.push_back(l1); }
    int DeleteFontHandle(int handle) override
    {
        deleted.push_back(handle);
        return sizes.erase(handle) ? 0 : -1;
    }
    int IsFontHandleValid(int handle) override { return sizes.count(handle) ? 1 : 0; }
    int GetFontCacheState(int handle) override { return sizes.count(handle) ? 1 : 0; }
    int MeasureTextWithFont(std::string_view text, int handle) override
    {
        auto found = sizes.find(handle);
        if (found == sizes.end()) return -1;
        int width = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t n = static_cast<size_t>(std::max(1, platform::GetCharByteCount(text.data() + at, text.size() - at, 65001)));
            width += Advance(text.substr(at, n), found->second);
            at += n;
        }
        return width;
    }
    int DrawTextWithFont(int x, int y, std::string_view text, uint32_t colour, int handle, uint32_t edge) override
    {
        return Log({"plain", std::string(text), double(x), double(y), colour, edge, handle, 1, 1, 0});
    }
    int DrawTextScaled(float x, float y, double sx, double sy, std::string_view text, uint32_t colour, int handle,
                       uint32_t edge) override
    {
        return Log({"scaled", std::string(text), x, y, colour, edge, handle, sx, sy, 0});
    }
    int DrawTextRotated(int x, int y, double sx, double sy, int, int, double angle, std::string_view text,
                        uint32_t colour, int handle, uint32_t edge) override
    {
        return Log({"rotated", std::string(text), double(x), double(y), colour, edge, handle, sx, sy, angle});
    }

    int DrawImagePart(int x, int y, int, int srcY, int width, int height, int image, int) override
    {
        // x2 and y2 hold the part's width and height; scaleY its source top.
        parts.push_back({"part", image, x, y, width, height, 1, static_cast<double>(srcY), 0, 0});
        return 0;
    }
    int SelectBlendMode(int mode, int value) override
    {
        blends.push_back({mode, value});
        return 0;
    }
    int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int) override
    {
        images.push_back({"stretched", image, x1, y1, x2, y2, 1, 1, 0, 0});
        return 0;
    }
    int DrawImageRotatedScaledXY(int x, int y, int, int, double sx, double sy, double angle, int image, int) override
    {
        images.push_back({"rotated", image, x, y, 0, 0, sx, sy, angle, 0});
        return 0;
    }
    int SetSamplingFilter(int mode) override
    {
        images.push_back({"filter", 0, 0, 0, 0, 0, 1, 1, 0, mode});
        return 0;
    }

    // The pixel size a handle was made with (0 for none).
    int SizeOf(int handle) const
    {
        auto found = sizes.find(handle);
        return found == sizes.end() ? 0 : found->second;
    }

    std::vector<TextDraw> draws;
    std::vector<ImageDraw> images;
    std::vector<ImageDraw> parts;
    std::vector<std::pair<int, int>> blends;
    std::vector<std::string> reports;
    std::vector<int> deleted;
    std::map<int, int> sizes;
    std::map<int, int> edges;
    int nextHandle = 1;
    // Draws answer this (-1 makes every draw fail).
    int drawResult = 0;

private:
    int Log(TextDraw draw)
    {
        draws.push_back(std::move(draw));
        return drawResult;
    }
};

} // namespace testtext
