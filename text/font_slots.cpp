// Placeholder: see the header.
#include "text/font_slots.h"

void SetupLanguageFonts() {}
void SetFontSlotFace(int, const std::string&) {}
int ClearFontHandlesCount = 0;
void ClearFontHandles() { ++ClearFontHandlesCount; }
void LoadIcons() {}
