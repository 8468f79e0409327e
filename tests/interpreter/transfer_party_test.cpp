/*
 * Tests two interpreter commands on a 20 x 20 fixture map. Command 130 moves the hero or an event,
 * and command 270 edits the party, which is the hero's graphic followed by the followers'
 * graphics. A hero transfer is not carried out here; it is only booked in the Display transfer
 * fields, so tests clear Display.TransferRequested by hand to stand for the step that performs it.
 * An event transfer moves the character at once. The transfer fixture clears the Display flags it
 * touches in TearDown, so a booked transfer or a running transition does not reach the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/database.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/map_fixture.h"

namespace {

using namespace interpreter_test;

constexpr int32_t V0 = 2000000;  // normal variables
// As literals, -1 names the hero and -2 the running event. Read through a variable the two swap,
// as VariablesNameCharactersTheOtherWayRoundFromTheLiterals shows.
constexpr int32_t HERO_LITERAL = -1;
constexpr int32_t EVENT_LITERAL = -2;
// As the map argument, -1 books the transfer on map 1, the map the fixture makes current.
constexpr int32_t KEEP_MAP = -1;

// With the default options the command carries four arguments. The first test shows that a missing
// fifth argument acts like options 0.
Cmd Transfer(int32_t who, int32_t x, int32_t y, int32_t map, int32_t options = -1)
{
    if (options < 0) return Cmd(130, {who, x, y, map});
    return Cmd(130, {who, x, y, map, options});
}

class TransferCommandTest : public ::testing::Test {
protected:
    // Each test starts on a fresh open map, so character cells left by an earlier test do not
    // carry over.
    void SetUp() override { gamekit::ShowMap(gamekit::OpenMap(20, 20), gamekit::FixtureTileSet()); }
    void TearDown() override
    {
        Display.TransferRequested = 0;
        Display.MessageWindowBusy = 0;
        Display.transitionRunning = 0;
        Display.transitionTwoPhase = 0;
    }
    Harness h;
};

TEST_F(TransferCommandTest, AHeroTransferIsBookedInCellsAndTheScriptGoesOnNextFrame)
{
    struct Case {
        int32_t options;
        int32_t x, y;
    };
    // Tile 5, 3 is booked as cell 10, 6 when the options argument is missing or lacks bit 0x01.
    // With bit 0x01 the numbers are booked unchanged.
    for (const Case& c : {Case{-1, 10, 6}, Case{0x01, 5, 3}, Case{0x00, 10, 6}}) {
        Display.TransferRequested = 0;
        h.SetCommonEvent(1, {Transfer(HERO_LITERAL, 5, 3, 2, c.options), Probe()});
        h.reports.clear();
        // Calling Start() and booking common event 1 again gives each round a fresh run, and
        // clearing the reports keeps only this round's probe.
        h.Start();
        BookedCommonEventId = 1;
        h.RunFrame();
        EXPECT_EQ(Display.TransferRequested, 1);
        EXPECT_EQ(Display.TransferMapId, 2);
        EXPECT_EQ(Display.TransferX, c.x);
        EXPECT_EQ(Display.TransferY, c.y);
        EXPECT_TRUE(h.ProbeLines().empty()) << "the script waits for the transfer";
        // One more frame lets the transfer command finish, and the probe then runs.
        h.RunFrame();
        EXPECT_EQ(h.ProbeLines(), std::vector<int32_t>{1});
    }
}

TEST_F(TransferCommandTest, ASecondHeroTransferWaitsUntilTheFirstIsPerformed)
{
    h.SetCommonEvent(1, {Transfer(HERO_LITERAL, 1, 1, KEEP_MAP), Transfer(HERO_LITERAL, 2, 2, 4), Probe()});
    h.Start();
    BookedCommonEventId = 1;
    // Over three frames the first transfer books cell 2 on map 1. The second transfer cannot book
    // while TransferRequested is still 1, so X stays 2 and does not become 4.
    h.RunFrames(3);
    EXPECT_EQ(Display.TransferX, 2);
    EXPECT_EQ(Display.TransferMapId, 1) << "-1 keeps the current map";
    Display.TransferRequested = 0;  // performed by the frame loop
    // Once the flag is cleared, the waiting transfer books tile 2, 2 on map 4, which is X 4.
    h.RunFrame();
    EXPECT_EQ(Display.TransferX, 4);
    EXPECT_EQ(Display.TransferMapId, 4);

    // None is booked while a transition plays.
    Display.TransferRequested = 0;
    // A running transition blocks booking just as a pending transfer does. After it clears, tile 7
    // is booked as cell 14.
    Display.transitionRunning = 1;
    h.SetCommonEvent(2, {Transfer(HERO_LITERAL, 7, 7, KEEP_MAP)});
    BookedCommonEventId = 2;
    h.RunFrames(3);
    EXPECT_EQ(Display.TransferRequested, 0);
    Display.transitionRunning = 0;
    h.RunFrame();
    EXPECT_EQ(Display.TransferRequested, 1);
    EXPECT_EQ(Display.TransferX, 14);
}

TEST_F(TransferCommandTest, VariablesNameCharactersTheOtherWayRoundFromTheLiterals)
{
    // Map event 4 runs this script. Wait(1) splits it, so the first frame runs the two transfers
    // named through variables and the second frame runs the literal one and the V0 one.
    Game_Event& self = h.AddMapEvent(4,
                                     {Transfer(V0 + 2, 1, 1, 7), Transfer(V0 + 1, 6, 5, 7), Wait(1),
                                      Transfer(EVENT_LITERAL, 9, 9, 7), Transfer(V0, 3, 2, 7)},
                                     1);
    // The three variables hold: V0 + 2 is -1000, which names nothing; V0 + 1 is -1, the running
    // event; V0 is -2, the hero.
    h.SetVar(V0, -2);
    h.SetVar(V0 + 1, -1);
    h.SetVar(V0 + 2, -1000);
    h.RunFrame();
    // -1000 did nothing; -1 through a variable is the running event,
    // placed at once.
    EXPECT_EQ(Display.TransferRequested, 0);
    // The event's tile 6, 5 becomes cell 12, 10 straight away, and no transfer is booked.
    EXPECT_EQ(self.cellX, 12);
    EXPECT_EQ(self.cellY, 10);
    h.RunFrame();
    // The literal -2 is the running event too; -2 through a variable is the
    // hero, on the current map whatever the map argument says.
    EXPECT_EQ(self.cellX, 18);
    EXPECT_EQ(self.cellY, 18);
    EXPECT_EQ(Display.TransferRequested, 1);
    EXPECT_EQ(Display.TransferMapId, 1);
    EXPECT_EQ(Display.TransferX, 6);
}

TEST_F(TransferCommandTest, TheCharacterIsLookedUpByTheValueReadOnce)
{
    // A variable holding a variable reference: read once it names no
    // character; read twice it would name event 3.
    Game_Event& other = h.AddMapEvent(3, {});
    // MoveTo(1, 1, 0) leaves event 3 at cell 2. A transfer to tile 4 would have put it at cell 8,
    // so an unchanged 2 shows that no character was found.
    other.MoveTo(1, 1, 0);
    // V0 holds V0 + 5, which is itself a variable number; reading that variable again would give
    // 3.
    h.SetVar(V0, V0 + 5);
    h.SetVar(V0 + 5, 3);
    h.SetCommonEvent(1, {Transfer(V0, 4, 4, KEEP_MAP)});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(other.cellX, 2);
}

TEST_F(TransferCommandTest, ARegisteredPositionIsReadFromTheSystemDatabase)
{
    // Type 7 of the system database gets three number items (codes 1000-1002) and three rows; row
    // 1 holds 3, 4, 5.
    SystemDatabase.typeData.resize(8);
    DatabaseTypeData& type = SystemDatabase.typeData[7];
    type.itemCodes = {1000, 1001, 1002};
    type.rows.assign(3, DatabaseRow{{0, 0, 0}, {}});
    type.rows[1].numbers = {3, 4, 5};
    // With who -10001 and these arguments, the booking comes from row 1: map 3 and tile 4, 5,
    // booked as cells 8, 10.
    h.SetCommonEvent(1, {Transfer(-10001, 1, 0, 0)});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(Display.TransferRequested, 1);
    EXPECT_EQ(Display.TransferMapId, 3);
    EXPECT_EQ(Display.TransferX, 8);
    EXPECT_EQ(Display.TransferY, 10);
}

TEST_F(TransferCommandTest, TransitionsStartOnlyWithoutAMessageAndTwiceOnlyWhenStarted)
{
    struct Case {
        int32_t kind;
        bool message;
        bool starts;
        bool twice;
    };
    // The options carry the transition kind shifted left by 4. Kinds 1 and 2 are each tried with
    // and without a busy message window.
    for (const Case& c : {Case{1, false, true, false}, Case{1, true, false, false}, Case{2, false, true, true},
                          Case{2, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " message " << c.message);
        Display.TransferRequested = 0;
        Display.transitionRunning = 0;
        Display.transitionTwoPhase = 0;
        // A busy message window stops either kind of transition from starting, but the transfer is
        // still booked.
        Display.MessageWindowBusy = c.message ? 1 : 0;
        h.SetCommonEvent(1, {Transfer(HERO_LITERAL, 1, 1, KEEP_MAP, c.kind << 4)});
        // A two-phase transition holds the interpreter while it runs.
        EXPECT_EQ(h.RunCommonEvent(1), !c.twice);
        EXPECT_EQ(Display.TransferRequested, 1);
        EXPECT_EQ(Display.transitionRunning, c.starts ? 1 : 0);
        // A mark left behind would make the next transition play twice.
        EXPECT_EQ(Display.transitionTwoPhase, c.twice ? 1 : 0);
    }
}

class PartyCommandTest : public ::testing::Test {
protected:
    void SetUp() override { gamekit::ShowMap(gamekit::OpenMap(20, 20), gamekit::FixtureTileSet()); }

    // names[0] goes to the hero and names[1..] go to the followers in order. The six-name lists
    // here fill the hero and five followers.
    static void SetParty(const std::vector<std::string>& names)
    {
        Hero.SetGraphic(names[0]);
        for (size_t i = 1; i < names.size(); ++i) Hero.followers[i - 1].SetGraphic(names[i]);
    }
    static std::vector<std::string> Party()
    {
        // An empty slot reads back as an empty graphic name.
        std::vector<std::string> r{Hero.graphicName};
        for (const Game_Character& f : Hero.followers) r.push_back(f.graphicName);
        return r;
    }
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        ASSERT_TRUE(h.RunCommonEvent(1));
    }
    Harness h;
};

TEST_F(PartyCommandTest, MembersAreRemovedInsertedReplacedAndPacked)
{
    const std::vector<std::string> full = {"A", "B", "C", "D", "E", "F"};
    struct Case {
        std::vector<std::string> before;
        Cmd command;
        std::vector<std::string> after;
    };
    // Operation 1 inserts X at member n and pushes the last member out. Operation 2 replaces
    // member n. Operation 0 empties member n without closing the gap. 0x04 packs the gaps to the
    // end. 3 with member 0 empties every member with the given name. 0x14 and 0x84 both empty the
    // whole party here. The last two cases show that names are stored after escape processing.
    const std::vector<Case> cases = {
        {full, Cmd(270, {1, 1}, 0, {"X"}), {"X", "A", "B", "C", "D", "E"}},
        {full, Cmd(270, {1, 6}, 0, {"X"}), {"A", "B", "C", "D", "E", "X"}},
        {full, Cmd(270, {2, 3}, 0, {"X"}), {"A", "B", "X", "D", "E", "F"}},
        {full, Cmd(270, {0, 2}), {"A", "", "C", "D", "E", "F"}},
        {{"A", "", "B", "", "", ""}, Cmd(270, {0x04}), {"A", "B", "", "", "", ""}},
        {{"A", "B", "A", "C", "", ""}, Cmd(270, {3, 0}, 0, {"A"}), {"", "B", "", "C", "", ""}},
        {full, Cmd(270, {0x14}), {"", "", "", "", "", ""}},
        {full, Cmd(270, {0x84}), {"", "", "", "", "", ""}},
        {full, Cmd(270, {2, 1}, 0, {"a\\\\\\b"}), {"a\\b", "B", "C", "D", "E", "F"}},
        {full, Cmd(270, {2, 1}, 0, {std::string("c\x01\x02\x01\\d")}), {"c\\d", "B", "C", "D", "E", "F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.command.args[0] << " after " << c.after[0]);
        // partyStrings is cleared so that a restore (0x84) finds nothing stored and leaves every
        // slot empty.
        SystemState.partyStrings.clear();
        SetParty(c.before);
        Run({c.command});
        EXPECT_EQ(Party(), c.after);
        EXPECT_TRUE(h.Errors().empty());
    }
}

TEST_F(PartyCommandTest, StoreAndRestoreKeepSixNames)
{
    SetParty({"A", "B", "", "", "", "F"});
    // 0x74 stores all six names, empty ones included, and 0x14 then empties the party.
    Run({Cmd(270, {0x74}), Cmd(270, {0x14})});
    EXPECT_EQ(SystemState.partyStrings.size(), 6u);
    // 0x84 puts the stored six back in their own slots, with the gaps kept.
    Run({Cmd(270, {0x84})});
    EXPECT_EQ(Party(), (std::vector<std::string>{"A", "B", "", "", "", "F"}));
}

TEST_F(PartyCommandTest, MemberNumbersOutsideOneToSixAreReported)
{
    SetParty({"A", "B", "C", "D", "E", "F"});
    // Member 0 with operation 0 and member 7 with operation 1 each give one report, and neither
    // changes the party.
    Run({Cmd(270, {0, 0}), Cmd(270, {1, 7}, 0, {"X"})});
    const auto errors = h.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].line1, "キャラ操作エラー：「0」人目以下の値が指定されました");
    EXPECT_EQ(errors[0].line2, "この指定は「1」人目以上でなければなりません");
    EXPECT_NE(errors[0].line3.find("行"), std::string::npos) << errors[0].line3;
    EXPECT_EQ(errors[1].line1, "キャラ操作エラー：「7」人目以上の値が指定されました");
    EXPECT_EQ(errors[1].line2, "この指定は「6」人目以下でなければなりません");
    EXPECT_EQ(Party(), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

TEST_F(PartyCommandTest, ARandomMemberIsReadOnceSoItNeverIndexesPastTheParty)
{
    SetParty({"A", "B", "C", "D", "E", "F"});
    h.commandBudget = 0;
    // After 200 runs with member 8000008, every slot must hold R or its original one-letter name,
    // so no run wrote outside the six slots.
    for (int i = 0; i < 200; ++i) Run({Cmd(270, {2, 8000008}, 0, {"R"})});
    for (const std::string& name : Party()) EXPECT_TRUE(name == "R" || name.size() == 1) << name;
}

TEST_F(PartyCommandTest, EveryOperationResetsTheFollowersShadowsAndTheModesSwitch)
{
    // partyDisplayValue is 0x103 when 0xF4 runs. Afterwards each follower's shadow byte 0 is 3 and
    // its loaded shadow number is -1, whatever they held before.
    SystemState.partyDisplayValue = 0x103;
    for (Game_Character& f : Hero.followers) {
        f.shadowOptionBytes = {9, 0, 0};
        f.loadedShadowNumber = 9;
    }
    Run({Cmd(270, {0xF4})});
    for (const Game_Character& f : Hero.followers) {
        EXPECT_EQ(f.shadowOptionBytes[0], 3);
        EXPECT_EQ(f.loadedShadowNumber, -1);
    }
    Run({Cmd(270, {0x34})});
    EXPECT_EQ(Hero.inStep, 1);
    // Between them, 0x44, 0x54 and 0xA4 clear inStep, make the hero and follower 4 fully
    // transparent and hide the followers.
    Run({Cmd(270, {0x44}), Cmd(270, {0x54}), Cmd(270, {0xA4})});
    EXPECT_EQ(Hero.inStep, 0);
    EXPECT_EQ(Hero.opacity, 0);
    EXPECT_EQ(Hero.followers[4].opacity, 0);
    EXPECT_EQ(SystemState.followersVisible, 0);
    // The hero at tile 3, 4 is at cell 6 in x. After 0x64, 0x94 and 0x24, follower 2 stands on
    // that same cell, the hero is opaque again, the followers are shown and the trail holds 100
    // entries.
    Hero.MoveTo(3, 4, 0);
    Run({Cmd(270, {0x64}), Cmd(270, {0x94}), Cmd(270, {0x24})});
    EXPECT_EQ(Hero.opacity, 255);
    EXPECT_EQ(SystemState.followersVisible, 1);
    EXPECT_EQ(Hero.followers[2].cellX, 6);
    EXPECT_EQ(Hero.trail.size(), 100u);
}

} // namespace
