/*
 * Tests the erase-event command (code 173), the move-route command and parallel pages whose event
 * vanishes while they run, all driven through a fresh Harness per case. Erase cases follow the
 * opacity fade over frames, which event the main interpreter takes next, the report when a common
 * event erases itself and the case where the map changed mid-run. Route cases check the wait
 * option, when operands and self variables are read for each data version, and a target that does
 * not exist. Results are read from character fields, variables, probe lines and error reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup.h"
#include "data/tile_set.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"

namespace {

using namespace interpreter_test;
using gamekit::MakeRoute;
using gamekit::RouteStep;

// Builds the variable reference 2000000 + n used with SetVar and Var, so V(1) is 2000001.
constexpr int32_t V(int n) { return 2000000 + n; }
// A who of -1 targets the running event itself; fade is a frame count, and both 0 and a negative
// value erase at once.
Cmd Erase(int32_t who, int32_t fade) { return Cmd(173, {who, fade}); }
// With operand word 0x100 the parallel-page test expects each call to add right to target; there
// only the first runs, leaving V(1) at 1.
Cmd Add(int32_t target, int32_t right) { return VariableOperation(target, right, 0, 0x100); }

// Compared verbatim with a report's first line, which works because the harness sets
// MessageLanguage to 0.
const std::string COMMON_ERASE_ERROR = "【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。";
const std::string HERO_SELF_ERROR = "[動作指定]主人公あるいは仲間に対してはセルフ変数を利用できません。";

// Common event `number` runs `table` with a move-route command for `who`
// inserted at line `at`.
void SetRouteScript(Harness& h, int number, std::vector<Cmd> table, size_t at, int32_t who, const MoveRoute& route)
{
    // SetCommonEvent has already built the list, closing command included, so at must not exceed
    // its size.
    CommonEventData& event = h.SetCommonEvent(number, table);
    // Inserting at 0 places the route command before every line of table, which shifts the probe
    // lines by one.
    event.Commands.insert(event.Commands.begin() + static_cast<std::ptrdiff_t>(at), gamekit::MoveRouteCommand(who, route));
}

TEST(EraseEventTest, ErasingItselfEndsTheRunAndStartsTheNextEvent)
{
    Harness h;
    // Both events are started; the first erases itself at once, so its own probe never runs.
    Game_Event& self = h.AddMapEvent(1, {Erase(-1, 0), Probe()});
    Game_Event& next = h.AddMapEvent(2, {Probe()});
    self.startFlag = next.startFlag = 1;
    h.RunFrame();
    EXPECT_EQ(self.opacity, 0);
    // The main interpreter takes event 2 in the same frame, clearing its start flag, but event 2's
    // probe is only reported next frame.
    EXPECT_EQ(next.startFlag, 0);
    EXPECT_EQ(h.Main().mapEventId, 2);
    EXPECT_TRUE(h.ProbeLines().empty());
    h.RunFrame();
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{0}));
    // The event counts as erased and loses its page only after the second frame, not at the erase
    // itself.
    EXPECT_EQ(self.erased, 1);
    EXPECT_EQ(self.pageIndex, -1);
}

TEST(EraseEventTest, AFadeOutlivesTheRun)
{
    Harness h;
    Game_Event& self = h.AddMapEvent(1, {Erase(-1, 30), Probe()});
    self.startFlag = 1;
    h.RunFrame();
    // A fade ends the run at once while opacity is still 255 that frame.
    EXPECT_FALSE(h.Main().IsRunning());
    EXPECT_EQ(self.fadeTotal, 30);
    EXPECT_EQ(self.opacity, 255);
    h.RunFrames(10);
    // After 10 more frames 20 of 30 remain, so opacity is 255 * 20 / 30 = 170.
    EXPECT_EQ(self.opacity, 255 * 20 / 30);
    EXPECT_EQ(self.erased, 0);
    // 31 frames in all finish the fade and only then set erased.
    h.RunFrames(21);
    EXPECT_EQ(self.erased, 1);
    EXPECT_EQ(self.opacity, 0);
    EXPECT_TRUE(h.ProbeLines().empty());
}

TEST(EraseEventTest, AnotherEventFadesAndTheRunGoesOnNextFrame)
{
    Harness h;
    Game_Event& other = h.AddMapEvent(5, {});
    h.SetCommonEvent(0, {Erase(5, 10), Probe(), Erase(99, 0), Probe(), Erase(5, -4), Probe()});
    h.Start();
    BookedCommonEventId = 0;
    h.RunFrame();
    EXPECT_EQ(other.fadeTotal, 10);
    EXPECT_TRUE(h.ProbeLines().empty());
    h.RunFrames(2);
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{1, 3}));
    // A negative fade time is an erase at once.
    h.RunFrame();
    EXPECT_EQ(other.fadeTotal, 0);
    EXPECT_EQ(other.opacity, 0);
    EXPECT_TRUE(h.Errors().empty());
}

TEST(EraseEventTest, ACommonEventCannotEraseItself)
{
    Harness h;
    h.SetCommonEvent(3, {Erase(-1, 0), Probe()});
    h.Start();
    BookedCommonEventId = 3;
    h.RunFrame();
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line1, COMMON_ERASE_ERROR);
    // The second line names the location, starting with common event 3; the third is empty.
    EXPECT_EQ(errors[0].line2.rfind("処理地点:【コモンEv 3", 0), 0u) << errors[0].line2;
    EXPECT_EQ(errors[0].line3, "");
    EXPECT_TRUE(h.ProbeLines().empty());
    h.RunFrame();
    // The script goes on after the report, but only on the next frame.
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{1}));
}

TEST(EraseEventTest, AnEventStartedOnAnotherMapOnlyEnds)
{
    Harness h;
    Game_Event& self = h.AddMapEvent(1, {Wait(1), Erase(-1, 0), Probe()});
    self.startFlag = 1;
    h.RunFrame();
    ASSERT_TRUE(h.Main().IsRunning());
    // The map id changes during the one-frame wait, before the erase line is reached.
    GameMap.mapId = 2;
    h.RunFrames(2);
    EXPECT_FALSE(h.Main().IsRunning());
    // No fade starts (fadeTotal stays -1) and opacity stays 255: the run just ends, and the probe
    // after the erase never runs.
    EXPECT_EQ(self.fadeTotal, -1);
    EXPECT_EQ(self.opacity, 255);
    EXPECT_TRUE(h.ProbeLines().empty());
}

TEST(MoveRouteCommandTest, TheWaitBitHoldsTheScriptUntilTheHerosRouteEnds)
{
    Harness h;
    Hero.MoveTo(2, 2, 0);
    SetRouteScript(h, 0, {Probe()}, 0, -2,
                   MakeRoute({RouteStep(2), RouteStep(2)}, {.options = gamekit::ROUTE_WAIT_OPTION}));
    h.Start();
    BookedCommonEventId = 0;
    int frames = 0;
    // The 100-frame cap keeps a held script from looping the test forever.
    while (h.ProbeLines().empty() && frames < 100) {
        h.RunFrame();
        // Each frame also updates the hero directly so its forced route moves on.
        Hero.Update(true, true);
        ++frames;
    }
    // The hero goes from cellX 2 to 6 and its forced route has ended when the probe first runs.
    EXPECT_EQ(Hero.cellX, 6);
    EXPECT_EQ(Hero.forcedRouteActive, 0);
    // Two half-tile steps at speed 3 take 16 frames.
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 18);
}

TEST(MoveRouteCommandTest, OperandsAreReadWhenTheRouteIsGivenFromVersion230)
{
    for (const int version : {229, 230}) {
        Harness h;
        // Data version 229 keeps the operand as a reference read while the route runs; from 230 it
        // is read once when the route is given.
        h.SetDataVersion(version);
        Game_Event& walker = h.AddMapEvent(7, {});
        h.SetVar(V(1), 3);
        SetRouteScript(h, 0, {}, 0, 7, MakeRoute({RouteStep(58, {V(1)}), RouteStep(47, {1})}, {.options = 0x01}));
        EXPECT_TRUE(h.RunCommonEvent(0));
        EXPECT_EQ(walker.heightOffset, 3);
        // A change after the command only shows up in 229, where 9 replaces the 3.
        h.SetVar(V(1), 9);
        h.RunFrames(4);
        EXPECT_EQ(walker.heightOffset, version == 230 ? 3 : 9) << version;
    }
}

TEST(MoveRouteCommandTest, SelfVariablesAtCommandTime)
{
    Harness h;
    h.SetDataVersion(230);
    Game_Event& walker = h.AddMapEvent(7, {});
    // The test expects 1100003, read through event 7, to give the 12 stored at 1000073, and code
    // 28's write to 1100004 to land at 1000074.
    h.SetVar(1000073, 12);
    // An event's own self variable is read as the route is given; the
    // variable that code 28 writes stays a reference, rewritten as it runs.
    SetRouteScript(h, 0, {}, 0, 7, MakeRoute({RouteStep(58, {1100003}), RouteStep(28, {1100004, 1100003})}));
    // The hero has no self variables: the route reports its argument.
    SetRouteScript(h, 1, {}, 0, -2, MakeRoute({RouteStep(58, {1100003})}));
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(walker.heightOffset, 12);
    EXPECT_EQ(h.Var(1000074), 12);
    EXPECT_TRUE(h.Errors().empty());
    EXPECT_TRUE(h.RunCommonEvent(1));
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 1u);
    // A hero route naming a self variable gives one report and leaves heightOffset at 0.
    EXPECT_EQ(errors[0].line1, HERO_SELF_ERROR);
    EXPECT_EQ(errors[0].line2.rfind("処理地点", 0), 0u) << errors[0].line2;
    EXPECT_EQ(Hero.heightOffset, 0);
}

TEST(MoveRouteCommandTest, AMissingCharacterGetsNothing)
{
    Harness h;
    SetRouteScript(h, 0, {Probe()}, 0, 40, MakeRoute({RouteStep(2)}, {.options = gamekit::ROUTE_WAIT_OPTION}));
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeLines(), (std::vector<int32_t>{1}));
}

// A parallel page whose command sets the map up (as a transfer or a load
// does), clears it, or erases and refreshes its own event: the running
// interpreter is let go without being freed under itself and runs nothing
// more.
TEST(ParallelPageTest, APageThatLosesItsEventStopsSafely)
{
    // Kind 0 sets the map up again, kind 1 clears it, kind 2 erases the page's event and refreshes
    // the events.
    for (int kind = 0; kind < 3; ++kind) {
        Harness h;
        testsupport::TempFolder game{"events"};
        // A real map file is written so that GameMap.Setup(1) in kind 0 has a map to load.
        gamekit::WriteMapFiles(game.Path(), "One.mps", gamekit::OpenMap(10, 10), gamekit::FixtureTileSet());
        DataFolderPath = game.Str() + "Data/";
        // The tile set list must load (returning 1) before the map can be set up.
        ASSERT_EQ(TileSetList.Load(), 1);
        gamekit::SetMapSettings(1, "MapData/One.mps");
        h.AddMapEvent(1, {Add(V(1), 1), Probe(), Add(V(1), 10), Add(V(1), 100)}, 2);
        // The callback runs inside the probe's report, so the event is lost while its own
        // interpreter is mid-command.
        h.onReport = [&] {
            if (kind == 0) GameMap.Setup(1);
            if (kind == 1) GameMap.Clear();
            if (kind == 2) {
                GameMap.events.front().erased = 1;
                GameMap.RefreshEvents();
            }
        };
        h.RunFrame();
        // Cleared before the later frames so the change happens only once.
        h.onReport = nullptr;
        EXPECT_EQ(h.Var(V(1)), 1) << kind;
        h.RunFrames(2);
        // V(1) stays 1 in later frames too: the additions of 10 and 100 never run and the probe
        // reported once.
        EXPECT_EQ(h.Var(V(1)), 1) << kind;
        EXPECT_EQ(h.ProbeLines().size(), 1u) << kind;
    }
}

} // namespace
