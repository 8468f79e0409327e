// Tile change (242): writes one tile into a rectangle of a layer and
// reshapes the autotiles of the rectangle and its ring so they join up.
#include "interpreter/commands_tile.h"

#include <algorithm>

#include "data/basic_game_data.h"
#include "data/chip_number.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "picture/game_system_state.h"

namespace {

constexpr int32_t AUTOTILE_UNIT = 100'000;
constexpr int32_t FULLY_JOINED = 4444;
constexpr int32_t OLD_AUTOTILE_SLOTS = 16;
constexpr int32_t NEWER_NUMBERING_VERSION = 230;
constexpr int32_t LITERAL_LIMIT = 1'000'000;
// Tile numbers below this are autotiles; the chips follow them.
constexpr int32_t AUTOTILE_NUMBERS = 32;

int32_t QuarterDigit(bool vertical, bool horizontal, bool diagonal)
{
    if (!vertical && !horizontal) return 0;
    if (!horizontal) return 1;
    if (!vertical) return 2;
    return diagonal ? 4 : 3;
}

} // namespace

int32_t MakeAutotileCode(const std::array<bool, 9>& f)
{
    return QuarterDigit(f[1], f[3], f[0]) * 1000 + QuarterDigit(f[1], f[5], f[2]) * 100 +
           QuarterDigit(f[7], f[3], f[6]) * 10 + QuarterDigit(f[7], f[5], f[8]);
}

int32_t TileNumberOperand(int32_t argument, int32_t value)
{
    if (argument < LITERAL_LIMIT) return ConvertChipNumber(value);
    const bool newerNumbering =
        BasicGameData.DataVersion() >= NEWER_NUMBERING_VERSION && BasicGameData.TileNumberingSetting();
    if (!newerNumbering && value >= OLD_AUTOTILE_SLOTS) return value + OLD_AUTOTILE_SLOTS;
    return value;
}

bool Game_Interpreter::CommandChangeTile()
{
    const int32_t layerIndex = ReadOperand(Arg(1)) - 1;
    const int32_t x = ReadOperand(Arg(2));
    const int32_t y = ReadOperand(Arg(3));
    int64_t w = ReadOperand(Arg(4));
    int64_t h = ReadOperand(Arg(5));
    const int32_t t = TileNumberOperand(Arg(6), ReadOperand(Arg(6)));

    auto& layers = GameMap.data.Layers;
    if (layerIndex < 0 || layerIndex > 2 || static_cast<size_t>(layerIndex) >= layers.size()) return true;
    if (t < 0 || static_cast<size_t>(t) >= GameMap.tileFlags.size()) return true;
    MapLayer& layer = layers[static_cast<size_t>(layerIndex)];
    // The layer's own size: it is the one its chips have.
    const int64_t mapW = layer.Width(), mapH = layer.Height();
    if (x < 0 || y < 0 || x >= mapW || y >= mapH) return true;
    w = std::min(w, mapW - x);
    h = std::min(h, mapH - y);

    const int32_t value = t < AUTOTILE_NUMBERS ? (t + 1) * AUTOTILE_UNIT + FULLY_JOINED : t - AUTOTILE_NUMBERS;
    for (int64_t i = 0; i < w; ++i)
        for (int64_t j = 0; j < h; ++j) layer[static_cast<size_t>(x + i)][static_cast<size_t>(y + j)] = value;

    // Cells rewritten here are read again as neighbours; only their
    // autotile number counts, which this pass never changes.
    const int64_t x0 = std::max<int64_t>(x - 1, 0), x1 = std::min<int64_t>(x + w + 1, mapW);
    const int64_t y0 = std::max<int64_t>(y - 1, 0), y1 = std::min<int64_t>(y + h + 1, mapH);
    for (int64_t cx = x0; cx < x1; ++cx) {
        for (int64_t cy = y0; cy < y1; ++cy) {
            if (cx > x && cx < x + w - 1 && cy > y && cy < y + h - 1) continue;
            int32_t& cell = layer[static_cast<size_t>(cx)][static_cast<size_t>(cy)];
            const int32_t a = cell / AUTOTILE_UNIT;
            if (a < 2) continue;
            std::array<bool, 9> connected{};
            for (int k = 0; k < 9; ++k) {
                const int64_t nx = cx + k % 3 - 1, ny = cy + k / 3 - 1;
                // A neighbour past the edge counts as joined, also on a
                // looping map: stored maps were shaped so.
                if (nx < 0 || ny < 0 || nx >= mapW || ny >= mapH) {
                    connected[static_cast<size_t>(k)] = true;
                    continue;
                }
                const int32_t n = layer[static_cast<size_t>(nx)][static_cast<size_t>(ny)];
                connected[static_cast<size_t>(k)] = n / AUTOTILE_UNIT == a && n >= 0;
            }
            cell = a * AUTOTILE_UNIT + MakeAutotileCode(connected);
        }
    }
    if (SystemState.tileLayerMode == 1) GameMap.tilemapCacheRedraw = 1;
    return true;
}
