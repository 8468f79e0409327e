// Placeholder: see the header.
#include "picture/mask_screen.h"

