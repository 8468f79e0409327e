// Erase event (173) and move route (201): the fading and the walking are
// the map events' and characters' own; these commands only start them.
#include <cstdint>

#include "core/error_message.h"
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/reference_numbers.h"
#include "interpreter/game_interpreter.h"
#include "map/game_event.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"

namespace {

// From this data version a route's operands are read when it is given.
constexpr int16_t RESOLVED_ROUTE_VERSION = 230;
constexpr uint8_t ROUTE_WAIT = 0x04;

} // namespace

// Never done: the event goes on (if at all) with its next command in the
// next frame, so the erased event's run always ends its frame here.
bool Game_Interpreter::CommandEraseEvent()
{
    if (Arg(1) >= 0) {
        if (Game_Event* event = GameMap.FindEvent(ReadOperand(Arg(1)))) event->StartFade(ReadOperand(Arg(2)));
        pc += 1;
        return false;
    }
    if (mapEventId < 0) {
        if (commonEventId >= 0 && static_cast<size_t>(commonEventId) < CommonEventList.size()) {
            ShowErrorMessage(GetSystemMessage("【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。"),
                             FormatProcessingPoint(), "");
        }
        pc += 1;
        return false;
    }
    // Started on another map: its event is not on this one.
    if (mapId != GameMap.mapId) {
        CommandEndEvent();
        return false;
    }
    const int32_t fade = ReadOperand(Arg(2));
    if (Game_Event* event = GameMap.FindEvent(mapEventId)) event->StartFade(fade);
    CommandEndEvent();
    if (isMain && callDepth == 0) StartNextEvent();
    return false;
}

bool Game_Interpreter::CommandMoveRoute()
{
    Game_Character* character = GetCharacter(Arg(1));
    const EventCommand* command = CurrentCommand();
    if (!character || !command || command->Routes.empty()) return true;
    MoveRoute route = command->Routes.front();
    if (route.Options & ROUTE_WAIT) waitCharacter = Arg(1);

    if (BasicGameData.DataVersion() >= RESOLVED_ROUTE_VERSION) {
        // Self-variable operands name the moving character's own. The hero
        // and its followers have none: theirs stay as written, so the route
        // reports them as it walks instead of reading a stranger's.
        const int32_t ownEvent = mapEventId;
        mapEventId = character->id;
        const bool ownSelfVariables = character->id >= 0;
        for (MoveCommand& step : route.Commands) {
            for (size_t i = 0; i < step.Arguments.size(); ++i) {
                if (i == 0 && (step.Code == 28 || step.Code == 55)) continue;
                int32_t& a = step.Arguments[i];
                if (!ownSelfVariables && a >= RUNNING_MAP_SELF_FIRST && a <= RUNNING_MAP_SELF_LAST) continue;
                a = ReadOperand(a);
            }
        }
        mapEventId = ownEvent;
    }
    character->SetMoveRoute(route);
    // ImmediateRoutes: routes run without waiting for the character to stop.
    if (SystemState.moveRouteOption != 0) character->RunMoveRoute();
    return true;
}
