// The picture record's defaults and copies, the list's index and search,
// and the layer classes.
#include "picture/mask_screen.h"
#include "picture/picture_list.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureRecord, FreshRecordHasItsDefaults)
{
    // These defaults are what later code takes as "unset". shapeKind -1 and imageHandle 0, for
    // example, are the values that a saved slot's unloaded picture still has.
    Game_ScreenPicture p;
    EXPECT_EQ(p.id, -1);
    EXPECT_TRUE(p.notShown);
    EXPECT_FALSE(p.erased);
    for (double zoom : {p.zoomX, p.zoomXFrom, p.zoomY, p.zoomYFrom}) EXPECT_EQ(zoom, 100.0);
    EXPECT_EQ(p.cellsX, 1);
    EXPECT_EQ(p.cellsY, 1);
    EXPECT_EQ(p.pattern, 1);
    EXPECT_EQ(p.patternFrom, 1);
    // The tint default is the value the save test names NEUTRAL.
    EXPECT_EQ(p.tintColor, 0x646464);
    EXPECT_EQ(p.tintColorFrom, 0x646464);
    EXPECT_EQ(p.scalePercent, 100);
    EXPECT_EQ(p.scalePercentFrom, 100);
    for (int f : {p.zoomFactorX, p.zoomFactorXFrom, p.zoomFactorY, p.zoomFactorYFrom}) EXPECT_EQ(f, 100);
    // All four bounds start at -100.
    for (double b : {p.boundsLeft, p.boundsRight, p.boundsTop, p.boundsBottom}) EXPECT_EQ(b, -100.0);
    EXPECT_EQ(p.shapeKind, -1);
    EXPECT_EQ(p.shapeParam, -1);
    EXPECT_EQ(p.shapeFilled, 1);
    EXPECT_EQ(p.moviePositionMs, -1);
    EXPECT_EQ(p.movieState, -1);
    EXPECT_EQ(p.movieVolume, 100);
    EXPECT_EQ(p.movieSpeed, 100);
    EXPECT_EQ(p.privateImageHandle, -1);
    EXPECT_EQ(p.cachedImageHandle, -1);
    EXPECT_EQ(p.imageHandle, 0);
    // Every slot of shownBy and movedBy starts at -1.
    for (int n : p.shownBy) EXPECT_EQ(n, -1);
    for (int n : p.movedBy) EXPECT_EQ(n, -1);
    EXPECT_TRUE(p.queuedCommands.empty());
    EXPECT_TRUE(p.queuedCommandTexts.empty());
}

// Reset puts id and opacity back to their defaults but keeps fileName and cellHandles. It empties
// both delayed-command queues, so the two stay the same length.
TEST(PictureRecord, ResetKeepsNamesAndHandlesButDropsDelayedCommands)
{
    Game_ScreenPicture p;
    p.id = 5;
    p.opacity = 200;
    p.fileName = "a.png";
    p.cellHandles = {3, 4};
    p.queuedCommands = {{1, 2}};
    p.queuedCommandTexts = {"x"};
    p.Reset();
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.opacity, 0);
    EXPECT_EQ(p.fileName, "a.png");
    EXPECT_EQ(p.cellHandles, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(p.queuedCommands.empty());
    EXPECT_EQ(p.queuedCommands.size(), p.queuedCommandTexts.size());
}

// A copy gets its own command queues, so changing it leaves the original's alone. The handles are
// plain numbers, and the copy holds the same ones.
TEST(PictureRecord, CopyRunsItsOwnQueueAndSharesTheHandles)
{
    Game_ScreenPicture original;
    original.imageHandle = 41;
    original.cellHandles = {42, 43};
    original.queuedCommands = {{5, 1, 10}, {8, 2, 20}};
    original.queuedCommandTexts = {"first", "second"};

    Game_ScreenPicture copy = original;
    EXPECT_EQ(copy.queuedCommands, original.queuedCommands);
    EXPECT_EQ(copy.queuedCommandTexts, original.queuedCommandTexts);
    // Running the copy's queue leaves the original's alone.
    copy.queuedCommands[0][0] -= 5;
    copy.queuedCommands.erase(copy.queuedCommands.begin());
    copy.queuedCommandTexts.erase(copy.queuedCommandTexts.begin());
    EXPECT_EQ(original.queuedCommands.size(), 2u);
    EXPECT_EQ(original.queuedCommands[0][0], 5);
    EXPECT_EQ(original.queuedCommandTexts[0], "first");
    EXPECT_EQ(copy.imageHandle, 41);
    EXPECT_EQ(copy.cellHandles, original.cellHandles);
}

class PictureListTest : public ::testing::Test {
protected:
    void SetUp() override { gamekit::StartInMemoryGame(); }

    // Clears the list without releasing the cache, pushes the given numbers in the order given and
    // rebuilds the index. Callers pass the numbers already sorted.
    static void Fill(const std::vector<int32_t>& ids)
    {
        Pictures.Clear(false);
        for (int32_t id : ids) {
            Game_ScreenPicture p;
            p.id = id;
            Pictures.pictures.push_back(p);
        }
        Pictures.RebuildIndex();
    }

    static int32_t Find(int32_t number)
    {
        // Starting from -7 shows that FindPicturePosition wrote a position.
        int32_t position = -7;
        FindPicturePosition(number, position);
        return position;
    }
};

// The numbers are 0, 10, ..., 990, and the result is the first position whose number is not below
// the one asked for. So 5 gives 1, 505 gives 51, -5 gives 0, and 991 gives 100, one past the end.
TEST_F(PictureListTest, SearchOverAHundredPictures)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(i * 10);
    Fill(ids);
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {5, 1}, {990, 99}, {991, 100}, {-5, 0}, {505, 51}};
    for (auto [number, position] : cases) EXPECT_EQ(Find(number), position) << number;
}

// After Clear the index counts nothing, and every number gives position 0.
TEST_F(PictureListTest, SearchInAnEmptyListGivesZero)
{
    Fill({3, 4, 5});
    Pictures.Clear(false);
    EXPECT_EQ(Pictures.indexedCount, 0);
    for (int32_t number : {-100000, 0, 4, 100000}) EXPECT_EQ(Find(number), 0) << number;
}

// With a single picture, samples 0 to 30 all hold its number and slot 31 stays 0. 10 sorts before
// it, at 0, and 78 after it, at 1.
TEST_F(PictureListTest, OnePictureFillsEverySample)
{
    Fill({77});
    for (int i = 0; i < 31; ++i) EXPECT_EQ(Pictures.sampledIds[i], 77) << i;
    EXPECT_EQ(Pictures.sampledIds[31], 0);
    EXPECT_EQ(Find(10), 0);
    EXPECT_EQ(Find(78), 1);
}

// The numbers 0, 2, ..., 126 were indexed at positions 0 to 63. Ten pictures are then inserted at
// the front without a rebuild. The search still lands right: 100 now sits at 50 + 10 = 60, and 127
// falls past the end at 74.
TEST_F(PictureListTest, StaleIndexAfterInsertionsStillFindsThePosition)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 64; ++i) ids.push_back(i * 2);
    Fill(ids);
    // Insertions without a rebuild move pictures toward the end only.
    for (int i = 0; i < 10; ++i) {
        Game_ScreenPicture p;
        p.id = -1 - i;
        Pictures.pictures.insert(Pictures.pictures.begin(), p);
    }
    EXPECT_EQ(Find(100), 10 + 50);
    EXPECT_EQ(Find(127), 10 + 64);
}

TEST_F(PictureListTest, LayerClassesAndTheDrawOfEachLayer)
{
    // Numbers at or below -100000 are class -2, and -99999 to -1 are class -1. 0 to 99999 are
    // class 0, and 100000 and above are class 1.
    const std::pair<int32_t, int> classes[] = {{-1, -1},    {-99999, -1}, {-100000, -2}, {-2000000, -2},
                                               {0, 0},      {99999, 0},   {100000, 1},   {2000000, 1}};
    for (auto [number, layer] : classes) EXPECT_EQ(PictureLayerClass(number), layer) << number;

    // DrawPictureLayer returns how many pictures it drew for a class. Class 0 draws 0, 5 and
    // 99999, so it returns 3; a class number outside -2 to 1 draws none.
    Fill({-100000, -1, 0, 5, 99999, 100000});
    EXPECT_EQ(DrawPictureLayer(-2), 1);
    EXPECT_EQ(DrawPictureLayer(-1), 1);
    EXPECT_EQ(DrawPictureLayer(0), 3);
    EXPECT_EQ(DrawPictureLayer(1), 1);
    EXPECT_EQ(DrawPictureLayer(7), 0);
    EXPECT_EQ(DrawPictureLayer(-3), 0);
}

// Only while Masks.inUse is set does the draw of a layer make the one call "EnableMaskLayer 0".
TEST_F(PictureListTest, LayerDrawSwitchesTheMaskLayerOffWhileTheMaskIsInUse)
{
    RecordingPictureGraphics recorder;
    Fill({1});
    DrawPictureLayer(0);
    EXPECT_TRUE(recorder.Lines("EnableMaskLayer").empty());
    Masks.inUse = true;
    DrawPictureLayer(0);
    Masks.inUse = false;
    EXPECT_EQ(recorder.Lines("EnableMaskLayer"), (std::vector<std::string>{"EnableMaskLayer 0"}));
}

TEST_F(PictureListTest, ClearWithoutTheFlagKeepsTheCache)
{
    // One cache entry is built by hand, with exactly one item in each parallel sequence.
    PictureCache.names.push_back("kept.png");
    for (auto* v : {&PictureCache.cellsAcross, &PictureCache.cellsDown, &PictureCache.images, &PictureCache.cellWidths,
                    &PictureCache.cellHeights, &PictureCache.cutAcross, &PictureCache.cutDown})
        v->push_back(1);
    PictureCache.cells.emplace_back();
    PictureCache.chargedBytes.push_back(0);
    PictureCache.lastShown.push_back(0);
    Fill({1, 2});
    // Clear(false) empties the list and leaves the cache entry in place. Clear(true) at 588 drops
    // it.
    Pictures.Clear(false);
    EXPECT_TRUE(Pictures.pictures.empty());
    EXPECT_EQ(PictureCache.Count(), 1);
    // The stand-in image 1 is no real image; its release does nothing.
    Pictures.Clear(true);
    EXPECT_EQ(PictureCache.Count(), 0);
}

} // namespace
