// The move-route runner shared by forced routes, the hero's own route and
// map events' page routes: settings run on in the same frame, a movement
// or a turn ends the frame.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "core/error_message.h"
#include "core/random.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "data/move_route.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"
#include "map/game_character.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"
#include "sound/sound_manager.h"

namespace {

constexpr int32_t RUNNING_EVENT_FIELD_BASE = 9100000;
constexpr int32_t GRAPHIC_TYPE = 8;
constexpr int SOUND_EFFECT = 2;
// From this data version the pattern codes also change the shown pattern.
constexpr int16_t PATTERN_NOW_VERSION = 306;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool InRange(int32_t n, int32_t first, int32_t last) { return n >= first && n <= last; }

// A movement ends the frame whether or not it succeeds; a turn also ends it, after advancing.
bool IsMovement(uint8_t code) { return code <= 7 || (code >= 16 && code <= 21) || code == 53 || code == 54; }
bool IsTurn(uint8_t code) { return (code >= 8 && code <= 15) || (code >= 22 && code <= 27); }

// Arguments name the moving character's own self variables and fields
// through the "this event" ranges; the hero and its followers have none.
int32_t RewriteArgument(int32_t n, const Game_Character& c, bool ownSelfVariablesForbidden)
{
    if (InRange(n, RUNNING_MAP_SELF_FIRST, RUNNING_MAP_SELF_LAST)) {
        if (ownSelfVariablesForbidden) {
            ShowErrorMessage(GetSystemMessage("[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。"),
                             FormatProcessingPoint(), "");
            return 0;
        }
        // Points to the character's own block by its id, keeping n's offset within a block.
        return Clamp32(MAP_SELF_FIRST + int64_t{c.id} * MAP_SELF_SLOTS + n % MAP_SELF_SLOTS);
    }
    if (InRange(n, RUNNING_EVENT_FIELD_FIRST, RUNNING_EVENT_FIELD_LAST))
        return Clamp32(RUNNING_EVENT_FIELD_BASE + int64_t{c.id} * EVENT_FIELD_SLOTS + n % EVENT_FIELD_SLOTS);
    // The common-self range is always refused, with an error message and 0 as the result.
    if (InRange(n, RUNNING_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_LAST)) {
        ShowErrorMessage(GetSystemMessage("[動作指定]ではコモンセルフ変数を利用できません。"), FormatProcessingPoint(), "");
        return 0;
    }
    // Numbers outside the rewritten ranges pass through unchanged.
    return n;
}

int32_t RandomDraw() { return GenerateRandom(0, 0); }

// Codes 12-15 (and the diagonal results of code 25): the diagonal with
// eight-direction facing, else the side or the vertical the character
// turns to from its facing.
int32_t DiagonalTurn(const Game_Character& c, uint8_t code)
{
    switch (code) {
    // Without eight-direction facing, code 12 facing right turns left (4); otherwise it turns down
    // (2).
    case 12: return c.eightDirectionFacing ? 1 : (c.direction == 6 ? 4 : 2);
    case 13: return c.eightDirectionFacing ? 3 : (c.direction == 4 ? 6 : 2);
    case 14: return c.eightDirectionFacing ? 7 : (c.direction == 6 ? 4 : 8);
    default: return c.eightDirectionFacing ? 9 : (c.direction == 4 ? 6 : 8);
    }
}

} // namespace

void Game_Character::SetMoveRoute(const MoveRoute& given)
{
    // The character's own route is saved only when none is held, so a forced route started during
    // another keeps the first saved route.
    if (savedRoute.Commands.empty()) {
        savedRoute = route;
        savedRouteIndex = routeIndex;
    }
    route = given;
    forcedRouteActive = 1;
    routeIndex = 0;
    savedDirection = 0;
    waitCounter = 0;
    // The first command runs in the same frame.
    RunMoveRoute();
}

void Game_Character::RunMoveRoute() { RunRoute(false, PlainStep); }

void Game_Character::RunRoute(bool pageRoute, Stepper step)
{
    // Routes run without waiting for the character to stop while the game
    // asks for immediate routes (special value 50).
    const bool immediate = !pageRoute && SystemState.moveRouteOption != 0;
    // A jumping or moving character waits, unless routes are immediate.
    if (!immediate && (jumpCounter > 0 || IsMoving())) return;
    // Self variables are refused only on the hero's and followers' own routes, never on page
    // routes.
    const bool selfVariablesForbidden = !pageRoute && (isHero || isFollower);

    for (;;) {
        // A wait set by code 47 stops the run before the next command.
        if (waitCounter > 0) return;
        const int64_t count = static_cast<int64_t>(route.Commands.size());
        // An index the route cannot hold (a damaged save, a route past
        // 32767 steps) counts as its end rather than reading outside it.
        if (routeIndex < 0 || routeIndex >= count) {
            // A repeating route returns after rewinding, so its first command runs next frame.
            if (route.Options & MOVE_ROUTE_REPEAT) {
                routeIndex = 0;
            } else {
                // A finished forced route restores the saved route's settings, commands and index.
                // Clearing the saved commands lets the next SetMoveRoute save again.
                if (forcedRouteActive) {
                    forcedRouteActive = 0;
                    route.MoveType = savedRoute.MoveType;
                    route.AnimationSpeed = savedRoute.AnimationSpeed;
                    route.Speed = savedRoute.Speed;
                    route.Frequency = savedRoute.Frequency;
                    route.Flags = savedRoute.Flags;
                    route.Options = savedRoute.Options;
                    route.Commands = std::move(savedRoute.Commands);
                    routeIndex = savedRouteIndex;
                    savedRoute.Commands.clear();
                }
                stopCounter = 0;
            }
            return;
        }

        // Arguments are rewritten on a copy, so the stored route keeps its original numbers.
        MoveCommand command = route.Commands[static_cast<size_t>(routeIndex)];
        for (int32_t& a : command.Arguments) a = RewriteArgument(a, *this, selfVariablesForbidden);
        const auto arg = [&](size_t i) { return i < command.Arguments.size() ? command.Arguments[i] : 0; };
        const auto value = [&](size_t i) { return Variables.GetVariable(arg(i)); };
        // Literals are truncated to 16 bits.
        const auto literal = [&](size_t i) { return static_cast<int16_t>(arg(i)); };
        const uint8_t code = command.Code;

        if (IsMovement(code)) {
            switch (code) {
            case 0: step(*this, 2, true); break;
            case 1: step(*this, 4, true); break;
            case 2: step(*this, 6, true); break;
            case 3: step(*this, 8, true); break;
            case 4: step(*this, 1, true); break;
            case 5: step(*this, 3, true); break;
            case 6: step(*this, 7, true); break;
            case 7: step(*this, 9, true); break;
            case 16: MoveRandomWith(step); break;
            case 17: StepTowardWith(Hero.cellX, Hero.cellY, step); break;
            case 18: MoveAwayFromPlayer(); break;
            case 19: MoveForwardWith(step); break;
            case 20: MoveBackward(); break;
            case 21: Jump(value(0), value(1)); break;
            case 53: MoveTowardTarget(true, value(0), 0); break;
            default: MoveTowardTarget(false, value(0), value(1)); break;
            }
            // With skip-blocked, a failed step is passed over; otherwise it is retried next frame.
            // A jump counts as done.
            if (route.Options & MOVE_ROUTE_SKIP_BLOCKED) {
                ++routeIndex;
            } else if (IsMoving()) {
                moving = 1;
                ++routeIndex;
            } else {
                moving = 0;
                if (jumpCounter > 0) ++routeIndex;
            }
            return;
        }

        if (IsTurn(code)) {
            switch (code) {
            case 8: TurnTo(2); break;
            case 9: TurnTo(4); break;
            case 10: TurnTo(6); break;
            case 11: TurnTo(8); break;
            case 22: TurnRight(); break;
            case 23: TurnLeft(); break;
            case 24:
                if (RandomDraw() & 1) {
                    TurnLeft();
                } else {
                    TurnRight();
                }
                break;
            case 25: {
                static constexpr int32_t FACINGS[4] = {8, 6, 4, 2};
                const int setting = BasicGameData.MoveDirections();
                if (setting == 8) {
                    // Results 0-3 are the straight facings and 4-7 map to codes 12-15, so r = 5
                    // acts as code 13.
                    const int32_t r = RandomDraw() & 7;
                    TurnTo(r < 4 ? FACINGS[r] : DiagonalTurn(*this, static_cast<uint8_t>(12 + r - 4)));
                } else if (setting == 4) {
                    TurnTo(FACINGS[RandomDraw() & 3]);
                }
                break;
            }
            case 26: TurnTowardPlayer(); break;
            case 27: TurnAwayFromPlayer(); break;
            default: TurnTo(DiagonalTurn(*this, code)); break;
            }
            ++routeIndex;
            return;
        }

        switch (code) {
        case 28:
            Variables.SetVariable(arg(0), value(1));
            // Any variable change by a route flags an event refresh.
            EventRefreshPending = 1;
            break;
        case 29: speed = literal(0); break;
        case 30: frequency = literal(0); break;
        case 31: animationSpeed = literal(0); break;
        case 32: stepAnimation = 1; break;
        case 33: stepAnimation = 0; break;
        case 34: walkAnimation = 1; break;
        case 35: walkAnimation = 0; break;
        case 36: directionFix = 1; break;
        case 37: directionFix = 0; break;
        case 38: passThrough = 1; break;
        case 39: passThrough = 0; break;
        case 40: aboveOthers = 1; break;
        case 41: aboveOthers = 0; break;
        case 44: SetGraphic(SystemDatabase.GetString(GRAPHIC_TYPE, value(0), 0)); break;
        // Opacity is held to 0-255 whatever the variable holds.
        case 45: opacity = static_cast<int16_t>(std::clamp(value(0), 0, 255)); break;
        case 46: MainSoundManager.Play(SOUND_EFFECT, value(0), 1, 0, -1); break;
        case 47: waitCounter = value(0); break;
        case 48: stepSize = 1; break;
        case 49: stepSize = 2; break;
        case 50:
        case 51:
        case 52:
        case 56:
        case 57: {
            // Codes 50, 51 and 52 give patterns 0, 1 and 2; codes 56 and 57 give 3 and 4.
            const int16_t p = static_cast<int16_t>(code <= 52 ? code - 50 : code - 53);
            pagePattern = p;
            if (BasicGameData.DataVersion() >= PATTERN_NOW_VERSION) pattern = p;
            break;
        }
        case 55:
            // Adds the variable named by the second argument to the first, clamped to int32.
            Variables.SetVariable(arg(0), Clamp32(int64_t{value(0)} + value(1)));
            EventRefreshPending = 1;
            break;
        case 58: heightOffset = value(0); break;
        // Codes without a case here only advance the index.
        default: break;
        }
        // Settings advance and the loop continues, so several can run in one frame before a
        // movement or turn.
        ++routeIndex;
    }
}
