/*
 * A map event picks its active page from the map record, takes that page's looks, route and flags,
 * and starts the page's commands on autorun, on hero touch or through a parallel interpreter.
 * Update is called once per frame. It runs a fade-out that ends in erasure, the event's own
 * movement, touch checks after pixel moves, and the parallel interpreter. Events hand TouchStep to
 * the shared movement code, so every step they take can also check for touch. Refresh must run
 * again whenever page conditions may have changed. A parallel interpreter released during its own
 * run is detached rather than destroyed, so it survives until that run returns.
 */
#include "map/game_event.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/random.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/page_conditions.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"

namespace {

// Flags on the first page's route that start the event half a tile up or left of its record
// position.
constexpr uint8_t START_HALF_TILE_UP = 0x40;
constexpr uint8_t START_HALF_TILE_LEFT = 0x80;
constexpr uint8_t FLAG_STEP_ANIMATION = 0x01;
constexpr uint8_t FLAG_WALK_ANIMATION = 0x02;
constexpr uint8_t FLAG_DIRECTION_FIX = 0x04;
constexpr uint8_t FLAG_PASS_THROUGH = 0x08;
constexpr uint8_t FLAG_ABOVE_OTHERS = 0x10;
constexpr uint8_t FLAG_TALL = 0x20;
constexpr int32_t TRIGGER_AUTORUN = 1;
constexpr int32_t TRIGGER_PARALLEL = 2;
constexpr int32_t TRIGGER_EVENT_TOUCH = 4;
constexpr int16_t MOVE_CUSTOM = 1;
constexpr int16_t MOVE_RANDOM = 2;
constexpr int16_t MOVE_APPROACH = 3;
constexpr int64_t APPROACH_RANGE = 20;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Directions follow a keypad layout: 1, 4 and 7 step left; 3, 6 and 9 step right; 1-3 step down;
// 7-9 step up. Any other value gives 0.
int32_t DeltaX(int32_t d) { return d == 3 || d == 6 || d == 9 ? 1 : d == 1 || d == 4 || d == 7 ? -1 : 0; }
int32_t DeltaY(int32_t d) { return d == 1 || d == 2 || d == 3 ? 1 : d == 7 || d == 8 || d == 9 ? -1 : 0; }

bool MainInterpreterRuns() { return SystemState.mainInterpreter.IsRunning(); }

bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// Interpreters let go while they ran, kept until that run returns. This is
// no game state: it is empty whenever no parallel page runs.
std::vector<std::vector<Game_Interpreter>>& Detached()
{
    // The list is allocated once and never deleted here, so it stays usable through static
    // destruction.
    static auto* kept = new std::vector<std::vector<Game_Interpreter>>;
    return *kept;
}
// The interpreter of the innermost EventInterpreterSlot::Run, and whether that slot was released
// while it ran.
const Game_Interpreter* runningSlotInterpreter = nullptr;
bool letGoDuringRun = false;

} // namespace

// A list with no commands, or with a single command of code -1, counts as nothing to run.
bool IsEmptyCommandList(const std::vector<EventCommand>& list)
{
    return list.empty() || (list.size() == 1 && list.front().Code() == -1);
}

// ---- The parallel page's interpreter ----

EventInterpreterSlot& EventInterpreterSlot::operator=(const EventInterpreterSlot& other)
{
    if (this == &other) return *this;
    // The copy is taken before Release, so a running interpreter of this slot is detached, not
    // overwritten, when the assignment happens mid-run.
    std::vector<Game_Interpreter> copy = other.list;
    Release();
    list = std::move(copy);
    return *this;
}

void EventInterpreterSlot::Make()
{
    // Replaces any interpreter with a fresh, cleared, non-main one at call depth 0.
    Release();
    Game_Interpreter& in = list.emplace_back();
    in.isMain = false;
    in.callDepth = 0;
    in.Clear();
}

void EventInterpreterSlot::Release()
{
    if (list.empty()) return;
    // Destroying the interpreter whose Update is on the stack would free it under that call.
    // Instead it is stopped, and its vector buffer is moved whole into Detached so its address
    // stays valid. The flag then makes Run report false.
    if (runningSlotInterpreter == &list.front()) {
        // Moving the vector keeps the interpreter where it is.
        list.front().StopRun();
        Detached().push_back(std::move(list));
        letGoDuringRun = true;
    }
    list.clear();
}

bool EventInterpreterSlot::Run()
{
    Game_Interpreter& in = list.front();
    // The outer slot and flag are saved and restored, so a run nested inside another slot's run
    // sees only its own release. Only the outermost run empties Detached, because the interpreters
    // kept there may still be on outer frames.
    const Game_Interpreter* outer = std::exchange(runningSlotInterpreter, &in);
    const bool outerLetGo = std::exchange(letGoDuringRun, false);
    // The list must not be empty; Update checks this before calling Run.
    in.Update();
    const bool letGo = letGoDuringRun;
    runningSlotInterpreter = outer;
    letGoDuringRun = outerLetGo;
    if (!outer) Detached().clear();
    return !letGo;
}

// ---- The event ----

Game_Event::Game_Event(int32_t map, const MapEvent& record) : mapId(map), mapEvent(record)
{
    id = record.Id;
    // The event stays passable until Refresh gives it a page. MoveTo with 0 reads the record's X
    // and Y as tiles.
    erased = 0;
    passThrough = 1;
    MoveTo(record.X, record.Y, 0);
    // A record without pages has nothing to shift it.
    if (!record.Pages.empty()) {
        const uint8_t options = record.Pages[0].Route.Flags;
        if (options & START_HALF_TILE_UP) {
            // The half-tile start uses cell 2 × tile − 1: tile Y 5 gives cell 9 instead of 10. The
            // real position jumps straight to rest, so the event does not slide there.
            cellY = Clamp32(2 * int64_t{record.Y} - 1);
            realY = RestY();
        }
        if (options & START_HALF_TILE_LEFT) {
            cellX = Clamp32(2 * int64_t{record.X} - 1);
            realX = RestX();
        }
    }
    Refresh();
}

void Game_Event::Refresh()
{
    // The highest-numbered page whose conditions hold wins; an erased event gets none. Keeping the
    // same page returns early, so its route progress and looks are kept.
    int32_t choice = -1;
    if (!erased) {
        for (size_t i = mapEvent.Pages.size(); i-- > 0;) {
            if (TestPageConditions(mapEvent.Pages[i], id)) {
                choice = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (choice == pageIndex) return;

    // With no page the event becomes invisible, passable, motionless and without a trigger.
    if (choice == -1) {
        pageIndex = -1;
        startFlag = 0;
        chipIndex = -1;
        SetGraphic("");
        SetOverlayGraphic("", 1);
        passThrough = 1;
        moveType = 0;
        trigger = 0;
        commands.clear();
        interpreters.Release();
        return;
    }

    page = mapEvent.Pages[static_cast<size_t>(choice)];
    pageIndex = choice;
    startFlag = 0;
    chipIndex = page.TileGraphic;
    const MoveRoute& r = page.Route;
    // The restart set-up's map update keeps how every event looks and moves.
    if (!KeepEventGraphics) {
        SetGraphic(page.GraphicFile);
        walkAnimation = (r.Flags & FLAG_WALK_ANIMATION) ? 1 : 0;
        stepAnimation = (r.Flags & FLAG_STEP_ANIMATION) ? 1 : 0;
        opacity = page.Opacity;
        blendMode = page.BlendMode;
        moveType = r.MoveType;
        speed = r.Speed;
        frequency = r.Frequency;
        animationSpeed = r.AnimationSpeed;
    }
    // Direction and pattern are set only when the page value differs from the last page's. A
    // route-turned event therefore keeps its facing across pages that share a direction.
    if (pageDirection != page.Direction) {
        direction = pageDirection = page.Direction;
        savedDirection = 0;
    }
    if (pagePattern != page.Pattern) pattern = pagePattern = page.Pattern;
    // A running forced route goes on and hands over to the new page's
    // route at its end.
    if (forcedRouteActive) {
        savedRoute = r;
        savedRouteIndex = 0;
    } else {
        route = r;
        routeIndex = 0;
    }
    // -1 means no fade; a new page cancels any fade.
    fadeRemaining = fadeTotal = -1;
    tallCollision = (r.Flags & FLAG_TALL) ? 1 : 0;
    directionFix = (r.Flags & FLAG_DIRECTION_FIX) ? 1 : 0;
    passThrough = (r.Flags & FLAG_PASS_THROUGH) ? 1 : 0;
    aboveOthers = (r.Flags & FLAG_ABOVE_OTHERS) ? 1 : 0;
    trigger = page.Trigger;
    commands = page.Commands;
    shadowOptionBytes = page.GraphicOptions;
    // Two cells per step when MoveUnit is 1, otherwise one.
    stepSize = BasicGameData.MoveUnit() == 1 ? 2 : 1;

    // The previous page's interpreter is released (detached if it is running now). A new one is
    // made only for a parallel trigger.
    interpreters.Release();
    if (trigger == TRIGGER_PARALLEL) interpreters.Make();

    // Checking here lets a page that appears under the hero start without waiting for a step.
    if (trigger == TRIGGER_EVENT_TOUCH && !MainInterpreterRuns() && HeroStandsInside()) Start();
    if (trigger == TRIGGER_AUTORUN) Start();
}

void Game_Event::Start()
{
    // An empty page, or one that is fading out, never sets the start flag.
    if (!IsEmptyCommandList(commands) && fadeTotal == -1) startFlag = 1;
}

void Game_Event::StartFade(int32_t frames)
{
    // Negative frames count as 0, which hides the event at once; the next Update then erases it.
    const int32_t f = std::max(0, frames);
    fadeStartOpacity = opacity;
    fadeRemaining = fadeTotal = f;
    if (f == 0) opacity = 0;
}

bool Game_Event::Update()
{
    if (fadeTotal != -1 && !erased) {
        // Erasure is checked before the countdown, so it happens on the frame after the remaining
        // count reaches 0. With a FrameStep of 1, start opacity 255 and 30 frames, 15 remaining
        // gives 255 × 15 / 30 = 127.
        if (fadeRemaining < 1) {
            erased = 1;
            Refresh();
        }
        fadeRemaining = Clamp32(int64_t{fadeRemaining} - FrameStep);
        // A total of 0 is treated as 1 so the division is defined.
        const int64_t total = fadeTotal == 0 ? 1 : fadeTotal;
        // The erase's own frame would go below 0 (255 x -1 / 30); an
        // opacity is 0-255 wherever it is read or saved.
        opacity = static_cast<int16_t>(std::clamp<int64_t>(int64_t{fadeStartOpacity} * fadeRemaining / total, 0, 255));
    }

    Game_Character::Update();

    // The event moves on its own only when the move-stop flag is set or no main interpreter runs.
    // It must also have stood still longer than frequency² × 20 frames; frequency 6 needs a stop
    // counter above 720.
    if ((SystemState.moveStopFlag || !MainInterpreterRuns()) &&
        int64_t{frequency} * frequency * 20 < stopCounter) {
        if (moveType == MOVE_CUSTOM) {
            RunPageMoveRoute();
        } else if (moveType == MOVE_RANDOM) {
            // Remainders 0-3 take a random step, 4 steps forward, and 5 stands still, restarting
            // the wait.
            const int32_t r = GenerateRandom(0, 0) % 6;
            if (r <= 3) {
                MoveRandom();
            } else if (r == 4) {
                MoveForward();
            } else {
                stopCounter = 0;
            }
        } else if (moveType == MOVE_APPROACH) {
            // Map sizes are doubled into cells, and the distance is taken across the loop on
            // looping maps. Within 20 cells (|dx| + |dy|) the event mostly approaches the hero;
            // farther away it wanders at random.
            const int64_t dx = WrappedDifference(cellX, Hero.cellX, Clamp32(2 * int64_t{GameMap.GetWidth()}), GameMap.loopX);
            const int64_t dy = WrappedDifference(cellY, Hero.cellY, Clamp32(2 * int64_t{GameMap.GetHeight()}), GameMap.loopY);
            if (std::llabs(dx) + std::llabs(dy) < APPROACH_RANGE) {
                const int32_t r = GenerateRandom(0, 0) % 6;
                if (r <= 3) {
                    MoveTowardPlayer();
                } else if (r == 4) {
                    MoveRandom();
                } else {
                    MoveForward();
                }
            } else {
                MoveRandom();
            }
        }
    }

    // Only when pixel moves this frame ran on both axes. The cell ahead in each direction is
    // checked, but a leftward move with a positive pixel offset checks the cell still overlapped:
    // cellX 10 with offset 2 checks 10, with offset 0 checks 9.
    if (pixelMoveSumX != 0 && pixelMoveSumY != 0) {
        const int64_t tx = pixelMoveSumX > 0 ? int64_t{cellX} + 1 : int64_t{cellX} - 1 + (pixelOffsetX > 0 ? 1 : 0);
        const int64_t ty = pixelMoveSumY > 0 ? int64_t{cellY} + 1 : int64_t{cellY} - 1 + (pixelOffsetY > 0 ? 1 : 0);
        CheckTouchAt(Clamp32(tx), Clamp32(ty));
    }

    WrapArrivedOnLoopingMap();

    CheckAutoTriggers();

    // An idle parallel interpreter restarts the page each frame; none runs during a fade. A slot
    // released mid-run makes Update return false at once, before the per-frame pixel tallies are
    // reset.
    if (!interpreters.empty() && fadeTotal == -1) {
        Game_Interpreter& in = interpreters.front();
        if (!in.IsRunning()) in.StartMapEventPage(GameMap.mapId, id, -1);
        if (!interpreters.Run()) return false;
    }

    // The pixel tallies are cleared so the next frame's touch check sees only that frame's moves.
    movedByPixels = crossedCell = 0;
    pixelMoveSumX = pixelMoveSumY = 0;
    pixelsMovedX = pixelsMovedY = 0;
    return true;
}

int32_t Game_Event::ExtentX() const
{
    // Option bytes 1 and 2 widen the collision box. They count only with an active page and at
    // least three option bytes.
    return pageIndex >= 0 && page.GraphicOptions.size() >= 3 ? page.GraphicOptions[1] : 0;
}

int32_t Game_Event::ExtentY() const
{
    return pageIndex >= 0 && page.GraphicOptions.size() >= 3 ? page.GraphicOptions[2] : 0;
}

void Game_Event::CheckTouchAt(int32_t x, int32_t y)
{
    // Touch means the hero is within the extents plus one cell across and the extents plus its
    // tall row vertically, not jumping, and the event cannot be stood in. With extents 0 and a
    // short hero, hero X 9-11 at Y exactly y touches a cell at (10, y).
    if (MainInterpreterRuns() || trigger != TRIGGER_EVENT_TOUCH) return;
    const int64_t e1 = ExtentX(), e2 = ExtentY(), ht = Hero.tallCollision ? 1 : 0;
    if (Within(Hero.cellY, int64_t{y} - e2 - ht, int64_t{y} + e2 + ht) &&
        Within(Hero.cellX, int64_t{x} - e1 - 1, int64_t{x} + e1 + 1) && jumpCounter <= 0 && !IsOverlappable())
        Start();
}

bool Game_Event::HeroStandsInside()
{
    // This is the same box around the event's own cell, but it needs the event to be overlappable,
    // and a tall event does not reach downward for a tall hero.
    const int64_t e1 = ExtentX(), e2 = ExtentY(), ht = Hero.tallCollision ? 1 : 0;
    const int64_t x = cellX, y = cellY;
    return Within(Hero.cellY, y - e2 - ht, y + e2 + (tallCollision ? 0 : ht)) &&
           Within(Hero.cellX, x - e1 - 1, x + e1 + 1) && jumpCounter <= 0 && IsOverlappable();
}

void Game_Event::CheckAutoTriggers()
{
    if (trigger == TRIGGER_EVENT_TOUCH && !MainInterpreterRuns() && HeroStandsInside()) Start();
    if (trigger == TRIGGER_AUTORUN) Start();
}

void Game_Event::StepWithTouch(int32_t d, bool turnIfBlocked)
{
    // Touch is checked at the target cell before the step whenever the step is blocked or the
    // event has extents. With a step size of 2, direction 6 from cellX 4 checks cellX 6.
    if (!CanStep(cellX, cellY, d) || HasExtents()) {
        const int64_t s = stepSize;
        CheckTouchAt(Clamp32(cellX + DeltaX(d) * s), Clamp32(cellY + DeltaY(d) * s));
    }
    PlainStep(*this, d, turnIfBlocked);
}

void Game_Event::TouchStep(Game_Character& c, int32_t d, bool turnIfBlocked)
{
    // Only events hand this stepper to the shared movements.
    static_cast<Game_Event&>(c).StepWithTouch(d, turnIfBlocked);
}

void Game_Event::StepDown(bool f) { StepWithTouch(2, f); }
void Game_Event::StepLeft(bool f) { StepWithTouch(4, f); }
void Game_Event::StepRight(bool f) { StepWithTouch(6, f); }
void Game_Event::StepUp(bool f) { StepWithTouch(8, f); }
void Game_Event::StepLowerLeft(bool f) { StepWithTouch(1, f); }
void Game_Event::StepLowerRight(bool f) { StepWithTouch(3, f); }
void Game_Event::StepUpperLeft(bool f) { StepWithTouch(7, f); }
void Game_Event::StepUpperRight(bool f) { StepWithTouch(9, f); }
// These overrides route random, approach and forward moves and the page's own route through
// TouchStep, so each of their steps can start the event.
void Game_Event::MoveRandom() { MoveRandomWith(TouchStep); }
void Game_Event::MoveTowardPlayer() { StepTowardWith(Hero.cellX, Hero.cellY, TouchStep); }
void Game_Event::MoveForward() { MoveForwardWith(TouchStep); }
void Game_Event::RunPageMoveRoute() { RunRoute(true, TouchStep); }
