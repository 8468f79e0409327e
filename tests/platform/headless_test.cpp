/*
 * Runs the platform layer headless and checks what stands in for the desktop. Message boxes print
 * to stderr, append to the log and return their default answer without waiting. The clipboard
 * holds text within the process. The locale check takes the first non-empty of LC_ALL, LC_MESSAGES
 * and LANG. Headless tests call SetHeadless first.
 */
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/system_services.h"

#include <gtest/gtest.h>
#include <cstdlib>

TEST(Headless, MessageBoxPrintsAndReturnsTheDefaultAtOnce)
{
    platform::SetHeadless(true);
    // Cleared so the three log lines counted below come only from this test.
    platform::ClearLog();
    // Under a fake clock any real wait would show as no time passing while
    // the test hangs; the call has to come straight back.
    platform::FakeClock clock;
    struct Case {
        platform::MessageBoxButtons buttons;
        platform::MessageBoxAnswer defaultAnswer;
    } cases[] = {
        {platform::MessageBoxButtons::Ok, platform::MessageBoxAnswer::Ok},
        {platform::MessageBoxButtons::OkCancel, platform::MessageBoxAnswer::Cancel},
        {platform::MessageBoxButtons::OkCancel, platform::MessageBoxAnswer::Ok},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto answer = platform::ShowMessageBox("起動に失敗しました。\r\nline two", "エラー", c.buttons, c.defaultAnswer);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.defaultAnswer);
        // Only the message's first line is searched for in stderr; the log line checked below
        // keeps the \r\n and the second line.
        EXPECT_NE(printed.find("[エラー] 起動に失敗しました。"), std::string::npos) << printed;
    }
    auto lines = platform::LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "[エラー] 起動に失敗しました。\r\nline two");
    EXPECT_FALSE(platform::CanShowDialogs());
    EXPECT_EQ(platform::WaitForAnyKey(), 0);
    // A zero wait total on the fake clock shows that neither the dialogs nor WaitForAnyKey slept.
    EXPECT_EQ(clock.WaitedMicroseconds(), 0);
}

TEST(Headless, ClipboardKeepsTextInsideTheProcess)
{
    platform::SetHeadless(true);
    EXPECT_EQ(platform::SetClipboardText("こんにちは clipboard"), 0);
    EXPECT_EQ(platform::GetClipboardText(), "こんにちは clipboard");
    // Setting an empty string clears the held text rather than being ignored.
    platform::SetClipboardText("");
    EXPECT_EQ(platform::GetClipboardText(), "");
}

TEST(Locale, JapaneseByTheFirstSetLocaleVariable)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool japanese;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", true},
        {"C", nullptr, "ja_JP.UTF-8", false},
        {"ja", nullptr, nullptr, true},
        {"", "", "ja_JP", true}, // empty values do not count
        {nullptr, nullptr, "j", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        auto put = [](const char* name, const char* value) {
            // The third argument 1 makes setenv overwrite the previous case's value, and null
            // entries are unset so an earlier case cannot leak in.
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        };
        put("LC_ALL", c.lcAll);
        put("LC_MESSAGES", c.lcMessages);
        put("LANG", c.lang);
        EXPECT_EQ(platform::IsJapaneseLocale(), c.japanese)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
        EXPECT_EQ(platform::GetLocaleLanguageName(), c.japanese ? "Japanese" : "English");
    }
}
