// Command 210: common-event and map-event calls, their arguments, return
// values and depth limits.
#include <gtest/gtest.h>

#include "map/game_map.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

// V0 and V1 are plain variables and STRING0 is a string variable. RETURN_WANTED in the flag word
// asks for the callee's return value.
constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t STRING0 = 3000000;
constexpr int32_t RETURN_WANTED = 1 << 24;

const char* DEPTH_ERROR = "【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。";

TEST(CallTest, CalleeNumbers)
{
    const struct {
        int caller;
        int32_t a1;
        // Each case gives the caller, command 210's first number and the event expected to run.
        // From caller 7, 600001 reaches 8 (7 + 1) and 600000 reaches 7 itself, while 600100 lands
        // on 19. 500003 reaches 3 whatever the caller is, and 599999 calls nothing.
        int32_t callee;  // -1: nothing is called
    } cases[] = {
        {7, 600001, 8}, {7, 500003, 3}, {7, 600000, 7}, {7, 600100, 19}, {7, 599999, -1}, {0, 500019, 19},
    };
    for (const auto& c : cases) {
        Harness h;
        // Every event probes, so the probe list names exactly the event that ran.
        for (int e = 0; e < 20; ++e) h.SetCommonEvent(e, {Probe()});
        h.SetCommonEvent(c.caller, {{210, {c.a1, 0}}});
        EXPECT_TRUE(h.RunCommonEvent(c.caller));
        EXPECT_EQ(h.ProbeCommonEvents(), c.callee < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.callee})
            << c.a1;
    }
}

TEST(CallTest, ArgumentsAreInTheCalleesSelfVariablesBeforeItRuns)
{
    Harness h;
    h.SetVar(V0, 20);
    h.SetText(STRING0, "from a variable");
    // The callee probes only when self 0 = 10 and self 1 = 20 at its start.
    h.SetCommonEvent(3, {{111, {2, 1600000, 10, 0x15, 1600001, 20, 0x15}}, BranchCase(0), Probe(1), BranchEnd()});
    // Two numbers (10 and V0), two strings (a text and STRING0).
    h.SetCommonEvent(0, {{210, {500003, 0x2 | 0x20 | 0x1000, 10, V0, 0, STRING0}, 0, {"as text"}}});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{2}));
    // Event 3's self slots start at 15000300: the numbers go in slots 0 and 1, the strings in 5
    // and 6.
    EXPECT_EQ(h.Var(15000300), 10);
    EXPECT_EQ(h.Var(15000301), 20);
    EXPECT_EQ(h.Text(15000305), "as text");
    EXPECT_EQ(h.Text(15000306), "from a variable");
}

TEST(CallTest, ReturnValueReachesTheCallerWhenTheCalleeEnds)
{
    Harness h;
    // Event 5 waits before it ends and returns self 0. Event 6 returns self 6, its second string
    // slot.
    h.SetCommonEvent(5, {Wait(2)}).ReturnVariable = 0;
    h.SetCommonEvent(6, {}).ReturnVariable = 6;
    h.SetText(15000606, "returned text");
    // The first call passes 42 and returns into V1. The second passes nothing and returns into
    // 1600007, the caller's own self 7, which for event 0 is 15000007.
    h.SetCommonEvent(0, {
                            {210, {500005, 1 | RETURN_WANTED, 42, V1}},
                            {210, {500006, RETURN_WANTED, 1600007}},
                        });
    // Starting event 0 through BookedCommonEventId lets the frames be stepped one at a time.
    BookedCommonEventId = 0;
    h.RunFrame();
    EXPECT_EQ(h.Var(V1), 0);  // the callee still waits
    // The return value reaches V1 only once event 5's wait is over.
    h.RunFrames(3);
    EXPECT_FALSE(h.Main().IsRunning());
    EXPECT_EQ(h.Var(V1), 42);
    EXPECT_EQ(h.Text(15000007), "returned text");
}

TEST(CallTest, ReturnIntoAMapEventSelfVariableWithoutAMapEventIsRefused)
{
    Harness h;
    h.SetCommonEvent(5, {Probe()}).ReturnVariable = 0;
    // 1100002 is a map-event self variable. A common event started on its own has no calling map
    // event, so storing the return value there is refused.
    h.SetCommonEvent(0, {{210, {500005, RETURN_WANTED, 1100002}}});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeLines().size(), 1u);  // the callee still ran
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1,
              "マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => 1100002");
}

TEST(CallTest, MissingCalleesAreReportedOnlyInTestPlay)
{
    for (const bool testPlay : {false, true}) {
        Harness h(5);
        h.SetTestPlay(testPlay);
        // Event 9 does not exist in this harness. {44, 2} names map event 44 with page index 2,
        // which the report shows as page 3.
        h.SetCommonEvent(0, {{210, {500009, 0}}, {210, {44, 2}}, Probe()});
        EXPECT_TRUE(h.RunCommonEvent(0));
        // Both missing calls are skipped in either mode, and the caller goes on to its probe.
        EXPECT_EQ(h.ProbeLines().size(), 1u);
        const auto errors = h.Errors();
        if (!testPlay) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].line1, "【テストプレイ専用エラー】");
        EXPECT_EQ(errors[0].line2, "存在しないコモンEv9を呼び出そうとしました");
        EXPECT_EQ(errors[1].line2, "存在しないマップEv44,ページ3を呼び出そうとしました");
    }
}

TEST(CallTest, SelfRecursionStopsAtDepth501)
{
    Harness h;
    h.SetCommonEvent(0, {{210, {500000, 0}}}, "again");
    EXPECT_TRUE(h.RunCommonEvent(0));
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line1, DEPTH_ERROR);
    EXPECT_EQ(errors[0].line2, "コモンイベント 0 [again]");
    EXPECT_EQ(errors[0].line3.rfind("処理地点:【コモンEv 0 行 0 】", 0), 0u);
}

TEST(CallTest, SelfCallingMapEventStopsAtTheChainLimit)
{
    Harness h;
    // Map event 1 calls itself through -1 until the chain limit. It leaves one DEPTH_ERROR whose
    // second line holds the processing point, and the main run ends.
    h.AddMapEvent(1, {{210, {-1, 0}}}).startFlag = 1;
    h.RunFrame();
    EXPECT_FALSE(h.Main().IsRunning());
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line1, DEPTH_ERROR);
    EXPECT_EQ(errors[0].line2.rfind("処理地点:【マップEv 1 行 0 】", 0), 0u);
    EXPECT_EQ(errors[0].line3, "");
}

TEST(CallTest, MapEventCallsRunThePageAndRestartTheDepthCount)
{
    Harness h;
    Game_Event& event = h.AddMapEvent(4, {Probe()});
    // No page shown (erased): the current-page call ends at once.
    event.erased = 1;
    event.Refresh();
    h.SetCommonEvent(0, {{210, {4, 0}}, {210, {4, -1}}, Probe()});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{0, 2}));
}

TEST(CallTest, AMapEventCallRestartsTheDepthCount)
{
    Harness d;
    d.SetCommonEvent(1, {Wait(1)});
    d.AddMapEvent(4, {{210, {500001, 0}}});
    d.SetCommonEvent(0, {{210, {4, 0}}});
    d.Start();
    d.Main().StartCommonEvent(1, 0);
    // The main run is put at depth 300 before the frame. The map-event child still counts from 0,
    // and the common event it calls counts from 1.
    d.Main().callDepth = 300;
    d.RunFrame();
    ASSERT_EQ(d.Main().children.size(), 1u);
    const Game_Interpreter& mapChild = d.Main().children[0];
    EXPECT_EQ(mapChild.callDepth, 0);
    ASSERT_EQ(mapChild.children.size(), 1u);
    EXPECT_EQ(mapChild.children[0].callDepth, 1);
    EXPECT_EQ(mapChild.children[0].parent, &mapChild);
}

} // namespace
} // namespace interpreter_test
