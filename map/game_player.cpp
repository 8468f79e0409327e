// Placeholder: see the header.
#include "map/game_player.h"

void Game_Player::Update(bool, bool) {}
