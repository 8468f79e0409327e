#pragma once
// The game's private fonts: every "*.ttf" and "*.ttc" of the game folder
// and then of the data folder, registered with the font service for this
// process only and listed in RegisteredFonts (paths relative to the game
// folder).
void RegisterGameFonts();
// Removes them again and empties RegisteredFonts (shutdown, restart).
void UnregisterGameFonts();
