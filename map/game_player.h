#pragma once
// The hero with its five followers.
#include <vector>

#include "map/game_character.h"

class Game_Player : public Game_Character {
public:
    static constexpr int FOLLOWER_COUNT = 5;

    Game_Player();
    // First flag: input, steps and triggers; second: movement, animation
    // and camera.
    void Update(bool inputPart, bool motionPart);
    void GatherFollowers() {}

    std::vector<Game_Character> followers;
};

extern Game_Player& Hero;
