#pragma once
// The map's and the hero's blocks of a save file, over a slot's copies
// (picture/save_slot_world.h). A read never touches the running game: it
// fills the slot's fresh map (not entered) and hero; a load's read keeps
// the map block's bytes beside them for the running map.
#include "data/save/save_slot.h"

class SaveBuffer;

bool WriteMapBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadMapBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);
bool WriteHeroBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadHeroBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);
