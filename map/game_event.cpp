#include "map/game_event.h"

#include "map/game_map.h"

namespace {

constexpr uint8_t START_HALF_TILE_UP = 0x40;
constexpr uint8_t START_HALF_TILE_LEFT = 0x80;

} // namespace

Game_Event::Game_Event() { passThrough = 1; }

Game_Event::Game_Event(int32_t map, const MapEvent& record) : mapId(map)
{
    id = record.Id;
    passThrough = 1;
    MoveTo(record.X, record.Y, 0);
    if (record.Pages.empty()) return;
    const uint8_t options = record.Pages[0].Route.Flags;
    if (options & START_HALF_TILE_UP) {
        cellY = static_cast<int32_t>(2 * int64_t{record.Y} - 1);
        realY = RestY();
    }
    if (options & START_HALF_TILE_LEFT) {
        cellX = static_cast<int32_t>(2 * int64_t{record.X} - 1);
        realX = RestX();
    }
}

void Game_Event::Update() { Game_Character::Update(); }

std::vector<EventCommand>* Game_Event::CurrentCommands()
{
    MapEvent* record = GameMap.FindEventRecord(id);
    if (!record || activePage < 0 || static_cast<size_t>(activePage) >= record->Pages.size()) return nullptr;
    return &record->Pages[static_cast<size_t>(activePage)].Commands;
}
