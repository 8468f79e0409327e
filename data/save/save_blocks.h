#pragma once
// The seven blocks of a save body in file order. Each block writes from
// and reads into a SaveSlot; with apply false a reader touches no global
// (the slot is a cache entry), with apply true the slot is about to become
// the running game and readers may set what belongs to it (the seed).
#include <array>
#include <string>
#include "data/save_buffer.h"

struct SaveSlot;

struct SaveBlock {
    const char* name;
    bool (*write)(SaveBuffer& buffer, const SaveSlot& slot);
    bool (*read)(SaveBuffer& buffer, SaveSlot& slot, bool apply);
};

enum class SaveBlockId { Map, SystemState, Variables, Hero, Pictures, Database, Replay };

// The table the save file writes and reads; the game-world subsystems
// install their blocks here, tests their own.
std::array<SaveBlock, 7>& SaveBlocks();
// Puts back the blocks this layer knows (the four others empty).
void ResetSaveBlocks();

// Rewrites the old two-byte text markers of saves below version 125;
// registered by the text subsystem. Without one, texts pass unchanged.
void SetSaveTextMarkerUpgrade(std::string (*upgrade)(std::string text));

// Reads one text of the variables block with the stream's version rules:
// int16 lengths below 111, the game's code page when the body is not
// UTF-8, old markers upgraded below 125.
bool ReadSaveText(SaveBuffer& buffer, std::string& text);

bool WriteVariablesBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadVariablesBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);
bool WriteDatabaseBlock(SaveBuffer& buffer, const SaveSlot& slot);
bool ReadDatabaseBlock(SaveBuffer& buffer, SaveSlot& slot, bool apply);
