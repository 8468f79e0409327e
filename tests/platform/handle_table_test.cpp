/*
 * Checks that handles from platform::HandleTable are positive, name their object only until
 * released, and stay dead after their slot is reused: a second release, a stale handle, 0 and -1
 * each give false or nullptr. ReleaseAll must bring Count back to zero.
 */
#include "platform/handle_table.h"

#include <gtest/gtest.h>

TEST(HandleTable, StaleAndDoubleReleaseAreHarmless)
{
    platform::HandleTable<int> table;
    int32_t a = table.Add(std::make_unique<int>(1));
    ASSERT_GT(a, 0);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_TRUE(table.Release(a));
    EXPECT_FALSE(table.Release(a));
    EXPECT_EQ(table.Count(), 0u);

    // The slot is reused with a new generation: the old handle names nothing.
    int32_t b = table.Add(std::make_unique<int>(2));
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.Get(a), nullptr);
    EXPECT_FALSE(table.Release(a));
    ASSERT_NE(table.Get(b), nullptr);
    EXPECT_EQ(*table.Get(b), 2);
    EXPECT_EQ(table.Count(), 1u);

    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_FALSE(table.Release(0));
    EXPECT_FALSE(table.Release(-1));
}

TEST(HandleTable, ReleaseAllCountsExactly)
{
    platform::HandleTable<int> table;
    for (int i = 0; i < 5; ++i) table.Add(std::make_unique<int>(i));
    table.ReleaseAll();
    EXPECT_EQ(table.Count(), 0u);
}
