#pragma once
// The drawing state of one character: its sheet (or single picture, or a
// tile of the map's tileset), its shadow and up to five overlay sheets,
// the cell for its direction and pattern, and the draw with opacity, blend,
// bush depth, flash and blink, zoomed with the map.
#include <cstdint>
#include <string>
#include <vector>

#include "map/game_character.h"

class CharacterSprite {
public:
    CharacterSprite() = default;
    // Loads the character's graphic at once, so its cell size is known
    // before the first frame is drawn.
    explicit CharacterSprite(Game_Character* character);

    // (Re)loads what changed: the base, the shadow, the overlays.
    void LoadGraphic();
    void Draw();
    Game_Character* Character() const { return character_; }

    // Index of the base graphic in LoadedGraphics, -1 none.
    int32_t image = -1;
    // The cell drawn now (1-based into the graphic's handle list).
    int32_t drawnCell = 0;
    int32_t shadowCell = 0;
    int32_t shadowImage = -1;
    // Foot centre on the screen, and the row position used for ordering.
    int32_t screenX = 0;
    int32_t screenY = 0;
    int32_t depth = 0;
    int32_t baseY = 0;
    int32_t drawOpacity = 0;
    int32_t drawBlend = 0;
    int32_t loadedChipIndex = -1;
    int32_t halfWidth = 0;
    int32_t height = 0;
    int32_t shadowHalfWidth = 0;
    int32_t shadowHeight = 0;
    std::string loadedName;
    uint8_t loadFailed = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t loadedKind = 0;
    // Columns of the sheet.
    int32_t imageColumns = 6;
    int32_t shadowColumns = 0;
    std::vector<int32_t> overlayImages;
    std::vector<std::string> overlayNames;
    std::vector<int32_t> overlayHalfWidths;
    std::vector<int32_t> overlayHeights;
    std::vector<int32_t> overlayCellWidths;
    std::vector<int32_t> overlayCellHeights;

private:
    void LoadShadow(bool baseReloaded);
    void LoadOverlays();
    void ChooseCell();
    bool InBush() const;

    Game_Character* character_ = nullptr;
};
