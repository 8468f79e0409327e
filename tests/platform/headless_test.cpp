#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/log.h"

#include <gtest/gtest.h>

TEST(Headless, MessageBoxReturnsDefaultAtOnce)
{
    platform::SetHeadless(true);
    platform::ClearLog();
    auto answer = platform::ShowMessageBox("text", "caption", platform::MessageBoxButtons::OkCancel,
                                           platform::MessageBoxAnswer::Cancel);
    EXPECT_EQ(answer, platform::MessageBoxAnswer::Cancel);
    auto lines = platform::LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[caption] text");
}
