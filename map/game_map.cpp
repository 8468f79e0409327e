// Placeholder: see the header.
#include "map/game_map.h"

#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"

void Game_Map::Setup(int id)
{
    Clear();
    mapId = id;
}

void Game_Map::Clear()
{
    events.clear();
    parallelCommonEvents.clear();
}

void Game_Map::Update() { CommandCounter = 0; }

Game_Event* Game_Map::FindEvent(int32_t id)
{
    for (auto& event : events)
        if (event.id == id) return &event;
    return nullptr;
}

MapEvent* Game_Map::FindEventRecord(int32_t id)
{
    const int32_t index = data.FindEventIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= data.Events.size()) return nullptr;
    return &data.Events[static_cast<size_t>(index)];
}

std::vector<EventCommand>* Game_Event::CurrentCommands()
{
    MapEvent* record = GameMap.FindEventRecord(id);
    if (!record || activePage < 0 || static_cast<size_t>(activePage) >= record->Pages.size()) return nullptr;
    return &record->Pages[static_cast<size_t>(activePage)].Commands;
}

void Game_Map::ReloadLayers(int) {}
