#pragma once
// The program's clocks. Every tick the game reads comes from here, so tests
// can install a fake clock and step time by hand: the frame pacing, the
// replay seed and the status line then run deterministically.
#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock; wraps like the 32-bit counter it
// stands in for, so callers compare differences, never absolute values.
int GetMillisecondTick();
// Microseconds of the same monotonic clock.
int64_t GetMicrosecondTick();
// A 32-bit millisecond counter (wraps after about 49 days).
uint32_t GetTickCount();
// Sleeps; a fake clock advances by the time instead. Negative waits are 0.
void WaitMilliseconds(int milliseconds);

// The local wall-clock date and time (screenshot names, log stamps).
struct LocalDateTime {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalDateTime GetLocalDateTime();
// Wall-clock seconds since 1970. Under a fake clock with a set date, that
// date read as UTC, so tests see the same figures in every time zone.
int64_t GetUnixSeconds();
// Seconds since 1970 broken down in UTC or in local time (UTC under a
// fake clock with a set date).
LocalDateTime BreakDownUnixSeconds(int64_t seconds, bool utc);
// 1 while local time is daylight-saving time (0 under a fake date).
int IsDaylightSavingNow();

// A fake clock for tests. While installed, the ticks above read it and
// waits advance it without sleeping. Each microsecond read may also step
// it forward, so loops that spin until time has passed still end.
class FakeClock {
public:
    explicit FakeClock(int64_t startMicroseconds = 1'000'000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void AdvanceMicroseconds(int64_t us);
    void AdvanceMilliseconds(int64_t ms) { AdvanceMicroseconds(ms * 1000); }
    int64_t NowMicroseconds() const;
    // Every read of GetMicrosecondTick/GetMillisecondTick advances by this.
    void SetStepPerRead(int64_t us);
    // Total time that WaitMilliseconds asked for since installation.
    int64_t WaitedMicroseconds() const;
    void SetLocalDateTime(const LocalDateTime& when);
};

} // namespace platform
