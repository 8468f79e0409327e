#pragma once
// The references of the variable store that name the game world above the
// data: the special values and strings (9,000,000 and 9,900,000 + index),
// the characters' fields (9,100,000 to 9,189,999), the current map and the
// running system state. The world registers its answers before the game
// state is built (runtime/game_state.cpp); until then every reference here
// reads 0 or "" and every write goes nowhere.
#include <cstdint>
#include <string>

class Game_SystemState;

struct GameWorldAccess {
    // The system state a fresh store answers its special values from.
    Game_SystemState* runningSystemState = nullptr;
    // The map whose self variables a reference names when no map is chosen.
    int32_t (*currentMapId)() = [] { return int32_t{-1}; };
    // The table of special values (interpreter/system_values.h), read and
    // written through a store's own system state.
    int32_t (*getSpecialValue)(Game_SystemState& state, int32_t index) = [](Game_SystemState&, int32_t) {
        return int32_t{0};
    };
    void (*setSpecialValue)(Game_SystemState& state, int32_t index, int32_t value) = [](Game_SystemState&, int32_t,
                                                                                         int32_t) {};
    // state may be null: the strings that other objects own still answer.
    std::string (*getSpecialString)(Game_SystemState* state, int32_t index) = [](Game_SystemState*, int32_t) {
        return std::string();
    };
    void (*setSpecialString)(Game_SystemState* state, int32_t index, std::string text) = [](Game_SystemState*,
                                                                                             int32_t, std::string) {};
    // The fields of a character reference (map/character_fields.h).
    int32_t (*getCharacterField)(int32_t reference) = [](int32_t) { return int32_t{0}; };
    void (*setCharacterField)(int32_t reference, int32_t value) = [](int32_t, int32_t) {};
    // Field 9, the graphic name; false when no character has that number.
    bool (*getCharacterGraphic)(int32_t reference, std::string& name) = [](int32_t, std::string&) { return false; };
    void (*setCharacterGraphic)(int32_t reference, std::string name) = [](int32_t, std::string) {};
};

GameWorldAccess& GetGameWorldAccess();
