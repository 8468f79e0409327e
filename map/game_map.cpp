// Placeholder: see the header.
#include "map/game_map.h"

#include "picture/display_state.h"

Game_Map GameMap;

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

void Game_Map::Update() { Display.FrameCommandCount = 0; }

void Game_Map::ReloadLayers(int) {}
