#include "map/character_fields.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "data/reference_numbers.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"

namespace {

// The map event with id e of the current map, or null.
Game_Character* MapEventById(int32_t e)
{
    const int32_t index = GameMap.data.FindEventIndex(e);
    if (index < 0 || static_cast<size_t>(index) >= GameMap.events.size()) return nullptr;
    return &GameMap.events[static_cast<size_t>(index)];
}

// The character a field reference from 9,100,000 to 9,189,999 names.
Game_Character* CharacterOf(int32_t n)
{
    if (n >= PARTY_FIELD_FIRST) return PartyMemberById((n - PARTY_FIELD_FIRST) / 10);
    return MapEventById((n - EVENT_FIELD_FIRST) / 10);
}

int32_t ReadCharacterField(const Game_Character& c, int32_t f)
{
    switch (f) {
    case 0: return c.cellX / 2;
    case 1: return c.cellY / 2;
    case 2: return c.cellX;
    case 3: return c.cellY;
    case 4: return c.heightOffset;
    case 5: return c.shadowOptionBytes.empty() ? 0 : c.shadowOptionBytes[0];
    case 6: return c.direction;
    case 7: return c.pixelOffsetX;
    case 8: return c.pixelOffsetY;
    default: return 0;
    }
}

// Scripts may hand any 32-bit value in; positions wrap as 32-bit
// arithmetic does instead of overflowing.
int32_t Wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// member: the party member number, or -1 for a map event.
void WriteCharacterField(Game_Character& c, int32_t f, int32_t value, int32_t member)
{
    switch (f) {
    case 0: c.cellX = Wrapped(int64_t{value} * 2); break;
    case 1: c.cellY = Wrapped(int64_t{value} * 2); break;
    case 2: c.cellX = value; break;
    case 3: c.cellY = value; break;
    case 4: c.heightOffset = value; break;
    case 5:
        if (c.shadowOptionBytes.empty()) c.shadowOptionBytes.resize(1);
        c.shadowOptionBytes[0] = static_cast<uint8_t>(value);
        // The party takes its attached graphics back from these copies.
        if (member == 0) SystemState.partyDisplayValue = static_cast<int16_t>(value);
        else if (member > 0 && static_cast<size_t>(member) <= SystemState.followerIds.size())
            SystemState.followerIds[static_cast<size_t>(member - 1)] = value;
        break;
    case 6: {
        int32_t d = std::max(std::min(value, 9), 1);
        // Without eight-direction graphics a character never faces a
        // diagonal, and nobody faces 5.
        if (!c.eightDirectionFacing && d % 2 == 1) {
            if (member < 0) d = 2;
            else if (d == 1 || d == 3) d = 2;
            else if (d == 7 || d == 9) d = 8;
        }
        if (d == 5) d = 2;
        c.direction = static_cast<int16_t>(d);
        break;
    }
    case 7: c.MoveByPixels(Wrapped(int64_t{value} - c.pixelOffsetX), 0); break;
    case 8: c.MoveByPixels(0, Wrapped(int64_t{value} - c.pixelOffsetY)); break;
    default: break;
    }
}

} // namespace

Game_Character* PartyMemberById(int32_t m)
{
    if (m == 0) return &Hero;
    if (m >= 1 && static_cast<size_t>(m) <= Hero.followers.size()) return &Hero.followers[static_cast<size_t>(m - 1)];
    return nullptr;
}

int32_t GetCharacterField(int32_t n)
{
    const Game_Character* c = CharacterOf(n);
    if (!c) return n >= PARTY_FIELD_FIRST ? -1 : 0;
    return ReadCharacterField(*c, n % 10);
}

void SetCharacterField(int32_t n, int32_t value)
{
    Game_Character* c = CharacterOf(n);
    if (!c) return;
    const int32_t member = n >= PARTY_FIELD_FIRST ? (n - PARTY_FIELD_FIRST) / 10 : -1;
    WriteCharacterField(*c, n % 10, value, member);
}

bool GetCharacterGraphic(int32_t n, std::string& name)
{
    const Game_Character* c = CharacterOf(n);
    if (!c) return false;
    name = c->graphicName;
    return true;
}

void SetCharacterGraphic(int32_t n, std::string name)
{
    Game_Character* c = CharacterOf(n);
    if (!c) return;
    c->SetGraphic(name);
    // The next frame reloads the sprites of the map events once.
    Display.EventGraphicsChanged = 1;
}
