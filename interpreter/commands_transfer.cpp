// The transfer command (130): a map event, a follower or the running event
// is placed at once; the hero's transfer is booked for the frame loop,
// which performs it after the interpreters of the same frame.
#include <algorithm>
#include <cstdint>

#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "map/game_character.h"
#include "map/game_map.h"
#include "picture/display_state.h"

namespace {

// Literals of argument 1. Through a variable the values follow the
// character lookup instead (-2 the hero, -1 the running event): games rely
// on both meanings.
constexpr int32_t LITERAL_HERO = -1;
constexpr int32_t LITERAL_THIS_EVENT = -2;
constexpr int32_t REGISTERED_POSITION = -10001;
constexpr int32_t VARIABLE_HERO = -2;
constexpr int32_t THIS_EVENT = -1;
constexpr int32_t NOBODY_AT_OR_BELOW = -1000;
constexpr int32_t KEEP_MAP = -1;
// System database type of the registered positions: map, x, y in tiles.
constexpr int32_t REGISTERED_POSITIONS_TYPE = 7;
constexpr int32_t ARGUMENTS_WITH_OPTIONS = 6;
constexpr int32_t TRANSITION_ONCE = 1;
constexpr int32_t TRANSITION_TWICE = 2;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

bool Game_Interpreter::CommandTransfer()
{
    const bool hasOptions = ArgCount() >= ARGUMENTS_WITH_OPTIONS;
    const int32_t options = hasOptions ? Arg(5) : 0;
    const int32_t who = Arg(1);

    // A second hero transfer waits until the first is performed, and none
    // is booked while a transition plays.
    const auto canBook = [] { return !Display.TransferRequested && !Display.transitionRunning; };
    const auto bookHero = [&](bool currentMap) {
        Display.TransferRequested = 1;
        Display.TransferMapId = (currentMap || Arg(4) == KEEP_MAP) ? GameMap.mapId : ReadOperand(Arg(4));
        const int64_t unit = 2 - (options & 1);
        Display.TransferX = Clamp32(ReadOperand(Arg(2)) * unit);
        Display.TransferY = Clamp32(ReadOperand(Arg(3)) * unit);
    };

    if (who == REGISTERED_POSITION) {
        if (!canBook()) return false;
        Display.TransferRequested = 1;
        const int32_t row = ReadOperand(Arg(2));
        const auto item = [&](int32_t n) { return ReadOperand(SystemDatabase.GetNumber(REGISTERED_POSITIONS_TYPE, row, n)); };
        Display.TransferMapId = item(0);
        Display.TransferX = Clamp32(int64_t{item(1)} * 2);
        Display.TransferY = Clamp32(int64_t{item(2)} * 2);
        waitFrames = 1;
    } else if (who == LITERAL_HERO) {
        if (!canBook()) return false;
        bookHero(false);
        waitFrames = 1;
    } else {
        Game_Character* character = nullptr;
        if (who == LITERAL_THIS_EVENT) {
            character = CharacterById(THIS_EVENT);
        } else {
            // Read once: the value chooses, and names the character itself.
            const int32_t v = ReadOperand(who);
            if (v <= NOBODY_AT_OR_BELOW) return true;
            if (v == VARIABLE_HERO) {
                if (!canBook()) return false;
                bookHero(true);
                waitFrames = 1;
            } else {
                character = CharacterById(v);
                if (!character) return true;
            }
        }
        if (who == LITERAL_THIS_EVENT && !character) return true;
        if (character) character->MoveTo(ReadOperand(Arg(2)), ReadOperand(Arg(3)), options & 1);
    }

    if (!hasOptions) return true;
    const int32_t kind = (options >> 4) & 0xF;
    if ((kind == TRANSITION_ONCE || kind == TRANSITION_TWICE) && !Display.MessageWindowBusy &&
        !Display.transitionRunning) {
        // The second run is marked only when the first really starts: a
        // mark left behind would make some later transition play twice.
        if (kind == TRANSITION_TWICE) Display.transitionTwoPhase = 1;
        // The transition runs over the screen being left, not over what an
        // earlier transition captured.
        Display.CaptureTransitionScreen();
        Display.StartTransition();
    }
    return true;
}
