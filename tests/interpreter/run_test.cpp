// The per-frame run: which event the main interpreter starts, the waits,
// the runaway guard, text entries, and interpreters that are copied,
// moved or destroyed while they run.
#include <gtest/gtest.h>

#include "core/input_state.h"
#include "core/error_message.h"
#include "core/startup.h"
#include "data/database.h"
#include "interpreter/text_entry.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

constexpr int32_t STRING0 = 3000000;
constexpr int SCRATCH = 19;
// The condition variable read by the trigger tests. SetS writes the value it reads, which the
// autorun and parallel tests rely on to end their events.
constexpr int32_t S = 15000000 + 100 * SCRATCH;
Cmd SetS(int32_t value, int indent = 0) { return Cmd(210, {500000 + SCRATCH, 1, value}, indent); }

// The first report line the runaway guard produces.
const char* RUNAWAY = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";

// Which event each probe ran in, from its processing point.
std::vector<std::string> ProbeEvents(const Harness& h)
{
    // The event part of each report's processing point, taken between "【" and " 行". The start
    // offset is 3 because "【" takes three bytes in UTF-8, so "処理地点:【コモンEv 4 行 2】" gives "コモンEv 4".
    // Reports lacking either marker are skipped.
    std::vector<std::string> out;
    for (const Report& r : h.reports) {
        const size_t from = r.line3.find("【");
        const size_t to = r.line3.find(" 行");
        if (from != std::string::npos && to != std::string::npos) out.push_back(r.line3.substr(from + 3, to - from - 3));
    }
    return out;
}

// In one frame the booked common event runs first, then the flagged map event, then the autorun.
// The autorun runs once because SetS(1) makes its condition false. Starting clears both the
// booking and the flag.
TEST(RunTest, BookedCommonEventThenFlaggedMapEventThenAutorunCommonEvent)
{
    Harness h;
    CommonEventData& autorun = h.SetCommonEvent(3, {Probe(), SetS(1)});
    autorun.Trigger = 0x21;  // autorun while S == 0
    autorun.ConditionVariable = S;
    autorun.ConditionValue = 0;
    h.SetCommonEvent(4, {Probe()});
    h.AddMapEvent(5, {Probe()}).startFlag = 1;
    BookedCommonEventId = 4;
    h.RunFrame();
    EXPECT_EQ(ProbeEvents(h), (std::vector<std::string>{"コモンEv 4", "マップEv 5", "コモンEv 3"}));
    EXPECT_EQ(BookedCommonEventId, -1);
    EXPECT_EQ(GameMap.events[0].startFlag, 0);
}

TEST(RunTest, AutorunMapEventKeepsItsStartFlagAndRunsAgain)
{
    Harness h;
    // A wait of one tick is used up in the frame it starts in.
    h.AddMapEvent(2, {Probe(), Wait(1)}, 1).startFlag = 1;
    h.RunFrames(4);
    EXPECT_EQ(ProbeEvents(h).size(), 4u);
    EXPECT_EQ(GameMap.events[0].startFlag, 1);
}

TEST(RunTest, BookingOfAMissingCommonEventStartsNothing)
{
    // The id 7 lies past the list of five common events, yet the booking is still consumed.
    Harness h(5);
    BookedCommonEventId = 7;
    h.RunFrame();
    EXPECT_FALSE(h.Main().IsRunning());
    EXPECT_EQ(BookedCommonEventId, -1);
}

TEST(RunTest, WaitCountsTicksByFrameStep)
{
    const struct {
        int32_t wait;
        int step;
        int frames;  // frames until the probe after the wait runs
    } cases[] = {{0, 1, 1}, {-5, 1, 1}, {3, 1, 4}, {3, 2, 3}, {4, 2, 3}};
    for (const auto& c : cases) {
        Harness h;
        h.SetFrameStep(c.step);
        h.SetCommonEvent(0, {Wait(c.wait), Probe()});
        BookedCommonEventId = 0;
        int frames = 0;
        // The ten-frame cap makes a wait that never ends fail the case instead of hanging the
        // test.
        while (h.ProbeLines().empty() && frames < 10) {
            h.RunFrame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.wait << " step " << c.step;
    }
}

TEST(RunTest, RunawayIsReportedOncePerFiveMillionCommandsThenPauses)
{
    Harness h;
    // An empty endless loop, so only the guard can stop the frame.
    h.SetCommonEvent(0, {LoopStart(), LoopEnd()});
    BookedCommonEventId = 0;
    h.RunFrame();
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_EQ(h.reports[0].line1, RUNAWAY);
    EXPECT_EQ(h.reports[0].line2, "");
    EXPECT_EQ(h.reports[0].line3.rfind("処理地点:【コモンEv 0 行 ", 0), 0u) << h.reports[0].line3;
    // After the report the interpreter pauses by setting its wait frames.
    EXPECT_EQ(h.Main().waitFrames, 2);

    // Three ticks of pause, then a slow frame reports its time.
    h.frameElapsedUs = 40000;
    // The pause frames pass silently. The third frame resumes the loop and trips the guard again,
    // and this time line2 carries the measured 40000 µs as 40 ms.
    h.RunFrames(2);
    EXPECT_EQ(h.reports.size(), 1u);
    h.RunFrame();
    ASSERT_EQ(h.reports.size(), 2u);
    EXPECT_EQ(h.reports[1].line2,
              "1フレームの処理時間が 40 msになっています、1フレームの処理はなるべく16ms以下にしてください");
}

TEST(RunTest, NothingRunsWhileARestartIsPendingOrAGameWasJustLoaded)
{
    Harness h;
    h.SetCommonEvent(0, {Probe()});
    BookedCommonEventId = 0;
    // A pending restart holds every run; after it clears, a load in this frame holds the run too.
    Display.RestartPending = 1;
    h.RunFrames(3);
    SaveLoadedThisFrame = 1;
    Display.RestartPending = 0;
    h.RunFrame();
    EXPECT_TRUE(h.reports.empty());
    // No more than one command is counted while the run is held.
    EXPECT_LE(CommandCounter, 1);
    SaveLoadedThisFrame = 0;
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines().size(), 1u);
}

TEST(RunTest, ADatabaseMissIsReportedAfterItsCommand)
{
    Harness h;
    h.SetCommonEvent(0, {Wait(0), Probe()});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    DatabaseReadErrorFlag = 1;
    h.RunFrame();
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line1, "Ev-1 Common0 Line0 DBの存在しない部分を読みに行こうとしました");
    EXPECT_EQ(DatabaseReadErrorFlag, 0);
}

TEST(RunTest, WaitsHoldTheRun)
{
    Harness h;
    // The bare command 202 holds while that follower's forced route is active, so the probe waits.
    h.SetCommonEvent(0, {{202}, Probe()});
    BookedCommonEventId = 0;
    Hero.followers[4].forcedRouteActive = 1;
    h.RunFrames(2);
    EXPECT_TRUE(h.ProbeLines().empty());
    Hero.followers[4].forcedRouteActive = 0;
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines().size(), 1u);
}

TEST(RunTest, WindowWaitHoldsTheRunUntilItsWindowCloses)
{
    Harness w;
    w.SetCommonEvent(0, {Probe()});
    BookedCommonEventId = 0;
    w.Start();
    w.Main().windowWait = true;
    w.RunFrames(2);
    EXPECT_TRUE(w.ProbeLines().empty());
    // Only closing the window whose requester is this interpreter's serial lets it go on.
    MessageRequester = w.Main().Serial();
    ReleaseWindowRequester(MessageRequester);
    w.RunFrame();
    EXPECT_EQ(w.ProbeLines().size(), 1u);
}

TEST(RunTest, ParallelCommonEventStoppedInsideItsRunRunsNoFurtherCommand)
{
    Harness h;
    // Runs while S == 0; its script sets S = 1, then probes twice.
    h.SetCommonEvent(2, {SetS(1), Probe(), Probe()});
    h.AddParallelCommonEvent(2);
    CommonEventList[2].Trigger = 0x22;
    CommonEventList[2].ConditionVariable = S;
    CommonEventList[2].ConditionValue = 0;
    // The first probe's report re-tests the condition from inside the run,
    // as script activity does.
    h.onReport = [] { GameMap.parallelCommonEvents[0].TestCommonEventCondition(); };
    h.RunFrame();
    EXPECT_TRUE(GameMap.parallelCommonEvents[0].Interpreters.empty());
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{1}));
}

TEST(RunTest, ShorterCommonEventListUnderARunEndsIt)
{
    Harness h;
    h.SetCommonEvent(9, {Wait(5), Probe()});
    h.AddParallelCommonEvent(9);
    h.RunFrame();
    ASSERT_TRUE(GameMap.parallelCommonEvents[0].Interpreters.front().IsRunning());
    // The list now ends below id 9. Clearing the wait lets the next update reach the probe, which
    // the shortened list stops.
    CommonEventList.Resize(3);
    Game_Interpreter& in = GameMap.parallelCommonEvents[0].Interpreters.front();
    in.waitFrames = 0;
    in.Update();
    EXPECT_FALSE(in.IsRunning());
    EXPECT_TRUE(h.ProbeLines().empty());
}

TEST(RunTest, MapEventPageRunEndsWhenItsEventOrMapGoes)
{
    // Case 0 keeps event and map, case 1 removes the map's events, and case 2 switches to another
    // map id. Only case 0 reaches the probe, and every case ends the run.
    for (const int change : {0, 1, 2}) {
        Harness h;
        h.AddMapEvent(6, {Wait(5), Probe()});
        Game_Interpreter in;
        in.StartMapEventPage(1, 6, -1);
        in.Update();
        ASSERT_TRUE(in.IsRunning());
        if (change == 1) GameMap.data.Events.clear();
        if (change == 2) GameMap.mapId = 2;
        in.waitFrames = 0;
        in.Update();
        EXPECT_EQ(h.ProbeLines().size(), change == 0 ? 1u : 0u) << change;
        EXPECT_FALSE(in.IsRunning()) << change;
    }
}

// Registers itself as the text-entry service for its lifetime, answers with the configured status,
// text and open flag, and records each deleted handle.
class FakeEntry : public TextEntryService {
public:
    FakeEntry() { SetTextEntryService(this); }
    ~FakeEntry() override { SetTextEntryService(nullptr); }
    int GetStatus(int32_t) override { return status; }
    std::string GetContent(int32_t) override { return typed; }
    void Delete(int32_t handle) override { deleted.push_back(handle); }
    bool IsOpen(int32_t) override { return open; }
    int status = TEXT_ENTRY_TYPING;
    std::string typed;
    bool open = true;
    std::vector<int32_t> deleted;
};

// Puts the interpreter in the state of an open entry with handle 5, target STRING0 and preset
// "pre:".
void OpenEntry(Game_Interpreter& in, bool noCancel = false)
{
    in.textInputHandle = 5;
    in.textInputTarget = STRING0;
    in.textInputText = "pre:";
    in.textInputNoCancel = noCancel ? 1 : 0;
    Display.TextInputOpen = 1;
}

TEST(TextEntryTest, EndsAsConfirmedOrCancelled)
{
    const struct {
        const char* name;
        int status;
        bool escape;
        bool forcedEnter;
        bool noCancel;
        int version;
        // A null stored value means the entry stays open and the event keeps waiting.
        const char* stored;  // null: still open
        int result;
    } cases[] = {
        {"typing", TEXT_ENTRY_TYPING, false, false, false, 250, nullptr, 0},
        {"confirmed", 1, false, false, false, 250, "pre:a\x01\x02\x01" "b", 0},
        {"cancelled", TEXT_ENTRY_CANCELLED, false, false, false, 250, "pre:", -1},
        {"escape", TEXT_ENTRY_TYPING, true, false, false, 250, "pre:", -1},
        {"escape ignored without cancel", TEXT_ENTRY_TYPING, true, false, true, 250, nullptr, 0},
        {"escape in older games", TEXT_ENTRY_TYPING, true, false, true, 202, "pre:", -1},
        {"scripted enter", TEXT_ENTRY_TYPING, false, true, false, 250, "pre:a\x01\x02\x01" "b", 0},
    };
    for (const auto& c : cases) {
        Harness h;
        FakeEntry entry;
        entry.status = c.status;
        // A confirmed entry stores the preset followed by the typed text, with its backslash
        // replaced as the expected values show. A confirm gives result 0 and a cancel -1.
        entry.typed = "a\\\x01" "b";
        h.SetDataVersion(c.version);
        h.SetCommonEvent(0, {Probe()});
        h.Start();
        h.Main().StartCommonEvent(1, 0);
        OpenEntry(h.Main(), c.noCancel);
        Input.EscPressed = c.escape ? 1 : 0;
        Input.ForcedEnter = c.forcedEnter ? 1 : 0;
        h.RunFrame();
        // While typing, the handle stays 5 and nothing after the entry runs.
        if (!c.stored) {
            EXPECT_EQ(h.Main().textInputHandle, 5) << c.name;
            EXPECT_TRUE(h.ProbeLines().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(h.Main().textInputHandle, 0) << c.name;
        EXPECT_EQ(h.Text(STRING0), c.stored) << c.name;
        EXPECT_EQ(SystemState.textInputState, c.result) << c.name;
        EXPECT_EQ(Display.TextInputOpen, 0) << c.name;
        // Every ending deletes the handle exactly once and lets the event go on to its probe.
        EXPECT_EQ(entry.deleted, (std::vector<int32_t>{5})) << c.name;
        EXPECT_EQ(h.ProbeLines().size(), 1u) << c.name;
    }
}

TEST(TextEntryTest, OnlyTheOwnerClosesItsEntry)
{
    Harness h;
    FakeEntry entry;
    {
        Game_Interpreter owner;
        OpenEntry(owner);
        Game_Interpreter copy(owner);
        // A copy does not take the entry; a move takes it and leaves the source without one.
        EXPECT_EQ(copy.textInputHandle, 0);
        Game_Interpreter moved(std::move(owner));
        EXPECT_EQ(moved.textInputHandle, 5);
        EXPECT_EQ(owner.textInputHandle, 0);
    }
    // Only the one that held the entry at the end wrote its preset text.
    EXPECT_EQ(entry.deleted, (std::vector<int32_t>{5}));
    // Only the last holder's destruction deleted the entry and wrote the preset back.
    EXPECT_EQ(h.Text(STRING0), "pre:");

    // Once the platform has gone (at exit) nothing is written.
    h.SetText(STRING0, "kept");
    // With the service reporting closed, destroying the owner leaves the string as it was.
    entry.open = false;
    {
        Game_Interpreter owner;
        OpenEntry(owner);
    }
    EXPECT_EQ(h.Text(STRING0), "kept");
}

TEST(LifeTest, CopiesAndMovesRelinkTheirChildren)
{
    Harness h;
    Game_Interpreter a;
    a.children.resize(2);
    a.children[0].children.resize(1);
    for (auto& c : a.children) c.parent = &a;
    a.children[0].children[0].parent = &a.children[0];
    // Copies, moves and assignment point every parent link into the new tree, down to the
    // grandchildren.
    Game_Interpreter b(a);
    EXPECT_EQ(b.children[0].parent, &b);
    EXPECT_EQ(b.children[1].parent, &b);
    EXPECT_EQ(b.children[0].children[0].parent, &b.children[0]);
    Game_Interpreter c(std::move(b));
    EXPECT_EQ(c.children[0].parent, &c);
    EXPECT_EQ(c.children[0].children[0].parent, &c.children[0]);
    Game_Interpreter d;
    d = c;
    EXPECT_EQ(d.children[0].children[0].parent, &d.children[0]);
    // Growing the vector moves every child; grandchildren follow.
    d.children.reserve(100);
    EXPECT_EQ(d.children[0].children[0].parent, &d.children[0]);
    // Taking over one's own child's state.
    d = d.children[0];
    ASSERT_EQ(d.children.size(), 1u);
    EXPECT_EQ(d.children[0].parent, &d);
    EXPECT_TRUE(d.children[0].children.empty());
}

TEST(LifeTest, DestroyedInterpreterIsNoLongerRunningNorARequester)
{
    Harness h;
    uint64_t serial = 0;
    {
        Game_Interpreter in;
        in.windowWait = true;
        serial = in.Serial();
        RunningInterpreter = &in;
        MessageRequester = serial;
        ChoiceRequester = serial;
        EXPECT_EQ(FindLiveInterpreter(serial), &in);
    }
    // The destructor clears the globals that still name it, so a later release finds no
    // interpreter.
    EXPECT_EQ(RunningInterpreter, nullptr);
    EXPECT_EQ(MessageRequester, 0u);
    EXPECT_EQ(FindLiveInterpreter(serial), nullptr);
    // A later close releases nobody.
    ReleaseWindowRequester(MessageRequester);

    // A parallel runner taken away while its message is open: the later
    // close finds nobody to release.
    h.SetCommonEvent(2, {Wait(50)});
    h.AddParallelCommonEvent(2);
    h.RunFrame();
    ParallelCommonEventRunner& runner = GameMap.parallelCommonEvents[0];
    ASSERT_EQ(runner.Interpreters.size(), 1u);
    runner.Interpreters.front().windowWait = true;
    MessageRequester = runner.Interpreters.front().Serial();
    // Trigger 0 fails the condition test, and the runner drops its interpreter along with its
    // requester claim.
    CommonEventList[2].Trigger = 0x00;
    runner.TestCommonEventCondition();
    EXPECT_TRUE(runner.Interpreters.empty());
    EXPECT_EQ(MessageRequester, 0u);
    ReleaseWindowRequester(MessageRequester);

    // A move takes the serial along.
    Game_Interpreter a;
    const uint64_t aSerial = a.Serial();
    Game_Interpreter b(std::move(a));
    EXPECT_EQ(b.Serial(), aSerial);
    EXPECT_EQ(FindLiveInterpreter(aSerial), &b);
    // The moved-from interpreter gets a serial of its own.
    EXPECT_NE(a.Serial(), aSerial);
}

TEST(LifeTest, SaveSlotCopyMadeMidCallFormatsItsProcessingPoint)
{
    Harness h;
    h.SetCommonEvent(6, {Wait(10), Probe()});
    // Common event 0 calls event 6, which waits 10 frames, so the copy is taken while the call is
    // open.
    h.SetCommonEvent(0, {{210, {500006, 0}}, Probe()});
    BookedCommonEventId = 0;
    h.RunFrame();
    ASSERT_EQ(h.Main().children.size(), 1u);
    Game_Interpreter slot = h.Main();
    h.RunFrames(20);
    EXPECT_FALSE(h.Main().IsRunning());
    h.Main() = slot;
    ASSERT_EQ(h.Main().children.size(), 1u);
    // The restored child still names its caller, so the point lists both events.
    RunningInterpreter = &h.Main().children[0];
    const std::string point = FormatProcessingPoint();
    EXPECT_NE(point.find("コモンEv 6"), std::string::npos) << point;
    EXPECT_NE(point.find("Common0"), std::string::npos) << point;
    // The restored game runs on.
    h.RunFrames(20);
    // Two probes from the first run and two from the restored run.
    EXPECT_EQ(h.ProbeLines().size(), 4u);
}

TEST(LifeTest, SetupCopiesTheAutorunCommonEvents)
{
    Harness h;
    CommonEventList[1].Trigger = 0x01;
    CommonEventList[4].Trigger = 0x51;
    CommonEventList[5].Trigger = 0x02;
    h.Start();
    // Only the triggers 0x01 and 0x51 are copied, in list order; 0x02 is not.
    ASSERT_EQ(h.Main().autorunCommonEvents.size(), 2u);
    EXPECT_EQ(h.Main().autorunCommonEvents[0].Id, 1);
    EXPECT_EQ(h.Main().autorunCommonEvents[1].Id, 4);
    EXPECT_TRUE(h.Main().isMain);
}

} // namespace
} // namespace interpreter_test
