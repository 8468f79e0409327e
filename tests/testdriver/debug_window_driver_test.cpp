// The debug window on a whole game: opened by "Use_Debug_Window" in test
// play, placed beside the game window, showing the game's debug output;
// and the overlays' closed window ending the game cleanly.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/debug_log.h"
#include "picture/display_state.h"
#include "platform/debug_window.h"
#include "platform/window.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int KEY_F7 = 0x41;
constexpr int KEY_F9 = 0x43;

// A fake desktop for one test, given back afterwards.
struct FakeDesktop {
    FakeDesktop()
    {
        platform::SetTestMonitorRects(std::vector<platform::ScreenRect>{{0, 0, 1920, 1080}});
        platform::SetTestMainWindowRect(platform::ScreenRect{1160, 80, 1800, 560});
    }
    ~FakeDesktop()
    {
        platform::SetTestMonitorRects(std::nullopt);
        platform::SetTestMainWindowRect(std::nullopt);
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;
};

TEST(DebugWindowDriver, UseDebugWindowOpensItBesideTheGameWithTheDemosDebugLine)
{
    testsupport::TempFolder game("dbgdrv");
    gamekit::WriteDemoGame(game.Path());
    FakeDesktop desktop;
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.arguments = {"Test_Of_Main", "Use_Debug_Window"};
    o.frames = 10;
    platform::ScreenRect placed;
    std::string shown;
    o.onFrame = [&](int frame) {
        if (frame != 8) return;
        placed = platform::GetDebugWindowRect();
        shown = platform::GetDebugWindowText();
    };
    const testdriver::DriverResult r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(placed.left, 1720);
    EXPECT_EQ(placed.top, 80);
    EXPECT_NE(shown.find(gamekit::DEMO_DEBUG_TEXT), std::string::npos) << shown;
    // Shutdown closes it.
    EXPECT_FALSE(platform::DebugWindowExists());
}

TEST(DebugWindowDriver, WithoutTheTokenThereIsNoWindow)
{
    testsupport::TempFolder game("dbgdrv");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.arguments = {"Test_Of_Main"};
    o.frames = 5;
    bool seen = false;
    o.onFrame = [&](int) { seen = seen || platform::DebugWindowExists(); };
    EXPECT_EQ(testdriver::RunGameHeadless(o).exitStatus, 0);
    EXPECT_FALSE(seen);
}

// Either overlay waits for the player; the window closed meanwhile ends
// the game with status 0.
TEST(DebugWindowDriver, AWindowClosedInsideAnOverlayEndsTheGame)
{
    for (int key : {KEY_F7, KEY_F9}) {
        testsupport::TempFolder game("dbgdrv");
        gamekit::WriteDemoGame(game.Path());
        testdriver::DriverOptions o;
        o.gameFolder = game.Str();
        o.arguments = {"Test_Of_Main"};
        o.frames = 60;
        o.input.push_back({5, testdriver::ScriptedEvent::Kind::Key, key, true});
        o.input.push_back({6, testdriver::ScriptedEvent::Kind::CloseWindow});
        const testdriver::DriverResult r = testdriver::RunGameHeadless(o);
        EXPECT_EQ(r.exitStatus, 0) << key;
        EXPECT_LT(r.frameCount, 60) << key;
    }
}

} // namespace
