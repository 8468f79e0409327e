#pragma once
// Placeholder of the data-source probe and the archive preload: the data
// folder must exist, no archive is read. The file-layer issue replaces this
// file in place.

// Start-up's data-source step: finds the game data (archive or folder),
// shows its message box and returns false when the start must stop.
bool LocateGameData();
// Start-up's archive preload into memory, within the memory budget.
void PreloadGameArchives();
// Shutdown's release of the preloaded archives.
void ReleasePreloadedArchives();
