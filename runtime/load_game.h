#pragma once
// What a load does to the running game: the reset before the save's blocks
// are read, and making the read slot the running game. The save layer
// calls both through the hooks runtime/game_state.cpp registers.
struct SaveSlot;

void ResetRunningGameForLoad();
void InstallLoadedSlot(SaveSlot& slot);

// The end of a frame in which a script loaded a save: the pending load
// replaces the running game and the screen transition is prepared, once no
// interpreter of the frame runs any more. A quitting game drops it.
void ApplyLoadAtFrameEnd();
