/*
 * Paints test pictures pixel by pixel and packs them as PNG bytes. Each public picture maker pairs
 * with a colour function and hands that function to Paint, so a probe can compute the expected
 * colour of any pixel from the same rule the picture was painted with. Every pixel is opaque.
 */
#include "tools/gamekit/map_images.h"

#include "tools/gamekit/png_writer.h"

namespace gamekit {
namespace {

// Calls colourAt once per pixel, row by row, and stores it at byte (y * width + x) * 4 with alpha
// 255. The buffer then goes to WritePngRgba, which throws on a non-positive size.
template <class F>
std::vector<uint8_t> Paint(int width, int height, F colourAt)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = colourAt(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return WritePngRgba(rgba, width, height);
}

} // namespace

Colour SheetCellColour(int cell)
{
    // Cell 1 gives red 7 and green 248. The step of 7 keeps neighbouring cells apart until cell *
    // 7 wraps past 256.
    return {static_cast<uint8_t>(cell * 7 % 256), static_cast<uint8_t>(255 - cell * 7 % 256), 90};
}

std::vector<uint8_t> CharacterSheetPng(int columns, int rows, int cellWidth, int cellHeight)
{
    // Cells are numbered from 1 across each row. With 4 columns, a pixel in cell column 2 of cell
    // row 1 is cell 1 * 4 + 2 + 1 = 7.
    return Paint(columns * cellWidth, rows * cellHeight,
                 [&](int x, int y) { return SheetCellColour(y / cellHeight * columns + x / cellWidth + 1); });
}

Colour ChipColour(int chip)
{
    return {static_cast<uint8_t>(40 + chip * 23 % 200), static_cast<uint8_t>(200 - chip * 11 % 180),
            static_cast<uint8_t>(chip * 53 % 256)};
}

std::vector<uint8_t> TilesetPng(int chips, int size, int tilesAcross)
{
    // Rounds up so a part row is still painted: 10 chips at 8 across make 2 rows. Slots past the
    // last chip are painted with the colour of their own chip number.
    const int rows = (chips + tilesAcross - 1) / tilesAcross;
    return Paint(tilesAcross * size, rows * size,
                 [&](int x, int y) { return ChipColour(y / size * tilesAcross + x / size); });
}

Colour AutotileColour(int row, int frame)
{
    return {static_cast<uint8_t>(20 + row * 23), static_cast<uint8_t>(60 + frame * 60), 230};
}

std::vector<uint8_t> AutotilePng(int frames, int size)
{
    const int half = size / 2;
    // Each band is half a tile high, so the 5-tile-high strip holds ten bands, rows 0-9. Column x
    // belongs to frame x / size.
    return Paint(frames * size, 5 * size, [&](int x, int y) { return AutotileColour(y / half, x / size); });
}

Colour GridColour(int x, int y, int cell)
{
    // Squares alternate by the parity of their column plus row, so cell (0,0) is dark (blue 40)
    // and (1,0) light (blue 220).
    const bool dark = ((x / cell) + (y / cell)) % 2 == 0;
    return {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), static_cast<uint8_t>(dark ? 40 : 220)};
}

std::vector<uint8_t> GridPng(int width, int height, int cell)
{
    return Paint(width, height, [&](int x, int y) { return GridColour(x, y, cell); });
}

} // namespace gamekit
