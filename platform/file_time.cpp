/*
 * Converts FILETIME ticks to Unix seconds and back, and to local calendar parts through
 * localtime_r.
 */
#include "platform/file_time.h"

#include <ctime>

#include "platform/date_parts.h"

namespace platform {

namespace {
constexpr int64_t TICKS_PER_SECOND = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t EPOCH_DIFFERENCE = 11'644'473'600;
} // namespace

int64_t FileTimeToUnixSeconds(uint64_t fileTime)
{
    // Ticks below one second are dropped before the epoch shift; for example, 116444736000000000
    // ticks gives 0.
    return static_cast<int64_t>(fileTime / TICKS_PER_SECOND) - EPOCH_DIFFERENCE;
}

uint64_t UnixSecondsToFileTime(int64_t seconds)
{
    // Times before 1601 clamp to FILETIME 0.
    if (seconds < -EPOCH_DIFFERENCE) return 0;
    return static_cast<uint64_t>(seconds + EPOCH_DIFFERENCE) * TICKS_PER_SECOND;
}

LocalDateTime FileTimeToLocalDateTime(uint64_t fileTime)
{
    LocalDateTime local;
    std::time_t seconds = static_cast<std::time_t>(FileTimeToUnixSeconds(fileTime));
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) return local;
    // The ticks within a second divided by 10,000 give milliseconds from 0 to 999.
    return DateTimeFromParts(parts, static_cast<int>(fileTime % TICKS_PER_SECOND / 10'000));
}

} // namespace platform
