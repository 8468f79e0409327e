// Screen transitions as the player sees them: whole games run headless
// over a white map, a start event captures the screen, turns the tone
// black and starts a transition, and the presented frames are read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int32_t STARTED = 2000098;
constexpr int FRAMES = 20;
constexpr int WIDTH = 640, HEIGHT = 480;

// The demo with one start event (autorun once) running `commands`, and
// system database type 11 row 0 naming `rule`.
void WriteGame(const testsupport::TempFolder& game, const std::vector<gamekit::Cmd>& commands,
               const std::string& rule = gamekit::DEMO_RULE_FILE)
{
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    gamekit::DatabaseSpec system = gamekit::DemoSystemDatabase();
    system.types[11].rows[0].strings[0] = rule;
    gamekit::WriteDatabaseFiles(game.Path() / "Data" / "BasicData", "SysDataBase", system);
    std::vector<gamekit::Cmd> table = commands;
    table.push_back({121, {STARTED, 1, 0, 0}});
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Start", table, STARTED)});
}

// Wait, capture the white screen, turn the tone black at once, wait, then
// run the transition set up by `setup`.
std::vector<gamekit::Cmd> CaptureDarkenAndRun(const gamekit::Cmd& setup)
{
    return {gamekit::Wait(2), {161}, {151, {0, 0, 0, 0, 0}}, gamekit::Wait(2), setup, {162}};
}

struct Presents {
    std::vector<int> greys;  // the centre's red from the first present of the transition on
    int presentsWhileHeld = 0;
    int framesHeld = 0;
    std::vector<std::string> logLines;
    std::vector<std::string> messageBoxes;
    // The whole frame of present `wholeFrameAt` (counted like greys).
    std::vector<uint8_t> wholeFrame;
};

Presents RunWhiteMap(const testsupport::TempFolder& game, int wholeFrameAt = -1,
                const std::function<void(int)>& onFrame = nullptr)
{
    Presents run;
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 70;
    o.drawMap = [] {
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::DrawRectangle(0, 0, WIDTH, HEIGHT, platform::MakeColour(255, 255, 255), 1);
    };
    o.onFrame = [&](int frame) {
        if (Display.transitionHeld) ++run.framesHeld;
        if (onFrame) onFrame(frame);
    };
    o.onPresent = [&](int) {
        if (Display.transitionHeld) ++run.presentsWhileHeld;
        // The transition's length is set when it starts.
        if (run.greys.empty() && Display.transitionLength != FRAMES) return;
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        if (static_cast<int>(run.greys.size()) == wholeFrameAt)
            run.wholeFrame = platform::ReadRenderTargetPixels(0, 0, WIDTH, HEIGHT);
        run.greys.push_back(platform::ReadRenderTargetPixels(WIDTH / 2, HEIGHT / 2, 1, 1)[0]);
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    run.logLines = r.logLines;
    run.messageBoxes = r.messageBoxes;
    return run;
}

// c * 255 / 20 for c = 18 ... 0: the old screen's opacity frame by frame.
std::vector<int> FadeOpacities()
{
    std::vector<int> out;
    for (int c = FRAMES - 2; c >= 0; --c) out.push_back(c * 255 / FRAMES);
    return out;
}

void ExpectGreys(const std::vector<int>& got, const std::vector<int>& want, const std::string& what)
{
    ASSERT_GE(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_LE(std::abs(got[k] - want[k]), 2) << what << " present " << k << ": " << got[k];
}

TEST(TransitionDriver, APlainFadeShowsTheCapturedScreenGoing)
{
    testsupport::TempFolder game("fade");
    WriteGame(game, CaptureDarkenAndRun({160, {-1, FRAMES}}));
    const Presents run = RunWhiteMap(game);
    EXPECT_GT(run.framesHeld, 0);
    EXPECT_EQ(run.presentsWhileHeld, 0);
    std::vector<int> want = FadeOpacities();
    want.insert(want.end(), 5, 0);
    ExpectGreys(run.greys, want, "plain fade");
}

TEST(TransitionDriver, ARuleWipesDarkPartsFirst)
{
    testsupport::TempFolder game("rule");
    WriteGame(game, CaptureDarkenAndRun({160, {0, FRAMES}}));
    // Present 8 draws c = 10: border 255 - 10 * 255 / 20 = 128.
    const Presents run = RunWhiteMap(game, 8);
    ASSERT_EQ(run.wholeFrame.size(), static_cast<size_t>(WIDTH * HEIGHT * 4));
    for (int y : {0, HEIGHT / 2, HEIGHT - 1}) {
        for (int x = 0; x < WIDTH; ++x) {
            const int red = run.wholeFrame[(static_cast<size_t>(y) * WIDTH + x) * 4];
            if (x < WIDTH * 35 / 100) {
                EXPECT_LE(red, 2) << x << "," << y;
            }
            if (x > WIDTH * 65 / 100) {
                EXPECT_GE(red, 253) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(testsupport::MatchesGolden("transition_rule_midpoint", run.wholeFrame, WIDTH, HEIGHT));
    // Done, the new screen is all there is.
    ASSERT_GE(run.greys.size(), 22u);
    EXPECT_EQ(run.greys[20], 0);
}

TEST(TransitionDriver, AMissingOrOutsideRuleChangesTheScreenAtOnce)
{
    for (const std::string rule : {"SystemFile/none.png", "../../wipe_outside.png"}) {
        SCOPED_TRACE(rule);
        testsupport::TempFolder game("norule");
        WriteGame(game, CaptureDarkenAndRun({160, {0, FRAMES}}), rule);
        const auto outside = game.Path().parent_path() / "wipe_outside.png";
        std::filesystem::copy_file(game.Path() / "Data" / gamekit::DEMO_RULE_FILE, outside,
                                   std::filesystem::copy_options::overwrite_existing);
        const Presents run = RunWhiteMap(game);
        std::filesystem::remove(outside);
        ExpectGreys(run.greys, std::vector<int>(FRAMES + 2, 0), rule);
        EXPECT_TRUE(run.messageBoxes.empty());
        for (const std::string& line : run.logLines) EXPECT_EQ(line.find("LoadGraphic"), std::string::npos) << line;
    }
}

TEST(TransitionDriver, ATwoPhaseTransitionFadesOutThenIn)
{
    testsupport::TempFolder game("twophase");
    WriteGame(game, {gamekit::Wait(4), {160, {-1, FRAMES}}, {162}});
    std::vector<int> before;
    // Set as a two-phase transfer sets it, from the first frame: with
    // nothing running the frames draw as usual.
    const Presents run = RunWhiteMap(game, -1, [&](int frame) {
        if (frame == 1) Display.transitionTwoPhase = 1;
        if (frame > 2 && !Display.transitionRunning && Display.transitionLength != FRAMES) {
            platform::SelectRenderTarget(platform::SCREEN_TARGET);
            before.push_back(platform::ReadRenderTargetPixels(WIDTH / 2, HEIGHT / 2, 1, 1)[0]);
        }
    });
    ASSERT_FALSE(before.empty());
    for (int grey : before) EXPECT_EQ(grey, 255);
    // The white screen goes to black, one black frame, then the black one
    // goes from the new (white) frames.
    std::vector<int> want = FadeOpacities();
    want.push_back(0);
    for (int opacity : FadeOpacities()) want.push_back(255 - opacity);
    want.insert(want.end(), 3, 255);
    ExpectGreys(run.greys, want, "two phases");
}

// A hero transfer with a fade: the map being left paints red, the demo's
// field blue, and the fade shows the red map going over the blue one.
TEST(TransitionDriver, ATransferWithAFadeFadesTheMapBeingLeft)
{
    testsupport::TempFolder game("transferfade");
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    constexpr int32_t HERO = -1, FADE_ONCE = 0x10;
    gamekit::WriteCommonEvents(
        game.Path(), {gamekit::AutorunCommonEvent(0, "Start",
                                                  {gamekit::Wait(4), {160, {-1, FRAMES}},
                                                   {130, {HERO, 5, 5, gamekit::DEMO_FIELD_MAP, FADE_ONCE}},
                                                   {121, {STARTED, 1, 0, 0}}},
                                                  STARTED)});
    constexpr int LEVEL = 200;
    std::vector<std::array<int, 2>> presents;  // red, blue at the centre
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 50;
    o.drawMap = [] {
        const bool field = GameMap.mapId == gamekit::DEMO_FIELD_MAP;
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::DrawRectangle(0, 0, WIDTH, HEIGHT, platform::MakeColour(field ? 0 : LEVEL, 0, field ? LEVEL : 0), 1);
    };
    o.onPresent = [&](int) {
        if (presents.empty() && Display.transitionLength != FRAMES) return;
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        const auto pixel = platform::ReadRenderTargetPixels(WIDTH / 2, HEIGHT / 2, 1, 1);
        presents.push_back({pixel[0], pixel[2]});
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<int> opacities = FadeOpacities();
    ASSERT_GE(presents.size(), opacities.size());
    for (size_t k = 0; k < opacities.size(); ++k) {
        const int red = LEVEL * opacities[k] / 255, blue = LEVEL - red;
        EXPECT_LE(std::abs(presents[k][0] - red), 3) << "present " << k << ": red " << presents[k][0];
        EXPECT_LE(std::abs(presents[k][1] - blue), 3) << "present " << k << ": blue " << presents[k][1];
    }
}

} // namespace
