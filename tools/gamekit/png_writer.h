#pragma once
// PNG files for game fixtures and the demo game, written from the format
// (signature, IHDR, one zlib-compressed IDAT of filter-0 rows, IEND) apart
// from the runtime's decoder, so a fixture checks the decoder rather than
// agreeing with it.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace gamekit {

// An 8-bit RGBA PNG of width x height from `rgba` (4 bytes a pixel, rows
// top to bottom).
std::vector<uint8_t> WritePngRgba(const std::vector<uint8_t>& rgba, int width, int height);

// A width x height PNG whose pixel (x, y) is (x, y, blue, 255) with x and
// y taken modulo 256: every cell of a sheet is told apart by its pixels.
std::vector<uint8_t> GradientPng(int width, int height, uint8_t blue = 0);

// A grey ramp from black in the left column to white in the right one, the
// same in every row: a rule image that wipes from left to right.
std::vector<uint8_t> HorizontalRampPng(int width, int height);

// A mask image: white (stamped) inside the rectangle x1..x2, y1..y2
// (exclusive ends), black (left alone) elsewhere.
std::vector<uint8_t> MaskRectanglePng(int width, int height, int x1, int y1, int x2, int y2);

} // namespace gamekit
