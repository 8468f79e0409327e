/*
 * Records each platform image call the pictures make and still forwards it, so tests can read both
 * the effect and the call trail. Construction installs the recorder through SetPictureGraphics and
 * destruction passes nullptr there. Each override either logs a line with Note and forwards, or
 * forwards first and hands the result to Made, which logs the returned handle and tracks it.
 * Handles, pixel buffers and mask images each have their own table of live values. Every release
 * or delete checks its table, and a miss bumps foreignReleases. Tests then inspect log (through
 * Lines), the tables, texts, rectangles and foreignReleases, and may set fakeHandleCount to
 * replace the platform's count.
 */
#pragma once
// A recorder over the pictures' platform image calls: every call and its
// arguments as a line of text, the handles it made that are still live,
// and the releases of handles it never made or already released (images
// the pictures must not release: the system state's captures, or their
// own handles twice). The calls still reach the platform.
#include "picture/picture_graphics.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

class RecordingPictureGraphics : public PictureGraphics {
public:
    // The destructor passes nullptr rather than whatever was set before, so recorders are meant to
    // be used one at a time.
    RecordingPictureGraphics() { SetPictureGraphics(this); }
    ~RecordingPictureGraphics() override { SetPictureGraphics(nullptr); }
    // A default copy would not register itself, but its destructor would still pass nullptr to
    // SetPictureGraphics and unhook the original while it lives.
    RecordingPictureGraphics(const RecordingPictureGraphics&) = delete;
    RecordingPictureGraphics& operator=(const RecordingPictureGraphics&) = delete;

    int CreateImageFromFileImage(const void* bytes, int64_t count) override
    {
        // Made logs the line with the result appended, e.g. "CreateImageFromFileImage 512 -> 7",
        // and adds 7 to live unless the result is -1.
        return Made("CreateImageFromFileImage " + std::to_string(count),
                    PictureGraphics::CreateImageFromFileImage(bytes, count));
    }
    int RecreateImageFromFileImage(const void* bytes, int64_t count, int image) override
    {
        // This uses Note rather than Made because the call reuses an existing handle; live is left
        // unchanged whatever it returns.
        Note("RecreateImageFromFileImage " + std::to_string(count) + " " + std::to_string(image));
        return PictureGraphics::RecreateImageFromFileImage(bytes, count, image);
    }
    int LoadImageFile(std::string_view path) override
    {
        return Made("LoadImageFile " + std::string(path), PictureGraphics::LoadImageFile(path));
    }
    int ReloadImageFile(std::string_view path, int image) override
    {
        Note("ReloadImageFile " + std::string(path) + " " + std::to_string(image));
        return PictureGraphics::ReloadImageFile(path, image);
    }
    int CreateSubImage(int x, int y, int width, int height, int source) override
    {
        return Made("CreateSubImage " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                        " " + std::to_string(height) + " " + std::to_string(source),
                    PictureGraphics::CreateSubImage(x, y, width, height, source));
    }
    int CreateImageFromPixelBuffer(int buffer) override
    {
        return Made("CreateImageFromPixelBuffer " + std::to_string(buffer),
                    PictureGraphics::CreateImageFromPixelBuffer(buffer));
    }
    int ReleaseHandle(int image) override
    {
        Note("ReleaseHandle " + std::to_string(image));
        // erase returns 0 when the handle is not in live, either because this recorder never made
        // it or because it was already released. With 7 made and released twice, the first erase
        // returns 1 and the second returns 0, leaving foreignReleases at 1. The call is forwarded
        // either way.
        if (live.erase(image) == 0) ++foreignReleases;
        return PictureGraphics::ReleaseHandle(image);
    }
    int CountImageHandles() override
    {
        // When fakeHandleCount holds a value, the platform is not asked at all, and this call is
        // never logged.
        return fakeHandleCount ? *fakeHandleCount : PictureGraphics::CountImageHandles();
    }
    int EnableMaskLayer(int on) override
    {
        Note("EnableMaskLayer " + std::to_string(on));
        return PictureGraphics::EnableMaskLayer(on);
    }

    int DrawDefaultFontText(int x, int y, std::string_view text, uint32_t colour) override
    {
        // Texts go only into texts, not into log, so Lines never sees them.
        texts.push_back({std::string(text), x, y, colour});
        return PictureGraphics::DrawDefaultFontText(x, y, text, colour);
    }
    // The screen effects' calls. Pixel buffers have their own table: a
    // buffer deleted that this recorder never made counts as foreign too.
    int SelectRenderTarget(int target) override
    {
        Note("SelectRenderTarget " + std::to_string(target));
        return PictureGraphics::SelectRenderTarget(target);
    }
    int CreateRenderTargetImage(int width, int height, int withAlpha) override
    {
        return Made("CreateRenderTargetImage " + std::to_string(width) + " " + std::to_string(height) + " " +
                        std::to_string(withAlpha),
                    PictureGraphics::CreateRenderTargetImage(width, height, withAlpha));
    }
    int DrawImage(int x, int y, int image, int transparent) override
    {
        Note("DrawImage " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(image) + " " +
             std::to_string(transparent));
        return PictureGraphics::DrawImage(x, y, image, transparent);
    }
    int ApplyImageFilter(int image, int kind, int p1, int p2, int p3, int p4, int p5) override
    {
        // The fifth value is written only when one is given (the levels).
        Note("ApplyImageFilter " + std::to_string(image) + " " + std::to_string(kind) + " " + std::to_string(p1) +
             " " + std::to_string(p2) + " " + std::to_string(p3) + " " + std::to_string(p4) +
             (p5 != 0 ? " " + std::to_string(p5) : std::string()));
        return PictureGraphics::ApplyImageFilter(image, kind, p1, p2, p3, p4, p5);
    }
    int CreatePixelBuffer(int width, int height) override
    {
        // The platform is called first so the buffer number can appear in the line. Buffers go
        // into liveBuffers rather than live, so passing one to ReleaseHandle counts as foreign.
        const int buffer = PictureGraphics::CreatePixelBuffer(width, height);
        Note("CreatePixelBuffer " + std::to_string(width) + " " + std::to_string(height) + " -> " +
             std::to_string(buffer));
        if (buffer != -1) liveBuffers.insert(buffer);
        return buffer;
    }
    int CapturePixelBuffer(int x1, int y1, int x2, int y2, int buffer) override
    {
        Note("CapturePixelBuffer " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
             std::to_string(y2) + " " + std::to_string(buffer));
        return PictureGraphics::CapturePixelBuffer(x1, y1, x2, y2, buffer);
    }
    int DeletePixelBuffer(int buffer) override
    {
        Note("DeletePixelBuffer " + std::to_string(buffer));
        // Like ReleaseHandle, this counts a miss but only against liveBuffers, so an image handle
        // deleted here is foreign.
        if (liveBuffers.erase(buffer) == 0) ++foreignReleases;
        return PictureGraphics::DeletePixelBuffer(buffer);
    }
    int SetColourMultiplier(int red, int green, int blue) override
    {
        Note("SetColourMultiplier " + std::to_string(red) + " " + std::to_string(green) + " " +
             std::to_string(blue));
        return PictureGraphics::SetColourMultiplier(red, green, blue);
    }
    int SelectBlendMode(int mode, int param) override
    {
        Note("SelectBlendMode " + std::to_string(mode) + " " + std::to_string(param));
        return PictureGraphics::SelectBlendMode(mode, param);
    }
    int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, int filled) override
    {
        // Rectangles are both kept as values and logged. The colour here is printed unsigned, so
        // 0xFF000000 appears as 4278190080.
        rectangles.push_back({x1, y1, x2, y2, colour, filled});
        Note("DrawRectangle " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
             std::to_string(y2) + " " + std::to_string(colour) + " " + std::to_string(filled));
        return PictureGraphics::DrawRectangle(x1, y1, x2, y2, colour, filled);
    }
    int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) override
    {
        // Join takes ints, so colours with the top bit set print negative: 0xFF000000 becomes
        // -16777216. This differs from the DrawRectangle line.
        Note("DrawLineSegment " + Join({x1, y1, x2, y2, static_cast<int>(colour), thickness}));
        return PictureGraphics::DrawLineSegment(x1, y1, x2, y2, colour, thickness);
    }
    int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled) override
    {
        Note("DrawTriangle " + Join({x1, y1, x2, y2, x3, y3, static_cast<int>(colour), filled}));
        return PictureGraphics::DrawTriangle(x1, y1, x2, y2, x3, y3, colour, filled);
    }
    int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent) override
    {
        Note("DrawImagePart " + Join({x, y, srcX, srcY, width, height, image, transparent}));
        return PictureGraphics::DrawImagePart(x, y, srcX, srcY, width, height, image, transparent);
    }
    int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent) override
    {
        Note("DrawImageStretched " + Join({x1, y1, x2, y2, image, transparent}));
        return PictureGraphics::DrawImageStretched(x1, y1, x2, y2, image, transparent);
    }

    // The pictures' own draws; reals are written as %g.
    int DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, int transparent) override
    {
        // Floats are widened to double and printed with %g at six significant digits: 0.1f shows
        // as 0.1, 100 as 100, and 1234567 as 1.23457e+06.
        Note("DrawImageStretchedF " + Reals({x1, y1, x2, y2}) + " " + Join({image, transparent}));
        return PictureGraphics::DrawImageStretchedF(x1, y1, x2, y2, image, transparent);
    }
    int DrawImageRotatedScaledF(float cx, float cy, double scale, double angle, int image, int transparent) override
    {
        Note("DrawImageRotatedScaledF " + Reals({cx, cy, scale, angle}) + " " + Join({image, transparent}));
        return PictureGraphics::DrawImageRotatedScaledF(cx, cy, scale, angle, image, transparent);
    }
    int DrawImageRotatedScaledXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                     int image, int transparent) override
    {
        Note("DrawImageRotatedScaledXYFast " + Reals({x, y, cx, cy, scaleX, scaleY, angle}) + " " +
             Join({image, transparent}));
        return PictureGraphics::DrawImageRotatedScaledXYFast(x, y, cx, cy, scaleX, scaleY, angle, image,
                                                             transparent);
    }
    int DrawImageQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int image,
                       int transparent) override
    {
        Note("DrawImageQuadF " + Reals({x1, y1, x2, y2, x3, y3, x4, y4}) + " " + Join({image, transparent}));
        return PictureGraphics::DrawImageQuadF(x1, y1, x2, y2, x3, y3, x4, y4, image, transparent);
    }
    int FillRectWithImageTiles(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                               int image, int transparent) override
    {
        // Integers, reals and integers are joined separately and spaced by hand, so the line keeps
        // the argument order.
        Note("FillRectWithImageTiles " + Join({x1, y1, x2, y2, offsetX, offsetY}) + " " + Reals({scale, angle}) +
             " " + Join({image, transparent}));
        return PictureGraphics::FillRectWithImageTiles(x1, y1, x2, y2, offsetX, offsetY, scale, angle, image,
                                                       transparent);
    }
    int DrawEllipse(int cx, int cy, int rx, int ry, uint32_t colour, int filled, int thickness) override
    {
        Note("DrawEllipse " + Join({cx, cy, rx, ry, static_cast<int>(colour), filled, thickness}));
        return PictureGraphics::DrawEllipse(cx, cy, rx, ry, colour, filled, thickness);
    }
    // The transitions' and the mask screen's calls. Mask images have
    // their own table, like pixel buffers.
    int CreateEmptyImage(int width, int height, int withAlpha) override
    {
        // Empty images are tracked in live like every other Made handle, so they are expected back
        // through ReleaseHandle.
        return Made("CreateEmptyImage " + Join({width, height, withAlpha}),
                    PictureGraphics::CreateEmptyImage(width, height, withAlpha));
    }
    int CaptureRenderTargetToImage(int x1, int y1, int x2, int y2, int image) override
    {
        Note("CaptureRenderTargetToImage " + Join({x1, y1, x2, y2, image}));
        return PictureGraphics::CaptureRenderTargetToImage(x1, y1, x2, y2, image);
    }
    int LoadRuleImage(std::string_view path) override
    {
        // Rule images also land in live, not a table of their own, unlike mask images.
        return Made("LoadRuleImage " + std::string(path), PictureGraphics::LoadRuleImage(path));
    }
    int DrawImageBlendedByRule(int x, int y, int image, int transparent, int rule, int border, int range) override
    {
        Note("DrawImageBlendedByRule " + Join({x, y, image, transparent, rule, border, range}));
        return PictureGraphics::DrawImageBlendedByRule(x, y, image, transparent, rule, border, range);
    }
    int CreateMaskLayer() override
    {
        Note("CreateMaskLayer");
        return PictureGraphics::CreateMaskLayer();
    }
    int DeleteMaskLayer() override
    {
        Note("DeleteMaskLayer");
        return PictureGraphics::DeleteMaskLayer();
    }
    int FillMaskLayer(int value) override
    {
        Note("FillMaskLayer " + std::to_string(value));
        return PictureGraphics::FillMaskLayer(value);
    }
    int LoadMaskImage(std::string_view path) override
    {
        // Forwarded before logging so the mask number is in the line. A result of -1 is logged but
        // never tracked.
        const int mask = PictureGraphics::LoadMaskImage(path);
        Note("LoadMaskImage " + std::string(path) + " -> " + std::to_string(mask));
        if (mask != -1) liveMasks.insert(mask);
        return mask;
    }
    int DrawMaskImage(int x, int y, int mask, int mode) override
    {
        Note("DrawMaskImage " + Join({x, y, mask, mode}));
        return PictureGraphics::DrawMaskImage(x, y, mask, mode);
    }
    int DeleteMaskImage(int mask) override
    {
        Note("DeleteMaskImage " + std::to_string(mask));
        // Only liveMasks is consulted, so an ordinary image handle deleted here counts as foreign.
        if (liveMasks.erase(mask) == 0) ++foreignReleases;
        return PictureGraphics::DeleteMaskImage(mask);
    }
    int ReleaseAllMasks() override
    {
        Note("ReleaseAllMasks");
        // The table is cleared before forwarding. Afterwards, a DeleteMaskImage of any mask loaded
        // earlier counts as foreign.
        liveMasks.clear();
        return PictureGraphics::ReleaseAllMasks();
    }
    int ConfineMouse(bool on) override
    {
        // The flag is logged as 1 or 0.
        Note("ConfineMouse " + std::to_string(on ? 1 : 0));
        return PictureGraphics::ConfineMouse(on);
    }

    // The lines logged that begin with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind from position 0 is a starts-with test, and an empty prefix returns every line.
        // Prefixes are plain text, so "DrawImage" also matches "DrawImagePart" and
        // "DrawImageStretched" lines; add the trailing space to match one call only.
        for (const auto& line : log)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    // Public so tests can read or clear it between steps. Lines are in call order.
    std::vector<std::string> log;
    // Handles returned by Made and not yet passed to ReleaseHandle. Anything left here at the end
    // was never released.
    std::set<int> live;
    std::set<int> liveBuffers;
    std::set<int> liveMasks;
    // One count shared by misses in live, liveBuffers and liveMasks.
    int foreignReleases = 0;
    // Empty by default, in which case CountImageHandles asks the platform.
    std::optional<int> fakeHandleCount;

    // Texts and rectangles drawn, in order.
    struct DrawnText {
        std::string text;
        int x = 0, y = 0;
        uint32_t colour = 0;
        // The defaulted comparison lets tests compare whole vectors of expected draws at once.
        bool operator==(const DrawnText&) const = default;
    };
    struct DrawnRectangle {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        uint32_t colour = 0;
        int filled = 0;
        bool operator==(const DrawnRectangle&) const = default;
    };
    std::vector<DrawnText> texts;
    std::vector<DrawnRectangle> rectangles;

private:
    static std::string Reals(std::initializer_list<double> values)
    {
        std::string out;
        // The longest %g output for a double, such as "-1.23457e+308", fits well within 32 bytes.
        char buffer[32];
        for (double v : values) {
            std::snprintf(buffer, sizeof buffer, "%g", v);
            // The separator is added only once out is non-empty, so there is no leading space.
            out += (out.empty() ? "" : " ") + std::string(buffer);
        }
        return out;
    }
    static std::string Join(std::initializer_list<int> values)
    {
        std::string out;
        // The same spacing rule as Reals, with std::to_string giving plain decimal ints.
        for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    void Note(std::string line) { log.push_back(std::move(line)); }
    int Made(std::string line, int handle)
    {
        Note(line + " -> " + std::to_string(handle));
        // A -1 result means the platform made nothing, so nothing is tracked. A later
        // ReleaseHandle(-1) therefore counts as foreign.
        if (handle != -1) live.insert(handle);
        return handle;
    }
};
