#include "core/debug_log.h"


void CloseDebugWindow() { DebugWindowOpen = 0; }
void OpenDebugWindow() { DebugWindowOpen = 1; }
