#pragma once
// Map events for fixtures, written in code: pages with their trigger,
// script, move route and appearance conditions, and the routes' steps.
#include <cstdint>
#include <vector>

#include "data/map_data.h"
#include "data/move_route.h"
#include "tools/gamekit/test_game.h"

namespace gamekit {

// Move route option byte 5 bit: the move-route command waits for the route.
inline constexpr uint8_t ROUTE_WAIT_OPTION = 0x04;

MoveCommand RouteStep(uint8_t code, std::vector<int32_t> arguments = {});

struct RouteSettings {
    uint8_t moveType = 1;
    uint8_t animationSpeed = 3;
    uint8_t speed = 3;
    uint8_t frequency = 0;
    uint8_t flags = 0x03;
    // Bit 0 repeat, bit 1 skip a step that cannot start, bit 2 wait.
    uint8_t options = 0;
};
MoveRoute MakeRoute(std::vector<MoveCommand> steps, const RouteSettings& settings = {});

// A page with trigger `trigger` (0 action button, 1 autorun, 2 parallel,
// 3 hero touch, 4 event touch), the script and the route.
EventPage MakePage(uint8_t trigger, const std::vector<Cmd>& script = {}, const MoveRoute& route = MakeRoute({}, {0}));
// Condition `slot` (0-3) of the page: `left` (operator `op`) `right`, with
// the operators of the page conditions (0 >, 1 >=, 2 =, 3 <=, 4 <, 5 !=).
void SetPageCondition(EventPage& page, int slot, int32_t left, int op, int32_t right);

MapEvent MakeMapEvent(int32_t id, int32_t x, int32_t y, std::vector<EventPage> pages);

// The move-route command (201) for character `who` with `route`.
EventCommand MoveRouteCommand(int32_t who, const MoveRoute& route);

} // namespace gamekit
