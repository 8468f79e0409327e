#include "map/tilemap.h"

Tilemap* SceneTilemap = nullptr;
