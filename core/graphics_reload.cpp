// Placeholder: see the header.
#include "core/graphics_reload.h"

int ReloadScreenGraphicsCount = 0;

void ReloadScreenGraphics() { ++ReloadScreenGraphicsCount; }
