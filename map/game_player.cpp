/*
 * Runs the hero each frame. Directional input becomes steps; the character is advanced; its step
 * and pixel trails drive the followers; the view is scrolled and the hero is wrapped on looping
 * maps. Route and event-trigger checks run afterwards. The here, there and touch checks scan
 * GameMap.events against a cell box widened by each event's extents, and start the events that
 * match. In the motion half of Update, Game_Character::Update must run before UpdateFollowers and
 * FollowWithCamera, because both read this frame's pixel movement and change of real position. The
 * per-frame pixel counters are zeroed at the end.
 */
#include "map/game_player.h"

#include <algorithm>
#include <cstdint>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_event.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

// Hero-control flags of the input-control command, in its button order.
constexpr size_t CONTROL_ACTION = 0;
constexpr size_t CONTROL_UP = 3;
constexpr size_t CONTROL_DOWN = 4;
constexpr size_t CONTROL_LEFT = 5;
constexpr size_t CONTROL_RIGHT = 6;
// Shadow number given to a follower whose id slot holds a value below -1.
constexpr int16_t NO_SHADOW = 255;
constexpr int32_t TRIGGER_HERO_TOUCH = 3;
constexpr int32_t TRIGGER_EVENT_TOUCH = 4;
// A gather leaves this much standing on the trail.
constexpr size_t GATHERED_TRAIL = 100;
// Pixel trail entries per follower slot and kept per spacing.
constexpr int64_t PIXEL_TRAIL_STRIDE = 3;
constexpr int64_t PIXEL_TRAIL_KEPT = 18;

// Saturates 64-bit sums of cells and offsets to the int32 range instead of letting them wrap.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// Numpad directions: 3, 6 and 9 go right, 1, 4 and 7 go left; in DeltaY 1, 2 and 3 go down (y
// grows) and 7, 8 and 9 go up, so 9 gives (1, -1).
int32_t DeltaX(int32_t d) { return d == 3 || d == 6 || d == 9 ? 1 : d == 1 || d == 4 || d == 7 ? -1 : 0; }
int32_t DeltaY(int32_t d) { return d == 1 || d == 2 || d == 3 ? 1 : d == 7 || d == 8 || d == 9 ? -1 : 0; }
// The numpad direction of a unit move.
int32_t Numpad(int32_t dx, int32_t dy) { return 5 - 3 * dy + dx; }
bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// While the main interpreter runs, every trigger check below returns false at once.
bool EventRuns() { return SystemState.mainInterpreter.IsRunning(); }
bool ControlEnabled(size_t button) { return Input.HeroButtonEnabled[button] != 0; }
// Spacing below 1 counts as 1 for the step trail and for both trims; the
// pixel trail's stride is 3 x the spacing itself, at least 1, so a spacing
// of 0 keeps the followers one frame apart.
int64_t FollowerSpacing() { return std::max<int64_t>(1, SystemState.followerSpacing); }
// For example a spacing of 2 gives a stride of 6, so the five followers read pixel entries 6, 12,
// 18, 24 and 30.
int64_t PixelTrailStride() { return std::max<int64_t>(1, PIXEL_TRAIL_STRIDE * SystemState.followerSpacing); }
uint8_t DefaultShadow() { return static_cast<uint8_t>(SystemState.partyDisplayValue & 0xFF); }

void SetShadowNumber(Game_Character& c, uint8_t n)
{
    // An empty byte list grows to one byte so index 0 can be written; a longer list keeps its
    // other bytes.
    if (c.shadowOptionBytes.empty()) c.shadowOptionBytes.resize(1);
    c.shadowOptionBytes[0] = n;
}

// A zoom below 1 is taken as 1, so the division never divides by zero.
int64_t ViewWidth() { return DrawScreenWidth / std::max(1, DrawScreenZoom); }
int64_t ViewHeight() { return DrawScreenHeight / std::max(1, DrawScreenZoom); }

// Moves the view by `change` on one axis; a straight axis stays inside the
// map, a looping one only wraps when the view moves back (up or left).
void ScrollAxis(int32_t& display, int64_t change, bool loops, int64_t mapPixels, int64_t view)
{
    int64_t v = int64_t{display} + change;
    if (!loops) {
        v = std::max<int64_t>(0, v);
        // The far bound is applied only on forward moves; e.g. a 640-pixel map with a 320-pixel
        // view stops at 1280, because display counts four units per pixel.
        if (change > 0) v = std::min(v, std::max<int64_t>(0, (mapPixels - view) * 4));
    } else if (change < 0 && mapPixels > 0) {
        // C++ % keeps the sign of v, so a value of -5 stays -5 and only values of a full map width
        // or more are reduced.
        v %= mapPixels * 4;
    }
    display = Clamp32(v);
}

} // namespace

Game_Player::Game_Player() : followers(FOLLOWER_COUNT)
{
    ApplySystemSettings();
    graphicName.clear();
    id = -2;
    isHero = 1;
    slideAllowed = 1;
    SetShadowNumber(*this, DefaultShadow());
    loadedShadowNumber = -1;
    trailChanged = 0;
    trail.clear();
    route.Commands.clear();
    for (size_t i = 0; i < followers.size(); ++i) {
        followers[i].passThrough = 1;
        followers[i].isFollower = 1;
        // The hero is -2 and the followers are -3 down to -7, matching FreshFollower in the save
        // reader.
        followers[i].id = -3 - static_cast<int32_t>(i);
    }
}

void Game_Player::Refresh()
{
    opacity = 255;
    blendMode = 0;
}

void Game_Player::Update(bool inputPart, bool motionPart)
{
    // The cell before input; comparing against it shows whether input moved the hero this frame.
    const int32_t x0 = cellX, y0 = cellY;
    const bool wasMoving = IsMoving();
    // The player steers only a resting hero that no script or window holds.
    const auto takesInput = [&] {
        return !IsMoving() && !EventRuns() && !forcedRouteActive && !Display.MessageWindowBusy && !Display.HoldsInput();
    };
    // takesInput is evaluated again after motion, so the action button is judged on the state
    // after this frame's movement.
    if (inputPart && takesInput()) UpdateInput();

    if (motionPart) {
        if (SystemState.partyDisplayValue != loadedShadowNumber) SetShadowNumber(*this, DefaultShadow());
        // cellChanged stays set until an arrival is reported to CheckEventTriggerHere below.
        if (cellX != x0 || cellY != y0) cellChanged = 1;
        const int32_t rx0 = realX, ry0 = realY;
        Game_Character::Update();
        // Only frames with pixel movement push an entry; the newest sits at index 0.
        if (pixelsMovedX != 0 || pixelsMovedY != 0) {
            heroPixelTrailX.insert(heroPixelTrailX.begin(), pixelsMovedX);
            heroPixelTrailY.insert(heroPixelTrailY.begin(), pixelsMovedY);
            pixelTrailChanged = 1;
        } else {
            pixelTrailChanged = 0;
        }
        UpdateFollowers();
        FollowWithCamera(rx0, ry0);
        WrapOnLoopingMap();

        // The hero's own route (moveType 1) runs only when stopCounter exceeds frequency squared
        // times 20; frequency 3 needs more than 180. Products are in 64 bits to avoid overflow.
        if ((SystemState.moveStopFlag || !EventRuns()) && int64_t{frequency} * frequency * 20 < stopCounter &&
            moveType == 1)
            RunMoveRoute();
        if (forcedRouteActive) RunMoveRoute();

        const int32_t dx = pixelMoveSumX, dy = pixelMoveSumY;
        if (dx != 0 || dy != 0) {
            // Moving left with a partial offset targets the current cell. For example, with cellX
            // 10 and pixelOffsetX 2 the target is 10; with offset 0 it is 9.
            const int64_t tx = dx > 0 ? int64_t{cellX} + 1 : dx < 0 ? int64_t{cellX} - 1 + (pixelOffsetX > 0) : cellX;
            const int64_t ty = dy > 0 ? int64_t{cellY} + 1 : dy < 0 ? int64_t{cellY} - 1 + (pixelOffsetY > 0) : cellY;
            // The type is the numpad of the signs; dx = -3, dy = 0 gives 4.
            CheckEventTriggerTouch(Clamp32(tx), Clamp32(ty), Numpad(Sign(dx), Sign(dy)));
            TurnByAngle(dx, dy);
        }
        if (!IsMoving() || crossedCell) {
            const bool arrived = wasMoving || cellChanged || crossedCell;
            if (arrived) cellChanged = 0;
            // Slot 3 (hero touch) fires only on arrival; slot 4 (event touch) fires on every
            // check.
            CheckEventTriggerHere({0, 0, 0, static_cast<uint8_t>(arrived ? 1 : 0), 1});
        }
        // Per-frame counters restart at zero so the next frame's pixel moves are counted fresh.
        movedByPixels = crossedCell = 0;
        pixelMoveSumX = pixelMoveSumY = 0;
        pixelsMovedX = pixelsMovedY = 0;
    }

    // Only trigger 0 is enabled, both under the hero and in front of it.
    if (inputPart && takesInput() && ControlEnabled(CONTROL_ACTION) && Input.ButtonsPressed[0]) {
        CheckEventTriggerHere({1, 0, 0, 0, 0});
        CheckEventTriggerThere({1, 0, 0, 0, 0});
    }
}

void Game_Player::UpdateInput()
{
    // Setting 8 takes Dir8; setting 4 takes only the four straight Dir4 values; any other setting
    // steps nowhere.
    const int setting = BasicGameData.MoveDirections();
    if (setting == 8) {
        StepByInput(Input.Dir8);
    } else if (setting == 4) {
        const int32_t d = Input.Dir4;
        if (d == 2 || d == 4 || d == 6 || d == 8) StepByInput(d);
    }
}

// A diagonal whose one part is switched off steps along the other part.
// The touch test is made before the step, whether the step succeeds or not.
void Game_Player::StepByInput(int32_t d)
{
    const int32_t v = DeltaY(d), h = DeltaX(d);
    // A component counts only if its control is enabled; d = 9 with up disabled and right enabled
    // steps in direction 6.
    const bool vertical = v > 0 ? ControlEnabled(CONTROL_DOWN) : v < 0 && ControlEnabled(CONTROL_UP);
    const bool horizontal = h > 0 ? ControlEnabled(CONTROL_RIGHT) : h < 0 && ControlEnabled(CONTROL_LEFT);
    if (!vertical && !horizontal) return;
    const int32_t dx = horizontal ? h : 0, dy = vertical ? v : 0;
    // The touch test uses the cell stepSize away with type 0, so CheckEventTriggerTouch adds no
    // pixel widening.
    CheckEventTriggerTouch(Clamp32(int64_t{cellX} + int64_t{dx} * stepSize),
                           Clamp32(int64_t{cellY} + int64_t{dy} * stepSize), 0);
    PlainStep(*this, Numpad(dx, dy), directionFix == 0);
}

bool Game_Player::CheckEventTriggerHere(const TriggerTable& table)
{
    if (EventRuns()) return false;
    const int64_t ht = tallCollision ? 1 : 0;
    bool found = false;
    for (Game_Event& e : GameMap.events) {
        // Events with a trigger outside 0-4, with a cleared table flag, or in a jump are passed
        // over.
        if (e.trigger < 0 || e.trigger > 4 || !table[static_cast<size_t>(e.trigger)] || e.jumpCounter > 0) continue;
        const int64_t e1 = e.ExtentX(), e2 = e.ExtentY();
        // Event touch reaches one cell further sideways.
        const int64_t reach = e.trigger == TRIGGER_EVENT_TOUCH ? 1 : 0;
        // With hero cellY 10, e2 0 and neither tall, only cellY 10 matches; a tall hero also
        // matches 9.
        if (!Within(e.cellY, int64_t{cellY} - e2 - ht, int64_t{cellY} + e2 + (e.tallCollision ? 1 : 0))) continue;
        if (!Within(e.cellX, int64_t{cellX} - e1 - reach, int64_t{cellX} + e1 + reach)) continue;
        // Every matching event is started, unlike CheckEventTriggerThere, which stops at the
        // first.
        e.Start();
        found = true;
    }
    return found;
}

bool Game_Player::CheckEventTriggerThere(const TriggerTable& table)
{
    if (EventRuns()) return false;
    const int32_t d = direction;
    const int64_t s = stepSize, ht = tallCollision ? 1 : 0;
    int64_t fx = int64_t{cellX} + DeltaX(d) * s;
    // Going up, a tall hero looks two cells ahead whatever the step size.
    int64_t fy = DeltaY(d) > 0 ? int64_t{cellY} + s : DeltaY(d) < 0 ? int64_t{cellY} - (tallCollision ? 2 : s) : cellY;
    // A partial offset moves a left or up front cell back by one, as Update does.
    if (DeltaX(d) < 0 && pixelOffsetX > 0) fx += 1;
    if (DeltaY(d) < 0 && pixelOffsetY > 0) fy += 1;
    // Stored games rely on the front cell wrapping at 2W - 1, not 2W.
    const auto wrapFront = [](int64_t& f, int64_t tiles) {
        const int64_t cells = 2 * tiles;
        // With width 20 there are 40 cells, so front 39 becomes 0 and -1 becomes 39.
        if (f >= cells - 1) f -= cells - 1;
        if (f < 0) f += cells;
    };
    if (GameMap.loopX) wrapFront(fx, GameMap.GetWidth());
    if (GameMap.loopY) wrapFront(fy, GameMap.GetHeight());

    // v widens the box upward for a tall hero facing sideways; a and b widen it down or right by
    // one when the hero sits part-way between cells.
    const int64_t v = (d == 4 || d == 5 || d == 6) ? ht : 0;
    const int64_t a = ((d == 4 || d == 6) && pixelOffsetY > 0) ? 1 : 0;
    const int64_t b = ((d == 2 || d == 8) && pixelOffsetX > 0) ? 1 : 0;
    const auto startFirst = [&](int64_t x, int64_t y, int64_t up, int64_t down, int64_t right) {
        for (Game_Event& e : GameMap.events) {
            if (e.trigger < 0 || e.trigger > 4 || !table[static_cast<size_t>(e.trigger)] || e.jumpCounter > 0) continue;
            const int64_t e1 = e.ExtentX(), e2 = e.ExtentY();
            if (!Within(e.cellY, y - e2 - up, y + e2 + down + (e.tallCollision ? 1 : 0))) continue;
            // Sideways reach is always one cell more each way.
            if (!Within(e.cellX, x - e1 - 1, x + e1 + 1 + right)) continue;
            if (e.IsOverlappable()) continue;
            e.Start();
            // Only the first match in event order is started.
            return true;
        }
        return false;
    };
    // The counter search runs only when no event was started at the front cell.
    if (startFirst(fx, fy, v, a, b)) return true;
    // Across a counter the event two cells further answers.
    if (GameMap.IsCounter(Clamp32(fx), Clamp32(fy)))
        return startFirst(fx + 2 * DeltaX(d), fy + 2 * DeltaY(d), 0, 0, 0);
    return false;
}

bool Game_Player::CheckEventTriggerTouch(int32_t x, int32_t y, int32_t type)
{
    // With an event running, no touch starts and false is returned.
    if (EventRuns()) return false;
    const int64_t ht = tallCollision ? 1 : 0;
    // Widening applies only to pixel-move types; a step's type 0 gets none.
    const int64_t a = ((type == 4 || type == 6) && pixelOffsetY > 0) ? 1 : 0;
    const int64_t b = ((type == 2 || type == 8) && pixelOffsetX > 0) ? 1 : 0;
    bool found = false;
    for (Game_Event& e : GameMap.events) {
        // Only hero-touch and event-touch triggers are tested; the table plays no part here.
        if ((e.trigger != TRIGGER_HERO_TOUCH && e.trigger != TRIGGER_EVENT_TOUCH) || e.jumpCounter > 0) continue;
        const int64_t e1 = e.ExtentX(), e2 = e.ExtentY();
        if (!Within(e.cellY, int64_t{y} - e2 - ht, int64_t{y} + e2 + a + (e.tallCollision ? 1 : 0))) continue;
        if (!Within(e.cellX, int64_t{x} - e1 - 1, int64_t{x} + e1 + 1 + b)) continue;
        if (e.IsOverlappable()) continue;
        e.Start();
        found = true;
    }
    return found;
}

void Game_Player::RecordTrailStep(int32_t d)
{
    // During inStep the trail does not grow; followers copy this stored direction instead.
    if (inStep) {
        storedStepDirection = d;
    } else {
        trail.insert(trail.begin(), d);
    }
    trailChanged = 1;
}

void Game_Player::GatherFollowers()
{
    for (Game_Character& f : followers) {
        f.cellX = cellX;
        f.cellY = cellY;
        f.realX = realX;
        f.realY = realY;
        f.pixelOffsetX = pixelOffsetX;
        f.pixelOffsetY = pixelOffsetY;
    }
    // A hundred zeros, which UpdateFollowers treats as standing, so the followers stay put until
    // the hero has walked that far.
    trail.assign(GATHERED_TRAIL, 0);
    heroPixelTrailX.clear();
    heroPixelTrailY.clear();
}

void Game_Player::UpdateFollowers()
{
    const int64_t spacing = FollowerSpacing();
    const bool follow = SystemState.followersVisible != 0;
    // i is 1-based, so follower i reads step entry i × spacing; spacing 2 gives entries 2, 4, 6, 8
    // and 10.
    for (size_t i = 1; i <= followers.size(); ++i) {
        Game_Character& f = followers[i - 1];
        if (follow) f.speed = speed;
        // A followerIds list shorter than five gives -1 to the rest.
        const int32_t k = i - 1 < SystemState.followerIds.size() ? SystemState.followerIds[i - 1] : -1;
        // -1 takes the default shadow, below -1 takes NO_SHADOW, and anything else uses its low
        // byte.
        SetShadowNumber(f, k == -1 ? DefaultShadow() : k < -1 ? NO_SHADOW : static_cast<uint8_t>(k));
        if (follow && trailChanged) {
            const size_t at = static_cast<size_t>(static_cast<int64_t>(i) * spacing);
            // An index past the trail's end reads as 0, which means no step.
            const int32_t d = inStep ? storedStepDirection : at < trail.size() ? trail[at] : 0;
            // 0 and 5 mean standing, so no step is made.
            if (d != 0 && d != 5) PlainStep(f, d, true);
        }
        if (follow && pixelTrailChanged) {
            int32_t dx = 0, dy = 0;
            if (inStep) {
                // During inStep every follower copies the newest pixel move, but only once at
                // least two entries exist.
                if (heroPixelTrailX.size() > 1 && heroPixelTrailY.size() > 1) {
                    dx = heroPixelTrailX[0];
                    dy = heroPixelTrailY[0];
                }
            } else {
                const size_t at = static_cast<size_t>(static_cast<int64_t>(i) * PixelTrailStride());
                if (at < heroPixelTrailX.size() && at < heroPixelTrailY.size()) {
                    dx = heroPixelTrailX[at];
                    dy = heroPixelTrailY[at];
                }
            }
            // Without an entry the move is (0, 0).
            f.MoveByPixels(dx, dy);
            f.TurnByAngle(dx, dy);
        }
        f.Update();
        f.WrapArrivedOnLoopingMap();
    }

    // One entry is pushed by RecordTrailStep and one is popped here, so the trail length holds.
    if (trailChanged && !inStep && !trail.empty()) trail.pop_back();
    // For example, spacing 1 keeps 18 pixel entries.
    const size_t pixelKept = static_cast<size_t>(PIXEL_TRAIL_KEPT * spacing);
    if (pixelTrailChanged && !inStep && heroPixelTrailX.size() > pixelKept) {
        heroPixelTrailX.pop_back();
        heroPixelTrailY.pop_back();
    }
    // Several steps in one frame (routes that run more than one command a
    // frame) must not grow the trails, and the save with them, without end.
    // The followers read no further than these bounds, so nothing they do
    // changes.
    const size_t trailKept = std::max<size_t>(GATHERED_TRAIL, static_cast<size_t>(5 * spacing + 1));
    // For example, spacing 30 keeps max(100, 151) = 151 entries.
    if (trail.size() > trailKept) trail.resize(trailKept);
    const size_t pixelBound = pixelKept + 1;
    if (heroPixelTrailX.size() > pixelBound) heroPixelTrailX.resize(pixelBound);
    if (heroPixelTrailY.size() > pixelBound) heroPixelTrailY.resize(pixelBound);
    // Both flags are cleared here, so a frame without a new step moves no follower along the
    // trail.
    trailChanged = 0;
    pixelTrailChanged = 0;
}

void Game_Player::FollowWithCamera(int32_t fromX, int32_t fromY)
{
    // With scrolling locked the view stays where it is.
    if (SystemState.scrollLocked) return;
    const int64_t T = TileSize;
    const int64_t mapW = int64_t{GameMap.GetWidth()} * T, mapH = int64_t{GameMap.GetHeight()} * T;
    const int64_t vw = ViewWidth(), vh = ViewHeight();
    const auto screenPos = [](int64_t real, int64_t display, bool loops, int64_t size) {
        int64_t s = real / 4 - display / 4;
        // On a looping axis a negative position is raised by whole map sizes, so -10 on a
        // 640-pixel map gives 630.
        if (loops && size > 0 && s < 0) s += ((-s + size - 1) / size) * size;
        return s;
    };
    const int64_t sx = screenPos(realX, GameMap.displayX, GameMap.loopX != 0, mapW);
    const int64_t sy = screenPos(realY, GameMap.displayY, GameMap.loopY != 0, mapH);
    // Scrolling starts once the screen position passes half the line. With a 320-pixel view,
    // offset 0 and 16-pixel tiles, lineX is 304 and rightward scrolling starts past 152.
    const int64_t lineX = vw + 2 * int64_t{SystemState.cameraOffsetX} - T;
    const int64_t lineY = vh + 2 * int64_t{SystemState.cameraOffsetY} - T;
    const int64_t dx = int64_t{realX} - fromX, dy = int64_t{realY} - fromY;
    // The view moves by the hero's own real delta, so the hero stays at the line.
    if (dy > 0 && 4 * sy > 2 * lineY) ScrollAxis(GameMap.displayY, dy, GameMap.loopY != 0, mapH, vh);
    if (dx < 0 && 4 * sx < 2 * lineX) ScrollAxis(GameMap.displayX, dx, GameMap.loopX != 0, mapW, vw);
    if (dx > 0 && 4 * sx > 2 * lineX) ScrollAxis(GameMap.displayX, dx, GameMap.loopX != 0, mapW, vw);
    if (dy < 0 && 4 * sy < 2 * lineY) ScrollAxis(GameMap.displayY, dy, GameMap.loopY != 0, mapH, vh);
}

// Off a looping map's edge, once arrived, the hero comes in on the other
// side and the view jumps with it, so the picture does not.
void Game_Player::WrapOnLoopingMap()
{
    const bool held = SystemState.scrollLocked != 0;
    const auto wrap = [&](int32_t& cell, int32_t& real, int32_t& display, int64_t tiles) {
        const int64_t cells = 2 * tiles;
        // The wrap waits until the hero is outside 0 to cells-1 and has arrived, meaning real lies
        // exactly on cell × TileSize × 2.
        if (cells <= 0 || (cell >= 0 && cell < cells) || int64_t{real} != int64_t{cell} * TileSize * 2) return;
        // With scrolling locked, only the hero is wrapped, by modulo; the view stays.
        if (held) {
            const int64_t r = (int64_t{cell} + 2 * cells) % cells;
            cell = Clamp32(r < 0 ? r + cells : r);
            real = Clamp32(int64_t{cell} * TileSize * 2);
            return;
        }
        // k is the floored quotient; with 40 cells, cell -1 gives k = -1 and lands on 39, and cell
        // 41 gives k = 1 and lands on 1.
        const int64_t k = cell >= 0 ? cell / cells : -((-int64_t{cell} + cells - 1) / cells);
        // One map width in real units is tiles × TileSize × 4, i.e. cells × TileSize × 2, so real
        // and display shift together.
        const int64_t shift = k * tiles * TileSize * 4;
        cell = Clamp32(cell - k * cells);
        real = Clamp32(real - shift);
        display = Clamp32(display - shift);
    };
    if (GameMap.loopX) wrap(cellX, realX, GameMap.displayX, GameMap.GetWidth());
    if (GameMap.loopY) wrap(cellY, realY, GameMap.displayY, GameMap.GetHeight());
}
