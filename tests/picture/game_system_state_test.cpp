// The system state record: defaults that follow the screen, the tone and
// flash over frames, the screen filter and the captures on the recording
// seam, and who releases the platform objects when states are copied.
#include "core/game_ini.h"
#include "data/basic_game_data.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from the picture fixture with UsePlainScreen applied; when the fixture is
// skipped, SetUp does nothing more.
class SystemStateTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (!IsSkipped()) UsePlainScreen();
    }

    // Builds the four space-separated numbers that follow the filter id in a recorded
    // ApplyImageFilter line; for example, Hsb(3, 30, 0, 0) gives "3 30 0 0".
    static std::string Hsb(int mode, int h, int s, int b)
    {
        return std::to_string(mode) + " " + std::to_string(h) + " " + std::to_string(s) + " " + std::to_string(b);
    }
};

TEST_F(SystemStateTest, DefaultsFollowTheScreenTheTileAndTheDataVersion)
{
    struct Case {
        int width, height, zoom, version;
        int fontSize, spacing, choiceOffset;
    };
    // Each row sets the globals before constructing a fresh state, because the defaults are read
    // at construction. The first two rows differ only in data version: 230 gives offset 7 and 229
    // gives -999. At 640 by 480, zoom 2 gives font 12 and spacing 5, where zoom 1 gives 22 and 10.
    const Case cases[] = {
        {640, 480, 2, 230, 12, 5, 7},    {640, 480, 2, 229, 12, 5, -999}, {640, 480, 1, 300, 22, 10, 14},
        {800, 600, 1, 300, 28, 10, 14},  {1280, 720, 1, 250, 28, 10, 14},
    };
    for (const Case& c : cases) {
        DrawScreenWidth = c.width;
        DrawScreenHeight = c.height;
        DrawScreenZoom = c.zoom;
        BasicGameData.DataVersion() = static_cast<int16_t>(c.version);
        Game_SystemState state;
        EXPECT_EQ(state.defaultFontSize, c.fontSize) << c.width << " zoom " << c.zoom;
        EXPECT_EQ(state.lineSpacing, c.spacing) << c.width;
        EXPECT_EQ(state.choiceOffsetX, c.choiceOffset) << c.width << " version " << c.version;
        EXPECT_EQ(state.choiceOffsetY, c.choiceOffset);
    }

    struct Tile {
        int size;
        int16_t baseX, baseY, inputX, inputY;
    };
    // baseX and the text input positions are exact multiples of the tile size: 10 times, and 75
    // and 200 per 16. baseY is not exactly proportional: 68, 137, 206.
    for (const Tile& t : {Tile{16, 160, 68, 75, 200}, Tile{32, 320, 137, 150, 400}, Tile{48, 480, 206, 225, 600}}) {
        TileSize = t.size;
        Game_SystemState state;
        EXPECT_EQ(state.messageBaseX, t.baseX) << t.size;
        EXPECT_EQ(state.messageBaseY, t.baseY) << t.size;
        EXPECT_EQ(state.textInputX, t.inputX) << t.size;
        EXPECT_EQ(state.textInputY, t.inputY) << t.size;
    }
}

TEST_F(SystemStateTest, FrameSkipSettingIsClampedForTheLiveState)
{
    struct Case {
        int setting, mode;
        float rate;
    };
    // Setting 5 clamps to mode 2 and -1 to mode 0. The rate halves with each mode step, giving
    // 1.0, 0.5 and 0.25. ResetDefaults reads the FrameSkip global, so that global is set first.
    for (const Case& c : {Case{5, 2, 0.25f}, Case{-1, 0, 1.0f}, Case{1, 1, 0.5f}}) {
        FrameSkip = c.setting;
        SystemState.ResetDefaults();
        EXPECT_EQ(SystemState.frameSkipMode, c.mode) << c.setting;
        EXPECT_FLOAT_EQ(SystemState.frameSkipRate, c.rate) << c.setting;
        // Game.ini is written back with the clamped mode at shutdown.
        EXPECT_EQ(FrameSkip, c.mode) << c.setting;
    }
}

TEST_F(SystemStateTest, ToneRunsFromStartToTargetByFrameStep)
{
    FrameStep = 2;
    Game_SystemState& s = SystemState;
    s.toneStartR = 100;
    s.toneTargetR = -155;
    s.toneFramesLeft = s.toneDuration = 5;
    // Each update uses the count before stepping it, so the second call uses 3: -155 + 255 * 3 / 5
    // = -2. The count steps down by FrameStep but rests at 0 for one update before reaching -1.
    const int expectedLeft[] = {3, 1, 0, -1};
    // 5/5, 3/5, 1/5 and 0/5 of the way back from the target.
    const int expectedR[] = {100, -2, -104, -155};
    for (int i = 0; i < 4; ++i) {
        s.UpdateEffects();
        EXPECT_EQ(s.toneR, expectedR[i]) << i;
        EXPECT_EQ(s.toneFramesLeft, expectedLeft[i]) << i;
    }
    s.UpdateEffects();
    EXPECT_EQ(s.toneR, -155) << "the tone stays after the change";
}

TEST_F(SystemStateTest, ShortAndInstantToneChanges)
{
    Game_SystemState& s = SystemState;
    // Count 0: duration 1, the start first, then the target.
    s.toneR = 40;
    s.toneStartR = 40;
    s.toneTargetR = -255;
    s.toneFramesLeft = s.toneDuration = 1;
    s.UpdateEffects();
    EXPECT_EQ(s.toneR, 40);
    s.UpdateEffects();
    EXPECT_EQ(s.toneR, -255);
    EXPECT_EQ(s.toneFramesLeft, -1);

    // Count -1: duration 0, the target at once, no division.
    s.toneStartG = 0;
    s.toneTargetG = 127;
    s.toneFramesLeft = s.toneDuration = 0;
    s.UpdateEffects();
    EXPECT_EQ(s.toneG, 127);
    EXPECT_EQ(s.toneFramesLeft, -1);

    // Counts below -1 run nothing.
    s.toneTargetB = 99;
    // With the count already at -1, toneB stays at 0 even though its target is 99.
    s.toneFramesLeft = s.toneDuration = -1;
    s.UpdateEffects();
    EXPECT_EQ(s.toneB, 0);
}

TEST_F(SystemStateTest, FlashCountsDownWithoutLowerBound)
{
    FrameStep = 2;
    Game_SystemState& s = SystemState;
    // Unlike the tone count, the flash count goes from 1 straight to -1 with FrameStep 2, without
    // resting at 0, and is not stepped again once at -1.
    s.flashFramesLeft = s.flashDuration = 3;
    s.UpdateEffects();
    EXPECT_EQ(s.flashFramesLeft, 1);
    s.UpdateEffects();
    EXPECT_EQ(s.flashFramesLeft, -1);
    s.UpdateEffects();
    EXPECT_EQ(s.flashFramesLeft, -1) << "an ended flash is left alone";
}

TEST_F(SystemStateTest, FilterCountersRunOnlyWhileTheFilterIsOn)
{
    Game_SystemState& s = SystemState;
    s.hsb1FramesLeft = 2;
    s.blur2FramesLeft = 1;
    s.mapCapturedThisFrame = s.screenCapturedThisFrame = 1;
    // With the filter off, its counters stay put, but the two per-frame capture flags are still
    // cleared by every update.
    s.UpdateEffects();
    EXPECT_EQ(s.hsb1FramesLeft, 2);
    EXPECT_EQ(s.mapCapturedThisFrame, 0);
    EXPECT_EQ(s.screenCapturedThisFrame, 0);
    s.screenFilterOn = 1;
    FrameStep = 3;  // the filter counts frames, not ticks
    // Two updates take hsb1 from 2 to 0 and blur2 from 1 to 0, one per update whatever FrameStep
    // is; blur2 then stays at 0.
    s.UpdateEffects();
    s.UpdateEffects();
    EXPECT_EQ(s.hsb1FramesLeft, 0);
    EXPECT_EQ(s.blur2FramesLeft, 0) << "held at 0";
}

TEST_F(SystemStateTest, TonePasses)
{
    Game_SystemState& s = SystemState;
    s.toneR = 10;
    s.toneG = -20;
    s.toneB = 0;
    int multipliers[3] = {-1, -1, -1};
    // Pass 0 darkens: each multiplier is 255 plus the channel's negative part, so R 10 gives 255,
    // G -20 gives 235 and B 0 gives 255. These values are written to the caller's array as well as
    // recorded.
    s.ApplyTone(0, 0, multipliers);
    EXPECT_EQ(multipliers[0], 255);
    EXPECT_EQ(multipliers[1], 235);
    EXPECT_EQ(multipliers[2], 255);
    // Pass 1 brightens with one full-screen rectangle in the positive parts only, here colour (10,
    // 0, 0), in blend mode 2 at 255. It takes a null multiplier array.
    s.ApplyTone(1, 0, nullptr);
    EXPECT_EQ(Recorder().Lines("SetColourMultiplier"),
              (std::vector<std::string>{"SetColourMultiplier 255 235 255", "SetColourMultiplier 255 255 255"}));
    EXPECT_EQ(Recorder().Lines("DrawRectangle"),
              (std::vector<std::string>{"DrawRectangle 0 0 640 480 " + std::to_string(platform::MakeColour(10, 0, 0)) +
                                        " 1"}));
    EXPECT_EQ(Recorder().Lines("SelectBlendMode"), (std::vector<std::string>{"SelectBlendMode 2 255"}));

    // All channels brighten: no multiply pass, output untouched.
    Recorder().log.clear();
    s.toneG = 5;
    s.toneB = 1;
    multipliers[0] = -7;
    s.ApplyTone(0, 0, multipliers);
    EXPECT_TRUE(Recorder().log.empty());
    EXPECT_EQ(multipliers[0], -7);
    // No channel brightens: the additive pass draws nothing.
    s.toneR = s.toneG = s.toneB = 0;
    s.ApplyTone(1, 0, nullptr);
    EXPECT_TRUE(Recorder().Lines("DrawRectangle").empty());
}

TEST_F(SystemStateTest, FilterOffTouchesOnlyTheTarget)
{
    // Across all five stages with the filter off, the log holds a single line, so four of the
    // calls record nothing at all.
    for (int stage : {0, 1, 2, 3, -1}) SystemState.ApplyScreenFilter(stage);
    EXPECT_EQ(Recorder().log, (std::vector<std::string>{"SelectRenderTarget -2"}));
}

TEST_F(SystemStateTest, FilterStagesAtRestAndWhileChanging)
{
    Game_SystemState& s = SystemState;
    s.screenFilterOn = 1;
    s.hueMode1 = 3;
    s.blur1Target = 20;
    s.hsb1Target = {30, 0, 0};
    // Stage 0 creates the work screen, which the stage 1 filter lines name, so stage 0 has to run
    // first.
    s.ApplyScreenFilter(0);
    const int screen = s.filterScreen;
    ASSERT_NE(screen, -1) << "a filter switched on makes its work screen first";
    // At rest, each filter applies its target: hue mode 3 with (30, 0, 0) as filter 5, and blur
    // target 20, scaled by 100 to 2000, as filter 1.
    s.ApplyScreenFilter(1);
    const std::string prefix = "ApplyImageFilter " + std::to_string(screen) + " ";
    EXPECT_EQ(Recorder().Lines("ApplyImageFilter"),
              (std::vector<std::string>{prefix + "5 " + Hsb(3, 30, 0, 0), prefix + "1 16 2000 0 0"}));

    // While changing: interpolated, the blur capped at 1600.
    Recorder().log.clear();
    s.hsb1From = {0, 10, 0};
    s.hsb1FramesLeft = 1;
    s.hsb1Duration = 2;
    s.blur1From = 10;
    s.blur1FramesLeft = 1;
    s.blur1Duration = 4;  // 2000 + (1000 - 2000) * 1 / 4 = 1750
    // Values run from the From value toward the target by FramesLeft over Duration: 30 + (0 - 30)
    // * 1 / 2 = 15, and 0 + (10 - 0) * 1 / 2 = 5.
    s.ApplyScreenFilter(1);
    EXPECT_EQ(Recorder().Lines("ApplyImageFilter"),
              (std::vector<std::string>{prefix + "5 " + Hsb(3, 15, 5, 0), prefix + "1 16 1600 0 0"}));

    // A change that has not begun applies nothing for its value.
    Recorder().log.clear();
    s.hsb1FramesLeft = s.hsb1Duration = 4;
    s.blur1FramesLeft = s.blur1Duration = 4;
    s.ApplyScreenFilter(1);
    EXPECT_TRUE(Recorder().Lines("ApplyImageFilter").empty());

    // Stage 2 puts the filtered frame on the screen.
    Recorder().log.clear();
    // Stage 2 ends on target -2 and draws the work screen once at 0, 0.
    s.ApplyScreenFilter(2);
    auto targets = Recorder().Lines("SelectRenderTarget");
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), "SelectRenderTarget -2");
    EXPECT_EQ(Recorder().Lines("DrawImage"), (std::vector<std::string>{"DrawImage 0 0 " + std::to_string(screen) + " 0"}));
}

TEST_F(SystemStateTest, CapturesOncePerFrame)
{
    Game_SystemState& s = SystemState;
    EXPECT_EQ(s.CaptureScreen(Game_SystemState::RECAPTURE_STAGE), 0);
    EXPECT_TRUE(Recorder().log.empty()) << "nothing to make again before the first capture";

    // Two "<SCREENSHOT>" requests in one frame capture once.
    s.screenCaptureRequested = 1;
    EXPECT_EQ(s.CaptureScreen(2), 1);
    const int first = s.screenCaptureImage;
    s.screenCaptureRequested = 1;
    // A second request in the same frame returns 0 and keeps the first image; the single
    // CapturePixelBuffer line shows only one capture was taken.
    EXPECT_EQ(s.CaptureScreen(2), 0);
    EXPECT_EQ(s.screenCaptureImage, first);
    EXPECT_EQ(Recorder().Lines("CapturePixelBuffer").size(), 1u);
    // The next frame takes a new one and releases the old image.
    s.UpdateEffects();
    // UpdateEffects cleared the per-frame capture flag, so stage 2 captures again and reuses the
    // pixel buffer it already has.
    EXPECT_EQ(s.CaptureScreen(2), 1);
    EXPECT_NE(s.screenCaptureImage, first);
    EXPECT_EQ(Recorder().Lines("ReleaseHandle " + std::to_string(first)).size(), 1u);
    EXPECT_EQ(Recorder().Lines("CreatePixelBuffer").size(), 1u) << "the pixel buffer is made once";

    // The map slot captures when it has no image yet, then keeps it.
    EXPECT_EQ(s.CaptureScreen(1), 1);
    s.UpdateEffects();
    // The map slot is filled only once, so after a new frame it returns 0, and stage 7 captures
    // nothing.
    EXPECT_EQ(s.CaptureScreen(1), 0);
    EXPECT_EQ(s.CaptureScreen(7), 0);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(SystemStateTest, SlotCopiesNeverReleaseTheLiveCaptures)
{
    Game_SystemState& s = SystemState;
    const int buffersBefore = platform::CountPixelBuffers();
    ASSERT_EQ(s.CaptureScreen(1), 1);
    s.screenCaptureRequested = 1;
    ASSERT_EQ(s.CaptureScreen(2), 1);
    s.ApplyScreenFilter(0);
    s.CreateWorkScreen();
    {
        // The copy constructor and copy assignment both give the slot the same handle values
        // without ownership, so the slots' destructors at the end of this block release nothing of
        // the live state.
        Game_SystemState slot = s;
        Game_SystemState other;
        other = s;
        EXPECT_EQ(slot.mapCapturePixels, s.mapCapturePixels);
        EXPECT_FALSE(slot.mapCapturePixels.Owns());
    }
    // The slots are gone; the live captures still work.
    int w = 0, h = 0;
    EXPECT_EQ(platform::GetImageSize(s.screenCaptureImage, &w, &h), 0);
    // Two pixel buffers, from the map and screen captures, remain, so the slots freed none.
    EXPECT_EQ(platform::CountPixelBuffers(), buffersBefore + 2);
    EXPECT_EQ(s.CaptureScreen(Game_SystemState::RECAPTURE_STAGE), 0);
    EXPECT_NE(s.mapCaptureImage, -1);

    // A copy of the live state onto itself keeps everything.
    const int image = s.screenCaptureImage;
    // The temporary copy owns nothing, and CopyAssign from it leaves the live state owning its
    // screen capture, so the image still reports a size.
    s.CopyAssign(Game_SystemState(s));
    EXPECT_EQ(platform::GetImageSize(image, &w, &h), 0);
    EXPECT_TRUE(s.screenCaptureImage.Owns());

    // A fresh state copied over the live one (title set-up, load) releases
    // what the live one owned: nothing leaks.
    s.CopyAssign(Game_SystemState());
    // The two buffers made by the captures at the start are the ones freed here, which brings the
    // count back to buffersBefore.
    EXPECT_EQ(platform::CountPixelBuffers(), buffersBefore);
    EXPECT_NE(platform::GetImageSize(image, &w, &h), 0);
    EXPECT_EQ(s.screenCaptureImage, -1);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

} // namespace
