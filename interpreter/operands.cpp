// The interpreter's access to variables: self-variable numbers relative to
// the running event become absolute, the interpreter's map goes to the
// store with every access, and watched writes are traced.
#include "interpreter/operands.h"

#include "core/debug_log.h"
#include "core/error_message.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"
#include "files/encoding.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "messages/system_message.h"

namespace {

// Character ids read from an operand: -2 the hero, -1 the running map event, -3 down to -7 the
// follower slots 0 to 4.
constexpr int32_t HERO = -2;
constexpr int32_t THIS_EVENT = -1;
constexpr int32_t FIRST_FOLLOWER = -3;
constexpr int32_t LAST_FOLLOWER = -7;

bool InRange(int32_t n, int32_t first, int32_t last) { return n >= first && n <= last; }

} // namespace

int32_t AbsoluteIntReference(int32_t n, int32_t mapEventId, int32_t commonEventId)
{
    // Only integer references remap the running map event's self range; every other number goes on
    // to the rules shared with strings.
    if (InRange(n, RUNNING_MAP_SELF_FIRST, RUNNING_MAP_SELF_LAST)) return MapSelfVariable(mapEventId, n % MAP_SELF_SLOTS);
    return AbsoluteStringReference(n, mapEventId, commonEventId);
}

int32_t AbsoluteStringReference(int32_t n, int32_t mapEventId, int32_t commonEventId)
{
    if (InRange(n, RUNNING_COMMON_SELF_FIRST, RUNNING_COMMON_SELF_LAST))
        return CommonSelfVariable(commonEventId, n % COMMON_SELF_SLOTS);
    if (InRange(n, RUNNING_EVENT_FIELD_FIRST, RUNNING_EVENT_FIELD_LAST))
        return CharacterField(mapEventId, n % EVENT_FIELD_SLOTS);
    return n;
}

int32_t Game_Interpreter::ReadOperand(int32_t n)
{
    // Numbers below the first self-variable range are literals and return without touching the
    // store; string reads have no such shortcut.
    if (n < MAP_SELF_FIRST) return n;
    const int32_t absolute = AbsoluteIntReference(n, mapEventId, commonEventId);
    // Set right before each access, so a map left in the store by another interpreter's call is
    // never used.
    Variables.mapOverride = mapId;
    return Variables.GetVariable(absolute);
}

std::string Game_Interpreter::ReadStringOperand(int32_t n)
{
    const int32_t absolute = AbsoluteStringReference(n, mapEventId, commonEventId);
    Variables.mapOverride = mapId;
    return Variables.GetStringVariable(absolute);
}

void Game_Interpreter::WriteVariable(int32_t n, int32_t value)
{
    // With no calling map event there is no self variable to write: an error is shown and nothing
    // is stored or traced.
    if (InRange(n, RUNNING_MAP_SELF_FIRST, RUNNING_MAP_SELF_LAST) && mapEventId == -1) {
        ShowErrorMessage(
            FormatSystemMessage("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d", n),
            FormatProcessingPoint(), "");
        return;
    }
    const int32_t absolute = AbsoluteIntReference(n, mapEventId, commonEventId);
    // Traced under the absolute number, so watched ids must be absolute numbers too.
    TraceWrite(absolute, std::to_string(value));
    Variables.mapOverride = mapId;
    Variables.SetVariable(absolute, value);
}

void Game_Interpreter::WriteStringVariable(int32_t n, const std::string& value)
{
    const int32_t absolute = AbsoluteStringReference(n, mapEventId, commonEventId);
    TraceWrite(absolute, value);
    Variables.mapOverride = mapId;
    Variables.SetStringVariable(absolute, nullptr, value);
}

void Game_Interpreter::TraceWrite(int32_t absolute, const std::string& valueText)
{
    // Cheap checks first: nothing is formatted unless the debug window is open and some id is
    // watched.
    if (DebugWindowOpen < 1 || ValWatchIds.empty()) return;
    if (!ValWatchIds.contains(absolute)) return;
    std::string text = FormatSystemMessage("# ValWatch=>  %d = %s", absolute, valueText);
    text += "\r\n    ";
    text += RunningLocationText();
    // The UTF-8 text is converted to the game locale's code page before it joins the log; the flag
    // then marks the log as changed.
    DebugLogText += Utf8ToCodePage(text.c_str(), std::string(GameLocaleName()));
    DebugLogText += "\r\n";
    DebugLogTextChanged = 1;
}

// The operand is read as a variable, so a self variable can hold the character id.
Game_Character* Game_Interpreter::GetCharacter(int32_t operand) { return CharacterById(ReadOperand(operand)); }

Game_Character* Game_Interpreter::CharacterById(int32_t v)
{
    if (v == HERO) return &Hero;
    if (v <= FIRST_FOLLOWER && v >= LAST_FOLLOWER) {
        // Slot is -3 - v, e.g. v = -5 gives slot 2; a slot past the current followers gives null.
        const size_t slot = static_cast<size_t>(FIRST_FOLLOWER - v);
        return slot < Hero.followers.size() ? &Hero.followers[slot] : nullptr;
    }
    // In a common event with no calling map event, -1 names nobody.
    if (v == THIS_EVENT) return mapEventId == -1 ? nullptr : GameMap.FindEvent(mapEventId);
    if (v >= 0) return GameMap.FindEvent(v);
    // Below the last follower slot there is nothing to name.
    return nullptr;
}
