// Placeholder: see the header.
#include "text/font_slots.h"

void LoadIcons() {}
