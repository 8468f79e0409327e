// Placeholder: see the header.
#include "map/game_player.h"

Game_Player Hero;

void Game_Player::Update(bool, bool) {}
