#pragma once
// The hero with its five followers.
#include <cstdint>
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

    // The hero's block of a save file: its record, the followers', the
    // trail. A block of more or fewer followers is read whole; the hero
    // keeps five (extra records dropped, missing ones fresh).
    bool WriteSave(SaveBuffer& out) const;
    bool ReadSave(SaveBuffer& in);

    // The party moves in step: the followers repeat the hero's last step.
    uint8_t inStepFlag = 0;

    std::vector<Game_Character> followers;
};

extern Game_Player& Hero;
