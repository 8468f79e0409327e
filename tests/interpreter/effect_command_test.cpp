// The effect command (290): how its word chooses the family and kind, how
// the operands reach the pictures, the characters, the map's zoom and the
// mask, and the picture-watch trace after the effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_log.h"
#include "interpreter/operands.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"
#include "picture/picture_list.h"
#include "picture/picture_range.h"
#include "tests/interpreter/harness.h"

using namespace interpreter_test;

namespace {

constexpr int32_t V1 = 2000001;

int32_t Word(int32_t family, int32_t kind) { return family | (kind << 4); }

// Arguments 1-7 of an effect command: word, time, first, last, values.
Cmd Effect(int32_t word, int32_t time, int32_t a, int32_t b, int32_t v1 = 0, int32_t v2 = 0, int32_t v3 = 0,
           const std::string& text = {})
{
    return {290, {word, time, a, b, v1, v2, v3}, 0, {text}};
}

// Counts the mask layer's platform calls.
class MaskCalls : public PictureGraphics {
public:
    MaskCalls() { SetPictureGraphics(this); }
    ~MaskCalls() override { SetPictureGraphics(nullptr); }
    MaskCalls(const MaskCalls&) = delete;
    MaskCalls& operator=(const MaskCalls&) = delete;
    int CreateMaskLayer() override
    {
        log.push_back("create");
        return 0;
    }
    int FillMaskLayer(int value) override
    {
        log.push_back("fill " + std::to_string(value));
        return 0;
    }
    std::vector<std::string> log;
};

struct EffectCommand : ::testing::Test {
    Harness h;
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        h.Start();
        BookedCommonEventId = 1;
        h.RunFrame();
    }
    // Pictures 1-10 as plain records (no image needed for the effects).
    static void MakePictures()
    {
        Pictures.Clear(true);
        for (int32_t id = 1; id <= 10; ++id) {
            Game_ScreenPicture p;
            p.id = id;
            p.notShown = false;
            Pictures.pictures.push_back(p);
        }
        Pictures.RebuildIndex();
    }
    static Game_ScreenPicture& Picture(int32_t id) { return Pictures.pictures[static_cast<size_t>(id - 1)]; }
};

TEST_F(EffectCommand, PictureRangeRunsFromTheSmallerNumberAndReadsEachOperandOnce)
{
    MakePictures();
    // 9 .. 2 acts on 2-9; the first value comes through a variable.
    h.SetVar(V1, -150);
    Run({Effect(Word(0, EFFECT_FLASH), 30, 9, 2, V1, 0, 150)});
    for (int32_t id = 1; id <= 10; ++id) {
        const bool inside = id >= 2 && id <= 9;
        EXPECT_EQ(Picture(id).flashFramesLeft, inside ? 30 : 0) << id;
        // (-150, 0, 150) -> channels 25, 100, 175.
        EXPECT_EQ(Picture(id).flashColor, inside ? 25 * 65536 + 100 * 256 + 175 : 0) << id;
    }
}

TEST_F(EffectCommand, WatchedPicturesAreTracedAfterTheEffect)
{
    MakePictures();
    DebugWindowOpen = 1;
    PictureWatchIds = {5, 12};
    DebugLogText.clear();
    Run({Effect(Word(0, EFFECT_SHIFT), 10, 1, 8, 4, 4)});
    EXPECT_EQ(DebugLogText.rfind("# PictureWatch=> 5 <Effect>\r\n     -->[", 0), 0u) << DebugLogText;
    EXPECT_EQ(DebugLogText.find("=> 12"), std::string::npos);
    EXPECT_EQ(Picture(5).shiftX, 4);
}

TEST_F(EffectCommand, CharacterEffectsWriteTheCharactersFields)
{
    // (-150, 0, 150) clamps to (-100, 0, 100): red 0, green 100, blue 200.
    Run({Effect(Word(1, 0), 20, -2, 0, -150, 0, 150), Effect(Word(1, 1), 0, -2, 0, 3, 4, 5)});
    EXPECT_EQ(Hero.flashColour, 0 * 65536 + 100 * 256 + 200);
    EXPECT_EQ(Hero.flashTotal, 20);
    EXPECT_EQ(Hero.flashRemaining, 20);
    EXPECT_EQ(Hero.shakeAmplitudeX, 3);
    EXPECT_EQ(Hero.shakeAmplitudeY, 4);
    EXPECT_EQ(Hero.shakeCount, 5);
    EXPECT_EQ(Hero.shakeHalfPeriod, 1);
    EXPECT_EQ(Hero.shakePhase, 2);
}

TEST_F(EffectCommand, OpacityChangeStartsFromItsCurrentValue)
{
    Hero.opacityChangeStart = 0;
    Hero.opacityChangeEnd = 200;
    Hero.opacityChangeTotal = 10;
    Hero.opacityChangeRemaining = 5;
    Run({Effect(Word(1, 4), 8, -2, 0, 50)});
    EXPECT_EQ(Hero.opacityChangeStart, 100);
    EXPECT_EQ(Hero.opacityChangeEnd, 50);
    EXPECT_EQ(Hero.opacityChangeTotal, 8);
    EXPECT_EQ(Hero.opacityChangeRemaining, 8);
}

TEST_F(EffectCommand, MapZoomJumpsFromThePlainViewAndContinuesAZoomInProgress)
{
    Run({Effect(Word(2, 0), 10, 0, 0, 320, 240, 0)});
    EXPECT_EQ(GameMap.zoomStart, 100);
    EXPECT_EQ(GameMap.zoomStartCentreX, 320);
    EXPECT_EQ(GameMap.zoomStartCentreY, 240);
    EXPECT_EQ(GameMap.zoomTarget, 1);  // a zoom of 0 becomes 1
    EXPECT_EQ(GameMap.zoomRemaining, 10);

    GameMap.zoomTarget = 200;
    GameMap.zoomStart = 100;
    GameMap.zoomDuration = 10;
    GameMap.zoomRemaining = 5;  // 4 when the command runs: the map updates first
    GameMap.zoomTargetCentreX = 100;
    GameMap.zoomStartCentreX = 0;
    GameMap.zoomTargetCentreY = 0;
    GameMap.zoomStartCentreY = 0;
    Run({Effect(Word(2, 0), 4, 0, 0, 10, 20, 300), Effect(Word(2, 1), 4, 0, 0, 1, 1, 1)});
    EXPECT_EQ(GameMap.zoomStart, 160);
    EXPECT_EQ(GameMap.zoomStartCentreX, 60);
    EXPECT_EQ(GameMap.zoomTargetCentreX, 10);  // the second command (kind 1) did nothing
    EXPECT_EQ(GameMap.zoomTarget, 300);
}

TEST_F(EffectCommand, MaskKindsFillTheLayerAndTheResetLeavesNoPictureInTheMask)
{
    MakePictures();
    MaskCalls calls;
    Masks.Clear();
    // Kind 3 without a layer makes it once and fills it; kind 4 fills it.
    Run({Effect(Word(3, 1), 0, 7, 3), Effect(Word(3, 3), 0, 0, 0), Effect(Word(3, 4), 0, 0, 0)});
    EXPECT_TRUE(Masks.inUse);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"create", "fill 0", "fill 1"}));
    // A fill replaces what was recorded before it: the rebuild replays one.
    ASSERT_EQ(Masks.operations.size(), 1u);
    EXPECT_EQ(Masks.operations[0].mode, 1);
    for (int32_t id = 1; id <= 10; ++id) EXPECT_EQ(Picture(id).maskMode, id >= 3 && id <= 7 ? 1 : 0) << id;

    Run({Effect(Word(3, 2), 0, 3, 4), Effect(Word(3, 9), 0, 0, 0)});
    EXPECT_EQ(Picture(3).maskMode, 0);
    EXPECT_EQ(Picture(5).maskMode, 1);
    EXPECT_EQ(SystemState.mapMaskOn, 1);

    calls.log.clear();
    Run({Effect(Word(3, 0), 0, 0, 0)});
    for (int32_t id = 1; id <= 10; ++id) EXPECT_EQ(Picture(id).maskMode, 0) << id;
    // The layer stays, filled open.
    EXPECT_TRUE(Masks.inUse);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"fill 0"}));
}

TEST_F(EffectCommand, CharacterMaskCoversTheHeroAndMapEventsOfTheRange)
{
    Game_Event& e3 = h.AddMapEvent(3, {});
    Game_Event& e9 = h.AddMapEvent(9, {});
    Run({Effect(Word(3, 7), 0, 5, -2)});
    EXPECT_EQ(Hero.masked, 1);
    EXPECT_EQ(e3.masked, 1);
    EXPECT_EQ(e9.masked, 0);
    Run({Effect(Word(3, 8), 0, -2, 3)});
    EXPECT_EQ(Hero.masked, 0);
    EXPECT_EQ(e3.masked, 0);
}

} // namespace
