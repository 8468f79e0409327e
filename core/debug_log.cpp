#include "core/debug_log.h"


void CloseDebugWindow() { DebugWindowOpen = 0; }
