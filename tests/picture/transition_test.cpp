// The display state's transition on the recording seam: choosing a plain
// fade or a rule image, the work images, capturing and starting, the rule
// images' lifetime and the mouse clipping.
#include "data/basic_game_data.h"
#include "data/database.h"
#include "picture/display_state.h"
#include "tests/picture/picture_fixture.h"

#include <algorithm>

namespace {

// The system database type whose rows name the rule images that SetTransition reads.
constexpr int RULE_TYPE = 11;

// System database type 11: one text item, the rule image of each row.
void SetRuleRows(const std::vector<std::string>& names)
{
    // The type tables grow only when they are too short, so types already set up stay as they are.
    if (SystemDatabase.typeData.size() <= RULE_TYPE) {
        SystemDatabase.typeData.resize(RULE_TYPE + 1);
        SystemDatabase.typeDefs.resize(RULE_TYPE + 1);
    }
    // Type 11 gets one string item with default 0, as many data names as rows, and each row's item
    // 0 set to its file name. The row count is set before the strings are.
    SystemDatabase.typeData[RULE_TYPE].itemCodes = {STRING_ITEM_BASE};
    DatabaseTypeDef& def = SystemDatabase.typeDefs[RULE_TYPE];
    def.itemNames.resize(1);
    def.itemDefaults.assign(1, 0);
    def.dataNames.resize(names.size());
    SystemDatabase.SetDataCount(RULE_TYPE, static_cast<int32_t>(names.size()));
    for (size_t row = 0; row < names.size(); ++row)
        SystemDatabase.SetString(RULE_TYPE, static_cast<int32_t>(row), 0, names[row]);
}

// One frame as the frame loop runs it: the counters of the update part,
// then the transition's draw.
void RunTransitionFrame()
{
    // Frames left drop by FrameStep and stop at -10. The draw counter is the new frames left minus
    // one more step, so from 20 with step 1 the frame draws at 18 with 19 left.
    Display.transitionFramesLeft = std::max(-10, Display.transitionFramesLeft - FrameStep);
    Display.transitionDrawCounter = std::max(-10, Display.transitionFramesLeft - FrameStep);
    Display.DrawTransition();
}

// Each test gets a 64 by 48 rule.png in the data folder. Rows 0 and 3 name that same file, row 1
// names a missing file, and row 2 names a path out of the data folder.
class TransitionTest : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        UsePlainScreen();
        gamekit::WriteFileBytes(Data() / "rule.png", gamekit::HorizontalRampPng(64, 48));
        SetRuleRows({"rule.png", "missing.png", "../../rule_outside.png", "rule.png"});
    }

    bool Logged(const std::string& line) const
    {
        // Recorder() is not const, hence the cast. The check is an exact match against any logged
        // line.
        const auto& log = const_cast<TransitionTest*>(this)->Recorder().log;
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(TransitionTest, SetTransitionChoosesAPlainFadeOrARuleImage)
{
    // A real file beside the game folder, which "../../rule_outside.png" names.
    gamekit::WriteFileBytes(Game().parent_path() / "rule_outside.png", gamekit::HorizontalRampPng(8, 8));
    struct Case {
        int number, frames;
        uint8_t wait;
        bool loads;      // a rule image is read
        bool loaded;     // and a handle came of it
        uint8_t plainFade;
        std::string name;
    };
    // Case 1 still tries a read but gets no handle above 0. Case -1 picks a plain fade with an
    // empty rule name and reads nothing.
    const Case cases[] = {
        {0, 30, 1, true, true, 0, DataFolderPath + "rule.png"},
        {1, 12, 0, true, false, 0, DataFolderPath + "missing.png"},
        // Refused before anything is opened: a missing rule.
        {2, 12, 0, false, false, 0, DataFolderPath + "../../rule_outside.png"},
        {-1, 7, 1, false, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Each case starts from a fresh DisplayState and an empty log, so only its own load is
        // counted.
        Display = DisplayState();
        Recorder().log.clear();
        Display.SetTransition(c.number, c.frames, c.wait);
        EXPECT_EQ(Display.transitionFrames, c.frames);
        EXPECT_EQ(Display.transitionWait, c.wait);
        EXPECT_EQ(Display.transitionPlainFade, c.plainFade);
        EXPECT_EQ(Display.transitionRuleName, c.name);
        EXPECT_EQ(Recorder().Lines("LoadRuleImage").size(), c.loads ? 1u : 0u);
        if (c.loaded) {
            EXPECT_GT(Display.transitionRuleImage, 0);
        } else {
            EXPECT_LE(Display.transitionRuleImage, 0);
        }
    }
    // Removed so the file beside the game folder does not outlast the test.
    std::filesystem::remove(Game().parent_path() / "rule_outside.png");
}

TEST_F(TransitionTest, ReloadingTheRuleImageKeepsTheSettings)
{
    // Nothing chosen yet: nothing loads and nothing changes.
    Display.SetTransition(-2, 99, 1);
    // The fresh state's defaults stand: 20 frames, no wait, a plain fade and rule image 0.
    EXPECT_TRUE(Recorder().Lines("LoadRuleImage").empty());
    EXPECT_EQ(Display.transitionFrames, 20);
    EXPECT_EQ(Display.transitionWait, 0);
    EXPECT_EQ(Display.transitionPlainFade, 1);
    EXPECT_EQ(Display.transitionRuleImage, 0);

    // A chosen rule is read again; frames and wait stay as they were.
    Display.SetTransition(0, 30, 1);
    const int first = Display.transitionRuleImage;
    // -2 reads the chosen rule again, making a second load and releasing the first handle. Its
    // frames of 5 and wait of 0 are ignored, so 30 and 1 stay.
    Display.SetTransition(-2, 5, 0);
    EXPECT_EQ(Recorder().Lines("LoadRuleImage").size(), 2u);
    EXPECT_TRUE(Logged("ReleaseHandle " + std::to_string(first)));
    EXPECT_GT(Display.transitionRuleImage, 0);
    EXPECT_EQ(Display.transitionFrames, 30);
    EXPECT_EQ(Display.transitionWait, 1);
    EXPECT_EQ(Display.transitionPlainFade, 0);
    // No release was made of a handle the recorder never handed out.
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(TransitionTest, ARuleChosenDuringARunLeavesTheRunningOneUntilItEnds)
{
    Display.SetTransition(0, 3, 0);
    const int running = Display.transitionRuleImage;
    // Starting the run copies the rule handle into transitionRuleInUse, with mode 0 for a rule
    // draw.
    ASSERT_TRUE(PrepareTransition());
    EXPECT_EQ(Display.transitionMode, 0);
    EXPECT_EQ(Display.transitionRuleInUse, running);

    // Row 3 names the same file but gets a new handle, and the running handle is not released for
    // it.
    Display.SetTransition(3, 3, 0);
    const int next = Display.transitionRuleImage;
    ASSERT_GT(next, 0);
    ASSERT_NE(next, running);
    EXPECT_FALSE(Logged("ReleaseHandle " + std::to_string(running)));

    // The run draws through its own rule image to its end.
    while (Display.transitionRunning) {
        // The running handle must survive every frame the run still draws.
        RunTransitionFrame();
        if (Display.transitionRunning) {
            EXPECT_FALSE(Logged("ReleaseHandle " + std::to_string(running)));
        }
    }
    // Every rule draw of the run names the running handle, not the one chosen later.
    for (const std::string& line : Recorder().Lines("DrawImageBlendedByRule"))
        EXPECT_NE(line.find(" " + std::to_string(running) + " "), std::string::npos) << line;
    // At the end the running handle is released and InUse returns to -1, while the newer choice
    // stays loaded for the next run.
    EXPECT_TRUE(Logged("ReleaseHandle " + std::to_string(running)));
    EXPECT_EQ(Display.transitionRuleInUse, -1);
    EXPECT_EQ(Display.transitionRuleImage, next);
    EXPECT_FALSE(Logged("ReleaseHandle " + std::to_string(next)));
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(TransitionTest, PlainFadeAndRuleDrawTheirCounters)
{
    for (int plain : {1, 0}) {
        SCOPED_TRACE(plain);
        Display = DisplayState();
        // The work screens exist so that transitionScreen has a handle to name in the draw lines.
        Display.CreateWorkScreens();
        Display.SetTransition(plain ? -1 : 0, 20, 0);
        ASSERT_TRUE(PrepareTransition());
        Recorder().log.clear();
        RunTransitionFrame();
        RunTransitionFrame();
        const std::string screen = std::to_string(Display.transitionScreen.Get());
        // Traced: the counters are 18 then 17, and the fade alphas 229 and 216 match 255 × counter
        // / 20 rounded down. The rule draw gets 255 minus those, 26 and 39, followed by a fixed
        // 64.
        if (plain) {
            // c = 18, then 17: the old screen fades out over the new one.
            EXPECT_EQ(Recorder().Lines("SelectBlendMode"),
                      (std::vector<std::string>{"SelectBlendMode 1 229", "SelectBlendMode 1 216"}));
            EXPECT_EQ(Recorder().Lines("DrawImage "), (std::vector<std::string>(2, "DrawImage 0 0 " + screen + " 0")));
        } else {
            const std::string rule = std::to_string(Display.transitionRuleInUse);
            EXPECT_EQ(Recorder().Lines("DrawImageBlendedByRule"),
                      (std::vector<std::string>{"DrawImageBlendedByRule 0 0 " + screen + " 0 " + rule + " 26 64",
                                                "DrawImageBlendedByRule 0 0 " + screen + " 0 " + rule + " 39 64"}));
        }
    }
}

TEST_F(TransitionTest, TheCountersFollowTheFrameStepAndTheRunEndsBelowZero)
{
    struct Case {
        int frameStep;
        std::vector<int> drawn;  // the draw counter of each frame the run draws
    };
    const Case cases[] = {
        {1, {18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {3, {14, 11, 8, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameStep);
        // FrameStep changes both counters. With 3, framesLeft goes 17, 14, 11, 8, 5, 2 with the
        // counter three below it, and the frame whose counter reaches -1 ends the run.
        FrameStep = c.frameStep;
        Display = DisplayState();
        Display.SetTransition(-1, 20, 0);
        ASSERT_TRUE(PrepareTransition());
        std::vector<int> drawn;
        for (int frame = 0; frame < 30; ++frame) {
            // Whether the run was on before the frame tells a drawn frame apart from the one that
            // ends it, whose counter must be negative.
            const bool running = Display.transitionRunning;
            RunTransitionFrame();
            if (running && Display.transitionRunning) drawn.push_back(Display.transitionDrawCounter);
            if (running && !Display.transitionRunning) {
                EXPECT_LT(Display.transitionDrawCounter, 0);
            }
        }
        // After 30 frames both counters rest at the -10 floor.
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(Display.transitionRunning, 0);
        EXPECT_EQ(Display.transitionFramesLeft, -10);
        EXPECT_EQ(Display.transitionDrawCounter, -10);
    }
}

TEST_F(TransitionTest, WorkImagesAreTheScreenRoundedDownToTheZoom)
{
    // 321 by 241 at zoom 2 rounds down to 320 by 240 for each work image.
    DrawScreenWidth = 321;
    DrawScreenHeight = 241;
    DrawScreenZoom = 2;
    Display.CreateWorkScreens();
    const int transition = Display.transitionScreen;
    const int frozen = Display.frozenScreen;
    EXPECT_EQ(Recorder().Lines("CreateEmptyImage"),
              (std::vector<std::string>{"CreateEmptyImage 320 240 0 -> " + std::to_string(transition),
                                        "CreateEmptyImage 320 240 0 -> " + std::to_string(frozen)}));
    // Made again, the old ones go first.
    Display.CreateWorkScreens();
    // A second CreateWorkScreens releases both earlier handles.
    EXPECT_TRUE(Logged("ReleaseHandle " + std::to_string(transition)));
    EXPECT_TRUE(Logged("ReleaseHandle " + std::to_string(frozen)));
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(TransitionTest, CapturesReadTheFinishedFrameWhateverTargetIsSelected)
{
    Display.CreateWorkScreens();
    // Another target is selected to show that the captures do not read from it.
    const int other = Recorder().CreateRenderTargetImage(64, 64, 0);
    Recorder().SelectRenderTarget(other);
    Recorder().log.clear();
    Display.CaptureTransitionScreen();
    Display.CaptureFrozenScreen();
    const std::string target = std::to_string(other);
    // Each capture selects the screen target, -2 in the log, copies 640 by 480 into its image, and
    // then selects the earlier target again.
    EXPECT_EQ(Recorder().log,
              (std::vector<std::string>{
                  "SelectRenderTarget -2",
                  "CaptureRenderTargetToImage 0 0 640 480 " + std::to_string(Display.transitionScreen.Get()),
                  "SelectRenderTarget " + target, "SelectRenderTarget -2",
                  "CaptureRenderTargetToImage 0 0 640 480 " + std::to_string(Display.frozenScreen.Get()),
                  "SelectRenderTarget " + target}));
    // The screen target is restored for later tests.
    Recorder().SelectRenderTarget(platform::SCREEN_TARGET);
}

TEST_F(TransitionTest, PrepareTransitionCapturesOnlyWhenNothingHoldsIt)
{
    struct Case {
        const char* what;
        uint8_t held, busy;
        bool captures;
    };
    const Case cases[] = {
        {"free", 0, 0, true},
        {"held by a capture before", 1, 0, false},
        {"a window open", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Display = DisplayState();
        Display.transitionHeld = c.held;
        // A held earlier capture or a busy message window skips the capture, but the run starts
        // all the same.
        Display.MessageWindowBusy = c.busy;
        Recorder().log.clear();
        // PrepareTransition accepts in every case. It clears the hold and starts a plain-fade run
        // (mode 1) of the default 20 frames with both counters at 20.
        EXPECT_TRUE(PrepareTransition());
        EXPECT_EQ(Recorder().Lines("CaptureRenderTargetToImage").size(), c.captures ? 1u : 0u);
        EXPECT_EQ(Display.transitionHeld, 0);
        EXPECT_EQ(Display.transitionRunning, 1);
        EXPECT_EQ(Display.transitionFramesLeft, 20);
        EXPECT_EQ(Display.transitionDrawCounter, 20);
        EXPECT_EQ(Display.transitionLength, 20);
        EXPECT_EQ(Display.transitionMode, 1);
    }
}

TEST_F(TransitionTest, PrepareTransitionWaitsForTheRunningOneAndStartsRightAfter)
{
    Display.SetTransition(-1, 5, 0);
    ASSERT_TRUE(PrepareTransition());
    Recorder().log.clear();
    int waited = 0;
    // Each frame: the command in the update part, then the draw.
    for (;;) {
        Display.transitionFramesLeft = std::max(-10, Display.transitionFramesLeft - FrameStep);
        Display.transitionDrawCounter = std::max(-10, Display.transitionFramesLeft - FrameStep);
        // While the five-frame run goes on, PrepareTransition refuses and captures nothing. The
        // draw after a refusal is what can end the run.
        if (PrepareTransition()) break;
        ++waited;
        EXPECT_TRUE(Recorder().Lines("CaptureRenderTargetToImage").empty());
        Display.DrawTransition();
        // Guards against a run that never ends.
        ASSERT_LT(waited, 20);
    }
    // Drawn at 3, 2, 1, 0 and ended at -1: five frames refused.
    EXPECT_EQ(waited, 5);
    // Once accepted, exactly one capture is taken and a new run is on.
    EXPECT_EQ(Recorder().Lines("CaptureRenderTargetToImage").size(), 1u);
    EXPECT_EQ(Display.transitionRunning, 1);
}

TEST_F(TransitionTest, TheHoldNeedsARunningTransition)
{
    struct Case {
        uint8_t running, wait, twoPhase;
        bool holds;
    };
    const Case cases[] = {
        {1, 1, 0, true}, {1, 0, 1, true}, {1, 0, 0, false}, {0, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Input is held only by a running transition with either the wait or the two-phase flag
        // set.
        Display.transitionRunning = c.running;
        Display.transitionWait = c.wait;
        Display.transitionTwoPhase = c.twoPhase;
        // A held capture alone holds nothing.
        Display.transitionHeld = 1;
        EXPECT_EQ(Display.HoldsInput(), c.holds) << int(c.running) << int(c.wait) << int(c.twoPhase);
    }
}

TEST_F(TransitionTest, ClipMouseKeepsItsFlagButNeverConfines)
{
    const struct {
        int on, flag;
    } steps[] = {{1, 1}, {-1, 1}, {0, 0}, {-1, 0}, {7, 1}, {-5, 0}};
    for (const auto& s : steps) {
        // A positive value sets the flag, -1 keeps the last one, and any other value clears it, as
        // 1, 7, 0 and -5 show.
        Display.ClipMouse(s.on);
        EXPECT_EQ(Display.mouseClipOn, s.flag) << s.on;
    }
    // Each of the six calls confines with 0, whatever the flag.
    EXPECT_EQ(Recorder().Lines("ConfineMouse"), std::vector<std::string>(6, "ConfineMouse 0"));
}

TEST_F(TransitionTest, OlderGamesStartWithTheOlderTextLayout)
{
    for (int version : {202, 203}) {
        // The data version is set before the state is built, because a fresh DisplayState takes
        // its text layout from it. Versions 202 and below get 1 and -1, and 203 gets 0 and 0.
        BasicGameData.DataVersion() = static_cast<int16_t>(version);
        const DisplayState fresh;
        EXPECT_EQ(fresh.TextLayoutOptions, (version <= 202 ? std::array<int32_t, 2>{1, -1}
                                                           : std::array<int32_t, 2>{0, 0}));
    }
}

} // namespace
