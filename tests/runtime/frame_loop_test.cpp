/*
 * Runs MainScene::RunFrameLoop against RecordingServices, which keeps a fake clock in
 * microseconds, records each step as a string such as "poll", "filter 0" or "present", and records
 * each wait. Each test sets how long work and pumping take, how many frames run before the fake
 * window closes, and an onPoll hook that changes state at a given frame. The assertions read the
 * recorded calls, poll times, waits and the budgets left on the scene. The fixture resets program
 * state around each test and starts with the scene running on map 1.
 */
#include <gtest/gtest.h>

#include "runtime/main_scene.h"
#include "runtime/run_game.h"
#include "core/startup.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/runtime/recording_services.h"

namespace {

// services is declared before scene, so the scene is destroyed first and never outlives the
// services it ran against.
class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        Display.SceneState = 1;
        GameMap.mapId = 1;
        // By default pumping messages takes no fake time, so only workUsPerFrame and waits move
        // the clock.
        services.pumpUs = 0;
        scene = std::make_unique<MainScene>();
    }
    void TearDown() override
    {
        scene.reset();
        ResetProgramState();
    }

    // Per frame: whether that frame's update drew.
    std::vector<bool> DrawnFrames() const
    {
        // Each "poll" opens a new frame as not drawn, and a later "filter 0" marks that frame
        // drawn. The empty check ignores a filter recorded before the first poll.
        std::vector<bool> drawn;
        for (const auto& c : services.calls) {
            if (c == "poll") drawn.push_back(false);
            if (c == "filter 0" && !drawn.empty()) drawn.back() = true;
        }
        return drawn;
    }

    RecordingServices services;
    std::unique_ptr<MainScene> scene;
};

TEST_F(FrameLoopTest, BudgetsFollowFrameStepAndThreeFramesFillTheWindow)
{
    struct Case {
        int frameStep, budget, window;
    };
    // The budgets are 17, 33 and 50 ms for frame steps 1 to 3, and the expected windows are 50,
    // 100 and 149 ms.
    for (const Case c : {Case{1, 17, 50}, Case{2, 33, 100}, Case{3, 50, 149}}) {
        FrameStep = c.frameStep;
        // RunFrameLoop leaves the services closed with a used-up poll count, so each case must
        // reset them before running.
        services.closed = false;
        services.pollCount = 0;
        services.framesBeforeClose = 30;
        std::vector<int64_t> pollTimes;
        services.onPoll = [&](int) { pollTimes.push_back(services.nowUs); };
        scene->RunFrameLoop();
        EXPECT_EQ(scene->FrameBudgetBaseMs, c.budget);
        EXPECT_EQ(scene->WindowBudgetMs, c.window);
        ASSERT_EQ(pollTimes.size(), 30u);
        // The check starts at frame 5 so the first frames can settle. It then compares poll times
        // three frames apart, truncated to whole ms; with frame step 1 each such gap must be 50
        // ms.
        for (size_t i = 5; i + 3 < pollTimes.size(); ++i) {
            EXPECT_EQ((pollTimes[i + 3] - pollTimes[i]) / 1000, c.window) << "frame step " << c.frameStep << " at " << i;
        }
    }
}

TEST_F(FrameLoopTest, OfTwoLateFramesTheSecondIsDrawn)
{
    // With 30 ms of work against a 17 ms budget, every frame overruns. The expected pattern draws
    // every second frame, starting with the first.
    services.workUsPerFrame = 30'000;  // every frame takes longer than 17 ms
    services.framesBeforeClose = 9;
    scene->RunFrameLoop();
    EXPECT_EQ(DrawnFrames(), (std::vector<bool>{true, false, true, false, true, false, true, false, true}));
    // A late frame never waits.
    EXPECT_EQ(services.waits, std::vector<int>{16});
}

TEST_F(FrameLoopTest, QuarterSpeedResumesDrawingAtTheFourthFastFrame)
{
    services.pumpUs = 1;
    services.framesBeforeClose = 8;
    services.onPoll = [&](int frame) {
        if (frame == 0) SystemState.frameSkipRate = 0.25f;
        // The 40 ms jump makes frame 1 late. Frames 1 to 4 are then skipped, and drawing resumes
        // at frame 5, which is the fourth frame after measuredFps becomes 60.
        if (frame == 0) services.nowUs += 40'000;  // the next frame is late
        if (frame == 1) SystemState.measuredFps = 60;
    };
    scene->RunFrameLoop();
    EXPECT_EQ(DrawnFrames(), (std::vector<bool>{true, false, false, false, false, true, true, true}));
}

TEST_F(FrameLoopTest, FastModeHoldsEachFrameToOneTick)
{
    // Pumping takes 10 µs, so any time between polls beyond that comes from the spin wait. Frames
    // 0 and 1 are left out of the period check.
    services.pumpUs = 10;
    SystemState.measuredFps = 60;
    services.framesBeforeClose = 12;
    std::vector<int64_t> pollTimes;
    services.onPoll = [&](int) { pollTimes.push_back(services.nowUs); };
    scene->RunFrameLoop();
    ASSERT_EQ(pollTimes.size(), 12u);
    for (size_t i = 2; i + 1 < pollTimes.size(); ++i) {
        int64_t period = pollTimes[i + 1] - pollTimes[i];
        EXPECT_GT(period, SPIN_WAIT_US);
        EXPECT_LT(period, SPIN_WAIT_US + 1000);
    }
    for (bool drawn : DrawnFrames()) EXPECT_TRUE(drawn);
}

TEST_F(FrameLoopTest, ReplayFastForwardShortensTheBudget)
{
    struct Case {
        bool decide, sub;
        int workUs;
        bool expectWaits;
        int budget;
    };
    // Case 2 uses 6 ms of work against a 5 ms budget, so frames never wait. Case 3 uses 4 ms
    // against the same budget, which leaves time to wait.
    const Case cases[] = {
        {false, false, 6'000, true, 17},
        {true, false, 6'000, false, 5},  // 6 ms counts as late against 5 ms
        {true, false, 4'000, true, 5},
        {true, true, 2'000, false, 1},
    };
    for (const auto& c : cases) {
        services.calls.clear();
        services.waits.clear();
        services.closed = false;
        services.pollCount = 0;
        services.framesBeforeClose = 12;
        services.workUsPerFrame = c.workUs;
        services.replay = {true, c.decide, c.sub, false};
        // A previous case may leave DrawThisFrame false, so each run starts from a drawn frame.
        scene->DrawThisFrame = true;
        scene->RunFrameLoop();
        // The first frame still runs on the normal budget.
        bool waitedAfterFirst = false;
        for (size_t i = 1; i < services.waits.size(); ++i) waitedAfterFirst |= services.waits[i] > 0;
        EXPECT_EQ(waitedAfterFirst, c.expectWaits) << c.decide << c.sub << " " << c.workUs;
        EXPECT_EQ(scene->FrameBudgetMs, c.budget) << c.decide << c.sub;
    }
}

TEST_F(FrameLoopTest, CancelDuringPlaybackEndsTheReplay)
{
    struct EndingServices : RecordingServices {
        int ended = 0;
        void EndReplay() override { ++ended; }
    };
    // The fixture's services stay installed underneath; this one replaces
    // them for the test and restores the default on leaving.
    EndingServices ending;
    // Only the ending object is set up here; the fixture's services keep their defaults while this
    // one is in use.
    ending.pumpUs = 0;
    ending.framesBeforeClose = 3;
    ending.replay = {true, false, false, true};
    scene->RunFrameLoop();
    // With the fourth replay field set, each of the three frames calls EndReplay once.
    EXPECT_EQ(ending.ended, 3);
}

TEST_F(FrameLoopTest, ACloseDuringTheSpinEndsTheLoopWithTheStateUnchanged)
{
    services.pumpUs = 10;
    SystemState.measuredFps = 60;
    services.onPoll = [&](int frame) {
        // The close arrives during the spin that follows frame 2. The loop stops after three polls
        // and does not change SceneState.
        if (frame == 2) services.closeAtNextPump = true;
    };
    scene->RunFrameLoop();
    EXPECT_EQ(services.pollCount, 3);
    EXPECT_EQ(Display.SceneState, 1);
}

TEST_F(FrameLoopTest, LeavingTheRunningStateClosesWindowsAndStopsSound)
{
    services.onPoll = [&](int frame) {
        // Leaving state 1 ends the loop after the second poll. It also clears the open windows,
        // the choice opening flag, both texts and the busy flag set up below.
        if (frame == 1) Display.SceneState = 0;
    };
    scene->messageWindow.open = true;
    scene->choiceWindow.open = true;
    scene->choiceWindow.opening = 1;
    Display.MessageText = "message";
    Display.ChoiceText = "a\nb\n";
    Display.MessageWindowBusy = 1;
    scene->RunFrameLoop();
    EXPECT_EQ(services.pollCount, 2);
    EXPECT_FALSE(scene->messageWindow.open);
    EXPECT_FALSE(scene->choiceWindow.open);
    EXPECT_EQ(scene->choiceWindow.opening, 0);
    EXPECT_EQ(Display.MessageText, "");
    EXPECT_EQ(Display.ChoiceText, "");
    EXPECT_EQ(Display.MessageWindowBusy, 0);
}

TEST_F(FrameLoopTest, AFramePresentsWhatThePreviousOneDrew)
{
    services.framesBeforeClose = 3;
    // With nothing pending, frame 0 presents nothing. Each later frame presents what the frame
    // before it drew, and the last frame's drawing is not presented inside the loop.
    scene->PresentPending = false;
    scene->RunFrameLoop();
    // present comes before the poll of the frame after a drawn one.
    auto calls = Only(services.calls, {"poll", "present"});
    EXPECT_EQ(calls, (std::vector<std::string>{"poll", "present", "poll", "present", "poll"}));
}

} // namespace
