/*
 * While a FakeClock is alive, the platform tick and wait functions follow it instead of real time.
 * Ticks read in three units, waits return at once and advance the clock, a per-read step ends
 * polling loops, and the millisecond tick wraps as a 32-bit value; the last test uses the real
 * clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(FakeClock, DrivesTicksAndWaitsDeterministically)
{
    platform::FakeClock clock(5'000'000);
    EXPECT_EQ(platform::GetMicrosecondTick(), 5'000'000);
    EXPECT_EQ(platform::GetMillisecondTick(), 5'000);
    EXPECT_EQ(platform::GetTickCount(), 5'000u);

    clock.AdvanceMicroseconds(1'500);
    EXPECT_EQ(platform::GetMicrosecondTick(), 5'001'500);
    EXPECT_EQ(platform::GetMillisecondTick(), 5'001);

    // A wait returns at once and moves the clock by exactly its length.
    platform::WaitMilliseconds(16);
    EXPECT_EQ(platform::GetMicrosecondTick(), 5'017'500);
    // A negative wait moves nothing and is not added to the waited total, which holds only the 16
    // ms.
    platform::WaitMilliseconds(-3);
    EXPECT_EQ(platform::GetMicrosecondTick(), 5'017'500);
    EXPECT_EQ(clock.WaitedMicroseconds(), 16'000);
}

TEST(FakeClock, StepPerReadEndsSpinLoops)
{
    platform::FakeClock clock(0);
    clock.SetStepPerRead(1'000);
    int64_t start = platform::GetMicrosecondTick();
    int reads = 0;
    while (platform::GetMicrosecondTick() - start <= 16'650) ++reads;
    EXPECT_EQ(reads, 16);
}

TEST(FakeClock, MillisecondTickWrapsLikeA32BitCounter)
{
    // Starting at 0xFFFFFFFF ms, the millisecond tick has wrapped 10 ms later, and unsigned
    // subtraction still gives 10.
    platform::FakeClock clock(int64_t{0xFFFFFFFF} * 1000);
    int before = platform::GetMillisecondTick();
    clock.AdvanceMilliseconds(10);
    int after = platform::GetMillisecondTick();
    EXPECT_EQ(static_cast<int>(static_cast<unsigned>(after) - static_cast<unsigned>(before)), 10);
}

TEST(Clock, RealTicksAreMonotonic)
{
    int64_t a = platform::GetMicrosecondTick();
    platform::WaitMilliseconds(2);
    int64_t b = platform::GetMicrosecondTick();
    EXPECT_GE(b - a, 2'000);
    platform::LocalDateTime now = platform::GetLocalDateTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}
