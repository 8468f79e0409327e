/*
 * Builds map-event pieces in memory from plain values. RouteStep makes one step, MakeRoute copies
 * RouteSettings and the steps into a MoveRoute, MakePage wraps a converted script and a route in a
 * page, MakeMapEvent gathers pages at a tile, and MoveRouteCommand puts a route into command 201.
 */
#include "tools/gamekit/event_pages.h"

#include <utility>

namespace gamekit {

MoveCommand RouteStep(uint8_t code, std::vector<int32_t> arguments)
{
    MoveCommand step;
    step.Code = code;
    step.Arguments = std::move(arguments);
    return step;
}

MoveRoute MakeRoute(std::vector<MoveCommand> steps, const RouteSettings& settings)
{
    MoveRoute route;
    route.MoveType = settings.moveType;
    route.AnimationSpeed = settings.animationSpeed;
    route.Speed = settings.speed;
    route.Frequency = settings.frequency;
    route.Flags = settings.flags;
    route.Options = settings.options;
    route.Commands = std::move(steps);
    return route;
}

EventPage MakePage(uint8_t trigger, const std::vector<Cmd>& script, const MoveRoute& route)
{
    EventPage page;
    page.Trigger = trigger;
    page.Commands = MakeCommands(script);
    // The count is taken from the list MakeCommands produced, so the stored count matches the
    // commands written.
    page.CommandCount = static_cast<int32_t>(page.Commands.size());
    page.Route = route;
    return page;
}

void SetPageCondition(EventPage& page, int slot, int32_t left, int op, int32_t right)
{
    const auto s = static_cast<size_t>(slot);
    // Bit 0 marks the slot as in use and the operator sits in the high nibble: op 2 (=) gives
    // 0x21. The slot indexes the arrays unchecked.
    page.ConditionFlags[s] = static_cast<uint8_t>(0x01 | (op << 4));
    page.ConditionLeft[s] = left;
    page.ConditionRight[s] = right;
}

MapEvent MakeMapEvent(int32_t id, int32_t x, int32_t y, std::vector<EventPage> pages)
{
    MapEvent event;
    event.Id = id;
    event.X = x;
    event.Y = y;
    // The count is read before the move, which leaves `pages` empty.
    event.PageCount = static_cast<int32_t>(pages.size());
    event.Pages = std::move(pages);
    return event;
}

EventCommand MoveRouteCommand(int32_t who, const MoveRoute& route)
{
    EventCommand command;
    command.Numbers = {201, who};
    command.Routes = {route};
    return command;
}

} // namespace gamekit
