#pragma once
// Placeholder of the font slots and icons. The text issue replaces this
// file in place.
#include <string>

void SetupLanguageFonts();
void SetFontSlotFace(int slot, const std::string& face);
// Releases every cached font handle.
void ClearFontHandles();
// Calls seen by tests.
extern int ClearFontHandlesCount;
void LoadIcons();
