/*
 * Draws the panorama or the fog as one image tiled around a moving wrap point. Settings binds
 * references straight into the system state, so every write through it (clearing the file, setting
 * the number) changes the stored setting. Draw is the entry each frame: it calls Load when the
 * stored number differs from shownNumber, calls Change when the changed flag is set, then draws
 * four parts of the image around offsetX and offsetY. UpdateScroll moves those offsets in eighth
 * pixels from the speeds, the map's display position and its shake; Load runs it once after a
 * numbered image loads.
 */
#include "map/backdrop_layer.h"

#include <algorithm>

#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/startup.h"
#include "data/database.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "text/text_codes.h"

namespace {

// Rows of this system database type hold a backdrop's image name in item 0, its speeds in items 1
// and 2 and its parallax divisor in item 3.
constexpr int32_t BACKDROP_IMAGES_TYPE = 13;
constexpr int32_t NONE = -1;
// NONE shows nothing; BY_FILE takes the image from the file setting text instead of a database
// row.
constexpr int32_t BY_FILE = -2;
constexpr int32_t PARALLAX_LIMIT = 999;

// Gives a remainder in 0 .. m - 1 for a negative a too: a = -3 and m = 16 give (-3 + 16) % 16 =
// 13. A modulus of 0 or less gives 0.
int64_t PositiveModulo(int64_t a, int64_t m) { return m <= 0 ? 0 : ((a % m) + m) % m; }

} // namespace

BackdropLayer::Settings BackdropLayer::Current() const
{
    Game_SystemState& s = SystemState;
    if (kind_ == Kind::Panorama)
        return {s.panoramaNumber, s.panoramaScrollX, s.panoramaScrollY, s.panoramaExtra, s.panoramaName,
                Display.PanoramaChanged};
    return {s.fogNumber, s.fogScrollX, s.fogScrollY, s.fogExtra, s.fogName, Display.FogChanged};
}

int32_t BackdropLayer::Handle() const
{
    const auto* list = LoadedGraphicList(image);
    // TakeImage loads the image as one cell across and down, so the first handle of the entry
    // stands for the whole image.
    return !list || list->empty() ? -1 : list->front();
}

bool BackdropLayer::TakeImage(const std::string& name)
{
    if (!LoadGraphic(1, 1, 0, name)) return false;
    image = LoadedGraphicEntry(name);
    if (image < 0) return false;
    int w = 0;
    int h = 0;
    LoadedGraphicSize(image, w, h);
    // A size of 0 would make the wrap divide by zero.
    width = std::max(w, 1);
    height = std::max(h, 1);
    return true;
}

void BackdropLayer::Load()
{
    Settings s = Current();
    const bool panorama = kind_ == Kind::Panorama;
    // Every load restarts the scroll from the image's top-left corner.
    offsetX = offsetY = accumulatorX = accumulatorY = 0;
    image = -1;
    width = height = 2;
    const int32_t n = s.number;
    std::string name;
    if (n == NONE) {
        s.file.clear();
    } else if (n == BY_FILE) {
        name = MarkersToEscapeText(s.file);
    } else {
        name = SystemDatabase.GetString(BACKDROP_IMAGES_TYPE, n, 0);
        s.speedX = SystemDatabase.GetNumber(BACKDROP_IMAGES_TYPE, n, 1);
        s.speedY = SystemDatabase.GetNumber(BACKDROP_IMAGES_TYPE, n, 2);
        // The parallax column is read only when the type has a fourth item; otherwise the stored
        // parallax keeps its value.
        if (SystemDatabase.GetItemCount(BACKDROP_IMAGES_TYPE) >= 4)
            s.parallax = SystemDatabase.GetNumber(BACKDROP_IMAGES_TYPE, n, 3);
    }
    if (!name.empty()) {
        if (!TakeImage(name)) {
            ShowErrorMessage(FormatSystemMessage(panorama ? "遠景画像%d番に変更されましたが、画像がありません！"
                                                          : "フォグ画像%d番に変更されましたが、画像がありません！",
                                                 n),
                             name, "");
            image = -1;
            s.file.clear();
            // shownNumber is set even when the image is missing, so Draw does not reload it and
            // report the error again on every frame.
            shownNumber = n;
            return;
        }
        // The resolved name is written back into the stored file setting.
        s.file = name;
    } else {
        s.file.clear();
    }
    shownNumber = n;
    if (n != NONE && image >= 0) UpdateScroll();
}

void BackdropLayer::Change()
{
    Settings s = Current();
    const bool panorama = kind_ == Kind::Panorama;
    // The flag is cleared first, so a failed change is reported once rather than on every draw.
    s.changed = 0;
    std::string name;
    // A single-line text is just a file name; the stored speeds and parallax keep their values.
    if (s.file.find('\n') == std::string::npos) {
        name = MarkersToEscapeText(s.file);
    } else {
        std::string text = s.file;
        std::erase(text, '\r');
        name = MarkersToEscapeText(TextLine(text, 0));
        // The stored setting is cut down to the name alone, so later reads of it see no speed
        // lines.
        s.file = name;
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (lines > 1) s.speedX = LeadingNumber(TextLine(text, 1));
        if (lines > 2) s.speedY = LeadingNumber(TextLine(text, 2));
        // Parallax is held to -999 .. 999; 0 turns off the map-following term in UpdateScroll.
        if (lines > 3) s.parallax = std::clamp(LeadingNumber(TextLine(text, 3)), -PARALLAX_LIMIT, PARALLAX_LIMIT);
    }
    if (name.empty()) {
        // An empty name turns the layer off through the stored number.
        s.number = NONE;
        return;
    }
    if (!TakeImage(name)) {
        ShowErrorMessage(GetSystemMessage(panorama ? "遠景画像が変更されましたが、以下の画像はありません！"
                                                   : "フォグ画像が変更されましたが、以下の画像はありません！"),
                         name, "");
        image = -1;
        return;
    }
    const int zoom = std::max(DrawScreenZoom, 1);
    const int needW = DrawScreenWidth / zoom;
    const int needH = DrawScreenHeight / zoom;
    // An image smaller than one screen is only reported; it is still used.
    if (width < needW || height < needH) {
        ShowErrorMessage(
            FormatSystemMessage(panorama ? "変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"
                                         : "変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)",
                                width, height, needW, needH),
            name, GetSystemMessage("このままでは正常に表示されません、画像のサイズを１画面分に増やしてください"));
    }
    offsetX = offsetY = accumulatorX = accumulatorY = 0;
    // The number and shownNumber both become BY_FILE, so the next Draw sees them equal and does
    // not Load over the new image.
    s.number = BY_FILE;
    shownNumber = BY_FILE;
}

void BackdropLayer::UpdateScroll()
{
    Settings s = Current();
    if (s.number == NONE || image < 0) return;
    // Both axes run in eighth pixels: an image 100 pixels wide wraps at 800.
    const int64_t w8 = int64_t{8} * width;
    const int64_t h8 = int64_t{8} * height;
    const int64_t step = std::max(FrameStep, 1);
    // The panorama's speed counts per frame step, the fog's is divided by it.
    const int64_t dx = kind_ == Kind::Panorama ? step * s.speedX : s.speedX / step;
    const int64_t dy = kind_ == Kind::Panorama ? step * s.speedY : s.speedY / step;
    // Kept within one image width both ways, so no speed can overflow it.
    accumulatorX = static_cast<int32_t>(PositiveModulo(int64_t{accumulatorX} + dx, w8));
    accumulatorY = static_cast<int32_t>(PositiveModulo(int64_t{accumulatorY} + dy, h8));
    // Example with w8 = 800: accumulatorX 790 plus dx 20 wraps to 10. With displayX 400 and
    // parallax 4 the map term is -800 / 4 = -200, and the offset is 10 - 200 plus the shake,
    // wrapped into 0 .. 799.
    const int64_t px = s.parallax != 0 ? (int64_t{-2} * GameMap.displayX) / s.parallax : 0;
    const int64_t py = s.parallax != 0 ? (int64_t{-2} * GameMap.displayY) / s.parallax : 0;
    offsetX = static_cast<int32_t>(PositiveModulo(int64_t{accumulatorX} + px + GameMap.shakeOffsetX, w8));
    offsetY = static_cast<int32_t>(PositiveModulo(int64_t{accumulatorY} + py + GameMap.shakeOffsetY, h8));
}

void BackdropLayer::Draw()
{
    Settings s = Current();
    // A number changed in the system state since the last load reloads first; a pending file text
    // then overrides it within the same draw.
    if (shownNumber != s.number) Load();
    if (s.changed) Change();
    if (s.number == NONE || image < 0) return;
    const int32_t handle = Handle();
    if (handle < 0) return;
    PictureGraphics& graphics = GetPictureGraphics();
    const bool fog = kind_ == Kind::Fog;
    if (!fog) {
        // The panorama draws opaque unless the soft mode flag is set. The fog takes its opacity,
        // held to 0 .. 255 - SoftModeFlag, and maps a blend setting of 0 or less, 1, 2 or anything
        // higher to kit modes 1 to 4.
        if (SoftModeFlag == 0) graphics.SelectBlendMode(0, 255);
        else graphics.SelectBlendMode(1, 254);
    } else {
        const int o = std::clamp(SystemState.fogOpacity, 0, 255 - SoftModeFlag);
        const int blend = SystemState.fogBlend;
        graphics.SelectBlendMode(blend <= 0 ? 1 : blend == 1 ? 2 : blend == 2 ? 3 : 4, o);
    }
    const int transparent = fog ? 1 : 0;
    const int W = width;
    const int H = height;
    const int Z = std::max(DrawScreenZoom, 1);
    // Drawn unscaled when map zoom times screen zoom is 100. Example with W 100 and offsetX 80: ox
    // is 10, so image columns 0-89 land at x 10-99 and columns 90-99 wrap round to x 0-9; the
    // other calls do the same for the rows.
    if (int64_t{GameMap.zoom} * Z == 100) {
        const int ox = offsetX / 8;
        const int oy = offsetY / 8;
        graphics.DrawImagePart(ox, oy, 0, 0, W - ox, H - oy, handle, transparent);
        graphics.DrawImagePart(0, 0, W - ox, H - oy, ox, oy, handle, transparent);
        graphics.DrawImagePart(0, oy, W - ox, 0, ox, H - oy, handle, transparent);
        graphics.DrawImagePart(ox, 0, 0, H - oy, W - ox, oy, handle, transparent);
        return;
    }
    // Scaled, a part narrower than a pixel would leave a seam.
    if (offsetX % 8 >= 4 && offsetX < 8) offsetX = 8;
    if (offsetY % 8 >= 4 && offsetY < 8) offsetY = 8;
    const int ox = offsetX / 8;
    const int oy = offsetY / 8;
    const int64_t u = int64_t{GameMap.zoom} - 100;
    const int64_t cx = GameMap.zoomCentreX;
    const int64_t cy = GameMap.zoomCentreY;
    // Each edge x goes to (x + (x - cx) x u / 100) x Z. Example: zoom 200, centre 160 and Z 1 give
    // u 100, x0 = -160 and, for W 320, xW = 320 + 160 = 480; xo also adds the wrap point's
    // eighth-pixel remainder.
    const int x0 = static_cast<int>(-(cx * u * Z) / 100);
    const int xo = static_cast<int>((ox - cx) * u * Z / 100 + int64_t{offsetX} * Z / 8);
    const int xW = static_cast<int>(int64_t{W} * Z + (W - cx) * u * Z / 100);
    const int y0 = static_cast<int>(-(cy * u * Z) / 100);
    const int yo = static_cast<int>((oy - cy) * u * Z / 100 + int64_t{offsetY} * Z / 8);
    const int yH = static_cast<int>(int64_t{H} * Z + (H - cy) * u * Z / 100);
    struct Part {
        int sx, sy, sw, sh, x1, y1, x2, y2;
    };
    const Part parts[4] = {
        {0, 0, W - ox, H - oy, xo, yo, xW, yH},
        {W - ox, H - oy, ox, oy, x0, y0, xo, yo},
        {W - ox, 0, ox, H - oy, x0, yo, xo, yH},
        {0, H - oy, W - ox, oy, xo, y0, xW, yo},
    };
    for (const Part& p : parts) {
        // A part of zero width or height (wrap point at 0) is skipped, and so is a sub image that
        // cannot be made; each sub image that is made is released after its draw.
        if (p.sw <= 0 || p.sh <= 0) continue;
        const int sub = graphics.CreateSubImage(p.sx, p.sy, p.sw, p.sh, handle);
        if (sub == -1) continue;
        graphics.DrawImageStretched(p.x1, p.y1, p.x2, p.y2, sub, transparent);
        graphics.ReleaseHandle(sub);
    }
}
