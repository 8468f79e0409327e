/*
 * Draws the current map's three chip layers in tileset mode, and hands over to the image-list
 * drawing when tileLayerMode is 1. The constructor and RefreshTileset load the tileset and
 * autotile images and build a priority per tile id from GameMap.tileFlags. DrawLayers is called
 * once per pass. It wraps the scroll into the map, computes the visible range once into Display,
 * and draws each cell's layers upward from the highest one already recorded in drawnLayers,
 * stopping at a chip whose priority is above the pass. Chip values below 100,000 pick a tileset
 * cell; larger values name an autotile and carry four quarter digits, which QueryTile reports with
 * the same arithmetic. A negative chip sets failed_, and after that nothing is drawn.
 */
#include "map/tilemap.h"

#include <algorithm>

#include "core/error_message.h"
#include "core/startup.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"

Tilemap* SceneTilemap = nullptr;

namespace {

// Values at or above this are autotiles: v / unit is the autotile number n, its slot is n - 2, and
// the last four digits are its quarters, e.g. 301,234 gives n 3, slot 1 and digits 1,2,3,4.
constexpr int32_t AUTOTILE_UNIT = 100'000;
// The last autotile number a chip value can name (slot 30).
constexpr int32_t LAST_AUTOTILE = AUTOTILE_SLOTS + 1;
// Stored in Display.TileMarker until DrawLayers has computed the visible range; DrawLayers then
// sets TileMarker to -1, so the range is computed once.
constexpr int VIEW_NOT_COMPUTED = -99999;

// Gives a result in [0, m) also for negative a, e.g. (-5, 4) gives ((-1) + 4) % 4 = 3; an m of 0
// or less gives 0 instead of dividing by zero.
int64_t PositiveModulo(int64_t a, int64_t m) { return m <= 0 ? 0 : ((a % m) + m) % m; }

// The image-list mode draws the chips from their own images instead.
bool ImageListMode() { return SystemState.tileLayerMode != 0; }

// The four quarter digits of an autotile code, top-left first.
std::array<int32_t, 4> QuarterDigits(int64_t value)
{
    const int64_t code = PositiveModulo(value, 10'000);
    return {static_cast<int32_t>(code / 1000), static_cast<int32_t>(code / 100 % 10),
            static_cast<int32_t>(code / 10 % 10), static_cast<int32_t>(code % 10)};
}

// A corner of a map cell on the screen with the map zoom about its centre.
int ZoomedCorner(int64_t p, int32_t centre)
{
    // Scales by the screen zoom, then pushes the point away from the scaled centre by (zoom -
    // 100)%, e.g. screen zoom 1, map zoom 200, centre 100, p 150 gives 150 + 50 = 200; the 64-bit
    // product avoids overflow and the division truncates toward zero.
    const int64_t z = DrawScreenZoom;
    const int64_t scaled = p * z;
    return static_cast<int>(scaled + (scaled - int64_t{centre} * z) * (GameMap.zoom - 100) / 100);
}

} // namespace

Tilemap::Tilemap()
{
    // -1 marks a slot with no loaded graphic; priority is sized here, then RefreshTileset rebuilds
    // it.
    autotileEntries.fill(-1);
    priority.assign(GameMap.tileFlags.size(), 0);
    RefreshTileset();
}

void Tilemap::RefreshTileset()
{
    LoadTileset();
    const auto& flags = GameMap.tileFlags;
    priority.assign(flags.size(), 0);
    // A flag with bit 0x10 gives priority 2 (drawn only in pass 2) and bit 0x100 gives priority 1;
    // when both bits are set, 0x10 wins.
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & 0x10) priority[i] = 2;
        else if (flags[i] & 0x100) priority[i] = 1;
    }
}

void Tilemap::LoadTileset()
{
    if (ImageListMode()) {
        if (SystemState.tileLayerMode == 1) LoadImageList();
        return;
    }
    const int T = TileSize;
    loadedTilesetName = GameMap.tilesetImageName;
    loadedAutotileNames = GameMap.autotileImageNames;
    tilesetEntry = -1;
    if (!loadedTilesetName.empty()) {
        // The tileset is split into T x T cells and must be 8 cells wide; a wrong width only shows
        // an error, and loading goes on.
        LoadGraphic(T, T, 1, loadedTilesetName);
        tilesetEntry = LoadedGraphicEntry(loadedTilesetName);
        int w = 0;
        int h = 0;
        LoadedGraphicSize(tilesetEntry, w, h);
        if (tilesetEntry >= 0 && w != 8 * T) {
            ShowErrorMessage(FormatSystemMessage("基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル", 8 * T, w),
                             GetSystemMessage("このままでは強制終了の可能性があります。"),
                             GetSystemMessage("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
        }
    }
    // Autotiles are split into half-tile cells, and each frame is one tile (two half-tile columns)
    // wide, e.g. 96 pixels at T 32 gives 3 frames. autotileLoaded follows the name alone, so a
    // failed load keeps frames 0, and DrawAutotile then draws nothing.
    for (size_t i = 0; i < AUTOTILE_SLOTS; ++i) {
        const std::string& name = loadedAutotileNames[i];
        autotileEntries[i] = -1;
        autotileFrames[i] = 0;
        autotileLoaded[i] = name.empty() ? 0 : 1;
        if (name.empty()) continue;
        LoadGraphic(T / 2, T / 2, 1, name);
        autotileEntries[i] = LoadedGraphicEntry(name);
        if (autotileEntries[i] < 0) continue;
        int w = 0;
        int h = 0;
        LoadedGraphicSize(autotileEntries[i], w, h);
        autotileFrames[i] = w / std::max(T, 1);
        // The five-tile minimum height holds ten half-tile rows: quarter digits 0-4, each with a
        // top row 2d and a bottom row 2d + 1.
        if (w < T || h < 5 * T) {
            ShowErrorMessage(FormatSystemMessage("オートタイル「%s」が既定値より小さいサイズです！ => 横%d x 縦%dピクセル(既定 %d x %d)",
                                                 name, w, h, T, 5 * T),
                             GetSystemMessage("このままでは強制終了の可能性があります。"),
                             GetSystemMessage("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
        }
    }
}

int Tilemap::Priority(int64_t tileId) const
{
    // Ids outside the table, negative ones included, get priority 0 and so can be drawn in any
    // pass.
    if (tileId < 0 || static_cast<uint64_t>(tileId) >= priority.size()) return 0;
    return priority[static_cast<size_t>(tileId)];
}

void Tilemap::DrawCell(int32_t handle, int x0, int y0, int w, int h) const
{
    PictureGraphics& graphics = GetPictureGraphics();
    if (DrawScreenZoom == 1 && GameMap.zoom == 100) {
        graphics.DrawImage(x0, y0, handle, 1);
        return;
    }
    graphics.DrawImageStretched(ZoomedCorner(x0, GameMap.zoomCentreX), ZoomedCorner(y0, GameMap.zoomCentreY),
                                ZoomedCorner(int64_t{x0} + w, GameMap.zoomCentreX),
                                ZoomedCorner(int64_t{y0} + h, GameMap.zoomCentreY), handle, 1);
}

void Tilemap::DrawChip(int32_t chip, int x0, int y0) const
{
    const auto* list = LoadedGraphicList(tilesetEntry);
    // Element 0 of a loaded list is not a cell: cell k is at k + 1.
    if (!list || static_cast<size_t>(chip) + 1 >= list->size()) return;
    DrawCell((*list)[static_cast<size_t>(chip) + 1], x0, y0, TileSize, TileSize);
}

void Tilemap::DrawAutotile(int32_t value, int x0, int y0) const
{
    // The caller guarantees n is in 2..LAST_AUTOTILE. Example: value 301,234 with 3 frames and
    // animationFrame 7 gives f 1; quarter 2 (digit 3) then takes row 7 and column 2, i.e. index 1
    // + 7 * across + 2.
    const int32_t n = value / AUTOTILE_UNIT;
    const size_t slot = static_cast<size_t>(n - 2);
    const int32_t entry = autotileEntries[slot];
    const auto* list = LoadedGraphicList(entry);
    const int32_t frames = autotileFrames[slot];
    if (!list || frames <= 0) return;
    const int32_t across = LoadedGraphicCellsAcross[static_cast<size_t>(entry)];
    const int32_t down = LoadedGraphicCellsDown[static_cast<size_t>(entry)];
    const int32_t f = animationFrame % frames;
    const auto d = QuarterDigits(value);
    const int half = TileSize / 2;
    // Quarter k: half-tile row, column, and its place in the tile.
    const int32_t rows[4] = {2 * d[0], 2 * d[1], 2 * d[2] + 1, 2 * d[3] + 1};
    for (int k = 0; k < 4; ++k) {
        // A digit above 4 leaves that quarter undrawn.
        if (d[static_cast<size_t>(k)] > 4) continue;
        const int32_t column = 2 * f + (k % 2);
        if (column >= across || rows[k] >= down) continue;
        const size_t index = 1 + static_cast<size_t>(rows[k]) * static_cast<size_t>(across) + static_cast<size_t>(column);
        if (index >= list->size()) continue;
        DrawCell((*list)[index], x0 + (k % 2) * half, y0 + (k / 2) * half, half, half);
    }
}

void Tilemap::ReportBadChip(int32_t value, int layer, int64_t column, int64_t row)
{
    // Set first so that every later DrawLayers call returns before drawing.
    failed_ = true;
    ShowErrorMessage(GetSystemMessage("【エラー】"),
                     GetSystemMessage("存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください"),
                     FormatSystemMessage("　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)", value, layer + 1,
                                         static_cast<int>(column), static_cast<int>(row)));
    EndGameOnMapFailure();
}

void Tilemap::DrawLayers(int pass, int row)
{
    PictureGraphics& graphics = GetPictureGraphics();
    // The mask layer is chosen before the early returns, so it applies even when no chips are
    // drawn.
    if (Masks.inUse) {
        if (SystemState.mapMaskOn == -1 || SystemState.mapMaskOn == 0) graphics.EnableMaskLayer(0);
        else if (SystemState.mapMaskOn == 1) graphics.EnableMaskLayer(1);
    }
    // Zoom 0 or below shows nothing in either mode (and must not divide).
    if (failed_ || GameMap.zoom <= 0) return;
    if (SystemState.tileLayerMode == 1) {
        DrawImageListLayers(pass, row);
        return;
    }
    // Image-list modes other than 1 draw no chips here.
    if (ImageListMode()) return;
    // A change of tileset name reloads the images and rebuilds the priorities at the next draw.
    if (loadedTilesetName != GameMap.tilesetImageName) RefreshTileset();

    const int T = std::max(TileSize, 1);
    const int64_t W = GameMap.GetWidth();
    const int64_t H = GameMap.GetHeight();
    if (W <= 0 || H <= 0) return;
    // The normal drawing draws no rows beyond the screen's.
    SystemState.drawOrderOption = 0;
    // The shake is subtracted only in pass 0, so passes 1 and 2 of the frame use the same shifted
    // view.
    if (pass == 0) {
        scrollX -= GameMap.shakeOffsetX;
        scrollY -= GameMap.shakeOffsetY;
    }
    // A positive modulo also for a view far left of or above the map.
    scrollX = static_cast<int>(PositiveModulo(scrollX, W * T));
    scrollY = static_cast<int>(PositiveModulo(scrollY, H * T));
    // For example, a counter of 65 gives frame 3.
    animationFrame = GameMap.animationCounter / AUTOTILE_FRAME_TICKS;
    graphics.SelectBlendMode(0, 255);
    // Only pass 0 resets the table, so passes 1 and 2 resume above the layers drawn earlier in the
    // frame.
    if (pass == 0) std::fill(drawnLayers.begin(), drawnLayers.end(), -1);

    if (Display.TileMarker == VIEW_NOT_COMPUTED) {
        // Counts the cells that cover size, plus one more, e.g. size 650 at T 32 gives 20 + 1 + 1
        // = 22; a further cell is added only while fewer than 32 pixels are left over.
        auto end = [T](int size) {
            int e = size / T + (size % T > 0 ? 1 : 0) + 1;
            if (size - e * T + 32 > 0) ++e;
            return e;
        };
        const int zoom = std::max(DrawScreenZoom, 1);
        Display.TileRowEnd = end(DrawScreenHeight / zoom);
        Display.TileColumnEnd = end(DrawScreenWidth / zoom);
        // The range starts at row -1 and column -1; offsets 2 and 1 move these to table row 1 and
        // column 0.
        Display.ViewRowOffset = -1;
        Display.TileMarker = -1;
        Display.TileColumnOffset = 1;
        Display.TileRowOffset = 2;
    }

    const auto& layers = GameMap.data.Layers;
    const int64_t firstMapColumn = scrollX / T;
    const int64_t firstMapRow = scrollY / T;
    const int offsetX = scrollX % T;
    const int offsetY = scrollY % T;
    // Pass 1 replaces the loop row with the one screen row of map row `row` and returns after it.
    for (int r = Display.ViewRowOffset; r < Display.TileRowEnd; ++r) {
        int screenRow = r;
        if (pass == 1) {
            screenRow = static_cast<int>(int64_t{row} - firstMapRow);
            const int64_t mapRow = firstMapRow + screenRow;
            if (screenRow > Display.TileRowEnd || (!GameMap.loopY && (mapRow < 0 || mapRow >= H))) return;
        } else {
            const int64_t mapRow = firstMapRow + screenRow;
            if (!GameMap.loopY && (mapRow < 0 || mapRow >= H)) continue;
        }
        const int tableRow = screenRow + Display.TileRowOffset;
        // A row outside the table ends the pass, because later rows are further out still.
        if (tableRow < 0 || tableRow >= DRAWN_LAYER_SPAN) return;
        const int64_t mapRow = PositiveModulo(firstMapRow + screenRow, H);
        for (int c = Display.TileMarker; c < Display.TileColumnEnd; ++c) {
            const int tableColumn = c + Display.TileColumnOffset;
            if (tableColumn < 0 || tableColumn >= DRAWN_LAYER_SPAN) continue;
            int32_t& drawn = drawnLayers[static_cast<size_t>(tableRow) * DRAWN_LAYER_SPAN + static_cast<size_t>(tableColumn)];
            const int64_t column = firstMapColumn + c;
            const int64_t mapColumn = PositiveModulo(column, W);
            const int x0 = c * T - offsetX;
            const int y0 = screenRow * T - offsetY;
            // If this chip's priority is above the pass, the break holds back this layer and those
            // above it, and drawn tells the later pass where to resume. Example: layer 0 with
            // priority 0 is drawn in pass 0, layer 1 with priority 2 stops there, and pass 2
            // starts at layer 1.
            for (int L = std::max(drawn + 1, 0); L <= 2; ++L) {
                if (!GameMap.loopX && (column < 0 || column >= W)) continue;
                if (static_cast<size_t>(L) >= layers.size()) continue;
                const MapLayer& layer = layers[static_cast<size_t>(L)];
                if (mapColumn >= layer.Width() || mapRow >= layer.Height()) continue;
                // Layers are indexed [column][row].
                const int32_t v = layer[static_cast<size_t>(mapColumn)][static_cast<size_t>(mapRow)];
                if (v < 0) {
                    ReportBadChip(v, L, column, firstMapRow + screenRow);
                    return;
                }
                if (v < AUTOTILE_UNIT) {
                    const auto* list = LoadedGraphicList(tilesetEntry);
                    if (!list || static_cast<size_t>(v) + 1 >= list->size()) continue;
                    // Chip v takes its priority from tile id v + 32; an autotile n takes it from
                    // id n - 1.
                    if (pass < Priority(int64_t{v} + 32)) break;
                    drawn = L;
                    DrawChip(v, x0, y0);
                } else {
                    const int32_t n = v / AUTOTILE_UNIT;
                    // The priority is checked before the slot test, so an unloaded or out-of-range
                    // autotile can still hold back the layers above it.
                    if (pass < Priority(n - 1)) break;
                    if (n >= 2 && n <= LAST_AUTOTILE && autotileLoaded[static_cast<size_t>(n - 2)]) {
                        drawn = L;
                        DrawAutotile(v, x0, y0);
                    }
                }
            }
        }
        if (pass == 1) return;
    }
}

int32_t Tilemap::QueryTile(int32_t kind, int32_t a, int32_t x, int32_t y, int32_t layer, bool flag) const
{
    // x and y count half tiles: q is the quarter from the parities and tx, ty the tile, e.g. x 5,
    // y 2 gives q 1, tx 2, ty 1. An absent cell reads as 0.
    const int32_t q = static_cast<int32_t>(PositiveModulo(x, 2) + 2 * PositiveModulo(y, 2));
    const int64_t tx = (int64_t{x} - PositiveModulo(x, 2)) / 2;
    const int64_t ty = (int64_t{y} - PositiveModulo(y, 2)) / 2;
    int32_t v = 0;
    const auto& layers = GameMap.data.Layers;
    if (layer >= 0 && static_cast<size_t>(layer) < layers.size()) {
        const MapLayer& l = layers[static_cast<size_t>(layer)];
        if (tx >= 0 && ty >= 0 && tx < l.Width() && ty < l.Height())
            v = l[static_cast<size_t>(tx)][static_cast<size_t>(ty)];
    }
    const int32_t n = v / AUTOTILE_UNIT;
    // An image narrower than a tile (reported at load) counts as one frame.
    const bool slot = n >= 2 && n <= LAST_AUTOTILE;
    const int32_t frames = slot ? std::max(autotileFrames[static_cast<size_t>(n - 2)], 1) : 0;
    const int32_t f = animationFrame;
    const auto d = QuarterDigits(v);
    switch (kind) {
    // Without flag, every digit is shifted up by one when the digits are 8 or less, e.g. code 1234
    // gives 2345.
    case 0: return flag ? d[static_cast<size_t>(q)] + 1 : static_cast<int32_t>(PositiveModulo(v, 10'000)) + 1111;
    // A 1-based frame number; a non-autotile counts as one frame, so it gives 1.
    case 1: return f % std::max(frames, 1) + 1;
    case 2: return frames;
    // Gives DrawAutotile's list index for the quarter when the image is 2F half-tiles across, e.g.
    // F 3, frame 1, q 2, digit 3 gives 2 + 6 * 7 + 1 = 45 = 1 + 7 * 6 + 2.
    case 3: {
        if (!flag) return -1;
        const int32_t F = std::max(frames, 1);
        const int32_t fm = f % F;
        switch (q) {
        case 0: return 2 * (fm + 2 * F * d[0]) + 1;
        case 1: return 2 * (fm + 2 * F * d[1]) + 2;
        case 2: return 2 * fm + 2 * F * (2 * d[2] + 1) + 1;
        default: return 2 * fm + 2 * F * (2 * d[3] + 1) + 2;
        }
    }
    // The map updates in one full animation cycle.
    case 4: return frames * AUTOTILE_FRAME_TICKS;
    // Kind 5 returns a unchanged, and any other kind returns the kind itself.
    case 5: return a;
    default: return kind;
    }
}
