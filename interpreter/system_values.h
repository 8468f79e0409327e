#pragma once
// The special system values (references 9,000,000 + index) and strings
// (9,900,000 + index) as the scripts see them: one table from each index to
// the setting or figure it names, in the system state given (a store's own,
// so a save slot's store answers from the slot's copy) or in the objects
// of the running game. The variable store reaches them through
// GameWorldAccess (data/game_world_access.h).
#include <cstdint>
#include <string>

class Game_SystemState;

// An index outside the table reads -1; writes above index 138 go nowhere.
int32_t GetSpecialValue(Game_SystemState& state, int32_t index);
void SetSpecialValue(Game_SystemState& state, int32_t index, int32_t value);
// state may be null: the strings that other objects own still answer.
std::string GetSpecialString(Game_SystemState* state, int32_t index);
void SetSpecialString(Game_SystemState* state, int32_t index, std::string text);
