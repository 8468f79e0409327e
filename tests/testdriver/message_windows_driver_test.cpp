// The message and choice windows in whole headless runs: small games at
// 640x480 (tile 32) and 320x240 (tile 16), answered by scripted keys, and
// what the window shows at points of a message's display.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/png_writer.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

using gamekit::Cmd;
using Kind = testdriver::ScriptedEvent::Kind;

constexpr int32_t V0 = 2000000;  // normal variable 0: the autorun's guard
constexpr int KEY_Z = 0x2C;      // decide
constexpr int KEY_X = 0x2D;      // cancel
constexpr int KEY_UP = 0xC8;
constexpr int KEY_DOWN = 0xD0;

// The demo game without its own events and music, with one autorun common
// event that runs `script` once (it ends by setting V0, its condition).
void WriteGame(const testsupport::TempFolder& game, gamekit::DemoGameOptions demo, std::vector<Cmd> script)
{
    demo.greeting = false;
    demo.playMusic = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    script.push_back(gamekit::VariableOperation(V0, 1, 0, 0));
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Script", script, V0)});
}

// Three choices; each case stores its answer in `variable`.
void AddChoice(std::vector<Cmd>& script, int32_t packed, int32_t variable)
{
    script.push_back(Cmd(102, {packed}, 0, {"One", "Two", "Three"}));
    for (int32_t answer : {0, 2, 3, 4, 100, 101, 102}) {
        script.push_back(Cmd(402, {answer}, 0));
        script.push_back(gamekit::VariableOperation(variable, answer, 0, 0, 1));
    }
    script.push_back(gamekit::BranchEnd(0));
}

void Press(testdriver::DriverOptions& o, int frame, int key)
{
    o.input.push_back({frame, Kind::Key, key, true});
    o.input.push_back({frame + 1, Kind::Key, key, false});
}

TEST(MessageWindowsDriver, ScriptedKeysAnswerChoicesAtEverySizeAndVersion)
{
    struct Size {
        int width, height, tile, dataVersion;
    };
    const Size sizes[] = {{640, 480, 32, 231}, {320, 240, 16, 231}, {320, 240, 16, 229}, {640, 480, 32, 229}};
    const int32_t separateCancel = 3;
    const int32_t cancelPicksThird = 3 | (4 << 4);
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " v" + std::to_string(s.dataVersion));
        testsupport::TempFolder game("choices");
        gamekit::DemoGameOptions demo;
        demo.width = s.width;
        demo.height = s.height;
        demo.tileSize = s.tile;
        demo.dataVersion = s.dataVersion;
        std::vector<Cmd> script;
        AddChoice(script, separateCancel, V0 + 1);
        AddChoice(script, separateCancel, V0 + 2);
        AddChoice(script, cancelPicksThird, V0 + 3);
        AddChoice(script, separateCancel, V0 + 4);
        WriteGame(game, demo, script);

        testdriver::DriverOptions o;
        o.gameFolder = game.Str();
        o.frames = 200;
        // Each choice takes its keys once it is open and shown.
        Press(o, 30, KEY_DOWN);
        Press(o, 34, KEY_DOWN);
        Press(o, 38, KEY_Z);  // the third choice
        Press(o, 70, KEY_UP);
        Press(o, 74, KEY_Z);  // up from the first wraps to the last
        Press(o, 110, KEY_X);  // cancel picks the third
        Press(o, 150, KEY_X);  // the separate cancel case
        std::map<int, int32_t> open;
        o.onFrame = [&](int frame) {
            if (frame == 29 || frame == 69 || frame == 109 || frame == 149) open[frame] = Display.MessageWindowBusy;
        };
        const auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(open, (std::map<int, int32_t>{{29, 1}, {69, 1}, {109, 1}, {149, 1}}));
        EXPECT_EQ(Variables.GetVariable(V0), 1);
        EXPECT_EQ(Variables.GetVariable(V0 + 1), 4);
        EXPECT_EQ(Variables.GetVariable(V0 + 2), 4);
        EXPECT_EQ(Variables.GetVariable(V0 + 3), 4);
        EXPECT_EQ(Variables.GetVariable(V0 + 4), 0);
    }
}

TEST(MessageWindowsDriver, ATitleReturnWithAChoiceOpenReleasesItsRequesterAndClearsTheTexts)
{
    testsupport::TempFolder game("title-choice");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 110;
    struct Seen {
        bool choiceOpen = false;
        bool requesters = false;
        std::string lastMessage, firstChoice;
    };
    std::map<int, Seen> seen;
    o.onFrame = [&](int frame) {
        Seen now;
        now.choiceOpen = Display.ChoiceText != "";
        now.requesters = MessageRequester != 0 || ChoiceRequester != 0;
        now.lastMessage = Variables.GetSpecialString(25);
        now.firstChoice = Variables.GetSpecialString(40);
        seen[frame] = now;
        if (frame == 40) Display.SceneState = 0;  // as the return-to-title command does
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_TRUE(seen.count(41));
    // Open with its message before the return.
    EXPECT_TRUE(seen[40].choiceOpen);
    EXPECT_TRUE(seen[40].requesters);
    EXPECT_EQ(seen[40].firstChoice, gamekit::DEMO_CHOICE_FIRST);
    EXPECT_NE(seen[40].lastMessage, "");
    // The first frame after the title set-up: nothing open, nobody waiting,
    // the hand-over texts empty.
    EXPECT_FALSE(seen[41].choiceOpen);
    EXPECT_FALSE(seen[41].requesters);
    EXPECT_EQ(seen[41].lastMessage, "");
    EXPECT_EQ(seen[41].firstChoice, "");
    // Nothing hangs: the greeting runs again and opens its windows anew.
    EXPECT_TRUE(seen[100].choiceOpen);
    EXPECT_TRUE(seen[100].requesters);
    EXPECT_EQ(seen[100].firstChoice, gamekit::DEMO_CHOICE_FIRST);
}

// The message window's ground, text and input-wait cursor at three points
// of a message's display: the first glyphs, half the text, and all of it
// with the cursor.
TEST(MessageWindowsDriver, AMessageAtThreePointsOfItsDisplay)
{
    testsupport::TempFolder game("message-golden");
    WriteGame(game, {}, {Cmd(101, {}, 0, {"Hello, \\c[2]world\\c[0]!\nA second line."})});
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 120;
    std::map<int, std::vector<uint8_t>> shots;
    const std::map<int, std::string> names = {{4, "message_first_glyphs"}, {7, "message_half"}, {100, "message_whole"}};
    o.onPresent = [&](int frame) {
        if (!names.count(frame)) return;
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        shots[frame] = platform::ReadRenderTargetPixels(0, 0, 640, 480);
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    for (const auto& [frame, name] : names) {
        ASSERT_TRUE(shots.count(frame)) << frame;
        EXPECT_TRUE(testsupport::MatchesGolden(name, shots[frame], 640, 480)) << name;
    }
    // Each point shows more than the one before.
    EXPECT_NE(shots[4], shots[7]);
    EXPECT_NE(shots[7], shots[100]);
}

// The choice window's frame and cursor, fully shown: from data version 230
// the frame fits the text and margins, below it the area is 26 pixels
// larger.
TEST(MessageWindowsDriver, TheChoiceFrameAndCursorAtBothVersions)
{
    std::map<int, std::vector<uint8_t>> shots;
    for (const int version : {231, 229}) {
        testsupport::TempFolder game("choice-golden");
        gamekit::DemoGameOptions demo;
        demo.dataVersion = version;
        WriteGame(game, demo, {Cmd(102, {3}, 0, {"One", "Two", "Three"}), gamekit::BranchEnd(0)});
        testdriver::DriverOptions o;
        o.gameFolder = game.Str();
        o.frames = 40;
        o.onPresent = [&](int frame) {
            if (frame != 36) return;
            platform::SelectRenderTarget(platform::SCREEN_TARGET);
            shots[version] = platform::ReadRenderTargetPixels(0, 0, 640, 480);
        };
        const auto r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0);
        ASSERT_TRUE(shots.count(version)) << version;
        EXPECT_TRUE(testsupport::MatchesGolden("choice_frame_v" + std::to_string(version), shots[version], 640, 480));
    }
    EXPECT_NE(shots[231], shots[229]);
}

// A choice cursor image shorter than three rows a division has no cell
// to draw: the game says so and the choice still works, cursorless.
TEST(MessageWindowsDriver, ACursorImageTooShortForItsDivisionsIsReportedAndNotDrawn)
{
    testsupport::TempFolder game("short-cursor");
    WriteGame(game, {}, {Cmd(102, {3}, 0, {"One", "Two", "Three"}), gamekit::BranchEnd(0)});
    // Magenta, which nothing else in the game shows; 3 x 2 divisions need
    // at least 6 rows.
    std::vector<uint8_t> magenta(24 * 4 * 4);
    for (size_t i = 0; i < magenta.size(); i += 4) {
        magenta[i] = 255;
        magenta[i + 2] = 255;
        magenta[i + 3] = 255;
    }
    gamekit::WriteFileBytes(game.Path() / "Data" / gamekit::DEMO_CHOICE_CURSOR_FILE, gamekit::WritePngRgba(magenta, 24, 4));
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 60;
    bool open = false;
    int magentaPixels = 0;
    o.onPresent = [&](int frame) {
        if (frame != 30) return;
        open = Display.ChoiceText != "";
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        const auto rgba = platform::ReadRenderTargetPixels(0, 0, 640, 480);
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] > 200 && rgba[i + 1] < 60 && rgba[i + 2] > 200) ++magentaPixels;
    };
    Press(o, 40, KEY_Z);
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(open);
    EXPECT_EQ(magentaPixels, 0);
    int reports = 0;
    for (const auto* lines : {&r.messageBoxes, &r.logLines})
        for (const auto& line : *lines) reports += line.find("vertical split") != std::string::npos ? 1 : 0;
    EXPECT_GE(reports, 1) << ::testing::PrintToString(r.messageBoxes) << ::testing::PrintToString(r.logLines);
    // Answered: the script ran on to its end.
    EXPECT_EQ(Variables.GetVariable(V0), 1);
}

} // namespace
