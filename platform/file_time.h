#pragma once
// Windows FILETIME values (100-nanosecond units since 1601-01-01 UTC), as
// game archives store them, turned into the machine's local date and time.
#include <cstdint>

namespace platform {

struct LocalDateTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalDateTime FileTimeToLocalDateTime(uint64_t fileTime);

// Seconds since the Unix epoch for a FILETIME (may be negative) and back.
int64_t FileTimeToUnixSeconds(uint64_t fileTime);
uint64_t UnixSecondsToFileTime(int64_t seconds);

} // namespace platform
