#pragma once
// The hero with its five followers: steered by the player, it starts map
// events by walking onto them, bumping into them or pressing the action
// button in front of them, moves the view as it walks, wraps around
// looping maps and leaves a trail its followers walk along.
#include <array>
#include <cstdint>
#include <vector>

#include "map/game_character.h"

class Game_Player : public Game_Character {
public:
    static constexpr int FOLLOWER_COUNT = 5;
    // Flags of the trigger tables, indexed by trigger 0-4.
    using TriggerTable = std::array<uint8_t, 5>;

    Game_Player();
    void Refresh() override;
    // First flag: input, action button; second: movement, followers,
    // camera, routes and the touches of the step.
    void Update(bool inputPart, bool motionPart);

    // Each reports true when a matching event was found, started or not.
    bool CheckEventTriggerHere(const TriggerTable& table);
    bool CheckEventTriggerThere(const TriggerTable& table);
    // Touch triggers at cell (x, y); `type` is the numpad direction of a
    // pixel move, 0 for a step.
    bool CheckEventTriggerTouch(int32_t x, int32_t y, int32_t type);

    void RecordTrailStep(int32_t direction) override;
    // Every follower onto the hero, the trail refilled with standing.
    void GatherFollowers();
    void UpdateFollowers();
    // The view follows the hero's move from real position (fromX, fromY)
    // when the hero has passed the follow line in its direction.
    void FollowWithCamera(int32_t fromX, int32_t fromY);

    uint8_t cellChanged = 0;
    // The followers repeat the hero's latest step instead of the trail.
    uint8_t inStep = 0;
    int32_t storedStepDirection = 0;

    // The hero's block of a save file: its record, the followers', the
    // trail. A block of more or fewer followers is read whole; the hero
    // keeps five (extra records dropped, missing ones fresh).
    bool WriteSave(SaveBuffer& out) const;
    bool ReadSave(SaveBuffer& in);
    std::vector<Game_Character> followers;

private:
    void UpdateInput();
    void StepByInput(int32_t direction);
    void WrapOnLoopingMap();
};

extern Game_Player& Hero;
