#include "tools/gamekit/gamekit.h"
