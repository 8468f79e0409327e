/*
 * Draws one map character from its sheets: a base graphic taken from a file or a tileset chip, an
 * optional shadow named in the system database, and overlay sheets with the base's layout.
 * LoadGraphic runs from the constructor and at the start of each Draw. It reloads the base only
 * when the chip index, graphic name or kind changed or a sprite reload is requested, then reloads
 * the shadow and, when the character flags them, the overlays. ChooseCell turns direction, pattern
 * and movement into a cell number. Draw culls the character, sets opacity and blend, draws the
 * shadow and the sheets, and then resets the colour multiplier from the screen tone.
 */
#include "map/character_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"

namespace {

// Rows of this database type name the shadow sheets; shadow number 255 means none.
constexpr int32_t SHADOW_GRAPHICS_TYPE = 9;
constexpr int32_t NO_SHADOW = 255;
constexpr int32_t BUSH_FLAG = 0x40;
constexpr int32_t ABOVE_OTHERS_DEPTH = 999;

// Any pattern setting other than 5 counts as 3.
int32_t PatternCount() { return BasicGameData.CharacterPatterns() == 5 ? 5 : 3; }

// The handle of a cell, or -1 when the entry has no such cell.
int32_t CellHandle(int32_t entry, int32_t cell)
{
    // Cell numbers from ChooseCell start at 1, so ChooseCell never picks index 0 of the list.
    const auto* list = LoadedGraphicList(entry);
    if (!list || cell < 0 || static_cast<size_t>(cell) >= list->size()) return -1;
    return (*list)[static_cast<size_t>(cell)];
}

// Loads a graphic and gives its entry, -1 when it cannot be loaded.
int32_t LoadEntry(int32_t across, int32_t down, const std::string& name)
{
    if (!::LoadGraphic(across, down, 0, name)) return -1;
    return LoadedGraphicEntry(name);
}

// The tile flags of a tile id; an id past the table reads its last entry.
int32_t FlagsOf(int32_t id)
{
    const auto& flags = GameMap.tileFlags;
    if (id < 0 || flags.empty()) return 0;
    // Example: with 100 flags, id 150 reads flags[99]; a negative id or an empty table reads 0.
    return flags[std::min(static_cast<size_t>(id), flags.size() - 1)];
}

// Shifts 16, 8 and 0 take a colour's three bytes from high to low.
int32_t Channel(int32_t colour, int shift) { return (colour >> shift) & 0xFF; }

} // namespace

CharacterSprite::CharacterSprite(Game_Character* character) : character_(character)
{
    if (character_) LoadGraphic();
}

void CharacterSprite::LoadGraphic()
{
    if (!character_) return;
    Game_Character& ch = *character_;
    const bool tilesetDirty = Display.SpriteReloadRequest != 0;
    const int32_t P = PatternCount();
    const bool eight = ch.eightDirectionFacing != 0;
    const int T = TileSize;
    bool baseReloaded = false;
    // loadedName and the other loaded fields are updated before the load, so a missing file sets
    // loadFailed once and is not tried again until the name or kind changes.
    if (tilesetDirty || ch.chipIndex != loadedChipIndex || ch.graphicName != loadedName || ch.chipKind != loadedKind) {
        baseReloaded = true;
        loadFailed = 0;
        loadedChipIndex = ch.chipIndex;
        loadedName = ch.graphicName;
        if (ch.chipIndex < 0) {
            loadedKind = 0;
            // Columns per sheet row, with P = 3: kind 0 has 6, kind 1 has 8 and kind 2 has 12;
            // without eight-direction facing each is halved to 3, 4 or 6. A negative kind is one
            // single image.
            imageColumns = 2 * P;
            if (ch.graphicName.empty()) {
                image = -1;
                shadowImage = -1;
            } else {
                loadedKind = ch.chipKind;
                switch (loadedKind) {
                case 1: imageColumns = 2 * P + 2; break;
                case 2: imageColumns = 4 * P; break;
                default: imageColumns = 2 * P; break;
                }
                if (!eight) imageColumns /= 2;
                if (loadedKind < 0) imageColumns = 1;
                image = loadedKind < 0 ? LoadEntry(1, 1, ch.graphicName) : LoadEntry(imageColumns, 4, ch.graphicName);
                if (image < 0) {
                    loadFailed = 1;
                    return;
                }
                int w = 0;
                int h = 0;
                LoadedGraphicSize(image, w, h);
                // Example: a 192-pixel-wide sheet with 6 columns gives 32-pixel cells and
                // halfWidth 16; every sheet has 4 rows.
                cellWidth = loadedKind < 0 ? w : w / imageColumns;
                cellHeight = loadedKind < 0 ? h : h / 4;
                halfWidth = cellWidth / 2;
                height = cellHeight;
            }
        } else {
            image = -1;
            // A tileset chip is cut into tile-sized cells; its cell is the chip index + 1, and
            // ChooseCell leaves it alone.
            if (::LoadGraphic(T, T, 1, GameMap.tilesetImageName)) image = LoadedGraphicEntry(GameMap.tilesetImageName);
            drawnCell = ch.chipIndex + 1;
            cellWidth = cellHeight = height = T;
            halfWidth = T / 2;
            imageColumns = 1;
        }
        // The cell size is written back into the character.
        ch.cellWidth = cellWidth;
        ch.cellHeight = cellHeight;
    }
    LoadShadow(baseReloaded);
    if (ch.overlaysChanged) LoadOverlays();
}

void CharacterSprite::LoadShadow(bool baseReloaded)
{
    Game_Character& ch = *character_;
    const int32_t number = ch.shadowOptionBytes.empty() ? 0 : ch.shadowOptionBytes[0];
    const bool fileBase = baseReloaded && ch.chipIndex < 0;
    // Reloads only after a fresh file-based base, or when the shadow number changed on a character
    // with a graphic name.
    if (!fileBase && !(ch.loadedShadowNumber != number && !ch.graphicName.empty())) return;
    ch.loadedShadowNumber = static_cast<int16_t>(number);
    shadowColumns = 2 * PatternCount();
    // Shadow sheets have the pattern columns of kind 0: at P = 3 that is 6 with eight directions
    // and 3 without.
    if (!ch.eightDirectionFacing) shadowColumns /= 2;
    shadowImage = -1;
    // Nothing is drawn without a base, so a character without a graphic
    // never asks the database for a shadow it cannot show.
    if (ch.graphicName.empty() && ch.chipIndex < 0) return;
    if (number == NO_SHADOW || BasicGameData.CharacterExtraGraphic() != 1) return;
    const std::string name = SystemDatabase.GetString(SHADOW_GRAPHICS_TYPE, number, 0);
    if (name.empty()) return;
    shadowImage = LoadEntry(shadowColumns, 4, name);
    int w = 0;
    int h = 0;
    LoadedGraphicSize(shadowImage, w, h);
    // Example: a 192-pixel-wide shadow sheet with 6 columns gives a half width of 16.
    shadowHalfWidth = w / std::max(shadowColumns, 1) / 2;
    shadowHeight = h / 4;
}

void CharacterSprite::LoadOverlays()
{
    Game_Character& ch = *character_;
    const size_t count = ch.overlayNames.size();
    // Cleared first: a missing sheet is reported once, not every frame.
    ch.overlaysChanged = 0;
    // With the same kind, no reload request and the same number of slots, only slots whose name
    // changed are loaded again; otherwise every slot is reset to -1 and reloaded.
    const bool onlyChanged =
        loadedKind == ch.chipKind && Display.SpriteReloadRequest == 0 && overlayImages.size() == count;
    if (!onlyChanged) {
        overlayImages.assign(count, -1);
        overlayNames.assign(count, std::string());
        overlayHalfWidths.assign(count, 0);
        overlayHeights.assign(count, 0);
        overlayCellWidths.assign(count, 0);
        overlayCellHeights.assign(count, 0);
    }
    const int32_t columns = std::max(imageColumns, 1);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = ch.overlayNames[i];
        if (onlyChanged && overlayNames[i] == name) continue;
        overlayNames[i] = name;
        overlayImages[i] = -1;
        if (name.empty()) continue;
        const bool single = loadedKind < 0;
        const int32_t entry = single ? LoadEntry(1, 1, name) : LoadEntry(columns, 4, name);
        if (entry < 0) {
            loadFailed = 1;
            // A sheet that cannot be loaded stops the loop, and Draw then skips the whole
            // character.
            return;
        }
        int w = 0;
        int h = 0;
        LoadedGraphicSize(entry, w, h);
        const int expectedW = single ? cellWidth : columns * cellWidth;
        const int expectedH = single ? cellHeight : 4 * cellHeight;
        // An overlay must match the base sheet exactly, e.g. 6 x 32 by 4 x 48 for 32 x 48 cells in
        // 6 columns; on a mismatch the error is reported and the slot stays -1, so that overlay is
        // not drawn.
        if (w != expectedW || h != expectedH) {
            ShowErrorMessage(FormatSystemMessage("重ねキャラチップのサイズがベースと異なります！ > 横%d 縦%d (ベース %d x %d)", w, h,
                                                 expectedW, expectedH),
                             name, FormatProcessingPoint());
            continue;
        }
        overlayImages[i] = entry;
        overlayCellWidths[i] = single ? w : w / columns;
        overlayCellHeights[i] = single ? h : h / 4;
        overlayHalfWidths[i] = overlayCellWidths[i] / 2;
        overlayHeights[i] = overlayCellHeights[i];
    }
}

void CharacterSprite::ChooseCell()
{
    const Game_Character& ch = *character_;
    if (ch.chipIndex >= 0) return;
    if (loadedKind < 0) {
        drawnCell = 1;
        return;
    }
    const int32_t P = PatternCount();
    const int32_t c = imageColumns;
    const int32_t p = ch.pattern;
    const int32_t d = ch.direction;
    // Movement in any of the last three frames counts, so a pause of one or two frames between
    // steps keeps the walking cells.
    const bool moving = ch.moving || ch.movingOneFrameAgo || ch.movingTwoFramesAgo;
    const bool eight = ch.eightDirectionFacing != 0;
    const bool diagonal = eight && (d == 1 || d == 3 || d == 7 || d == 9);
    // Row r: facings 2, 4, 6 and 8 give rows 0 to 3, and diagonals 1, 3, 7 and 9 also give rows 0
    // to 3, read from the right half of the sheet (block c / 2).
    int32_t r = (d - 2) / 2;
    if (diagonal) r = (d == 1 || d == 3) ? (d - 1) / 2 : (d - 3) / 2;
    const int32_t block = diagonal ? c / 2 : 0;
    switch (loadedKind) {
    // Kind 1 keeps column 1 for standing and walks from column p + 2; kind 2 moves to a walking
    // block after the standing one. Example, kind 0 with c = 6: facing 6 at pattern 1 gives 2 x 6
    // + 0 + 1 + 1 = 14, and facing 9 gives 3 x 6 + 3 + 1 + 1 = 23.
    case 1: drawnCell = r * c + block + (moving ? p + 2 : 1); break;
    case 2: drawnCell = r * c + block + p + 1 + (moving ? (diagonal ? c / 4 : (eight ? P : c / 2)) : 0); break;
    default: drawnCell = r * c + block + p + 1; break;
    }
    // The shadow cell uses the same row and pattern, counted in the shadow sheet's own columns.
    shadowCell = r * shadowColumns + p + 1 + (diagonal ? shadowColumns / 2 : 0);
    const auto* list = LoadedGraphicList(image);
    // A fixed cell overrides the choice only while it falls within the loaded list.
    if (ch.fixedCell > 0 && list && static_cast<size_t>(ch.fixedCell) < list->size()) drawnCell = ch.fixedCell;
}

bool CharacterSprite::InBush() const
{
    const Game_Character& ch = *character_;
    if (GameMap.mapId == -1) return false;
    // Layers are checked from the top down. The first layer where both tiles below the character's
    // two cells carry the bush flag decides, and the character sinks only when it is not jumping
    // and its height is 0 or below.
    for (int32_t layer = 2; layer >= 0; --layer) {
        const int32_t left = GameMap.GetTileId(ch.cellX, ch.cellY + 1, layer);
        const int32_t right = GameMap.GetTileId(ch.cellX + 1, ch.cellY + 1, layer);
        if ((FlagsOf(left) & BUSH_FLAG) && (FlagsOf(right) & BUSH_FLAG))
            return ch.jumpCounter == 0 && ch.heightOffset < 1;
    }
    return false;
}

void CharacterSprite::Draw()
{
    if (!character_) return;
    LoadGraphic();
    if (loadFailed) return;
    Game_Character& ch = *character_;
    // The character is pointed back at this sprite, which holds the screen position, depth and
    // draw opacity set below.
    ch.sprite = this;
    PictureGraphics& graphics = GetPictureGraphics();
    // The mask layer is enabled only while masks are in use and only for a masked value of 0 or 1.
    if (Masks.inUse && (ch.masked == 0 || ch.masked == 1)) graphics.EnableMaskLayer(ch.masked);

    ChooseCell();
    screenX = ch.GetScreenX(true) + GameMap.shakeOffsetX;
    screenY = ch.GetScreenY(true) + GameMap.shakeOffsetY;
    baseY = ch.GetScreenBaseY() + GameMap.shakeOffsetY;
    depth = ch.aboveOthers ? ABOVE_OTHERS_DEPTH : 0;

    // A timed change past its end would hand the kit 400 or -20.
    int64_t o = std::min<int64_t>(ch.opacity, 255 - SoftModeFlag);
    // A timed change adds an offset that moves from start to end: start -100, end 0 and 5 of 10
    // frames left give 0 - 100 x 5 / 10 = -50, so opacity 255 draws at 205.
    o += int64_t{ch.opacityChangeEnd} - (int64_t{ch.opacityChangeEnd} - ch.opacityChangeStart) *
                                             ch.opacityChangeRemaining / std::max(1, ch.opacityChangeTotal);
    const int32_t opacity = static_cast<int32_t>(std::clamp<int64_t>(o, 0, 255));
    drawOpacity = opacity;
    drawBlend = ch.blendMode;
    if (opacity == 0) return;

    const bool bush = InBush();
    // In a bush the lower part draws at a third of the opacity, because param is selected first
    // and drawAll passes the full opacity for the upper part.
    const int k = bush ? 3 : 1;
    int mode = -1;
    int param = opacity / k;
    switch (ch.blendMode) {
    case 0:
        // Only a fully opaque character outside a bush takes mode 0; a blend setting outside 0-3
        // leaves the kit's current mode.
        mode = (opacity == 255 && !bush) ? 0 : 1;
        if (mode == 0) param = 255;
        break;
    case 1: mode = 2; break;
    case 2: mode = 3; break;
    case 3: mode = 11; break;
    default: break;
    }
    if (mode >= 0) graphics.SelectBlendMode(mode, param);

    const int32_t baseHandle = CellHandle(image, drawnCell);
    if (baseHandle < 0) return;

    const int64_t z = GameMap.zoom;
    if (z <= 0) return;
    const int T = TileSize;
    const int Z = std::max(DrawScreenZoom, 1);
    // zoomX moves a point away from the zoom centre: zoom 150, centre 160 and x 200 give 200 + 40
    // x 50 / 100 = 220.
    auto zoomX = [&](int64_t v) { return v + (v - GameMap.zoomCentreX) * (z - 100) / 100; };
    auto zoomY = [&](int64_t v) { return v + (v - GameMap.zoomCentreY) * (z - 100) / 100; };
    auto scale = [&](int64_t v) { return v * z / 100; };
    const int64_t x = zoomX(screenX);
    int64_t y = zoomY(screenY);
    int64_t by = zoomY(baseY);
    const int64_t cw = scale(cellWidth);
    const int64_t chh = scale(cellHeight);
    const int64_t viewW = DrawScreenWidth / Z;
    const int64_t viewH = DrawScreenHeight / Z;
    // Culled with one tile of margin around the view, and with the base allowed up to four tiles
    // above the top; the draw offset is added only after this test.
    if (x + cw < -T || x - cw > viewW + T || by < -4 * T || y - chh > viewH + T) return;
    y += SystemState.characterDrawOffset;
    by += SystemState.characterDrawOffset;

    const int tone[3] = {SystemState.toneR, SystemState.toneG, SystemState.toneB};
    if (shadowImage >= 0 && BasicGameData.CharacterExtraGraphic() == 1) {
        const auto* list = LoadedGraphicList(shadowImage);
        if (list && list->size() > 1) {
            // The cell is clamped to 1 .. size - 1, which is why the list needs more than one
            // entry.
            const int32_t cell = std::clamp<int32_t>(shadowCell, 1, static_cast<int32_t>(list->size()) - 1);
            const int64_t shw = scale(shadowHalfWidth);
            const int64_t sh = scale(shadowHeight);
            // The shadow narrows as the character rises: a height of 40 takes 10 off each side and
            // 5 off its height. It never takes more than four fifths of the half width from a
            // side, or more than half the half width from the height.
            const int64_t lift = std::max(0, ch.heightOffset);
            const int64_t dx = std::min(shw * 4 / 5, lift / 4);
            const int64_t dy = std::min(shw / 2, lift / 8);
            graphics.DrawImageStretched(static_cast<int>((x - shw + dx) * Z), static_cast<int>((by - sh + dy) * Z),
                                        static_cast<int>((x + shw - dx) * Z), static_cast<int>((by - dy) * Z),
                                        (*list)[static_cast<size_t>(cell)], 1);
        }
    }

    // The colour effects: a flash fading out, a blink going to and fro.
    const bool flash = ch.flashRemaining > 0;
    const bool blink = ch.blinkPeriod > 0;
    int offsets[3] = {0, 0, 0};
    if (flash || blink) {
        // f runs from 1000 down to 0 over the flash. Blink mode 0 gives |counter - period| x 1000
        // / period, a triangle; any other mode gives (period - counter) x 1000 / period.
        const int64_t f = int64_t{ch.flashRemaining} * 1000 / std::max(1, ch.flashTotal);
        const int64_t period = std::max(1, ch.blinkPeriod);
        const int64_t g = ch.blinkMode == 0 ? std::llabs(int64_t{ch.blinkCounter} - ch.blinkPeriod) * 1000 / period
                                            : (int64_t{ch.blinkPeriod} - ch.blinkCounter) * 1000 / period;
        // 2.55 as 255 / 100: in floating point it is a hair below, and a
        // full flash of 200 would reach 254 only.
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            // A channel of 100 is neutral: channel 0 at f 500 gives -100 x 500 x 255 / 100000 =
            // -127 with integer truncation, and channel 200 at f 1000 gives 255.
            const int64_t flashTerm = flash ? (Channel(ch.flashColour, shift) - 100) * f * 255 / 100'000 : 0;
            const double blinkTerm =
                blink ? static_cast<double>((Channel(ch.blinkColour, shift) - 100) * g * 255) / 100'000.0 : 0.0;
            offsets[i] = static_cast<int>(std::trunc(blinkTerm + static_cast<double>(flashTerm)));
        }
    }

    struct Sheet {
        int32_t handle;
        int64_t halfWidth, height, cellWidth, cellHeight;
    };
    // The base comes first, then each overlay that has the same cell, all drawn in that order at
    // the base's position.
    std::vector<Sheet> sheets{{baseHandle, halfWidth, height, cellWidth, cellHeight}};
    for (size_t i = 0; i < overlayImages.size(); ++i) {
        const int32_t handle = CellHandle(overlayImages[i], drawnCell);
        if (handle >= 0)
            sheets.push_back({handle, overlayHalfWidths[i], overlayHeights[i], overlayCellWidths[i], overlayCellHeights[i]});
    }
    const bool plain = z == 100 && Z == 1;
    const int32_t halfT = T / 2;
    // part 0 the whole cell, 1 its lower half tile, 2 the rest above it.
    auto drawSheets = [&](int part) {
        for (const Sheet& sheet : sheets) {
            int64_t srcY = 0;
            int64_t srcH = sheet.cellHeight;
            // Example: cell height 48 and tile 32 give halfT 16; part 1 takes rows 32-47 and part
            // 2 rows 0-31.
            if (part == 1) srcY = std::max<int64_t>(0, sheet.cellHeight - halfT);
            if (part != 0) srcH = part == 1 ? sheet.cellHeight - srcY : std::max<int64_t>(0, sheet.cellHeight - halfT);
            if (srcH <= 0) continue;
            // At zoom 100 and screen zoom 1 the sheets draw at whole pixels. Otherwise each part
            // is stretched through a sub image that is released after its draw; part 0 uses the
            // cell handle itself.
            if (plain) {
                const int left = static_cast<int>(x - sheet.halfWidth);
                const int top = static_cast<int>(y - sheet.height + srcY);
                if (part == 0) graphics.DrawImage(left, top, sheet.handle, 1);
                else graphics.DrawImagePart(left, top, 0, static_cast<int>(srcY), static_cast<int>(sheet.cellWidth),
                                            static_cast<int>(srcH), sheet.handle, 1);
                continue;
            }
            const int32_t sub = part == 0 ? sheet.handle
                                          : graphics.CreateSubImage(0, static_cast<int>(srcY), static_cast<int>(sheet.cellWidth),
                                                                    static_cast<int>(srcH), sheet.handle);
            const int64_t left = x - scale(sheet.halfWidth);
            const int64_t top = y - scale(sheet.height);
            graphics.DrawImageStretched(static_cast<int>(left * Z), static_cast<int>((top + scale(srcY)) * Z),
                                        static_cast<int>((left + scale(sheet.cellWidth)) * Z),
                                        static_cast<int>((top + scale(srcY + srcH)) * Z), sub, 1);
            if (part != 0) graphics.ReleaseHandle(sub);
        }
    };
    auto drawAll = [&](int upperMode, int upperParam) {
        if (!bush) {
            drawSheets(0);
            return;
        }
        drawSheets(1);
        if (upperMode >= 0) graphics.SelectBlendMode(upperMode, upperParam);
        drawSheets(2);
    };

    // With a flash or blink the sheets are drawn twice: first with 255 plus each offset as the
    // multiplier, capped at 255, then in blend mode 2 with the offsets themselves, capped the same
    // way.
    if (flash || blink)
        graphics.SetColourMultiplier(std::min(255, 255 + offsets[0]), std::min(255, 255 + offsets[1]),
                                     std::min(255, 255 + offsets[2]));
    drawAll(mode, opacity);
    if (flash || blink) {
        graphics.SetColourMultiplier(std::min(255, offsets[0]), std::min(255, offsets[1]), std::min(255, offsets[2]));
        graphics.SelectBlendMode(2, 255);
        drawAll(2, opacity);
    }
    // Later draws see the tone's multiplier again (none while the tone only
    // brightens).
    if (flash || blink || tone[0] <= 0 || tone[1] <= 0 || tone[2] <= 0) {
        // Example: a tone of -60 gives 195 for that channel; a tone above 0 gives 255.
        auto darken = [](int c) { return c <= 0 ? c + 255 : 255; };
        graphics.SetColourMultiplier(darken(tone[0]), darken(tone[1]), darken(tone[2]));
    }
}
