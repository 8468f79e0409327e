// Placeholder: see the header.
#include "picture/loaded_graphics.h"

void ReleaseLoadedGraphics() {}
