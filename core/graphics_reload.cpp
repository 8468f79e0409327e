// Placeholder: see the header.
#include "core/graphics_reload.h"

void ReloadScreenGraphics() { ++ReloadScreenGraphicsCount; }
