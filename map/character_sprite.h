#pragma once
// Placeholder of the drawing state of one character. The map and
// characters issue replaces this file in place.
#include <cstdint>
#include <string>

#include "map/game_character.h"

class CharacterSprite {
public:
    CharacterSprite() = default;
    explicit CharacterSprite(Game_Character* character) : character_(character) {}
    void Draw() {}
    void LoadGraphic()
    {
        ++loadGraphicCount;
    }
    Game_Character* Character() const { return character_; }

    int loadGraphicCount = 0;
    // Columns of the character's image, and the cell drawn now.
    int32_t imageColumns = 0;
    int32_t drawnCell = 0;

private:
    Game_Character* character_ = nullptr;
};
