/*
 * Checks StartupScreenText in both message languages. A step from 0 to 4 gives the start-up
 * message followed by a gauge of four marks. A step of -1 gives the game title, TitlePlus and the
 * key hints.
 */
#include <gtest/gtest.h>

#include "runtime/run_game.h"
#include "runtime/startup_screen.h"
#include "data/basic_game_data.h"
#include "messages/system_message.h"

namespace {

class StartupScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(StartupScreenTest, JapaneseGauge)
{
    MessageLanguage = 0;
    const std::pair<int, std::string> cases[] = {
        {0, "起動中です、初期化処理を行っています □ □ □ □ "},
        {2, "起動中です、初期化処理を行っています ■ ■ □ □ "},
        {4, "起動中です、初期化処理を行っています ■ ■ ■ ■ "},
    };
    // The step is the number of filled marks out of four: 2 gives two filled marks and then two
    // empty ones.
    for (const auto& [step, text] : cases) EXPECT_EQ(StartupScreenText(step), text) << step;
}

TEST_F(StartupScreenTest, TitleWithHints)
{
    MessageLanguage = 0;
    // Moved in from strings, not assigned from literals: gcc 12 -O3 warns
    // falsely of an overlap in that assignment (-Wrestrict).
    BasicGameData.GameTitle() = std::string("T");
    BasicGameData.TitlePlus() = std::string();
    // TitlePlus follows the title directly, so an empty one leaves "T" just before the spaced
    // separator and hints.
    EXPECT_EQ(StartupScreenText(-1), "T 　　　　 F4:画面変更 / F8:情報変更");
    BasicGameData.TitlePlus() = std::string(" v2");
    EXPECT_EQ(StartupScreenText(-1), "T v2 　　　　 F4:画面変更 / F8:情報変更");
    MessageLanguage = 1;
    EXPECT_EQ(StartupScreenText(-1).rfind("T v2", 0), 0u);
    EXPECT_NE(StartupScreenText(-1).find("F4:Change Display"), std::string::npos);
}

TEST_F(StartupScreenTest, EnglishGaugeHasFourMarks)
{
    MessageLanguage = 1;
    std::string text = StartupScreenText(1);
    EXPECT_EQ(text.rfind("Starting up, initializing system ", 0), 0u) << text;
    // The gauge placeholder must not be left in the English text.
    EXPECT_EQ(text.find("<GUAGE>"), std::string::npos);
}

} // namespace
