#include "map/map_save_blocks.h"

#include "data/save_buffer.h"
#include "picture/save_slot_world.h"

bool WriteMapBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    if (const SaveSlotWorld* world = FindSlotWorld(slot))
        return world->map.WriteSave(buffer, world->systemState.mapSaveOption);
    return Game_Map().WriteSave(buffer, 0);
}

bool ReadMapBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    // A fresh map is what Clear leaves, without resetting the running
    // game's refresh flag.
    Game_Map& map = SlotWorld(slot).map;
    map = Game_Map();
    return map.ReadSave(buffer, false);
}

bool WriteHeroBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) return world->hero.WriteSave(buffer);
    return Game_Player().WriteSave(buffer);
}

bool ReadHeroBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    Game_Player& hero = SlotWorld(slot).hero;
    hero = Game_Player();
    return hero.ReadSave(buffer);
}
