// The commands the dispatcher does itself, and the string branch.
#include <gtest/gtest.h>

#include "core/startup.h"
#include "core/debug_log.h"
#include "data/tile_set.h"
#include "map/game_map.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"
#include "tests/picture/recording_graphics.h"

namespace interpreter_test {
namespace {

// A variable reference for Var and SetVar; the tests below store into it and read it back.
constexpr int32_t V0 = 2000000;
// A reference for Text and SetText; STRING0 + 1 names the next string.
constexpr int32_t STRING0 = 3000000;

// Runs the script as common event `number` on the main interpreter.
void RunAs(Harness& h, int number, const std::vector<Cmd>& script)
{
    h.SetCommonEvent(number, script);
    EXPECT_TRUE(h.RunCommonEvent(number));
}

TEST(InlineCommandsTest, StartEventBooksCommonEventsRelativeAndClamped)
{
    // With caller 7 and the harness's 20 common events: 600002 books 7 + 2 = 9, and 600100 would
    // be 107 but is clamped to 19, the last one. 500003 books 3 outright, while 500020 is past the
    // end and books nothing. From caller 0, 599999 would be 0 - 1 and books nothing.
    const struct {
        int caller;
        int32_t v;
        int32_t booked;  // the common event that runs next, -1 none
    } cases[] = {
        {7, 600002, 9}, {7, 600100, 19}, {7, 500003, 3}, {7, 500020, -1}, {0, 599999, -1},
    };
    for (const auto& c : cases) {
        Harness h;
        // Every common event holds one probe, so a report, if any, names the common event that ran
        // next.
        for (int e = 0; e < 20; ++e) h.SetCommonEvent(e, {Probe()});
        // The caller's table is then replaced by the single command under test.
        h.SetCommonEvent(c.caller, {{211, {c.v}}});
        h.Start();
        // The caller is started on the main interpreter and its number stored, so the command sees
        // which common event it runs in.
        h.Main().StartCommonEvent(1, c.caller);
        h.Main().commonEventId = c.caller;
        h.RunFrame();
        // A probe adds one report each time it runs, so an empty copy means nothing was booked.
        const auto points = h.reports;
        if (c.booked < 0) {
            EXPECT_TRUE(points.empty()) << c.v;
            continue;
        }
        ASSERT_EQ(points.size(), 1u) << c.v;
        // The probe's third report line names its common event; the trailing space keeps 1 from
        // matching 19.
        EXPECT_NE(points[0].line3.find("コモンEv " + std::to_string(c.booked) + " "), std::string::npos) << c.v;
    }
}

TEST(InlineCommandsTest, StartEventFlagsAMapEvent)
{
    Harness h;
    // Event 3 can run. Event 4 is mid-fade, 5 is an autorun with an empty page, 6 is erased and
    // refreshed, and no event 9 exists. Event 3 is also asked for a second time, with argument 1.
    h.AddMapEvent(3, {Probe()});
    Game_Event& fading = h.AddMapEvent(4, {Probe()});
    fading.fadeTotal = 10;
    h.AddMapEvent(5, {}, 1);
    Game_Event& pageless = h.AddMapEvent(6, {Probe()});
    pageless.erased = 1;
    pageless.Refresh();
    RunAs(h, 0, {{211, {3, 0}}, {211, {4, 0}}, {211, {3, 1}}, {211, {9, 0}}, {211, {5, 0}}, {211, {6, 0}}});
    // The main interpreter started event 3 as soon as it was idle.
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{0}));
    // Slots 1-3, the events added after event 3, keep start flag 0.
    for (size_t e = 1; e < 4; ++e) EXPECT_EQ(GameMap.events[e].startFlag, 0) << e;
}

TEST(InlineCommandsTest, WaitAndClosingRequests)
{
    Harness h;
    // The debug window is marked open and given text, so that its clearing shows as an empty log
    // with its changed flag set.
    DebugWindowOpen = 1;
    DebugLogText = "old";
    RunAs(h, 0, {{104}, {105}, {107}, {230}, {202}, {177}});
    EXPECT_EQ(Display.ChoiceCloseRequest, 1);
    EXPECT_EQ(Display.MessageCloseRequest, 1);
    EXPECT_EQ(DebugLogText, "");
    EXPECT_EQ(DebugLogTextChanged, 1);
    EXPECT_EQ(SystemState.moveStopFlag, 1);
    EXPECT_EQ(SystemState.mapVisible, 0);
}

TEST(InlineCommandsTest, TransitionSettings)
{
    const struct {
        std::vector<int32_t> args;
        int32_t frames;
        int wait;
    } cases[] = {
        {{3, 0x10014}, 20, 1},
        {{3, 0x00030}, 48, 0},
        {{-1, 0x10000, V0}, 77, 1},
    };
    for (const auto& c : cases) {
        Harness h;
        h.SetVar(V0, 77);
        RunAs(h, 0, {{160, c.args}});
        EXPECT_EQ(SystemState.transitionSettingNumber, c.args[0]);
        EXPECT_EQ(SystemState.transitionSettingFrames, c.frames);
        EXPECT_EQ(SystemState.transitionSettingWait, c.wait);
        // The display takes them as the next transition's.
        EXPECT_EQ(Display.transitionFrames, c.frames);
        EXPECT_EQ(Display.transitionWait, c.wait);
    }
}

TEST(InlineCommandsTest, CaptureWaitsWhileAWindowIsBusyOrATransitionRuns)
{
    // Each blocker alone must stop the capture command; the probe after it shows whether the
    // script moved on.
    for (const char* blocker : {"window", "transition"}) {
        SCOPED_TRACE(blocker);
        Harness h;
        RecordingPictureGraphics graphics;
        h.SetCommonEvent(0, {{161}, Probe()});
        // Booking common event 0 lets the frame update start it on the main interpreter, without
        // RunCommonEvent.
        BookedCommonEventId = 0;
        // flag refers to whichever display field plays the blocker, so one name both sets and
        // clears it.
        uint8_t& flag = std::string(blocker) == "window" ? Display.MessageWindowBusy : Display.transitionRunning;
        flag = 1;
        h.RunFrames(2);
        EXPECT_TRUE(h.ProbeLines().empty());
        EXPECT_TRUE(graphics.Lines("CaptureRenderTargetToImage").empty());
        flag = 0;
        // Once unblocked, a single frame runs the capture and then the probe, and the capture
        // leaves the transition held.
        h.RunFrame();
        EXPECT_EQ(h.ProbeLines().size(), 1u);
        EXPECT_EQ(Display.transitionHeld, 1);
        EXPECT_EQ(graphics.Lines("CaptureRenderTargetToImage").size(), 1u);
    }
}

// Only a running transition holds the script, and only with its wait
// option or a two-phase transfer's; a held capture alone does not.
TEST(InlineCommandsTest, ARunningTransitionHoldsTheScript)
{
    struct Case {
        uint8_t running, wait, twoPhase;
        bool holds;
    };
    const Case cases[] = {{1, 1, 0, true}, {1, 0, 1, true}, {1, 0, 0, false}, {0, 1, 1, false}};
    for (const Case& c : cases) {
        Harness h;
        h.SetCommonEvent(0, {Probe()});
        BookedCommonEventId = 0;
        // Held is set in every case. The last case has wait and two-phase set but nothing running,
        // and still does not hold the script.
        Display.transitionHeld = 1;
        Display.transitionRunning = c.running;
        Display.transitionWait = c.wait;
        Display.transitionTwoPhase = c.twoPhase;
        // Two frames give the probe time to run whenever the script is not held.
        h.RunFrames(2);
        EXPECT_EQ(h.ProbeLines().empty(), c.holds) << int(c.running) << int(c.wait) << int(c.twoPhase);
    }
}

TEST(InlineCommandsTest, CaptureWhileHeldCapturesAgain)
{
    Harness h;
    RecordingPictureGraphics graphics;
    // The transition is already held before the capture; the command still captures once, and the
    // hold stays.
    Display.transitionHeld = 1;
    RunAs(h, 0, {{161}});
    EXPECT_EQ(Display.transitionHeld, 1);
    EXPECT_EQ(graphics.Lines("CaptureRenderTargetToImage").size(), 1u);
}

TEST(InlineCommandsTest, FreezeCapturesTheScreenIntoTheFrozenImage)
{
    Harness h;
    RecordingPictureGraphics graphics;
    RunAs(h, 0, {{177}});
    EXPECT_EQ(SystemState.mapVisible, 0);
    // The capture covers the whole drawing screen, from 0,0 to its width and height, into the
    // frozen-screen image's handle.
    EXPECT_EQ(graphics.Lines("CaptureRenderTargetToImage"),
              (std::vector<std::string>{"CaptureRenderTargetToImage 0 0 " + std::to_string(DrawScreenWidth) + " " +
                                        std::to_string(DrawScreenHeight) + " " +
                                        std::to_string(Display.frozenScreen.Get())}));
    // Common event 1 runs 178, which makes the map visible again.
    RunAs(h, 1, {{178}});
    EXPECT_EQ(SystemState.mapVisible, 1);
}

TEST(InlineCommandsTest, ReturnToTitleEndsTheEventAndRestoresItsFacing)
{
    Harness h;
    // The page's first command returns to the title, so the probe after it must never run.
    Game_Event& event = h.AddMapEvent(2, {{174}, Probe()});
    event.startFlag = 1;
    event.direction = 4;
    h.RunFrame();
    // The start turned it (toward the hero) and remembered its direction.
    EXPECT_EQ(Display.SceneState, 0);
    EXPECT_EQ(TitleReturnCause, 2);
    EXPECT_FALSE(h.Main().IsRunning());
    // After the return, the event is no longer marked as turned for the event and has its
    // remembered direction 4 back. The main interpreter names no map event (-1).
    EXPECT_EQ(GameMap.events[0].turnedForEvent, 0);
    EXPECT_EQ(GameMap.events[0].direction, 4);
    EXPECT_EQ(h.Main().mapEventId, -1);
    EXPECT_TRUE(h.ProbeLines().empty());
}

TEST(InlineCommandsTest, TileFlags)
{
    Harness h;
    // Every loaded flag is 7 and every live flag 0. Trace: V0 = 20 sets tile 36 to 5. The -1000000
    // form copies the loaded flags back, so all read 7. V0 again sets 36 to 9. Reference 2000001
    // holds 0 and sets tile 0 to 3.
    GameMap.loadedTileFlags.assign(64, 7);
    GameMap.tileFlags.assign(64, 0);
    h.SetVar(V0, 20);
    RunAs(h, 0, {{240, {V0, 5}}, {240, {-1000000, 0}}, {240, {V0, 9}}, {240, {2000001, 3}}});
    // A variable names a tile index; 16 and up skip the 16 autotile slots.
    EXPECT_EQ(GameMap.tileFlags[36], 9);
    EXPECT_EQ(GameMap.tileFlags[0], 3);
    EXPECT_EQ(GameMap.tileFlags[20], 7);  // restored, then left alone
    // A flag change asks the display to reload the tile set.
    EXPECT_EQ(Display.TilesetReloadRequest, 1);
}

TEST(InlineCommandsTest, TilesetChange)
{
    Harness h;
    // Only tile set 2 has data. 9 is past the end of the three-entry list and -1 is below it, and
    // after both commands the map still has tile set 2.
    TileSetList.resize(3);
    TileSetList[2].Name = "cave";
    TileSetList[2].TileFlags.assign(40, 2);
    RunAs(h, 0, {{241, {2}}, {241, {9}}, {241, {-1}}});
    EXPECT_EQ(GameMap.tileset.Name, "cave");
    // Both the live and the loaded flags take the tile set's 40 flags.
    EXPECT_EQ(GameMap.tileFlags, std::vector<int32_t>(40, 2));
    EXPECT_EQ(GameMap.loadedTileFlags, std::vector<int32_t>(40, 2));
    EXPECT_EQ(Display.SpriteReloadRequest, 1);
}

TEST(InlineCommandsTest, Shake)
{
    Harness h;
    // Durations come out one above the given frames (30 gives 31, 5 gives 6), and the second
    // command fills the second shake slot.
    RunAs(h, 0, {{280, {0x023, 30}}, {280, {0x112, 5}}});
    EXPECT_EQ(GameMap.shakes[0].power, 8);
    EXPECT_EQ(GameMap.shakes[0].speed, 4);
    EXPECT_EQ(GameMap.shakes[0].duration, 31);
    EXPECT_EQ(GameMap.shakes[1].power, 4);
    EXPECT_EQ(GameMap.shakes[1].speed, 2);
    EXPECT_EQ(GameMap.shakes[1].duration, 6);
    // The 0x200 and 0x300 forms end both shakes, even with 9 frames given.
    RunAs(h, 1, {{280, {0x200, 0}}, {280, {0x300, 9}}});
    EXPECT_EQ(GameMap.shakes[0].duration, 0);
    EXPECT_EQ(GameMap.shakes[1].duration, 0);
}

TEST(InlineCommandsTest, RemovedVoiceCommandIsReported)
{
    Harness h;
    RunAs(h, 0, {Probe()});
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].line2, "この処理は実行されません。");
}

TEST(StringBranchTest, OperatorsAndSources)
{
    const struct {
        uint32_t op;
        const char* left;
        const char* right;
        bool holds;
    } cases[] = {
        {0, "abc", "abc", true},  {0, "abc", "ab", false}, {1, "abc", "ab", true}, {1, "a", "a", false},
        {2, "xabcx", "abc", true}, {2, "abc", "abd", false}, {3, "abcd", "ab", true}, {3, "xab", "ab", false},
        {4, "a", "a", false},     {15, "a", "a", false},
        // A pattern never matches inside a text marker.
        {2, "\x01\x02\x01" "x", "\x02", false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.SetText(STRING0, c.left);
        // The operator takes the top four bits and the string reference the low 24. For op 2 this
        // is 0x20000000 | (3000000 % 0x1000000); 3000000 is below 0x1000000, so it stays whole.
        const auto word = static_cast<int32_t>((c.op << 28) | STRING0 % 0x1000000);
        // Argument 1 is the condition count, and the string operand holds the right side.
        h.SetCommonEvent(0, {{112, {1, word}, 0, {c.right}}});
        h.Start();
        // The command list is started and executed directly, without a frame, so branchState is
        // read straight after this pass: 1 when the condition holds, 0 when not.
        h.Main().StartCommonEvent(1, 0);
        h.Main().ExecuteCommands();
        EXPECT_EQ(h.Main().branchState[0], c.holds ? 1 : 0) << c.op << " " << c.left;
    }
}

TEST(StringBranchTest, RightSideFromAVariableAndTheFirstTrueCondition)
{
    Harness h;
    h.SetText(STRING0, "left");
    h.SetText(STRING0 + 1, "left");
    // Condition 1: STRING0 == "no"; condition 2: STRING0 == STRING0 + 1.
    const int32_t w1 = STRING0;
    // Bit 24 takes condition 2's right side from the string reference given in the arguments,
    // STRING0 + 1, instead of from the text. Condition 1 compares against "no" and fails.
    const int32_t w2 = STRING0 | (1 << 24);
    h.SetCommonEvent(0, {{112, {2, w1, w2, 0, STRING0 + 1}, 0, {"no"}}});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    h.Main().ExecuteCommands();
    // Condition 1 fails and condition 2 holds, so the state records 2, the number of the first
    // true condition.
    EXPECT_EQ(h.Main().branchState[0], 2);
}

} // namespace
} // namespace interpreter_test
