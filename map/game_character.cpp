/*
 * Holds the per-frame logic of a map character: position, step and pixel movement, collision,
 * jumping, turning, walk animation, shake, blink and screen placement. Each position is kept three
 * ways: a half-tile cell (cellX/Y), a small pixel offset inside that cell, and a real position at
 * four units per pixel that trails the cell. Step and jump methods move the cell at once after
 * collision checks, and Update then pulls the real position toward the cell's rest position one
 * frame at a time. Map width, height and looping, read from GameMap, decide every wrap and bound,
 * and the screen getters turn real positions into pixels.
 */
#include "map/game_character.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error_message.h"
#include "core/random.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

// A shake count at or above this is treated as endless by the swing logic in Update.
constexpr int32_t ENDLESS_SHAKE_COUNT = 100000;

// Position arithmetic is done in 64 bits and saturated into int32 here, so overflow clamps to the
// limits instead of wrapping.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Speeds index tables of seven; a stored speed outside 0-6 reads the end.
size_t SpeedIndex(int32_t speed) { return static_cast<size_t>(std::clamp(speed, 0, 6)); }

// Five-pattern sheets start from pattern 2 and three-pattern sheets from pattern 1, as the
// constructor and ApplySystemSettings show.
bool FivePatterns() { return BasicGameData.CharacterPatterns() == 5; }

// Remainder kept in 0..size-1 even for negative input, e.g. Wrap(-1, 40) = 39; a size of zero or
// less yields 0.
int32_t Wrap(int64_t v, int64_t size)
{
    if (size <= 0) return 0;
    const int64_t r = v % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

// Directions use keypad numbering: 1, 4 and 7 go left, 3, 6 and 9 go right, 1-3 go down and 7-9 go
// up; 5, 0 and anything else give no movement.
int32_t DeltaX(int32_t d) { return d == 3 || d == 6 || d == 9 ? 1 : d == 1 || d == 4 || d == 7 ? -1 : 0; }
int32_t DeltaY(int32_t d) { return d == 1 || d == 2 || d == 3 ? 1 : d == 7 || d == 8 || d == 9 ? -1 : 0; }

// Cells are half tiles, so each axis has twice the map's tile count, capped at INT32_MAX.
int32_t MapCellsX() { return static_cast<int32_t>(std::min<int64_t>(2 * int64_t{GameMap.GetWidth()}, INT32_MAX)); }
int32_t MapCellsY() { return static_cast<int32_t>(std::min<int64_t>(2 * int64_t{GameMap.GetHeight()}, INT32_MAX)); }

// Whether `a` lies in the three columns around `center` on a 2W-cell axis.
bool NearColumn(int32_t a, int64_t center, int32_t size)
{
    // Each value is wrapped first, so on a looping axis cell 0 counts as next to cell size-1.
    const int32_t w = Wrap(a, size);
    return w == Wrap(center - 1, size) || w == Wrap(center, size) || w == Wrap(center + 1, size);
}

} // namespace

// On a looping axis the shorter way round is chosen, e.g. size 40, a=1, b=39: d=-38, d+40=2 is
// shorter, so the result is 2. On a tie d is kept, because the test is strictly less.
int32_t WrappedDifference(int32_t a, int32_t b, int32_t size, bool loops)
{
    const int64_t d = int64_t{a} - b;
    if (loops && size > 0) {
        if (std::llabs(d + size) < std::llabs(d)) return Clamp32(d + size);
        if (std::llabs(d - size) < std::llabs(d)) return Clamp32(d - size);
    }
    return Clamp32(d);
}

// An event is two cells wide, so it covers x when it starts at x or at x-1; with tall collision it
// also covers the row below its own. Only events that are not pass-through and show a graphic make
// the tile occupied.
bool IsTileFreeOfEvents(int32_t x, int32_t y)
{
    const int32_t w2 = MapCellsX(), h2 = MapCellsY();
    for (const Game_Event& event : GameMap.events) {
        const int32_t ey = Wrap(event.cellY, h2);
        const bool row = ey == Wrap(y, h2) || (event.tallCollision && ey == Wrap(int64_t{y} - 1, h2));
        const int32_t ex = Wrap(event.cellX, w2);
        const bool column = ex == Wrap(int64_t{x} - 1, w2) || ex == Wrap(x, w2);
        if (row && column && !event.passThrough && event.ShowsGraphic()) return false;
    }
    return true;
}

Game_Character::Game_Character()
{
    // Both the live and the saved route get identical defaults, so restoring the saved route
    // before any route is set gives the same values.
    pattern = FivePatterns() ? 2 : 1;
    eightDirectionFacing = BasicGameData.CharacterDirections() == 8 ? 1 : 0;
    for (MoveRoute* r : {&route, &savedRoute}) {
        r->MoveType = 0;
        r->AnimationSpeed = 3;
        r->Speed = 3;
        r->Frequency = 3;
        r->Flags = 3;
        r->Options = 2;
        r->Commands.clear();
    }
    ApplySystemSettings();
}

void Game_Character::ApplySystemSettings()
{
    // stepSize counts cells per step: 2 (a whole tile) when the move unit setting is 1, otherwise
    // 1 (a half tile).
    tallCollision = BasicGameData.TallCollision() == 1 ? 1 : 0;
    stepSize = BasicGameData.MoveUnit() == 1 ? 2 : 1;
    const int16_t base = FivePatterns() ? 2 : 1;
    cycleBasePattern = base;
    pagePattern = base;
}

// Real units are four per pixel: cell*TileSize counts half-tile pixels times two, and the pixel
// offset is doubled to match before the final doubling. Example with TileSize 16: cell 3, offset 2
// gives (48 + 4) * 2 = 104, which is 26 pixels.
int32_t Game_Character::RestX() const { return Clamp32((int64_t{cellX} * TileSize + int64_t{pixelOffsetX} * 2) * 2); }
int32_t Game_Character::RestY() const { return Clamp32((int64_t{cellY} * TileSize + int64_t{pixelOffsetY} * 2) * 2); }

bool Game_Character::IsMoving()
{
    // Also refreshes the moving flag that Update copies into the one- and two-frames-ago history,
    // so calling this has a side effect.
    moving = (realX != RestX() || realY != RestY()) ? 1 : 0;
    return moving != 0;
}

void Game_Character::SetGraphic(const std::string& name)
{
    graphicName = name;
    chipKind = 0;
    const auto has = [&](const char* a, const char* b) {
        return name.find(a) != std::string::npos || name.find(b) != std::string::npos;
    };
    // Checks run in order and a later match overwrites an earlier one, so "$" wins over the
    // others; only all-lower or all-upper extensions are recognised.
    if (has("T.png", "T.PNG")) chipKind = 1;
    if (has("TX.png", "TX.PNG")) chipKind = 2;
    if (has("$.png", "$.PNG")) chipKind = -1;
}

void Game_Character::MoveTo(int32_t x, int32_t y, int32_t halfTileUnits)
{
    // halfTileUnits 0 means x and y are whole tiles (unit 1, scaled by 2 into cells), 1 means they
    // are already cells (unit 2, scale 1). The bound test therefore always compares a tile index
    // against the map size.
    const int64_t unit = halfTileUnits + 1;
    const int64_t w = GameMap.GetWidth(), h = GameMap.GetHeight();
    int64_t px = x, py = y;
    if (px / unit >= w || py / unit >= h) {
        ShowErrorMessage(
            FormatText(GetSystemMessage("エラー：キャラクター%dをマップ外[X%d Y%d](Map%d)に場所移動させようとしました"), id, x,
                       y, GameMap.mapId),
            FormatText(GetSystemMessage("強制的にマップ内におさめます、このマップ最大位置は[%d,%d]です"), Clamp32(w - 1),
                       Clamp32(h - 1)),
            FormatProcessingPoint());
        // Past the last tile: onto the last tile (cells 2W - 2, 2H - 2).
        px = std::min(px, (w - 1) * unit);
        // Example: width 20, tile input x=25 gives 19, i.e. cell 38; cell input x=45 gives 38
        // directly.
        py = std::min(py, (h - 1) * unit);
    }
    // Truncating remainder: a negative place stays negative, as games that
    // park characters off the map expect.
    const int64_t w2 = 2 * w, h2 = 2 * h;
    const int64_t scale = 2 - halfTileUnits;
    // Past the map the error is shown but the move still goes ahead with the clamped place.
    // Offsets are zeroed and the real position is set to rest, so the character appears there with
    // no walking motion.
    cellX = Clamp32((w2 > 0 ? px % w2 : 0) * scale);
    cellY = Clamp32((h2 > 0 ? py % h2 : 0) * scale);
    pixelOffsetX = pixelOffsetY = 0;
    savedDirection = 0;
    realX = RestX();
    realY = RestY();
}

namespace {

// Ceiling of v/4 for both signs, turning real units into pixels: 5 gives 2 and -5 gives -1.
int32_t CeilQuarter(int64_t v) { return Clamp32(v >= 0 ? (v + 3) / 4 : -((-v) / 4)); }

// Width of the visible map area in unzoomed pixels; a zoom below 1 counts as 1.
int32_t ViewWidth() { return DrawScreenWidth / std::max(1, DrawScreenZoom); }

} // namespace

void Game_Character::SetOverlayGraphic(const std::string& name, int32_t n)
{
    constexpr int32_t MAX_OVERLAYS = 5;
    // Slots are 1-based and out-of-range numbers fall into slot 1 or 5. An empty name clears a
    // slot, and trailing empty slots are trimmed so the list ends at the highest slot in use.
    const size_t slot = static_cast<size_t>(std::clamp(n, 1, MAX_OVERLAYS));
    if (overlayNames.size() < slot) overlayNames.resize(slot);
    overlayNames[slot - 1] = name;
    overlaysChanged = 1;
    while (!overlayNames.empty() && overlayNames.back().empty()) overlayNames.pop_back();
}

int32_t Game_Character::GetScreenX(bool wrap) const
{
    // TileSize/2 is added so the value is the horizontal centre of the character, matching the
    // sprite's foot centre.
    int64_t v = CeilQuarter(int64_t{realX} - GameMap.displayX) + TileSize / 2;
    const int64_t span = int64_t{GameMap.GetWidth()} * TileSize;
    if (GameMap.loopX && span > 0) {
        // With wrap set, a negative position is raised by whole map spans into 0..span-1.
        if (wrap && v < 0) v += ((-v + span - 1) / span) * span;
        // A character far enough to the right is drawn one span to the left instead. Example: span
        // 640 and view 320 give a limit of 160 + 320 = 480, so 500 becomes -140.
        if (v > std::max<int64_t>(0, (span - ViewWidth()) / 2) + ViewWidth()) v -= span;
    }
    return Clamp32(v + shakeOffsetX);
}

namespace {

// The row above which a character on a vertically looping map wraps to the
// bottom: the screen's top, or in the scaled-view row mode the first row the
// tilemap draws, its pixel position counted four times over (games were
// made with that).
int64_t LoopTop()
{
    // The result is never above 0, so rows above the screen can only widen the range.
    if (SystemState.drawOrderOption < 1) return 0;
    return std::min<int64_t>(0, (int64_t{Display.ViewRowOffset} + 1) * TileSize * 4);
}

} // namespace

int32_t Game_Character::GetScreenY(bool wrap) const
{
    // The jump arc (k*k - p*p) is zero when the counter is 2p or 0 and most negative at the
    // midpoint, lifting the character. With TileSize 16 the divisor is 10, so peak 8 at counter 8
    // gives -192/10 = -19 pixels. The nested max keeps the divisor at least 1 for any tile size.
    const int64_t p = jumpPeak, k = std::llabs(int64_t{jumpCounter} - p);
    const int64_t arc = (k * k - p * p) * 3 / std::max(1, 160 / std::max(1, TileSize));
    // TileSize is added so the value is the character's bottom edge; heightOffset lifts it
    // further.
    int64_t v = CeilQuarter(int64_t{realY} - GameMap.displayY) + arc - heightOffset + TileSize;
    const int64_t span = int64_t{GameMap.GetHeight()} * TileSize;
    const int64_t top = LoopTop();
    if (GameMap.loopY && span > 0) {
        // After wrapping, the value lies in (top, span], so a character just above the top edge is
        // drawn at the bottom instead.
        if (wrap && v < top) v += ((top - v + span - 1) / span) * span;
        if (v > span) v -= span;
        if (v <= top) v += span;
    }
    return Clamp32(v + shakeOffsetY);
}

int32_t Game_Character::GetScreenBaseY() const
{
    // Uses neither the jump arc nor the height offset, so a jumping or raised character keeps the
    // ground row for ordering.
    int64_t v = CeilQuarter(int64_t{realY} - GameMap.displayY) + TileSize;
    const int64_t span = int64_t{GameMap.GetHeight()} * TileSize;
    const int64_t top = LoopTop();
    if (GameMap.loopY && span > 0) {
        // Wraps always, with no wrap flag; the extra limit span - displayY/4 moves rows below the
        // scrolled-in map bottom up by one span before the final range check.
        if (v < top) v += ((top - v + span - 1) / span) * span;
        if (v > span - GameMap.displayY / 4) v -= span;
        if (v <= top) v += span;
        if (v > span) v -= span;
    }
    return Clamp32(v + shakeOffsetY);
}

void Game_Character::Update()
{
    // Refreshed every frame so a change of the pattern setting takes effect at once.
    AnimationThresholds = FivePatterns() ? FIVE_PATTERN_THRESHOLDS : THREE_PATTERN_THRESHOLDS;
    const int32_t frameStep = FrameStep;
    if (jumpCounter > 0) {
        jumpCounter = std::max(0, jumpCounter - frameStep);
        const int64_t j = jumpCounter;
        // Each frame moves the real position by 1/(j+1) of the remaining distance, so it lands
        // exactly on rest when j reaches 0. Example: real 0, rest 64, j=3 gives 64/4 = 16.
        realX = Clamp32((int64_t{realX} * j + RestX()) / (j + 1));
        realY = Clamp32((int64_t{realY} * j + RestY()) / (j + 1));
    } else if (IsMoving() || movedByPixels) {
        UpdateMove();
    } else {
        if (stepAnimation) {
            // While standing, stepping animation advances at three quarters of the frame rate.
            // Without it the counter only runs while the pattern differs from the page pattern,
            // which lets the reset below bring it back.
            animationCounter += frameStep * 0.75;
        } else if (pattern != pagePattern) {
            animationCounter += frameStep;
        }
        stopCounter = Clamp32(int64_t{stopCounter} + frameStep);
    }

    if (flashRemaining > 0) --flashRemaining;
    if (blinkPeriod > 0) {
        const int64_t period = blinkPeriod;
        // Mode 0 cycles over twice the period and mode 1 over one period; other modes leave the
        // counter unchanged.
        if (blinkMode == 0) blinkCounter = static_cast<int32_t>((int64_t{blinkCounter} + 1) % (2 * period));
        if (blinkMode == 1) blinkCounter = static_cast<int32_t>((int64_t{blinkCounter} + 1) % period);
    }

    if (shakeCount <= 0) {
        shakeOffsetX = shakeOffsetY = 0;
    } else {
        const int64_t h = std::max(1, shakeHalfPeriod), f = shakePhase;
        // One swing lasts 2h frames as the phase falls from 2h to 1: the offset climbs from 0 to
        // the amplitude at f=h and falls back. Example h=4, amplitude 8: f=6 gives 4, f=4 gives 8,
        // f=2 gives 4.
        const auto scaled = [&](int64_t a) { return f < h ? a * f / h : a - (f - h) * a / h; };
        // Odd and even counts swing to opposite sides, and the count drops by one per swing until
        // it reaches 0, which ends the shake.
        const int64_t sign = (shakeCount % 2 != 0) ? 1 : -1;
        shakeOffsetX = Clamp32(sign * scaled(shakeAmplitudeX));
        shakeOffsetY = Clamp32(sign * scaled(shakeAmplitudeY));
        shakePhase -= 1;
        if (shakePhase < 1) {
            // An endless shake swings between two counts for ever.
            if (shakeCount >= ENDLESS_SHAKE_COUNT && shakeCount % 2 == 0) {
                // An even endless count goes up to odd and the odd one comes back down on the next
                // swing, so it never reaches 0.
                shakeCount += 1;
            } else {
                shakeCount -= 1;
            }
            shakePhase = Clamp32(2 * h);
        }
    }

    if (opacityChangeRemaining > 0) --opacityChangeRemaining;

    if (animationCounter > AnimationThresholds[SpeedIndex(animationSpeed)]) {
        const int32_t n = FivePatterns() ? 5 : 3;
        // After more than one frame standing, without stepping animation, the pattern returns to
        // the page pattern and the cycle restarts.
        if (!stepAnimation && stopCounter > frameStep) {
            pattern = pagePattern;
            animationStep = 0;
        } else if (BasicGameData.WalkCycleMode() != 0) {
            // Cycle mode runs straight through all n patterns from the base, wrapping round.
            animationStep = static_cast<int16_t>((animationStep + 1) % n);
            pattern = static_cast<int16_t>(((cycleBasePattern + animationStep) % n + n) % n);
        } else if (n == 3) {
            animationStep = static_cast<int16_t>(((animationStep + 1) % 4 + 4) % 4);
            // Three patterns, steps 0-3 give base, base+1, base, base-1; with base 1 that is 1, 2,
            // 1, 0.
            pattern = static_cast<int16_t>(animationStep < 2 ? cycleBasePattern + animationStep
                                                             : cycleBasePattern - animationStep + 2);
        } else {
            animationStep = static_cast<int16_t>(((animationStep + 1) % 8 + 8) % 8);
            // Five patterns, steps 0-7 give base, +1, +2, +1, base, -1, -2, -1; with base 2 that
            // is 2, 3, 4, 3, 2, 1, 0, 1.
            pattern = static_cast<int16_t>(animationStep < 5 ? cycleBasePattern - std::abs(2 - animationStep) + 2
                                                             : cycleBasePattern + std::abs(6 - animationStep) - 2);
        }
        animationCounter = 0;
    }

    // The hero runs its routes from its own update.
    if (waitCounter <= 0 && !isHero && forcedRouteActive) RunMoveRoute();
    // The wait is counted down only after the route check, so a route waits one more frame before
    // it runs again.
    if (waitCounter > 0) waitCounter -= frameStep;

    // Previous frames' moving flags and pixel moves are shifted back so they stay readable for two
    // frames.
    movingTwoFramesAgo = movingOneFrameAgo;
    movingOneFrameAgo = moving;
    pixelsMovedHistory[2] = pixelsMovedHistory[0];
    pixelsMovedHistory[3] = pixelsMovedHistory[1];
    pixelsMovedHistory[0] = pixelsMovedX;
    pixelsMovedHistory[1] = pixelsMovedY;
}

void Game_Character::UpdateMove()
{
    const size_t index = SpeedIndex(speed);
    // Hero and followers read their own speed table; the speed per frame is scaled by FrameStep.
    const int64_t table = (isHero || isFollower) ? BasicGameData.HeroMoveSpeed(static_cast<int>(index))
                                                 : BasicGameData.CharacterMoveSpeed(static_cast<int>(index));
    const int64_t v = table * FrameStep;
    const int64_t rx = RestX(), ry = RestY();
    // When both axes still have distance, each axis moves only the given percentage of the speed,
    // but at least 1 unit. Example: speed 16 at 70% moves 11 per axis.
    const auto diagonal = [&](int32_t percent) { return std::max<int64_t>(1, v * percent / 100); };
    int64_t x = realX, y = realY;
    // Axes are done in the order down, left, right, up, and each test uses the other axis as
    // already updated. No step overshoots the rest position.
    if (y < ry) y = std::min(y + (x == rx ? v : diagonal(SystemState.moveSpeedY)), ry);
    if (x > rx) x = std::max(x - (y == ry ? v : diagonal(SystemState.moveSpeedX)), rx);
    if (x < rx) x = std::min(x + (y == ry ? v : diagonal(SystemState.moveSpeedX)), rx);
    if (y > ry) y = std::max(y - (x == rx ? v : diagonal(SystemState.moveSpeedY)), ry);
    realX = Clamp32(x);
    realY = Clamp32(y);
    if (x > rx && y == ry) slideNow = 0;
    // Counts standing time once arrived, which Update uses to reset the walk pattern.
    if (x == rx && y == ry) stopCounter = Clamp32(int64_t{stopCounter} + FrameStep);
    if (walkAnimation) {
        animationCounter += FrameStep;
    } else if (stepAnimation) {
        animationCounter += FrameStep * 0.75;
    }
}

// ---- Steps and collision ----

bool Game_Character::CanStepOnce(int32_t x, int32_t y, int32_t d, int32_t s)
{
    const int32_t w2 = MapCellsX(), h2 = MapCellsY();
    // The target is one step of s cells away; s is 1 or 2.
    int64_t tx = int64_t{x} + int64_t{DeltaX(d)} * s;
    int64_t ty = int64_t{y} + int64_t{DeltaY(d)} * s;
    // A tall character taking a half step also has the row below the target checked against the
    // map's bottom edge.
    const int64_t t = (s == 1 && tallCollision) ? 1 : 0;
    if (!GameMap.loopX) {
        // Without looping, the target must leave room for the second cell of a two-cell-wide
        // character, so the last valid x is w2-2.
        if (tx < 0 || tx >= int64_t{w2} - 1) return false;
    } else {
        tx = Wrap(tx, w2);
    }
    if (!GameMap.loopY) {
        if (ty + t < 0 || ty + t >= h2) return false;
    } else {
        ty = Wrap(ty, h2);
    }
    // Pass-through characters skip the map, event and hero checks but not the map bounds.
    if (passThrough) return true;
    // The source cell must let the character leave in d and the target must let it enter from the
    // opposite side, 10-d (for example 2 and 8, or 3 and 7).
    if (!GameMap.IsPassable(x, y, d, s) || !GameMap.IsPassable(static_cast<int32_t>(tx), static_cast<int32_t>(ty), 10 - d, s))
        return false;

    const int32_t targetRow = Wrap(ty, h2);
    for (const Game_Event& event : GameMap.events) {
        if (event.id == id || event.passThrough) continue;
        const int32_t ey = Wrap(event.cellY, h2);
        // An event counts as in the target row when it sits there or, with tall collision, one row
        // below.
        const bool row = ey == targetRow || (event.tallCollision && ey == Wrap(ty + 1, h2));
        if (!row || !NearColumn(event.cellX, tx, w2)) continue;
        // Other characters are blocked by any such event, even one without a graphic; hero and
        // followers only by events that show one.
        if (!isHero && !isFollower) return false;
        if (event.ShowsGraphic()) return false;
    }
    if (!isHero && !Hero.passThrough) {
        const int32_t hy = Wrap(Hero.cellY, h2);
        const bool row = hy == targetRow || (Hero.tallCollision && Wrap(int64_t{Hero.cellY} - 1, h2) == targetRow);
        // The hero blocks others only when this character itself shows a graphic; the hero's
        // graphic is not checked.
        if (row && NearColumn(Hero.cellX, tx, w2) && ShowsGraphic()) return false;
    }
    return true;
}

bool Game_Character::CanStep(int32_t x, int32_t y, int32_t d)
{
    if (!CanStepOnce(x, y, d, stepSize)) return false;
    // A tall character taking half steps also tests the same move from the row above, so both rows
    // must be free.
    if (stepSize == 1 && tallCollision) return CanStepOnce(x, Clamp32(int64_t{y} - 1), d, 1);
    return true;
}

void Game_Character::TurnTo(int32_t d)
{
    if (directionFix) return;
    direction = static_cast<int16_t>(d);
    // Turning resets the standing time, so the walk pattern does not snap back on this frame.
    stopCounter = 0;
}

void Game_Character::AfterStepDown()
{
    // A leftover downward pixel offset is dropped when the way further down is blocked.
    if (pixelOffsetY > 0 && !CanStep(cellX, cellY, 2)) pixelOffsetY = 0;
}

void Game_Character::AfterStepRight()
{
    if (pixelOffsetX > 0 && !CanStep(cellX, cellY, 6)) pixelOffsetX = 0;
}

void Game_Character::StepOrthogonal(int32_t d, bool turnIfBlocked)
{
    // With turnIfBlocked the character faces d even when the step then fails.
    if (turnIfBlocked) TurnTo(d);
    if (CanStep(cellX, cellY, d)) {
        TurnTo(d);
        cellX = Clamp32(int64_t{cellX} + int64_t{DeltaX(d)} * stepSize);
        cellY = Clamp32(int64_t{cellY} + int64_t{DeltaY(d)} * stepSize);
        stopCounter = 0;
        if (isHero) RecordTrailStep(d);
        lastStepDirection = d;
        if (d == 2) AfterStepDown();
        if (d == 6) AfterStepRight();
        return;
    }
    // A failed step left or up drops the offset on that axis; failures right or down keep it.
    if (d == 4) pixelOffsetX = 0;
    if (d == 8) pixelOffsetY = 0;
}

void Game_Character::MoveDown(bool f) { StepOrthogonal(2, f); }
void Game_Character::MoveLeft(bool f) { StepOrthogonal(4, f); }
void Game_Character::MoveRight(bool f) { StepOrthogonal(6, f); }
void Game_Character::MoveUp(bool f) { StepOrthogonal(8, f); }

int32_t Game_Character::DiagonalFacing(int32_t d) const
{
    // With four-way facing, a left diagonal faces left only when already facing right, otherwise
    // up or down; right diagonals mirror this. Example: facing 4 and moving 7 gives 8.
    if (eightDirectionFacing) return d;
    const int32_t vertical = d <= 3 ? 2 : 8;
    if (d == 1 || d == 7) return direction == 6 ? 4 : vertical;
    return direction == 4 ? 6 : vertical;
}

void Game_Character::StepDiagonal(int32_t d, bool turnIfBlocked)
{
    const int32_t horizontal = (d == 1 || d == 7) ? 4 : 6;
    const int32_t vertical = d <= 3 ? 2 : 8;
    const int32_t s = stepSize;
    const int64_t sx = int64_t{DeltaX(d)} * s, sy = int64_t{DeltaY(d)} * s;
    const int32_t x = cellX, y = cellY;
    const int32_t facing = DiagonalFacing(d);
    if (turnIfBlocked) TurnTo(facing);

    // All four legs of both L-shaped paths must be open, vertical-then-horizontal and
    // horizontal-then-vertical; otherwise the character does not move diagonally.
    if (CanStep(x, y, vertical) && CanStep(x, Clamp32(y + sy), horizontal) && CanStep(x, y, horizontal) &&
        CanStep(Clamp32(x + sx), y, vertical)) {
        lastStepDirection = d;
        TurnTo(facing);
        cellX = Clamp32(x + sx);
        cellY = Clamp32(y + sy);
        stopCounter = 0;
        if (isHero) RecordTrailStep(d);
        if (d == 3 || d == 9) AfterStepRight();
        if (d == 1 || d == 3) AfterStepDown();
        return;
    }
    // Sliding along one axis happens only when slides are allowed or a toward/away move has just
    // requested one.
    if (!slideAllowed && !slideNow) return;

    int32_t slide = 0;
    // Vertical is preferred unless the last step was already vertical, in which case horizontal is
    // tried first, so repeated slides alternate axes.
    if (lastStepDirection != vertical && CanStep(x, y, vertical)) {
        slide = vertical;
    } else if (CanStep(x, y, horizontal)) {
        slide = horizontal;
    } else if (CanStep(x, y, vertical)) {
        slide = vertical;
    }
    if (slide == 0) return;
    TurnTo(facing);
    cellX = Clamp32(int64_t{cellX} + int64_t{DeltaX(slide)} * s);
    cellY = Clamp32(int64_t{cellY} + int64_t{DeltaY(slide)} * s);
    stopCounter = 0;
    lastStepDirection = slide;
    if (isHero) RecordTrailStep(slide);
    // A slide drops the offset on the axis it did not move along, except for down-right.
    if (slide == horizontal) {
        if (d != 3) pixelOffsetY = 0;
        if (d == 3 || d == 9) AfterStepRight();
    } else {
        if (d != 3) pixelOffsetX = 0;
        if (d == 1 || d == 3) AfterStepDown();
    }
}

void Game_Character::MoveLowerLeft(bool f) { StepDiagonal(1, f); }
void Game_Character::MoveLowerRight(bool f) { StepDiagonal(3, f); }
void Game_Character::MoveUpperLeft(bool f) { StepDiagonal(7, f); }
void Game_Character::MoveUpperRight(bool f) { StepDiagonal(9, f); }

namespace {

void StepIn(Game_Character& c, int32_t d, bool f)
{
    // Direction 5 and values outside the keypad do nothing.
    switch (d) {
    case 1: c.MoveLowerLeft(f); break;
    case 2: c.MoveDown(f); break;
    case 3: c.MoveLowerRight(f); break;
    case 4: c.MoveLeft(f); break;
    case 6: c.MoveRight(f); break;
    case 7: c.MoveUpperLeft(f); break;
    case 8: c.MoveUp(f); break;
    case 9: c.MoveUpperRight(f); break;
    default: break;
    }
}

int32_t RandomBits() { return GenerateRandom(0, 0); }

} // namespace

void Game_Character::PlainStep(Game_Character& c, int32_t d, bool f) { StepIn(c, d, f); }

void Game_Character::MoveRandom() { MoveRandomWith(PlainStep); }

void Game_Character::MoveRandomWith(Stepper step)
{
    // The first four entries are the orthogonal ones, so the four-way mask picks only those. Any
    // other setting makes no step.
    static constexpr std::array<int32_t, 8> DIRECTIONS{2, 4, 6, 8, 1, 3, 7, 9};
    const int setting = BasicGameData.MoveDirections();
    if (setting == 8) step(*this, DIRECTIONS[static_cast<size_t>(RandomBits() & 7)], false);
    if (setting == 4) step(*this, DIRECTIONS[static_cast<size_t>(RandomBits() & 3)], false);
}

void Game_Character::StepTowardWith(int32_t goalX, int32_t goalY, Stepper step)
{
    // dx and dy are own position minus the goal; a negative dx means the goal is to the right.
    const int32_t dx = WrappedDifference(cellX, goalX, MapCellsX(), GameMap.loopX != 0);
    const int32_t dy = WrappedDifference(cellY, goalY, MapCellsY(), GameMap.loopY != 0);
    if (dx == 0 && dy == 0) return;
    const int32_t toX = dx < 0 ? 6 : 4, toY = dy < 0 ? 2 : 8;
    const int setting = BasicGameData.MoveDirections();
    if (setting == 8) {
        // In eight-way mode a blocked diagonal may slide along one axis, since slideNow is set.
        slideNow = 1;
        if (dx != 0 && dy != 0) {
            step(*this, dx <= 0 ? (dy <= 0 ? 3 : 9) : (dy <= 0 ? 1 : 7), true);
        } else {
            step(*this, dx != 0 ? toX : toY, true);
        }
    } else if (setting == 4) {
        const int64_t ax = std::llabs(int64_t{dx}), ay = std::llabs(int64_t{dy});
        bool horizontalFirst = ax > ay;
        if (ax == ay) horizontalFirst = (RandomBits() & 1) == 0;
        step(*this, horizontalFirst ? toX : toY, true);
        // Four-way mode takes the longer axis first, breaking ties at random; if that step left
        // the character standing and the other axis has distance, it tries that axis.
        if (!IsMoving() && (horizontalFirst ? dy : dx) != 0) step(*this, horizontalFirst ? toY : toX, true);
    }
}

void Game_Character::MoveForward() { MoveForwardWith(PlainStep); }

void Game_Character::MoveForwardWith(Stepper step)
{
    // Facing 0, 5 or anything outside 1-9 gives no step.
    if (direction < 1 || direction > 9 || direction == 5) return;
    step(*this, direction, false);
}

void Game_Character::MoveTowardPlayer() { StepTowardWith(Hero.cellX, Hero.cellY, PlainStep); }

void Game_Character::MoveTowardTarget(bool byCharacter, int32_t idOrX, int32_t y)
{
    if (!byCharacter) {
        // Plain coordinates are tiles and are doubled into cells.
        StepTowardWith(Clamp32(2 * int64_t{idOrX}), Clamp32(2 * int64_t{y}), PlainStep);
        return;
    }
    // With no events on the map nothing moves, even for a hero or follower goal.
    if (GameMap.events.empty()) return;
    const Game_Character* goal = nullptr;
    // -2 means the hero, -3 to -7 follower slots 0-4, and 0 or above an event id; other values
    // find no goal.
    if (idOrX == -2) {
        goal = &Hero;
    } else if (idOrX <= -3 && idOrX >= -7) {
        const auto slot = static_cast<size_t>(-3 - idOrX);
        if (slot < Hero.followers.size()) goal = &Hero.followers[slot];
    } else if (idOrX >= 0) {
        goal = GameMap.FindEvent(idOrX);
    }
    // No such character: no goal, no step.
    if (!goal) return;
    const int32_t quarter = TileSize / 4;
    // A goal sitting a quarter tile or more into its cell counts as the next cell.
    StepTowardWith(Clamp32(int64_t{goal->cellX} + (goal->pixelOffsetX >= quarter ? 1 : 0)),
                   Clamp32(int64_t{goal->cellY} + (goal->pixelOffsetY >= quarter ? 1 : 0)), PlainStep);
}

void Game_Character::MoveAwayFromPlayer()
{
    const int32_t dx = WrappedDifference(cellX, Hero.cellX, MapCellsX(), GameMap.loopX != 0);
    const int32_t dy = WrappedDifference(cellY, Hero.cellY, MapCellsY(), GameMap.loopY != 0);
    if (dx == 0 && dy == 0) return;
    const int64_t ax = std::llabs(int64_t{dx}), ay = std::llabs(int64_t{dy});
    const int32_t awayX = dx <= 0 ? 4 : 6, awayY = dy <= 0 ? 8 : 2;
    constexpr int16_t EIGHT_WAY_AWAY_VERSION = 219;
    // Only data versions above 219 with eight-way movement use this branch. Neither axis may
    // exceed three times the other for a diagonal step. Example: dx=2, dy=-5 gives a diagonal
    // away, up and right, 9.
    if (BasicGameData.MoveDirections() == 8 && BasicGameData.DataVersion() > EIGHT_WAY_AWAY_VERSION) {
        slideNow = 1;
        if (dx != 0 && dy != 0 && ax <= 3 * ay && ay <= 3 * ax) {
            StepIn(*this, dx <= 0 ? (dy <= 0 ? 7 : 1) : (dy <= 0 ? 9 : 3), true);
        } else {
            StepIn(*this, ay >= ax ? awayY : awayX, true);
        }
        return;
    }
    int64_t weightX = ax, weightY = ay;
    // On a tie, one axis is weighted by one at random, so either can go first.
    if (ax == ay) ((RandomBits() & 1) != 0 ? weightY : weightX) += 1;
    const bool horizontalFirst = weightX > weightY;
    StepIn(*this, horizontalFirst ? awayX : awayY, true);
    if (!IsMoving() && (horizontalFirst ? dy : dx) != 0) StepIn(*this, horizontalFirst ? awayY : awayX, true);
}

void Game_Character::MoveBackward()
{
    static constexpr std::array<int32_t, 10> BACKWARD{0, 9, 8, 7, 6, 0, 4, 3, 2, 1};
    const uint8_t fixed = directionFix;
    // Facing is locked during the step and restored afterwards, so the character backs away
    // without turning; direction 5 maps to 0 and does not move.
    directionFix = 1;
    if (direction >= 0 && direction <= 9) StepIn(*this, BACKWARD[static_cast<size_t>(direction)], false);
    directionFix = fixed;
}

void Game_Character::Jump(int32_t jumpX, int32_t jumpY)
{
    // Jump offsets count steps, scaled by stepSize into cells.
    const int64_t dx = int64_t{jumpX} * stepSize, dy = int64_t{jumpY} * stepSize;
    if (dx != 0 || dy != 0) {
        // The character turns toward the larger axis, vertical on a tie, even when the landing
        // check then cancels the jump.
        if (std::llabs(dy) >= std::llabs(dx)) {
            TurnTo(dy < 0 ? 8 : 2);
        } else {
            TurnTo(dx < 0 ? 4 : 6);
        }
        // Direction 0 makes CanStep test the landing cell itself.
        if (!CanStep(Clamp32(cellX + dx), Clamp32(cellY + dy), 0)) return;
    }
    if (walkAnimation || stepAnimation) pattern = pagePattern;
    animationCounter = 0;
    savedDirection = 0;
    cellX = Clamp32(cellX + dx);
    cellY = Clamp32(cellY + dy);
    stopCounter = 0;
    const auto distance = static_cast<int64_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // Example: a 4-cell horizontal jump at speed 3 gives peak (4 - 3 + 15)/2 = 8 and counter 16,
    // which Update counts down while GetScreenY draws the arc.
    jumpPeak = Clamp32((distance - speed + 15) / 2);
    jumpCounter = Clamp32(2 * int64_t{jumpPeak});
}

void Game_Character::TurnRight()
{
    // Eight-way turns go 45 degrees: 2 to 1, 1 to 4, 4 to 7 and so on. Four-way turns go 90
    // degrees (2 to 4, 4 to 8, 8 to 6, 6 to 2) and leave diagonals unchanged.
    static constexpr std::array<int16_t, 10> EIGHT{0, 4, 1, 2, 7, 5, 3, 8, 9, 6};
    static constexpr std::array<int16_t, 10> FOUR{0, 1, 4, 3, 8, 5, 2, 7, 6, 9};
    if (directionFix || direction < 0 || direction > 9) return;
    TurnTo((eightDirectionFacing ? EIGHT : FOUR)[static_cast<size_t>(direction)]);
}

void Game_Character::TurnLeft()
{
    // The reverse of the TurnRight tables; 5 and 0 map to themselves.
    static constexpr std::array<int16_t, 10> EIGHT{0, 2, 3, 6, 1, 5, 9, 4, 7, 8};
    static constexpr std::array<int16_t, 10> FOUR{0, 1, 6, 3, 2, 5, 8, 7, 4, 9};
    if (directionFix || direction < 0 || direction > 9) return;
    TurnTo((eightDirectionFacing ? EIGHT : FOUR)[static_cast<size_t>(direction)]);
}

namespace {

// Own position minus the hero's, with the hero's half-cell offset counted
// unless the short way round a looping map is taken.
int32_t HeroDifference(int32_t own, int32_t hero, int32_t heroOffset, int32_t cells, bool loops)
{
    // Example: cells 40, own 1, hero 39: d=-38 becomes 2 the short way round, and the hero's
    // offset is ignored.
    const int64_t d = int64_t{own} - hero;
    if (loops && cells > 0) {
        if (std::llabs(d + cells) < std::llabs(d)) return Clamp32(d + cells);
        if (std::llabs(d - cells) < std::llabs(d)) return Clamp32(d - cells);
    }
    return Clamp32(d - (heroOffset >= TileSize / 4 ? 1 : 0));
}

} // namespace

void Game_Character::TurnTowardPlayer()
{
    const int64_t dx = HeroDifference(cellX, Hero.cellX, Hero.pixelOffsetX, MapCellsX(), GameMap.loopX != 0);
    const int64_t dy = HeroDifference(cellY, Hero.cellY, Hero.pixelOffsetY, MapCellsY(), GameMap.loopY != 0);
    if (dx == 0 && dy == 0) return;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    // When one axis is zero or exceeds three times the other, the character faces along the larger
    // axis, vertical on a tie. A negative or zero dx means the hero is to the right.
    if (dx == 0 || dy == 0 || ax > 3 * ay || ay > 3 * ax) {
        if (ax > ay) {
            TurnTo(dx <= 0 ? 6 : 4);
        } else {
            TurnTo(dy > 0 ? 8 : 2);
        }
        return;
    }
    if (eightDirectionFacing) {
        // Example: dx=-3, dy=-2 puts the hero below and to the right, so eight-way facing gives 3.
        // Four-way facing turns horizontal only away from the opposite side.
        TurnTo(dx <= 0 ? (dy <= 0 ? 3 : 9) : (dy <= 0 ? 1 : 7));
    } else if (dx <= 0) {
        TurnTo(direction == 4 ? 6 : (dy <= 0 ? 2 : 8));
    } else {
        TurnTo(direction == 6 ? 4 : (dy <= 0 ? 2 : 8));
    }
}

void Game_Character::TurnAwayFromPlayer()
{
    const int64_t dx = HeroDifference(cellX, Hero.cellX, Hero.pixelOffsetX, MapCellsX(), GameMap.loopX != 0);
    const int64_t dy = HeroDifference(cellY, Hero.cellY, Hero.pixelOffsetY, MapCellsY(), GameMap.loopY != 0);
    if (dx == 0 && dy == 0) return;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    constexpr int16_t EIGHT_WAY_AWAY_VERSION = 220;
    // The diagonal rule needs eight-way movement and data version 220 or later, and both axes
    // within a factor of three.
    if (BasicGameData.MoveDirections() == 8 && BasicGameData.DataVersion() >= EIGHT_WAY_AWAY_VERSION && dx != 0 &&
        dy != 0 && ax <= 3 * ay && ay <= 3 * ax) {
        if (eightDirectionFacing) {
            TurnTo(dx <= 0 ? (dy <= 0 ? 7 : 1) : (dy <= 0 ? 9 : 3));
        } else if (dx <= 0) {
            TurnTo(direction == 6 ? 4 : (dy <= 0 ? 8 : 2));
        } else {
            TurnTo(direction == 4 ? 6 : (dy <= 0 ? 8 : 2));
        }
        return;
    }
    if (ay >= ax) {
        TurnTo(dy <= 0 ? 8 : 2);
    } else {
        TurnTo(dx <= 0 ? 4 : 6);
    }
}

void Game_Character::TurnByAngle(int32_t dx, int32_t dy)
{
    static constexpr std::array<int16_t, 9> FACING{8, 9, 6, 3, 2, 1, 4, 7, 8};
    if (!eightDirectionFacing || directionFix) return;
    // The angle is measured clockwise from straight up. It is turned into tenths of a degree
    // offset by 3600 to stay positive, then into 45-degree sectors centred on each direction;
    // sector 8 is up again. Example: dx=1, dy=0 gives 900, then (900+225)/450 = 2, which is 6.
    const double a = std::atan2(static_cast<double>(dx), -static_cast<double>(dy));
    const auto tenths = static_cast<int64_t>(std::trunc(a / 3.1415926535 * 1800 + 3600));
    const int64_t k = (tenths % 3600 + 225) / 450;
    // Direction is set directly, not through TurnTo, so the standing time is reset by hand below.
    direction = FACING[static_cast<size_t>(std::clamp<int64_t>(k, 0, 8))];
    stopCounter = 0;
}

void Game_Character::MoveByPixels(int32_t pixelsX, int32_t pixelsY)
{
    pixelMoveSumX = Clamp32(int64_t{pixelMoveSumX} + pixelsX);
    pixelMoveSumY = Clamp32(int64_t{pixelMoveSumY} + pixelsY);
    const int32_t savedStep = stepSize;
    // Half-tile steps are used for the collision checks and restored at the end.
    stepSize = 1;
    if (pixelsX != 0 || pixelsY != 0) movedByPixels = 1;
    // The pixel offset stays in [0, h), where h is half a tile; each crossing moves the cell by
    // one and uses up h pixels.
    const int64_t h = TileSize / 2;
    const int32_t startX = realX, startY = realY;
    int64_t rx = realX, ry = realY;

    int64_t dx = pixelsX;
    if (dx > 0) {
        for (;;) {
            // When the right is blocked, or the cell below-right is blocked while the character
            // overlaps downward, the offset is dropped and the position goes back to the cell's
            // left edge.
            if (!CanStep(cellX, cellY, 6) || (pixelOffsetY > 0 && !CanStep(Clamp32(int64_t{cellX} + 1), cellY, 2))) {
                rx -= int64_t{pixelOffsetX} * 4;
                pixelOffsetX = 0;
                break;
            }
            if (pixelOffsetX + dx < h) {
                pixelOffsetX = Clamp32(pixelOffsetX + dx);
                rx += dx * 4;
                break;
            }
            cellX = Clamp32(int64_t{cellX} + 1);
            crossedCell = 1;
            // Example with h=8, offset 3, dx=10: the first pass crosses a cell and leaves dx=2,
            // and the second sets offset 5. That makes 10 pixels in all.
            rx += h * 4;
            const bool exact = dx == h;
            dx -= h;
            if (exact) break;
        }
    } else {
        // A dx of 0 also lands here and skips the loop.
        while (dx != 0) {
            if (!CanStep(cellX, cellY, 4) || (pixelOffsetY > 0 && !CanStep(Clamp32(int64_t{cellX} - 1), cellY, 2))) {
                // When blocked, the character can only move back as far as offset 0.
                const int64_t m = std::max<int64_t>(dx, -int64_t{pixelOffsetX});
                pixelOffsetX = Clamp32(pixelOffsetX + m);
                rx += 4 * m;
                break;
            }
            if (pixelOffsetX + dx >= 0) {
                pixelOffsetX = Clamp32(pixelOffsetX + dx);
                rx += 4 * dx;
                break;
            }
            cellX = Clamp32(int64_t{cellX} - 1);
            crossedCell = 1;
            rx -= 4 * h;
            dx += h;
        }
    }

    int64_t dy = pixelsY;
    if (dy > 0) {
        for (;;) {
            if (!CanStep(cellX, cellY, 2) || (pixelOffsetX > 0 && !CanStep(cellX, Clamp32(int64_t{cellY} + 1), 6))) {
                ry -= int64_t{pixelOffsetY} * 4;
                pixelOffsetY = 0;
                break;
            }
            if (pixelOffsetY + dy < h) {
                pixelOffsetY = Clamp32(pixelOffsetY + dy);
                ry += dy * 4;
                break;
            }
            cellY = Clamp32(int64_t{cellY} + 1);
            crossedCell = 1;
            ry += h * 4;
            const bool exact = dy == h;
            dy -= h;
            if (exact) break;
        }
    } else {
        while (dy != 0) {
            // Upward moves need the cell above free and, when the character overlaps to the right,
            // the cell above-right too.
            if (CanStep(cellX, cellY, 8) && (CanStep(cellX, Clamp32(int64_t{cellY} - 1), 6) || pixelOffsetX <= 0)) {
                if (pixelOffsetY + dy < 0) {
                    cellY = Clamp32(int64_t{cellY} - 1);
                    crossedCell = 1;
                    ry -= 4 * h;
                    dy += h;
                    continue;
                }
                pixelOffsetY = Clamp32(pixelOffsetY + dy);
                ry += 4 * dy;
                break;
            }
            const int64_t m = std::max<int64_t>(dy, -int64_t{pixelOffsetY});
            pixelOffsetY = Clamp32(pixelOffsetY + m);
            ry += 4 * m;
            break;
        }
    }
    // The new real position starts from the old one, not from rest, so a step still in progress
    // keeps its lag.
    realX = Clamp32(rx);
    realY = Clamp32(ry);
    // The running totals are in pixels (four real units each) and feed the history that Update
    // shifts.
    pixelsMovedX = Clamp32(int64_t{pixelsMovedX} + (int64_t{realX} - startX) / 4);
    pixelsMovedY = Clamp32(int64_t{pixelsMovedY} + (int64_t{realY} - startY) / 4);
    stepSize = savedStep;
    if (this == &Hero) Hero.FollowWithCamera(startX, startY);
}

// A looping map brings a character that walked off one side back in on
// the other once it has arrived, also while it moves on.
void Game_Character::WrapArrivedOnLoopingMap()
{
    const auto wrap = [](int32_t& cell, int32_t& real, int64_t tiles) {
        const int64_t cells = 2 * tiles, rest = int64_t{cell} * TileSize * 2;
        if (cells <= 0) return;
        // A cell outside the map is wrapped only once the real position has reached its rest
        // position from the inside.
        if (!((cell < 0 && real >= rest) || (cell >= cells && real <= rest))) return;
        // k is the number of whole map widths outside, rounded away from the map. Example: 40
        // cells, cell -1 gives k=-1, so cell 39, and real moves by one map width in real units.
        const int64_t k = cell >= 0 ? cell / cells : -((-int64_t{cell} + cells - 1) / cells);
        cell = Clamp32(cell - k * cells);
        real = Clamp32(real - k * tiles * TileSize * 4);
    };
    if (GameMap.loopX) wrap(cellX, realX, GameMap.GetWidth());
    if (GameMap.loopY) wrap(cellY, realY, GameMap.GetHeight());
}

bool Game_Character::IsOverlappable()
{
    const bool noGraphic = chipIndex == -1 && graphicName.empty();
    // Overlappable needs no tile or name graphic, or pass-through, and a cell passable with
    // direction 0 at the configured step size.
    return (noGraphic || passThrough) && GameMap.IsPassable(cellX, cellY, 0, BasicGameData.MoveUnit() + 1);
}
