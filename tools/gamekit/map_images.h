#pragma once
// Images for map-drawing fixtures and the demo: character sheets whose
// cells are flat colours keyed by cell number, tilesets of distinct chips,
// autotiles with one colour per half-tile row and frame, and a grid
// panorama. Pixel probes tell from a colour which cell was drawn.
#include <cstdint>
#include <vector>

namespace gamekit {

struct Colour {
    uint8_t r, g, b;
};

// The colour of cell n (1-based, row by row) of a character sheet.
Colour SheetCellColour(int cell);
// A sheet of `columns` x `rows` cells of cellWidth x cellHeight pixels.
std::vector<uint8_t> CharacterSheetPng(int columns, int rows, int cellWidth, int cellHeight);

// The colour of chip c of a tileset.
Colour ChipColour(int chip);
// A tileset `tilesAcross` tiles wide (8 for a proper one) holding `chips`
// chips of size x size pixels, chip c at column c mod tilesAcross.
std::vector<uint8_t> TilesetPng(int chips, int size, int tilesAcross = 8);

// The colour of half-tile row `row` (0-9) of frame `frame` of an autotile.
Colour AutotileColour(int row, int frame);
// An autotile of `frames` frames: frames x size wide, 5 x size high.
std::vector<uint8_t> AutotilePng(int frames, int size);

// The colour of pixel (x, y) of the grid panorama.
Colour GridColour(int x, int y, int cell);
// A width x height picture: a colour ramp across, a ramp down, and a
// checker of cell x cell squares in blue.
std::vector<uint8_t> GridPng(int width, int height, int cell);

} // namespace gamekit
