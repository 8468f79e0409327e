#pragma once
// Placeholder of the hero with its five followers. The map and characters
// issue replaces this file in place.
#include <vector>

#include "map/game_character.h"

class Game_Player : public Game_Character {
public:
    static constexpr int FOLLOWER_COUNT = 5;

    Game_Player() : followers(FOLLOWER_COUNT) {}
    // First flag: input, steps and triggers; second: movement, animation
    // and camera.
    void Update(bool inputPart, bool motionPart);
    void GatherFollowers() {}

    std::vector<Game_Character> followers;
};

extern Game_Player& Hero;
