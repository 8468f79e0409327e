#pragma once
// The characters as the scripts' reference numbers name them: fields 0-8
// and the graphic name (field 9) of a map event (9,100,000 + id x 10 +
// field) or a party member (9,180,000 + member x 10 + field). The variable
// store reaches them through GameWorldAccess (data/game_world_access.h).
#include <cstdint>
#include <string>

class Game_Character;

// Member 0 is the hero, 1-5 the followers; null for a member beyond them.
Game_Character* PartyMemberById(int32_t member);

// A missing follower reads -1, a missing map event 0.
int32_t GetCharacterField(int32_t reference);
// A missing character takes nothing.
void SetCharacterField(int32_t reference, int32_t value);
bool GetCharacterGraphic(int32_t reference, std::string& name);
void SetCharacterGraphic(int32_t reference, std::string name);
