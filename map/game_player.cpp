#include "map/game_player.h"

#include <cstdint>

#include "picture/game_system_state.h"

Game_Player::Game_Player() : followers(FOLLOWER_COUNT)
{
    id = -2;
    isHero = 1;
    for (size_t i = 0; i < followers.size(); ++i) {
        followers[i].id = -3 - static_cast<int32_t>(i);
        followers[i].isFollower = 1;
    }
}

// The walk, triggers and camera arrive with the hero; until then the hero
// and its followers animate and slide, and the hero walks its routes.
void Game_Player::Update(bool, bool motionPart)
{
    if (!motionPart) return;
    Game_Character::Update();
    for (Game_Character& follower : followers) follower.Update();
    const bool eventRuns = SystemState.mainInterpreter.IsRunning();
    if ((SystemState.moveStopFlag || !eventRuns) && int64_t{frequency} * frequency * 20 < stopCounter && moveType == 1)
        RunMoveRoute();
    if (forcedRouteActive) RunMoveRoute();
}
