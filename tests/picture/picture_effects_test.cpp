// Picture effects, image filters and the effect over a range: the members
// an effect sets, the filters' platform calls on a private copy that never
// touches the cached image, and picture copies onto a range of numbers.
#include "picture/game_screen_picture.h"
#include "picture/picture_effect_range.h"
#include "picture/picture_range.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/game_ini.h"
#include "platform/graphics.h"

namespace {

// Exercises the picture effect code through public state and a recorder of platform calls. Each
// test shows pictures through the fixture helpers, applies effects either directly on one picture
// or through ApplyPictureEffectRange, and checks fields, recorded call lines, image handles or
// drawn pixels. Filter tests compare the private copy with the cached sheet, which must stay
// unchanged and never be released by the picture. Range tests read the ordered picture list, where
// replaced entries stay as erased duplicates until UpdatePictures removes them. NEUTRAL packs 100
// in each of the three channels, the value a tint of 0, 0, 0 maps to.
constexpr int32_t NEUTRAL = 0x646464;

class PictureEffects : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        // A skipped base fixture has no usable screen, so the sheet is not written.
        if (IsSkipped()) return;
        UsePlainScreen();
        WriteImage("sheet.png", 64, 64);
    }
    void TearDown() override
    {
        // One test switches software mode on; resetting it here keeps later tests from inheriting
        // it, even when that test fails early.
        SoftModeFlag = 0;
        PictureTest::TearDown();
    }

    // Shows a single picture through the range call, with the first and last number both id, and
    // returns the live entry. across and down are the cell counts the sheet is cut into.
    static Game_ScreenPicture& Show(int32_t id, const std::string& name, int32_t across = 1, int32_t down = 1)
    {
        ShowPictureRange(id, id, name, across, down, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, false);
        return Picture(id);
    }
    // Returns the first entry with the id that is not erased, so an erased duplicate left by a
    // copy is skipped. A miss records a failure but returns a shared default picture, so the test
    // keeps running instead of crashing.
    static Game_ScreenPicture& Picture(int32_t id)
    {
        for (Game_ScreenPicture& p : Pictures.pictures)
            if (p.id == id && !p.erased) return p;
        ADD_FAILURE() << "no picture " << id;
        static Game_ScreenPicture none;
        return none;
    }
    // Keeps erased entries and list order, so tests can see duplicates waiting for UpdatePictures
    // and check that the list stays sorted.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (const Game_ScreenPicture& p : Pictures.pictures) ids.push_back(p.id);
        return ids;
    }
};

// ---- Effect members ----

TEST_F(PictureEffects, ColourValuesPackAsClampedChannels)
{
    Game_ScreenPicture p;
    // Each channel becomes 100 plus half the value: 100 gives 150, 0 gives 100 and -100 gives 50.
    p.ApplyImageEffect(EFFECT_FLASH, 100, 0, -100, 30);
    EXPECT_EQ(p.flashColor, 150 * 65536 + 100 * 256 + 50);
    EXPECT_EQ(p.flashDuration, 30);
    EXPECT_EQ(p.flashFramesLeft, 30);
    // Channels are clamped to 0..200: -201 halves to -100 and gives 0, and 250 gives 225, clamped
    // to 200.
    p.ApplyImageEffect(EFFECT_PULSE, -201, 250, 0, 8);
    EXPECT_EQ(p.pulseColor, 0 * 65536 + 200 * 256 + 100);
}

TEST_F(PictureEffects, NewChangesStartFromTheRunningOnesCurrentValue)
{
    Game_ScreenPicture p;
    p.ApplyImageEffect(EFFECT_TINT, 100, 100, 100, 10);
    // The first tint runs from 100 to 150 over 10 frames, so with 5 frames left the current value
    // is 125.
    p.tintFramesLeft = 5;  // half way to 150
    p.ApplyImageEffect(EFFECT_TINT, 0, 0, 0, 10);
    EXPECT_EQ(p.tintColorFrom, 125 * 65536 + 125 * 256 + 125);
    EXPECT_EQ(p.tintColor, NEUTRAL);

    // From the neutral scale the centre does not slide.
    p.ApplyImageEffect(EFFECT_SCALE, 320, 240, 150, 20);
    EXPECT_EQ(p.scalePercentFrom, 100);
    EXPECT_EQ(p.scaleCentreXFrom, 320);
    EXPECT_EQ(p.scaleCentreYFrom, 240);
    p.scaleFramesLeft = 10;
    // The first scale went from 100 to 150 over 20 frames, so 10 frames left gives 125. Its centre
    // started and ended at 320, 240, so the current centre is still 320.
    p.ApplyImageEffect(EFFECT_SCALE, 0, 0, 100, 20);
    EXPECT_EQ(p.scalePercentFrom, 125);
    EXPECT_EQ(p.scaleCentreXFrom, 320);

    p.ApplyImageEffect(EFFECT_SHIFT, 40, -20, 0, 10);
    p.shiftFramesLeft = 5;
    // The shift ran from 0 to 40, -20 over 10 frames; with 5 left the current offset is 20, -10.
    p.ApplyImageEffect(EFFECT_SHIFT, 0, 0, 0, 10);
    EXPECT_EQ(p.shiftXFrom, 20);
    EXPECT_EQ(p.shiftYFrom, -10);
}

TEST_F(PictureEffects, TimesCountInSixtyHertzFrames)
{
    // With two frames per step, 60 frames of 60 Hz become 30 steps, and a duration of 1 still
    // gives 1 rather than 0.
    FrameStep = 2;
    Game_ScreenPicture p;
    p.ApplyImageEffect(EFFECT_SHIFT, 1, 1, 0, 60);
    EXPECT_EQ(p.shiftDuration, 30);
    p.ApplyImageEffect(EFFECT_SHIFT, 1, 1, 0, 1);
    EXPECT_EQ(p.shiftDuration, 1);
    p.ApplyImageEffect(EFFECT_SHAKE, 3, 4, 5, 0);
    EXPECT_EQ(p.shakeHalfPeriod, 1);
    EXPECT_EQ(p.shakeTimer, 2);
    FrameStep = 1;
}

TEST_F(PictureEffects, ClearResetsEveryEffectButKeepsTheFilters)
{
    Game_ScreenPicture p;
    p.ApplyImageEffect(EFFECT_TINT, 50, 50, 50, 10);
    p.ApplyImageEffect(EFFECT_PIVOT, 5, 5, 0, 10);
    p.ApplyImageEffect(EFFECT_ZOOM_FACTOR, 150, 150, 0, 10);
    p.ApplyImageEffect(EFFECT_ANIM_LOOP, 1, 4, 0, 6);
    // A raw filter record set by hand; clear must leave it in place while resetting every other
    // effect.
    p.appliedFilters = {{3, 0, 0, 0, 0}};
    p.ApplyImageEffect(EFFECT_CLEAR, 0, 0, 0, 0);
    EXPECT_EQ(p.tintColor, NEUTRAL);
    EXPECT_EQ(p.tintColorFrom, NEUTRAL);
    EXPECT_EQ(p.zoomFactorX, 100);
    EXPECT_EQ(p.animStepFrames, 0);
    EXPECT_FALSE(p.pivotActive);
    EXPECT_FALSE(p.zoomFactorActive);
    EXPECT_EQ(p.appliedFilters.size(), 1u);
}

// ---- Filters ----

TEST_F(PictureEffects, FilterValuesReachThePlatformAsTheTableSays)
{
    struct Case {
        int32_t type, e1, e2, e3, e4;
        // The rest of the recorded line after the copy's handle: the filter code and its converted
        // parameters.
        std::string call;  // after "ApplyImageFilter <copy> "
    };
    const std::vector<Case> cases = {
        {EFFECT_FILTER_HUE_SHIFT, 200, 10, 20, 0, "5 0 -160 10 20"},
        {EFFECT_FILTER_HUE_SHIFT, -190, 0, 0, 0, "5 0 -190 0 0"},
        {EFFECT_FILTER_HUE_SET, 90, 5, 6, 0, "5 1 90 5 6"},
        {EFFECT_FILTER_BLUR, 5, 0, 0, 0, "1 8 300 0 0"},
        {EFFECT_FILTER_BLUR, 10, 0, 0, 0, "1 16 1100 0 0"},
        {EFFECT_FILTER_BLUR, 20, 0, 0, 0, "1 32 3360 0 0"},
        {EFFECT_FILTER_BLUR, -3, 0, 0, 0, "1 8 0 0 0"},
        {EFFECT_FILTER_INVERT, 0, 0, 0, 0, "6 0 0 0 0"},
        {EFFECT_FILTER_LEVELS, -5, 300, 10, 240, "7 0 255 100 10 240"},
    };
    for (const Case& c : cases) {
        // Each case shows picture 1 again, so every case starts from a fresh picture with no
        // earlier filter.
        Game_ScreenPicture& p = Show(1, "sheet.png", 2, 2);
        Recorder().log.clear();
        p.ApplyImageEffect(c.type, c.e1, c.e2, c.e3, c.e4);
        EXPECT_EQ(Recorder().Lines("ApplyImageFilter"),
                  std::vector<std::string>{"ApplyImageFilter " + std::to_string(p.imageHandle) + " " + c.call})
            << c.type << " " << c.e1;
        ASSERT_EQ(p.appliedFilters.size(), 1u);
        // The record keeps the type as an offset from the hue shift type, plus the four raw
        // parameters, not the converted ones.
        EXPECT_EQ(p.appliedFilters[0], (std::vector<int32_t>{c.type - EFFECT_FILTER_HUE_SHIFT, c.e1, c.e2, c.e3, c.e4}));
    }
}

TEST_F(PictureEffects, FirstFilterCopiesTheWholeSheetAndRemovingRestoresTheCache)
{
    const int handlesBefore = platform::CountImageHandles();
    Game_ScreenPicture& p = Show(1, "sheet.png", 2, 2);
    const int handlesShown = platform::CountImageHandles();
    const int32_t cached = p.imageHandle;
    const std::vector<int32_t> cachedCells = p.cellHandles;
    const auto cachedPixels = platform::ReadImagePixels(cached);
    Recorder().log.clear();
    p.ApplyImageEffect(EFFECT_FILTER_BLUR, 5, 0, 0, 0);
    p.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    // One copy of the sheet's size, cut 2 x 2, made once for both filters.
    EXPECT_EQ(Recorder().Lines("CreateRenderTargetImage").size(), 1u);
    // The copy has the full 64 x 64 sheet size, not the 32 x 32 cell size.
    EXPECT_EQ(Recorder().Lines("CreateRenderTargetImage")[0].rfind("CreateRenderTargetImage 64 64 1", 0), 0u);
    EXPECT_EQ(p.cellHandles.size(), 4u);
    // The bottom right cell of a 2 x 2 cut starts at 32, 32 and is cut from the private copy.
    EXPECT_EQ(Recorder().Lines("CreateSubImage 32 32 32 32 " + std::to_string(p.privateImageHandle)).size(), 1u);
    EXPECT_EQ(p.cachedImageHandle, cached);
    EXPECT_EQ(p.cachedCellHandles, cachedCells);
    // The cached sheet keeps its pixels while the picture draws from the filtered copy.
    EXPECT_EQ(platform::ReadImagePixels(cached), cachedPixels);
    EXPECT_NE(platform::ReadImagePixels(p.imageHandle), cachedPixels);

    // Removing filters points the picture back at the cached sheet and cells and frees the private
    // copy, so the handle count returns to what showing alone created.
    p.ApplyImageEffect(EFFECT_REMOVE_FILTERS, 0, 0, 0, 0);
    EXPECT_EQ(p.imageHandle, cached);
    EXPECT_EQ(p.cellHandles, cachedCells);
    EXPECT_EQ(p.privateImageHandle, -1);
    EXPECT_TRUE(p.appliedFilters.empty());
    EXPECT_EQ(platform::CountImageHandles(), handlesShown);
    EXPECT_GT(handlesShown, handlesBefore);
    // The picture must never release handles it does not own, such as the cached sheet's.
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(PictureEffects, CutOutAndNineSliceCopyTheirImageNotTheirSize)
{
    Game_ScreenPicture& cut = Show(1, "<CUT/X0-16/Y0-16>sheet.png");
    EXPECT_EQ(cut.width, 16);
    Recorder().log.clear();
    cut.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    // The cut shows 16 x 16 pixels, but the copy is made of the whole 64 x 64 source image.
    EXPECT_EQ(Recorder().Lines("CreateRenderTargetImage")[0].rfind("CreateRenderTargetImage 64 64 1", 0), 0u);
    EXPECT_EQ(cut.width, 16);

    WriteImage("skin.png", 48, 48);
    // The last flag is true here, and the 300 and 200 that sit in the cell count places stay in
    // cellsX and cellsY while the image is cut into nine cells.
    ShowPictureRange(2, 2, "skin.png", 300, 200, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, true);
    Game_ScreenPicture& window = Picture(2);
    Recorder().log.clear();
    window.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    EXPECT_EQ(Recorder().Lines("CreateRenderTargetImage")[0].rfind("CreateRenderTargetImage 48 48 1", 0), 0u);
    EXPECT_EQ(window.cellHandles.size(), 9u);
    EXPECT_EQ(window.cellsX, 300);
    EXPECT_EQ(window.cellsY, 200);
}

TEST_F(PictureEffects, PicturesWithoutAnImageGetNoCopyAndNoRecord)
{
    Game_ScreenPicture& p = Show(1, "sheet.png");
    // An erased picture has no image, so the filter makes no platform call and leaves no record.
    p.Erase();
    Recorder().log.clear();
    p.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    EXPECT_TRUE(Recorder().log.empty());
    EXPECT_TRUE(p.appliedFilters.empty());
    EXPECT_EQ(p.privateImageHandle, -1);

    // Waiting for a delayed show: no image yet.
    ShowPictureRange(2, 2, "sheet.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 5, false, false);
    Game_ScreenPicture& waiting = Pictures.pictures.back();
    waiting.ApplyImageEffect(EFFECT_FILTER_BLUR, 3, 0, 0, 0);
    EXPECT_TRUE(waiting.appliedFilters.empty());

    // Shapes take no filter either.
    ShowPictureRange(3, 3, "<SQUARE>", 10, 10, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, false, true);
    Picture(3).ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    EXPECT_TRUE(Picture(3).appliedFilters.empty());
}

TEST_F(PictureEffects, SoftwareModeKeepsTheCachedCellsOfACapture)
{
    SoftModeFlag = 1;
    // The first capture must have an image; otherwise the rest of the test would read invalid
    // handles.
    ASSERT_GT(Show(1, "<SCREENSHOT>").imageHandle, 0);
    const auto shared = Show(2, "<SCREENSHOT>").cellHandles;
    const auto shown = platform::ReadImagePixels(shared[0]);
    // Filtering the first capture changes only its own cells; the second capture's cells must keep
    // the captured pixels.
    Pictures.pictures[0].ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    EXPECT_NE(platform::ReadImagePixels(Pictures.pictures[0].cellHandles[0]), shown);
    // Erasing the filtered capture must not free the cells the second one still uses.
    Pictures.pictures[0].Erase();
    EXPECT_EQ(Picture(2).cellHandles, shared);
    EXPECT_EQ(platform::ReadImagePixels(shared[0]), shown);
    EXPECT_EQ(Recorder().foreignReleases, 0);
    // The other picture's cells are still live images.
    int w = 0, h = 0;
    // GetImageSize returns 0 here, showing the handle still refers to a live image.
    EXPECT_EQ(platform::GetImageSize(shared[0], &w, &h), 0);
}

// A 64 x 64 sheet of 2 x 2 cells, each its own colour under a white cross
// with hard edges, so that blur, hue, inversion and levels all show.
void WriteCellSheet(const std::filesystem::path& path)
{
    // One opaque base colour per quadrant, indexed in rows: top left, top right, bottom left,
    // bottom right.
    static const testsupport::Rgba BASES[4] = {{200, 40, 40, 255}, {40, 160, 60, 255}, {50, 70, 210, 255},
                                               {230, 200, 40, 255}};
    gamekit::WriteFileBytes(path, testsupport::PngBytes(testsupport::MakePixels(64, 64, [](int x, int y) {
                                                            const int cx = x % 32;
                                                            const int cy = y % 32;
                                                            // The bands at 14..17 in each 32 pixel cell form a
                                                            // white cross with hard edges.
                                                            if ((cx >= 14 && cx < 18) || (cy >= 14 && cy < 18))
                                                                return testsupport::Rgba{255, 255, 255, 255};
                                                            return BASES[(y / 32) * 2 + x / 32];
                                                        }),
                                                        64, 64));
}

// The picture's four cells drawn apart, 8 pixels between them, over
// black: the 80 x 80 corner of the screen.
std::vector<uint8_t> DrawFourCells(Game_ScreenPicture& p)
{
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    for (int32_t cell = 0; cell < 4; ++cell) {
        // Patterns count from 1. Setting each value and its From value together keeps the draw
        // from moving between them.
        p.pattern = p.patternFrom = cell + 1;
        // Cells land at 8 and 48 on each axis, so with 32 pixel cells they stay inside 80 x 80
        // with 8 pixels between them.
        p.x = p.xFrom = 8 + (cell % 2) * 40;
        p.y = p.yFrom = 8 + (cell / 2) * 40;
        p.Draw();
    }
    return platform::ReadRenderTargetPixels(0, 0, 80, 80);
}

TEST_F(PictureEffects, FiltersOnATwoByTwoSheetMatchTheirGoldens)
{
    WriteCellSheet(Data() / "cells.png");
    struct Case {
        std::string name;
        std::vector<std::vector<int32_t>> effects;  // type, e1..e4
    };
    const std::vector<Case> cases = {
        {"blur", {{EFFECT_FILTER_BLUR, 5, 0, 0, 0}}},
        {"two_blurs", {{EFFECT_FILTER_BLUR, 5, 0, 0, 0}, {EFFECT_FILTER_BLUR, 5, 0, 0, 0}}},
        {"hue_shift", {{EFFECT_FILTER_HUE_SHIFT, 120, -30, 20, 0}}},
        {"hue_set", {{EFFECT_FILTER_HUE_SET, 280, 40, -20, 0}}},
        {"invert", {{EFFECT_FILTER_INVERT, 0, 0, 0, 0}}},
        {"levels", {{EFFECT_FILTER_LEVELS, 60, 200, 30, 220}}},
    };
    std::map<std::string, std::vector<uint8_t>> frames;
    for (const Case& c : cases) {
        Game_ScreenPicture& p = Show(1, "cells.png", 2, 2);
        for (const auto& e : c.effects) p.ApplyImageEffect(e[0], e[1], e[2], e[3], e[4]);
        // Each effect in a case must add a record, including a second blur of the same kind.
        EXPECT_EQ(p.appliedFilters.size(), c.effects.size()) << c.name;
        frames[c.name] = DrawFourCells(p);
        EXPECT_TRUE(testsupport::MatchesGolden("picture/filter_" + c.name, frames[c.name], 80, 80)) << c.name;
        // Erasing and updating removes picture 1, so the next case shows a new picture instead of
        // stacking filters.
        Picture(1).Erase();
        UpdatePictures();
    }
    // The second blur works on the first one's result.
    int changed = 0;
    const auto& once = frames["blur"];
    const auto& twice = frames["two_blurs"];
    for (size_t i = 0; i < once.size(); ++i)
        if (std::abs(int(once[i]) - int(twice[i])) > 8) ++changed;
    EXPECT_GT(changed, 200);
}

TEST_F(PictureEffects, FilteredCutOutShowsItsPartOfTheFilteredSheet)
{
    // The cut covers x 8..23 and y 16..31 of the sheet and is drawn 16 x 16 at 4, 4.
    Game_ScreenPicture& cut = Show(1, "<CUT/X8-24/Y16-32>sheet.png");
    cut.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    cut.x = cut.xFrom = 4;
    cut.y = cut.yFrom = 4;
    cut.Draw();
    const auto pixels = platform::ReadRenderTargetPixels(0, 0, 24, 24);
    // The sheet's pixel (x, y) is (x, y, 7): inverted, the drawn part at
    // (4, 4) is (255 - 8 - dx, 255 - 16 - dy, 248).
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx) {
            const testsupport::Rgba got = testsupport::PixelAt(pixels, 24, 4 + dx, 4 + dy);
            ASSERT_NEAR(got.r, 255 - 8 - dx, 1) << dx << "," << dy;
            ASSERT_NEAR(got.g, 255 - 16 - dy, 1) << dx << "," << dy;
            ASSERT_NEAR(got.b, 248, 1) << dx << "," << dy;
        }
    // 20, 20 lies just past the drawn 4..19 area and 3, 3 just before it, so both stay black.
    EXPECT_EQ(testsupport::PixelAt(pixels, 24, 20, 20), (testsupport::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(testsupport::PixelAt(pixels, 24, 3, 3), (testsupport::Rgba{0, 0, 0, 255}));
}

TEST_F(PictureEffects, RefreshAndScreenModeReloadReplayTheFiltersInTheirOrder)
{
    WriteCellSheet(Data() / "cells.png");
    // Inverting then stretching the dark half differs from the other
    // order, so the pixels tell the order as well as the calls.
    auto filter = [](Game_ScreenPicture& p, bool invertFirst) {
        if (invertFirst) p.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
        p.ApplyImageEffect(EFFECT_FILTER_LEVELS, 0, 128, 0, 255);
        if (!invertFirst) p.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    };
    // Picture 2 takes the other order, giving a reference image that must differ from picture 1's.
    filter(Show(2, "cells.png", 2, 2), false);
    const auto otherOrder = platform::ReadImagePixels(Picture(2).imageHandle);
    filter(Show(1, "cells.png", 2, 2), true);
    const auto filtered = platform::ReadImagePixels(Picture(1).imageHandle);
    ASSERT_NE(filtered, otherOrder);

    struct Renewal {
        const char* name;
        void (*run)();
    };
    const std::vector<Renewal> renewals = {
        {"Refresh", [] { PictureCache.Refresh("CELLS.PNG"); }},
        {"ReloadAllPictureImages(1)", [] { ReloadAllPictureImages(1); }},
    };
    for (const Renewal& r : renewals) {
        const int32_t oldCopy = Picture(1).privateImageHandle;
        Recorder().log.clear();
        r.run();
        Game_ScreenPicture& p = Picture(1);
        EXPECT_NE(p.privateImageHandle, oldCopy) << r.name;
        const std::string copy = std::to_string(p.privateImageHandle);
        const std::vector<std::string> expected = {"ApplyImageFilter " + copy + " 6 0 0 0 0",
                                                   "ApplyImageFilter " + copy + " 7 0 128 100 0 255"};
        std::vector<std::string> own;
        // The trailing space keeps handles such as 12 from matching lines for 123, and picture 2's
        // replayed calls are left out.
        for (const std::string& line : Recorder().Lines("ApplyImageFilter " + copy + " ")) own.push_back(line);
        EXPECT_EQ(own, expected) << r.name;
        // Replaying in the recorded order gives back exactly the pixels from before the renewal.
        EXPECT_EQ(platform::ReadImagePixels(p.imageHandle), filtered) << r.name;
        EXPECT_EQ(p.appliedFilters.size(), 2u) << r.name;
    }
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

// ---- Copies over a range ----

TEST_F(PictureEffects, CopyReplacesTheRangeAndErasesWhatItReplaces)
{
    Show(5, "sheet.png");
    Show(11, "sheet.png");
    Picture(5).x = 33;
    // Picture 11 already exists, so it stays in the list as an erased entry next to its new copy
    // until the update.
    ApplyPictureEffectRange(10, 12, EFFECT_COPY_PICTURE, 5, 0, 0, 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 10, 11, 11, 12}));
    // The erased old 11 sits after the new one, so Picture(11) finds the copy first.
    EXPECT_TRUE(Pictures.pictures[3].erased);
    for (int32_t id : {10, 11, 12}) EXPECT_EQ(Picture(id).x, 33) << id;
    UpdatePictures();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 10, 11, 12}));

    // Moving erases the source; the copies still show it.
    ApplyPictureEffectRange(-5, -3, EFFECT_MOVE_PICTURE, 5, 0, 0, 0);
    UpdatePictures();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{-5, -4, -3, 10, 11, 12}));
    EXPECT_EQ(Picture(-4).x, 33);

    // A missing source changes nothing.
    ApplyPictureEffectRange(1, 2, EFFECT_COPY_PICTURE, 99, 0, 0, 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{-5, -4, -3, 10, 11, 12}));
}

TEST_F(PictureEffects, CopyOverAnErasedDuplicateKeepsTheListSorted)
{
    Show(5, "sheet.png");
    Show(11, "sheet.png");
    // The old 11 becomes an erased duplicate, and the next copy over 10..12 adds a third 11.
    ApplyPictureEffectRange(11, 11, EFFECT_COPY_PICTURE, 5, 0, 0, 0);  // 11 and its erased namesake
    ApplyPictureEffectRange(10, 12, EFFECT_COPY_PICTURE, 5, 0, 0, 0);
    const std::vector<int32_t> ids = Ids();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The new 11 goes in beside the two entries already there without breaking the order.
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 10, 11, 11, 11, 12}));
    UpdatePictures();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 10, 11, 12}));
}

TEST_F(PictureEffects, CopyOverEveryNumberStopsAtTheRecordLimit)
{
    Show(0, "sheet.png");
    // The range covers every int32 except the two extremes; copies stop once the list holds the
    // limit, starting at the lowest number.
    ApplyPictureEffectRange(-2147483647, 2147483646, EFFECT_COPY_PICTURE, 0, 0, 0, 0);
    EXPECT_EQ(Pictures.pictures.size(), PICTURE_RECORD_LIMIT);
    EXPECT_EQ(Pictures.pictures.front().id, -2147483647);
}

TEST_F(PictureEffects, CopyOfAFilteredPictureGetsItsOwnCopyAndOutlivesItsSource)
{
    Game_ScreenPicture& source = Show(1, "sheet.png");
    source.ApplyImageEffect(EFFECT_FILTER_INVERT, 0, 0, 0, 0);
    const auto filtered = platform::ReadImagePixels(source.imageHandle);
    const int32_t sourceCopy = source.privateImageHandle;
    // After the move and update, the source and its private copy are gone, so the moved picture
    // needs its own copy with the same pixels and record.
    ApplyPictureEffectRange(2, 2, EFFECT_MOVE_PICTURE, 1, 0, 0, 0);
    UpdatePictures();
    Game_ScreenPicture& copy = Picture(2);
    EXPECT_NE(copy.privateImageHandle, -1);
    EXPECT_NE(copy.privateImageHandle, sourceCopy);
    EXPECT_EQ(platform::ReadImagePixels(copy.imageHandle), filtered);
    EXPECT_EQ(copy.appliedFilters.size(), 1u);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(PictureEffects, OtherKindsReachEveryPictureOfTheRangeAndMaskKindsSetTheFlag)
{
    for (int32_t id : {1, 2, 3, 4}) Show(id, "sheet.png");
    // Picture 3 is fading out but not yet erased, so the range effect must still reach it.
    Picture(3).EraseWithFade(30, 0, NEUTRAL);  // fading pictures still get the effect
    ApplyPictureEffectRange(2, 3, EFFECT_SHIFT, 7, 8, 0, 0);
    EXPECT_EQ(Picture(1).shiftX, 0);
    EXPECT_EQ(Picture(2).shiftX, 7);
    EXPECT_EQ(Picture(3).shiftX, 7);
    EXPECT_EQ(Picture(4).shiftX, 0);
    // The range 1..3 leaves picture 4 unchanged, and the mask off over almost every number then
    // resets picture 3.
    ApplyPictureEffectRange(1, 3, EFFECT_MASK_ON, 0, 0, 0, 0);
    EXPECT_EQ(Picture(3).maskMode, 1);
    EXPECT_EQ(Picture(4).maskMode, 0);
    ApplyPictureEffectRange(-2147483647, 2147483646, EFFECT_MASK_OFF, 0, 0, 0, 0);
    EXPECT_EQ(Picture(3).maskMode, 0);
}

} // namespace
