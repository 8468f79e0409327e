// The tilemap's chip-image-list mode: each tile id draws an entry of the
// system state's tile image lists (its own file, offsets and animation)
// instead of a tileset cell, over a window that widens for zoomed-out maps
// and skips runs of empty cells.
#include "map/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/startup.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"

namespace {

constexpr int32_t AUTOTILE_UNIT = 100'000;
// Autotile 1 (100,000-199,999) has no image in this mode.
constexpr int32_t EMPTY_AUTOTILE_END = 2 * AUTOTILE_UNIT;
// A chip value v draws entry v + this; an autotile value its autotile
// number.
constexpr int32_t CHIP_ENTRY_BASE = 33;
// The window never spans more cells than this per axis.
constexpr int64_t WINDOW_CELLS = 150;

int64_t Mod(int64_t a, int64_t m) { return m <= 0 ? 0 : ((a % m) + m) % m; }

// The entries past which one of the five lists has nothing.
size_t ListedEntries(const TileImageSettings& s)
{
    return std::min({s.imageNames.size(), s.offsetsX.size(), s.offsetsY.size(), s.frameCounts.size(),
                     s.framePeriods.size()});
}

bool InTable(int64_t row, int64_t column)
{
    return row >= 0 && row < DRAWN_LAYER_SPAN && column >= 0 && column < DRAWN_LAYER_SPAN;
}

size_t TableIndex(int64_t row, int64_t column)
{
    return static_cast<size_t>(row) * DRAWN_LAYER_SPAN + static_cast<size_t>(column);
}

// A screen coordinate of a zoomed map about the zoom centre.
int ZoomAbout(double p, int32_t centre)
{
    const double z = std::max(DrawScreenZoom, 1);
    const double v = p + (p - centre * z) * (GameMap.zoom - 100) / 100.0;
    // A far zoom centre puts cells far off the screen; they stay there.
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

} // namespace

void Tilemap::LoadImageList()
{
    const TileImageSettings& s = SystemState.tileImageSettings;
    const size_t n = s.imageNames.size();
    imageListFirstHandles.assign(n, 0);
    imageListFrameHandles.assign(n, {});
    imageListFrameWidths.assign(n, 0);
    imageListFrameHeights.assign(n, 0);
    for (size_t e = 0; e < n; ++e) {
        const std::string& name = s.imageNames[e];
        if (name.empty()) continue;
        const int32_t frames = e < s.frameCounts.size() ? std::max(s.frameCounts[e], 1) : 1;
        // One column of frames stacked top to bottom.
        LoadGraphic(1, frames, 0, name);
        const auto* list = LoadedGraphicList(LoadedGraphicEntry(name));
        if (!list || list->empty()) continue;
        imageListFirstHandles[e] = (*list)[0];
        imageListFrameHandles[e].assign(list->begin() + 1, list->end());
        const int32_t frame = imageListFrameHandles[e].empty() ? (*list)[0] : imageListFrameHandles[e][0];
        int w = 0, h = 0;
        GetPictureGraphics().GetImageSize(frame, &w, &h);
        imageListFrameWidths[e] = w;
        imageListFrameHeights[e] = h;
    }
    GameMap.tilemapCacheRedraw = 1;
}

void Tilemap::ComputeImageListWindow()
{
    const int64_t T = std::max(TileSize, 1);
    const int64_t Z = std::max(DrawScreenZoom, 1);
    const int64_t zoom = GameMap.zoom;
    const int64_t zc = std::min<int64_t>(zoom, 100);
    const int64_t a = 100 / zc, b = 300 / zc;
    // One axis: first cell, last cell, with the margins and the cap.
    auto axis = [&](int64_t screen, int64_t centre, int64_t extraTop, int64_t& first, int64_t& last) {
        first = ((zoom - 100) * centre / T) / zoom - a - extraTop;
        last = ((screen / Z - centre) * 100 / zoom + centre) / T + b;
        // In floating point: a large zoom and a far centre overflow integers.
        const double covered = std::trunc(static_cast<double>(T) * static_cast<double>(zoom) * static_cast<double>(last) / 100.0);
        if (static_cast<double>(screen) - covered + 32 >= 1) last += 1 + a;
        if (last - first >= WINDOW_CELLS) {
            const int64_t m = (last + first) / 2;
            first = m - WINDOW_CELLS / 2;
            last = m + WINDOW_CELLS / 2;
        }
    };
    ImageListWindow& w = imageListWindow;
    int64_t x1 = 0, y1 = 0;
    axis(DrawScreenWidth, GameMap.zoomCentreX, 0, w.x0, x1);
    axis(DrawScreenHeight, GameMap.zoomCentreY, 10, w.y0, y1);
    w.columnOffset = std::max<int64_t>(1, -w.x0);
    w.columnEnd = std::min(w.x0 + WINDOW_CELLS - 1, x1);
    w.rowOffset = std::max<int64_t>(2, -w.y0);
    w.rowEnd = std::min(w.y0 + WINDOW_CELLS - 1, y1);
    // The characters' draw order keeps bands for the rows drawn above the
    // screen.
    Display.ViewRowOffset = static_cast<int32_t>(std::clamp<int64_t>(w.y0, INT32_MIN, INT32_MAX));
}

// The table follows the cells the drawing reads, wrapping at the map's
// edges as the drawing does: built only from the window's first map cell
// to the map's edge, a window that starts left of column 0 (any view at
// zoom 100) would skip every visible cell.
void Tilemap::RebuildEmptyRuns(int64_t mx, int64_t my)
{
    GameMap.tilemapCacheRedraw = 0;
    emptyRunCellX = mx;
    emptyRunCellY = my;
    std::fill(emptyRuns.begin(), emptyRuns.end(), 0);
    const ImageListWindow& w = imageListWindow;
    const int64_t rows = w.rowEnd - w.y0, cols = w.columnEnd - w.x0 + 1;
    const int64_t W = GameMap.GetWidth(), H = GameMap.GetHeight();
    const auto& layers = GameMap.data.Layers;
    auto drawsSomething = [&](int64_t x, int64_t y) {
        for (const MapLayer& layer : layers) {
            if (x >= layer.Width() || y >= layer.Height()) continue;
            const int32_t v = layer[static_cast<size_t>(x)][static_cast<size_t>(y)];
            if (v < AUTOTILE_UNIT || v >= EMPTY_AUTOTILE_END) return true;
        }
        return false;
    };
    for (int64_t row = 0; row <= rows && row < DRAWN_LAYER_SPAN; ++row) {
        const int64_t y = Mod(my + row, H);
        int64_t last = 0;
        for (int64_t k = 0; k < cols && k < DRAWN_LAYER_SPAN; ++k) {
            if (!drawsSomething(Mod(mx + k, W), y)) continue;
            emptyRuns[TableIndex(row, last)] = static_cast<int32_t>(k);
            last = k;
        }
        emptyRuns[TableIndex(row, last)] = static_cast<int32_t>(cols);
    }
}

void Tilemap::DrawImageListCell(size_t entry, int64_t c, int64_t r)
{
    const TileImageSettings& s = SystemState.tileImageSettings;
    const int64_t T = std::max(TileSize, 1);
    const int32_t count = std::max(s.frameCounts[entry], 1);
    const int32_t period = std::max(s.framePeriods[entry], 1);
    const auto& frames = imageListFrameHandles[entry];
    const size_t frame = static_cast<size_t>((GameMap.animationCounter / period) % count);
    const int32_t handle = frame < frames.size() ? frames[frame] : frames.empty() ? imageListFirstHandles[entry] : -1;
    if (handle <= 0) return;
    const int64_t x = c * T - scrollX % T, y = r * T - scrollY % T;
    const int32_t ox = s.offsetsX[entry], oy = s.offsetsY[entry];
    PictureGraphics& graphics = GetPictureGraphics();
    if (DrawScreenZoom == 1 && GameMap.zoom == 100) {
        graphics.DrawImage(static_cast<int>(ox + x), static_cast<int>(oy + y), handle, 1);
        return;
    }
    const double z = std::max(DrawScreenZoom, 1);
    const double left = static_cast<double>(x) * z + ox, top = static_cast<double>(y) * z + oy;
    const double right = static_cast<double>(imageListFrameWidths[entry] + x) * z + ox;
    const double bottom = static_cast<double>(imageListFrameHeights[entry] + y) * z + oy;
    graphics.DrawImageStretched(ZoomAbout(left, GameMap.zoomCentreX), ZoomAbout(top, GameMap.zoomCentreY),
                                ZoomAbout(right, GameMap.zoomCentreX), ZoomAbout(bottom, GameMap.zoomCentreY), handle,
                                1);
}

void Tilemap::DrawImageListLayers(int pass, int row)
{
    const int64_t T = std::max(TileSize, 1);
    const int64_t W = GameMap.GetWidth(), H = GameMap.GetHeight();
    if (W <= 0 || H <= 0) return;
    if (pass == 0) {
        scrollX -= GameMap.shakeOffsetX;
        scrollY -= GameMap.shakeOffsetY;
        std::fill(imageListDrawnLayers.begin(), imageListDrawnLayers.end(), -1);
        ComputeImageListWindow();
    }
    GetPictureGraphics().SelectBlendMode(0, 255);
    const ImageListWindow& w = imageListWindow;
    const int64_t sx = scrollX, sy = scrollY;
    if (pass == 0) {
        const int64_t mx = Mod(100 * W + sx / T + w.x0, W), my = Mod(100 * H + sy / T + w.y0, H);
        if (GameMap.tilemapCacheRedraw || mx != emptyRunCellX || my != emptyRunCellY) RebuildEmptyRuns(mx, my);
    }

    const TileImageSettings& s = SystemState.tileImageSettings;
    const size_t entries = std::min(ListedEntries(s), imageListFirstHandles.size());
    const auto& layers = GameMap.data.Layers;
    auto drawRow = [&](int64_t r) {
        // Rows above the window's first have no empty-run row: not drawn.
        if (r < w.y0 || !InTable(r + w.rowOffset, 0) || !InTable(r - w.y0, 0)) return;
        const int64_t mapRow = Mod(sy / T + r + 100 * H, H);
        for (int64_t c = w.x0; c < w.columnEnd;) {
            const int64_t mapColumn = Mod(sx / T + c + 100 * W, W);
            if (InTable(r + w.rowOffset, c + w.columnOffset)) {
                int32_t& drawn = imageListDrawnLayers[TableIndex(r + w.rowOffset, c + w.columnOffset)];
                for (int32_t L = std::max(drawn + 1, 0); L <= 2 && static_cast<size_t>(L) < layers.size(); ++L) {
                    const MapLayer& layer = layers[static_cast<size_t>(L)];
                    if (mapColumn >= layer.Width() || mapRow >= layer.Height()) continue;
                    const int32_t v = layer[static_cast<size_t>(mapColumn)][static_cast<size_t>(mapRow)];
                    if (v >= AUTOTILE_UNIT && v < EMPTY_AUTOTILE_END) continue;
                    const int64_t i = v < AUTOTILE_UNIT ? int64_t{v} + CHIP_ENTRY_BASE : v / AUTOTILE_UNIT;
                    if (i < 0 || static_cast<size_t>(i) >= entries || imageListFirstHandles[static_cast<size_t>(i)] == 0)
                        continue;
                    // The entry stands for tile id i - 1: its priority
                    // holds the cell's upper layers for a later pass.
                    if (pass < Priority(i - 1)) break;
                    drawn = L;
                    DrawImageListCell(static_cast<size_t>(i), c, r);
                }
            }
            const int32_t t = InTable(r - w.y0, c - w.x0) ? emptyRuns[TableIndex(r - w.y0, c - w.x0)] : 0;
            c = c - w.x0 < t ? w.x0 + t : c + 1;
        }
    };
    if (pass == 1) {
        const int64_t r = row - sy / T;
        if (r <= w.rowEnd) drawRow(r);
        return;
    }
    for (int64_t r = w.y0; r < w.rowEnd; ++r) {
        const int64_t mapRow = sy / T + r;
        if (GameMap.loopY || (mapRow >= 0 && mapRow < H)) drawRow(r);
    }
}
