#pragma once
// Placeholder of the icons; the fonts live in text/fonts.h.
#include "text/fonts.h"

void LoadIcons();
