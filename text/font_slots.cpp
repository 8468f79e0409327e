// Placeholder: see the header.
#include "text/font_slots.h"

void SetupLanguageFonts() {}
void SetFontSlotFace(int, const std::string&) {}
void ClearFontHandles() {}
void LoadIcons() {}
