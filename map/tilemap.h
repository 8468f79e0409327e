#pragma once
// The three chip layers of the current map on the screen: the tileset and
// autotile images named by the map, a drawing priority per tile id, and the
// visible cells drawn in three passes so that characters stand between the
// layers (pass 0 below them, pass 1 one tile row among them, pass 2 above).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Map updates per autotile frame.
inline constexpr int32_t AUTOTILE_FRAME_TICKS = 20;
inline constexpr int AUTOTILE_SLOTS = 31;
// The drawn-layer table covers this many screen rows and columns.
inline constexpr int DRAWN_LAYER_SPAN = 200;

class Tilemap {
public:
    Tilemap();

    // Loads the images, then derives the priority of every tile id.
    void RefreshTileset();
    void LoadTileset();
    // pass 0 below the characters, 1 the one map tile row `row` among
    // them, 2 above them.
    void DrawLayers(int pass, int row);
    // Tile information for the extended variable operation: `kind` 0-5
    // about the chip at cell (x, y) of `layer`.
    int32_t QueryTile(int32_t kind, int32_t a, int32_t x, int32_t y, int32_t layer, bool flag) const;

    // The priority of a tile id: 0 outside the table.
    int Priority(int64_t tileId) const;

    std::string loadedTilesetName;
    std::array<std::string, AUTOTILE_SLOTS> loadedAutotileNames;
    int32_t tilesetEntry = -1;
    std::array<int32_t, AUTOTILE_SLOTS> autotileEntries;
    std::array<int32_t, AUTOTILE_SLOTS> autotileFrames{};
    std::vector<uint8_t> priority;
    std::array<uint8_t, AUTOTILE_SLOTS> autotileLoaded{};
    int32_t animationFrame = 0;
    // Per visible cell ([row + 2][column + 1]) the highest layer drawn this
    // frame, -1 none.
    std::vector<int32_t> drawnLayers = std::vector<int32_t>(DRAWN_LAYER_SPAN * DRAWN_LAYER_SPAN, -1);
    // View position in pixels.
    int scrollX = 0;
    int scrollY = 0;

    // ---- Chip-image-list mode (tileLayerMode 1) ----
    // Per list entry: the whole image (0 none), its frames top to bottom
    // and the size of one frame.
    std::vector<int32_t> imageListFirstHandles;
    std::vector<std::vector<int32_t>> imageListFrameHandles;
    std::vector<int32_t> imageListFrameWidths;
    std::vector<int32_t> imageListFrameHeights;
    // The mode's own drawn-layer table, like drawnLayers.
    std::vector<int32_t> imageListDrawnLayers = std::vector<int32_t>(DRAWN_LAYER_SPAN * DRAWN_LAYER_SPAN, -1);
    // Per window row and column (from the window's first): the next column
    // with something to draw, so a row skips its empty runs.
    std::vector<int32_t> emptyRuns = std::vector<int32_t>(DRAWN_LAYER_SPAN * DRAWN_LAYER_SPAN, 0);
    // The top-left map cell the empty-run table was built for.
    int64_t emptyRunCellX = -1;
    int64_t emptyRunCellY = -1;
    // The window of the frame, set by pass 0: first column and row, the
    // drawn-layer table's offsets and the ends.
    struct ImageListWindow {
        int64_t x0 = 0, y0 = 0, columnOffset = 1, rowOffset = 2, columnEnd = 0, rowEnd = 0;
    };
    ImageListWindow imageListWindow;

private:
    void LoadImageList();
    void DrawImageListLayers(int pass, int row);
    void ComputeImageListWindow();
    void RebuildEmptyRuns(int64_t mx, int64_t my);
    void DrawImageListCell(size_t entry, int64_t c, int64_t r);
    void DrawChip(int32_t chip, int x0, int y0) const;
    void DrawAutotile(int32_t value, int x0, int y0) const;
    // Draws a cell of a loaded graphic at (x0, y0), size w x h, zoomed with
    // the map and the screen as the map's cells are.
    void DrawCell(int32_t handle, int x0, int y0, int w, int h) const;
    void ReportBadChip(int32_t value, int layer, int64_t column, int64_t row);

    // A negative chip ended the game: nothing more is drawn.
    bool failed_ = false;
};

// The main scene's tilemap while the scene lives, else null.
extern Tilemap* SceneTilemap;
