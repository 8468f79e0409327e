/*
 * Writes and reads the map and hero blocks through a slot's world copy. When the slot has no
 * world, a default-built map or hero is written, so the block is always present.
 */
#include "map/map_save_blocks.h"

#include "data/save_buffer.h"
#include "picture/save_slot_world.h"

bool WriteMapBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    if (const SaveSlotWorld* world = FindSlotWorld(slot))
        return world->map.WriteSave(buffer, world->systemState.mapSaveOption);
    // A default map is written with option 0.
    return Game_Map().WriteSave(buffer, 0);
}

bool ReadMapBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply)
{
    // A fresh map is what Clear leaves, without resetting the running
    // game's refresh flag.
    SaveSlotWorld& world = SlotWorld(slot);
    world.map = Game_Map();
    // The start position lets a load keep the raw bytes of the whole map block.
    const int32_t start = buffer.Position;
    const bool read = world.map.ReadSave(buffer, false);
    if (apply) world.mapBlock = buffer.ReadSince(start);
    return read;
}

bool WriteHeroBlock(SaveBuffer& buffer, const SaveSlot& slot)
{
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) return world->hero.WriteSave(buffer);
    return Game_Player().WriteSave(buffer);
}

bool ReadHeroBlock(SaveBuffer& buffer, SaveSlot& slot, bool)
{
    Game_Player& hero = SlotWorld(slot).hero;
    // The hero is rebuilt before reading, so anything the block lacks keeps constructor values.
    hero = Game_Player();
    return hero.ReadSave(buffer);
}
