/*
 * Tests GenerateRandom, whose first argument picks a mode. Mode 2 sets the seed and returns it,
 * mode 0 draws, mode 1 returns the current value, and an unknown mode returns the seed. Draws
 * match std::minstd_rand0, multiplier 16807 modulo 2147483647, but outputs above 2000000000 are
 * redrawn. A zero seed, or a draw of zero, falls back to the clock's tick count.
 */
#include "core/random.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <random>

TEST(Random, SeedOneDrawsParkMillerSequence)
{
    GenerateRandom(2, 1);
    EXPECT_EQ(GenerateRandom(0, 0), 16807);
    EXPECT_EQ(GenerateRandom(0, 0), 282475249);
    EXPECT_EQ(GenerateRandom(0, 0), 1622650073);
    EXPECT_EQ(GenerateRandom(1, 0), 1622650073);
}

TEST(Random, MatchesMinstdWithValuesAboveLimitDropped)
{
    GenerateRandom(2, 42);
    std::minstd_rand0 reference(42);
    for (int i = 0; i < 100000; ++i) {
        uint32_t expected;
        // Outputs above the limit are skipped rather than reduced, so the generator redraws until
        // a value is at most 2000000000.
        do expected = static_cast<uint32_t>(reference());
        while (expected > 2000000000u);
        ASSERT_EQ(static_cast<uint32_t>(GenerateRandom(0, 0)), expected) << "draw " << i;
    }
}

TEST(Random, ModesAndTickCountFallback)
{
    // The fake clock is set so the tick-count fallback reads 123456.
    platform::FakeClock clock(int64_t{123456} * 1000);
    struct Case {
        const char* name;
        int setSeed;
        int mode;
        int value;
        int expected;
    };
    const Case cases[] = {
        {"minus one is 1 modulo the prime", 1, 2, -1, -1},
        {"modulus draws zero, falls back to ticks", 2147483647, 0, 0, 123456},
        {"explicit zero seed gives ticks", 1, 2, 0, 123456},
        {"unknown mode returns the seed", 77, 9, 5, 77},
        {"mode one leaves a large seed alone", 1, 2, 2100000000, 2100000000},
    };
    for (const auto& c : cases) {
        GenerateRandom(2, c.setSeed);
        EXPECT_EQ(GenerateRandom(c.mode, c.value), c.expected) << c.name;
    }
    // Seed -1 yields the same first draw as seed 1. A seed above the 2000000000 limit is kept by
    // mode 1, and the next draw still lands in 1..2000000000.
    GenerateRandom(2, -1);
    EXPECT_EQ(GenerateRandom(0, 0), 16807);
    GenerateRandom(2, 2100000000);
    EXPECT_EQ(GenerateRandom(1, 0), 2100000000);
    int drawn = GenerateRandom(0, 0);
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, 2000000000);
}
