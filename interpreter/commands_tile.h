#pragma once
// The tile change command's helpers, shared with the tile-flag command.
#include <array>
#include <cstdint>

// The four-digit shape code of an autotile cell from the nine flags of its
// 3 x 3 neighbourhood (row order, index 4 the cell itself, unused): one
// digit per quarter, top-left first, each 0 (alone), 1 (joined up or
// down), 2 (joined sideways), 3 (both, not the corner) or 4 (all three).
int32_t MakeAutotileCode(const std::array<bool, 9>& connected);

// The tile index a command's tile argument names: a literal editor chip
// number (`argument` below 1,000,000) converted, a variable's value taken
// as an index, moved past the 16 old autotile slots unless the game uses
// the newer numbering.
int32_t TileNumberOperand(int32_t argument, int32_t value);
