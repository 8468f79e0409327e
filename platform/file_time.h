#pragma once
// Windows FILETIME values (100-nanosecond units since 1601-01-01 UTC), as
// game archives store them, turned into the machine's local date and time.
#include <cstdint>

#include "platform/clock.h"

namespace platform {

LocalDateTime FileTimeToLocalDateTime(uint64_t fileTime);

// Seconds since the Unix epoch for a FILETIME (may be negative) and back.
int64_t FileTimeToUnixSeconds(uint64_t fileTime);
uint64_t UnixSecondsToFileTime(int64_t seconds);

} // namespace platform
