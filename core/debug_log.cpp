#include "core/debug_log.h"

std::string DebugLogText;
