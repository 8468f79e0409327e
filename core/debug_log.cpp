#include "core/debug_log.h"

std::string DebugLogText;
int DebugWindowOpen = 0;
int DebugLogTextChanged = 0;
