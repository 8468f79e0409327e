/*
 * Tests how the processing point of a report is formatted: from the running interpreter when one
 * is set, otherwise from the global map-event id, common-event id and line. It also tests how an
 * interpreter's callers are added, either appended on the same line or listed as a chain in either
 * direction. The fixture resets those globals before each test, because FormatProcessingPoint
 * reads them. It clears the running interpreter afterwards, so no pointer to a fixture member
 * outlives the test. Expected texts are built from the message catalogue, so they hold in whatever
 * language it holds.
 */
#include "interpreter/processing_point.h"

#include "core/error_message.h"
#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"

#include <gtest/gtest.h>

namespace {

struct ProcessingPointTest : ::testing::Test {
    void SetUp() override
    {
        RunningInterpreter = nullptr;
        RunningMapEventId = -1;
        RunningCommonEventId = -1;
        RunningLine = 0;
    }
    void TearDown() override { RunningInterpreter = nullptr; }

    // Three interpreters: map event 4 (line 10) called common event 12
    // (line 8), which called common event 5 (line 3).
    Game_Interpreter chain;
    Game_Interpreter* middle = nullptr;
    Game_Interpreter* innermost = nullptr;
    // Each level gets its single child through one emplace_back before its address is taken, so
    // middle and innermost stay valid. Callers are shown at pc - 1 and the innermost interpreter
    // at its own pc, which is why the expected texts read line7 and line9 for pcs 8 and 10.
    void BuildChain()
    {
        chain.mapEventId = 4;
        chain.pc = 10;
        chain.children.emplace_back();
        middle = &chain.children.front();
        middle->parent = &chain;
        middle->commonEventId = 12;
        middle->pc = 8;
        middle->children.emplace_back();
        innermost = &middle->children.front();
        innermost->parent = middle;
        innermost->commonEventId = 5;
        innermost->pc = 3;
    }
};

// The catalogue's head text, so the expected strings follow whichever language the catalogue
// holds.
std::string Head() { return SystemMessage("処理地点:【"); }

} // namespace

TEST_F(ProcessingPointTest, FromGlobalsWhenNoInterpreterRuns)
{
    struct Case {
        int map, common, line;
        std::string expected;
    };
    // A negative id leaves its part out, while the line always appears, even when it is 0.
    const Case cases[] = {
        {-1, -1, 0, Head() + FormatSystemMessage("行 %d 】", 0)},
        {-1, 3, 7, Head() + FormatSystemMessage("コモンEv %d ", 3) + FormatSystemMessage("行 %d 】", 7)},
        {9, -1, 2, Head() + FormatSystemMessage("マップEv %d ", 9) + FormatSystemMessage("行 %d 】", 2)},
        {9, 1, 2,
         Head() + FormatSystemMessage("マップEv %d ", 9) + FormatSystemMessage("コモンEv %d ", 1) +
             FormatSystemMessage("行 %d 】", 2)},
    };
    for (const auto& c : cases) {
        RunningMapEventId = c.map;
        RunningCommonEventId = c.common;
        RunningLine = c.line;
        EXPECT_EQ(FormatProcessingPoint(), c.expected) << c.map << "," << c.common;
    }
}

TEST_F(ProcessingPointTest, EnglishTexts)
{
    // The literal expectations below only hold for the English catalogue, so any other language
    // skips the test.
    if (SystemMessage("処理地点:【") != "Process mark:[") GTEST_SKIP() << "catalogue not in English";
    EXPECT_EQ(FormatProcessingPoint(), "Process mark:[Live 0] ");
    Game_Interpreter caller;
    caller.commonEventId = 12;
    caller.pc = 8;
    caller.children.emplace_back();
    Game_Interpreter& called = caller.children.front();
    called.parent = &caller;
    called.commonEventId = 5;
    called.pc = 3;
    RunningInterpreter = &called;
    // The caller with pc 8 appears as line7, after seven spaces and the arrow.
    EXPECT_EQ(FormatProcessingPoint(), "Process mark:[CommonEv 5 Live 3]        <=[ Common12 line7 ]");
}

TEST_F(ProcessingPointTest, CallersFollowOnOneLine)
{
    BuildChain();
    RunningInterpreter = innermost;
    RunningCommonEventId = 99; // the interpreter wins over the globals
    // Callers follow the innermost's own point, nearest first, joined by " <- ". A map-only entry
    // reads "Ev4  line9" with two spaces.
    EXPECT_EQ(FormatProcessingPoint(), Head() + FormatSystemMessage("コモンEv %d ", 5) +
                                           FormatSystemMessage("行 %d 】", 3) +
                                           "       <=[ Common12 line7 <- Ev4  line9 ]");
    // The root has no parent, so nothing is appended after its own point.
    RunningInterpreter = &chain;
    EXPECT_EQ(FormatProcessingPoint(), Head() + FormatSystemMessage("マップEv %d ", 4) +
                                           FormatSystemMessage("行 %d 】", 10));
}

TEST_F(ProcessingPointTest, ChainsRunBothWays)
{
    BuildChain();
    // A null start gives an empty chain.
    EXPECT_EQ(FormatEventCallChain(nullptr, CallChainDirection::Upward), "");
    // Upward runs from the given interpreter to the root, joined by " <- " and a CRLF, with only
    // the first entry shown at its own pc.
    EXPECT_EQ(FormatEventCallChain(innermost, CallChainDirection::Upward),
              "Common5 line3 <- \r\nCommon12 line7 <- \r\nEv4  line9");
    const std::string down = "Ev4  line9 -> \r\nCommon12 line7 -> \r\nCommon5 line3";
    // Downward yields the same whole chain, outermost first, whichever member it starts from.
    const Game_Interpreter* starts[] = {&chain, middle, innermost};
    for (const Game_Interpreter* from : starts)
        EXPECT_EQ(FormatEventCallChain(from, CallChainDirection::Downward), down);
    Game_Interpreter alone;
    alone.mapEventId = 2;
    alone.commonEventId = 7;
    alone.pc = 1;
    // A lone interpreter with both ids lists both, at its own pc.
    EXPECT_EQ(FormatEventCallChain(&alone, CallChainDirection::Downward), "Ev2 Common7 line1");
}

// A deep recursion reports at every level: each report names the three
// callers at each end of the chain and counts those between, so its length
// does not grow with the depth.
TEST_F(ProcessingPointTest, LongCallerChainsKeepBothEndsAndCountTheMiddle)
{
    struct Case {
        int callers;
        std::string expected;
    };
    // Caller k has pc k + 1 and is shown at pc - 1, so its entry reads "Common k line k".
    const auto entry = [](int k) { return "Common" + std::to_string(k) + " line" + std::to_string(k); };
    std::string six;
    for (int k = 6; k >= 1; --k) six += entry(k) + (k > 1 ? " <- " : "");
    // With 500 callers the three nearest (500, 499, 498) come first, then the count of those left
    // out (500 - 6 = 494), then the three outermost (3, 2, 1).
    const std::string ends = entry(500) + " <- " + entry(499) + " <- " + entry(498) + " <- " +
                             FormatSystemMessage("（途中%d件省略）", 494) + " <- " + entry(3) + " <- " +
                             entry(2) + " <- " + entry(1);
    // Six callers fit exactly, so nothing is left out.
    const Case cases[] = {{6, six}, {500, ends}};
    for (const Case& c : cases) {
        // Common event k called common event k + 1 from its line k + 1.
        Game_Interpreter outermost;
        Game_Interpreter* in = &outermost;
        for (int k = 1; k <= c.callers; ++k) {
            in->commonEventId = k;
            in->pc = k + 1;
            Game_Interpreter& child = in->children.emplace_back();
            child.parent = in;
            in = &child;
        }
        in->commonEventId = 900;
        in->pc = 4;
        RunningInterpreter = in;
        EXPECT_EQ(FormatProcessingPoint(), Head() + FormatSystemMessage("コモンEv %d ", 900) +
                                               FormatSystemMessage("行 %d 】", 4) + "       <=[ " + c.expected +
                                               " ]")
            << c.callers;
        // Cleared before the case's interpreters go out of scope, so the global never points at a
        // destroyed one.
        RunningInterpreter = nullptr;
    }
}
