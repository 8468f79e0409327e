/*
 * Gives the program one source for ticks, sleeps and wall-clock dates, all of which defer to a
 * FakeClock while one exists. A FakeClock holds no state of its own: its constructor fills the
 * file's atomics and sets the installed flag last with release order, and every read checks that
 * flag with acquire order before touching the fake values. The destructor clears the flag, so the
 * real clocks return. A fake date counts only while a fake clock is installed, and it makes every
 * date conversion use UTC.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/date_parts.h"

namespace platform {
namespace {

std::atomic<bool> fakeInstalled{false};
// The current fake time; it moves by explicit advances, by waits and, when a step is set, by each
// read.
std::atomic<int64_t> fakeNowUs{0};
std::atomic<int64_t> fakeStepUs{0};
// Only waits add to this, so tests can tell sleeping from other advances.
std::atomic<int64_t> fakeWaitedUs{0};
std::atomic<bool> fakeDateSet{false};
LocalDateTime fakeDate;

int64_t RealMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t ReadMicroseconds()
{
    if (fakeInstalled.load(std::memory_order_acquire)) {
        int64_t step = fakeStepUs.load();
        // fetch_add returns the old value, so adding the step again returns the new one: at 1000
        // with a step of 5 the read yields 1005 and leaves 1005 stored.
        return step ? fakeNowUs.fetch_add(step) + step : fakeNowUs.load();
    }
    return RealMicroseconds();
}

} // namespace

int GetMillisecondTick()
{
    // Truncating to 32 bits keeps the wrap-around of the counter it stands
    // in for; differences stay right across the wrap.
    return static_cast<int>(static_cast<uint32_t>(ReadMicroseconds() / 1000));
}

int64_t GetMicrosecondTick() { return ReadMicroseconds(); }

uint32_t GetTickCount() { return static_cast<uint32_t>(ReadMicroseconds() / 1000); }

void WaitMilliseconds(int milliseconds)
{
    if (milliseconds < 0) milliseconds = 0;
    if (fakeInstalled.load(std::memory_order_acquire)) {
        // Under a fake clock a wait moves time at once and also counts toward the waited total.
        fakeNowUs.fetch_add(int64_t{milliseconds} * 1000);
        fakeWaitedUs.fetch_add(int64_t{milliseconds} * 1000);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
bool FakeDateActive() { return fakeInstalled.load() && fakeDateSet.load(); }
} // namespace

int64_t GetUnixSeconds()
{
    if (FakeDateActive()) {
        std::tm parts{};
        parts.tm_year = fakeDate.year - 1900;
        parts.tm_mon = fakeDate.month - 1;
        parts.tm_mday = fakeDate.day;
        parts.tm_hour = fakeDate.hour;
        parts.tm_min = fakeDate.minute;
        parts.tm_sec = fakeDate.second;
        // The fake date's fields are read as UTC by timegm, and its millisecond is dropped.
        return static_cast<int64_t>(timegm(&parts));
    }
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
}

LocalDateTime BreakDownUnixSeconds(int64_t seconds, bool utc)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // Breaking down in UTC under a fake date matches GetUnixSeconds, so a fake date round-trips to
    // the same fields.
    if (utc || FakeDateActive()) gmtime_r(&t, &parts);
    else localtime_r(&t, &parts);
    return DateTimeFromParts(parts);
}

int IsDaylightSavingNow()
{
    if (FakeDateActive()) return 0;
    const std::time_t t = std::time(nullptr);
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts.tm_isdst > 0 ? 1 : 0;
}

LocalDateTime GetLocalDateTime()
{
    // The fake date comes back as set, milliseconds included, and does not move with the fake
    // ticks.
    if (fakeInstalled.load() && fakeDateSet.load()) return fakeDate;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return DateTimeFromParts(parts,
                             static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
}

FakeClock::FakeClock(int64_t startMicroseconds)
{
    fakeNowUs.store(startMicroseconds);
    fakeStepUs.store(0);
    fakeWaitedUs.store(0);
    fakeDateSet.store(false);
    // Stored last, with release order, so a reader that sees the flag also sees the values set
    // above.
    fakeInstalled.store(true, std::memory_order_release);
}

FakeClock::~FakeClock()
{
    fakeInstalled.store(false, std::memory_order_release);
    // Clearing the date means the next fake clock starts without one.
    fakeDateSet.store(false);
}

void FakeClock::AdvanceMicroseconds(int64_t us) { fakeNowUs.fetch_add(us); }
int64_t FakeClock::NowMicroseconds() const { return fakeNowUs.load(); }
void FakeClock::SetStepPerRead(int64_t us) { fakeStepUs.store(us); }
int64_t FakeClock::WaitedMicroseconds() const { return fakeWaitedUs.load(); }
void FakeClock::SetLocalDateTime(const LocalDateTime& when)
{
    fakeDate = when;
    // The date is written before its flag is raised.
    fakeDateSet.store(true);
}

} // namespace platform
