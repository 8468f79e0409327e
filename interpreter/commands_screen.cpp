// Prepared transition (162) and screen scroll (281): the transition
// itself runs in the display state, the scroll in the map.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/startup.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

enum ScrollOperation { SCROLL_BY = 0, SCROLL_TO_HERO = 1, HOLD_VIEW = 2, RELEASE_VIEW = 3 };
constexpr int32_t SCROLL_WAIT_BIT = 1 << 8;
constexpr int32_t SCROLL_IN_PIXELS_BIT = 1 << 9;
// View positions and scroll amounts are counted in quarter pixels.
constexpr int64_t QUARTERS = 4;

// Saturates a 64-bit quarter-pixel value into the int32 range instead of letting it wrap.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The view position (quarter pixels) that centres a hero cell (half
// tiles), kept inside a map that does not loop in that direction: a map
// smaller than the screen gives 0.
int64_t CentredView(int32_t cell, int32_t cameraOffset, int32_t screenSize, int32_t mapTiles, bool loops)
{
    // As an example, take TileSize 16, cell 20, 320 visible pixels and offset 0. The result is
    // ((21·16) − 320)·2 = 32. For a non-looping map 15 tiles wide, the upper limit is (240 −
    // 320)·4 = −320, so the result becomes 0.
    const int64_t tile = TileSize;
    // The zoom divisor is never below 1, so a zero or negative zoom cannot divide by zero.
    const int64_t visible = screenSize / std::max(1, DrawScreenZoom);
    int64_t position = ((int64_t{cell} + 1) * tile - visible - 2 * int64_t{cameraOffset}) * 2;
    if (loops) return position;
    position = std::min(position, (int64_t{mapTiles} * tile - visible) * QUARTERS);
    return std::max<int64_t>(position, 0);
}

} // namespace

bool Game_Interpreter::CommandPrepareTransition() { return PrepareTransition(); }

bool Game_Interpreter::CommandScrollScreen()
{
    const int32_t flags = Arg(1);
    const int32_t speed = (flags >> 4) & 0xF;
    switch (flags & 0xF) {
    case SCROLL_BY: {
        // One pixel is 4 quarter pixels, and one tile is TileSize·4. Scrolling 3 tiles with
        // TileSize 16 therefore moves 192 quarter pixels.
        const int64_t unit = (flags & SCROLL_IN_PIXELS_BIT) ? QUARTERS : int64_t{TileSize} * QUARTERS;
        const int64_t dx = int64_t{ReadOperand(Arg(2))} * unit;
        const int64_t dy = int64_t{ReadOperand(Arg(3))} * unit;
        // The products are formed in 64 bits and then saturated, so huge operands scroll as far as
        // int32 allows.
        GameMap.StartScroll(Clamp32(dx), Clamp32(dy), speed);
        scrollWait = (flags & SCROLL_WAIT_BIT) != 0;
        break;
    }
    case SCROLL_TO_HERO: {
        const int64_t x = CentredView(Hero.cellX, SystemState.cameraOffsetX, DrawScreenWidth, GameMap.GetWidth(),
                                      GameMap.loopX != 0);
        const int64_t y = CentredView(Hero.cellY, SystemState.cameraOffsetY, DrawScreenHeight, GameMap.GetHeight(),
                                      GameMap.loopY != 0);
        // The scroll amount is the distance from the current display position to the centred
        // target, with each step saturated to int32.
        GameMap.StartScroll(Clamp32(Clamp32(x) - int64_t{GameMap.displayX}),
                            Clamp32(Clamp32(y) - int64_t{GameMap.displayY}), speed);
        scrollWait = (flags & SCROLL_WAIT_BIT) != 0;
        break;
    }
    case HOLD_VIEW:
        // Holding and releasing only set the lock flag; the speed bits are not used.
        SystemState.scrollLocked = 1;
        break;
    case RELEASE_VIEW:
        SystemState.scrollLocked = 0;
        break;
    default:
        break;
    }
    return true;
}
