#pragma once
// For platform sources only: the C library's broken-down time as the
// program's date record. (Outside platform/ the C time functions are kept
// out on purpose, so this header must not spread there.)
#include <ctime>

#include "platform/clock.h"

namespace platform {

inline LocalDateTime DateTimeFromParts(const std::tm& parts, int millisecond = 0)
{
    LocalDateTime r;
    r.year = parts.tm_year + 1900;
    r.month = parts.tm_mon + 1;
    r.day = parts.tm_mday;
    r.hour = parts.tm_hour;
    r.minute = parts.tm_min;
    r.second = parts.tm_sec;
    r.millisecond = millisecond;
    return r;
}

} // namespace platform
