#pragma once
#include <cstdint>

// An editor chip number (0-7 the first autotiles, 8 and up the base image's
// cells, -11 to -34 the later autotiles) as a tile index of the tileset's
// tables. Any other number is reported and gives 0.
int32_t ConvertChipNumber(int32_t chip);
