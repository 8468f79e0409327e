#pragma once
// What a save slot holds of the game world (the layer above the save
// files): the records the world's save blocks write from and read into.
// Kept in the slot's `world`, made on first use; a copied slot copies it.
#include "data/save/save_slot.h"
#include "data/save_buffer.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"
#include "picture/picture_list.h"

struct SaveSlotWorld : SlotWorldHolder::Part {
    // A copy of a live state: it owns none of the platform objects it names.
    Game_SystemState systemState;
    // The map and the hero as their blocks hold them: a map not entered
    // (no set-up), its events only as far as their records go.
    Game_Map map;
    Game_Player hero;
    PictureList pictures;
    // A load keeps the map's and the pictures' blocks as the file held
    // them, for the running game to read once more: the map is entered
    // before its saved state goes over it, and the pictures make their
    // images with the loaded system state and variables in place. Empty
    // in a cache entry.
    SaveBuffer mapBlock;
    SaveBuffer picturesBlock;

    std::unique_ptr<Part> Copy() const override { return std::make_unique<SaveSlotWorld>(*this); }
    std::unique_ptr<Part> Take() override { return std::make_unique<SaveSlotWorld>(std::move(*this)); }
};

SaveSlotWorld& SlotWorld(SaveSlot& slot);
// Null when the slot holds no world yet.
const SaveSlotWorld* FindSlotWorld(const SaveSlot& slot);

// The system-state block of the save file, over the slot's copy (a slot
// that holds none writes a fresh state).
bool WriteSystemStateBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadSystemStateBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);

// The picture list block, over the slot's list (read without images).
bool WritePicturesBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadPicturesBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);
