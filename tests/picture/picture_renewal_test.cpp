// Renewing the pictures' images: Refresh after a new capture, and the
// reload of every image after the graphics device or the screen mode
// changed. The recorder checks that each handle is released by its owner
// only: the cache, a picture's private copy, or the system state.
#include "picture/picture_image_source.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture adds a 640 x 480 pixel buffer that the captures read the screen into.
class PictureRenewalTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the derived SetUp has
        // to check whether the test was skipped.
        if (IsSkipped()) return;
        buffer_ = platform::CreatePixelBuffer(640, 480);
    }

    void TearDown() override
    {
        // Both capture images belong to the system state, and Pictures.Clear does not release
        // them, so they are released here.
        if (buffer_ != -1) platform::DeletePixelBuffer(buffer_);
        for (platform::OwnedImage* image : {&SystemState.screenCaptureImage, &SystemState.mapCaptureImage})
            if (*image != -1) platform::ReleaseHandle(*image, 0);
        PictureTest::TearDown();
    }

    // What the system state does when it captures: the screen into its
    // pixel buffer and a new image from it, the old image released.
    void CaptureScreen(bool map = false)
    {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        // A coloured rectangle keeps the capture from being blank, which gives the pixel
        // comparison after a mode change something to check.
        platform::DrawRectangle(0, 0, 20, 20, platform::MakeColour(200, 40, 10), 1);
        platform::CapturePixelBuffer(0, 0, 640, 480, buffer_);
        (map ? SystemState.mapCapturePixels : SystemState.screenCapturePixels) = buffer_;
        SystemState.CaptureScreen(Game_SystemState::RECAPTURE_STAGE);
    }

    // If the number is absent, a fresh record is inserted at the position FindPicturePosition
    // returns, which keeps the numbers sorted. Show then loads the image and rebuilds the index.
    static Game_ScreenPicture& Show(int32_t id, const std::string& name, int32_t across = 1, int32_t down = 1)
    {
        int32_t position = 0;
        FindPicturePosition(id, position);
        auto& list = Pictures.pictures;
        if (position >= static_cast<int32_t>(list.size()) || list[position].id != id) {
            list.insert(list.begin() + position, Game_ScreenPicture{});
            list[position].id = id;
        }
        Game_ScreenPicture& p = list[position];
        p.fileName = name;
        p.screenshotSource = name == "<SCREENSHOT>" ? 2 : -1;
        EXPECT_TRUE(LoadPictureImage(p, across, down, name)) << name;
        Pictures.RebuildIndex();
        return Pictures.pictures[position];
    }

    // Tests look a picture up again by its number, because inserting into the vector can
    // invalidate references that Show handed out earlier.
    static Game_ScreenPicture& Picture(int32_t id)
    {
        int32_t position = 0;
        FindPicturePosition(id, position);
        return Pictures.pictures.at(position);
    }

    int buffer_ = -1;
};

// Each cycle shows one file picture cut 2 x 1, three screen capture pictures and one capture cut
// to 10 x 10. It then captures again, refreshes and reloads in modes 0 and 1, and clears
// everything. No cycle may release a handle it does not own, and the handle count must end where
// it began.
TEST_F(PictureRenewalTest, HundredCaptureCyclesReleaseOnlyWhatThePicturesOwn)
{
    WriteImage("file.png", 64, 32);
    CaptureScreen();
    // The baseline is taken after a first capture, so the system state's own capture image is
    // already counted in it.
    const int start = Recorder().CountImageHandles();
    for (int cycle = 0; cycle < 100; ++cycle) {
        CaptureScreen();
        Show(1, "file.png", 2, 1);
        Show(2, "<SCREENSHOT>");
        Show(3, "<SCREENSHOT>");
        Game_ScreenPicture& cut = Show(4, "<SCREENSHOT>");
        cut.cutEnabled = 1;
        cut.cutWidth = 10;
        cut.cutHeight = 10;
        // FitCutToCell makes the picture's width the cut width of 10.
        cut.FitCutToCell();
        ASSERT_EQ(Picture(4).width, 10);
        const int32_t fileImage = Picture(1).imageHandle;

        CaptureScreen();
        // Refresh after a new capture points every capture picture at the new image, and the cut
        // keeps its width.
        PictureCache.Refresh("<SCREENSHOT>");
        ASSERT_EQ(Picture(2).imageHandle, SystemState.screenCaptureImage);
        ASSERT_EQ(Picture(4).width, 10);
        ReloadAllPictureImages(0);
        ASSERT_EQ(Picture(1).imageHandle, fileImage) << "mode 0 keeps file pictures' images";
        ASSERT_EQ(Picture(3).imageHandle, SystemState.screenCaptureImage);
        // Mode 1 also reloads file pictures, so picture 1 now holds the image of the cache entry
        // found again by name and grid.
        ReloadAllPictureImages(1);
        ASSERT_EQ(Picture(4).width, 10);
        ASSERT_EQ(Picture(3).imageHandle, SystemState.screenCaptureImage);
        ASSERT_EQ(Picture(1).imageHandle, PictureCache.images[PictureCache.Find("file.png", 2, 1)]);
        Pictures.Clear(true);
        ASSERT_EQ(Recorder().foreignReleases, 0) << "cycle " << cycle;
    }
    EXPECT_EQ(Recorder().CountImageHandles(), start);
    // What is left alive is the system state's own capture image.
    EXPECT_EQ(Recorder().live, (std::set<int>{SystemState.screenCaptureImage}));
    EXPECT_EQ(TakeReport(), "");
}

// After a mode change, the refused grid is cut whole once more, the capture picture shows the same
// pixels from a new capture image, and a private copy is remade from the cached image with its
// filters replayed.
TEST_F(PictureRenewalTest, ScreenModeChangeRemakesEveryImage)
{
    WriteImage("small.png", 100, 64);
    CaptureScreen();
    Show(1, "small.png", 200, 1);
    // Taking the grid report here means the empty-report check after the reload sees only the
    // reload's own messages.
    ASSERT_FALSE(TakeReport().empty());
    Game_ScreenPicture& shot = Show(2, "<SCREENSHOT>");
    const auto before = platform::ReadImagePixels(shot.imageHandle);
    const int32_t oldCapture = SystemState.screenCaptureImage;

    // A private copy with a filter applied.
    WriteImage("own.png", 8, 8);
    Game_ScreenPicture& own = Show(3, "own.png");
    ASSERT_TRUE(LoadPrivatePictureImage(own, 1, 1, "own.png"));
    // Giving the private handle the picture's image marks that image as the picture's own copy.
    own.privateImageHandle = own.imageHandle;
    own.appliedFilters = {{6}};
    const int32_t oldPrivate = own.privateImageHandle;

    // Clearing the log leaves only the reload's calls for the checks below.
    Recorder().log.clear();
    ReloadAllPictureImages(1);
    EXPECT_EQ(TakeReport(), "");

    // The entry is still keyed by the 200 x 1 grid that was asked for, and it holds one cell.
    const int entry = PictureCache.Find("small.png", 200, 1);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(PictureCache.cells[entry].size(), 1u);
    EXPECT_EQ(Picture(1).cellsX, 1);
    EXPECT_EQ(Picture(1).cellHandles.size(), 1u);
    bool recutWhole = false;
    // This looks for a cut of the whole 100 x 64 image taken from the entry's new image. The flag
    // is set when such a line is found.
    for (const auto& line : Recorder().Lines("CreateSubImage 0 0 100 64 " + std::to_string(PictureCache.images[entry])))
        recutWhole = !line.empty();
    EXPECT_TRUE(recutWhole);

    EXPECT_NE(SystemState.screenCaptureImage, oldCapture);
    EXPECT_EQ(Picture(2).imageHandle, SystemState.screenCaptureImage);
    EXPECT_EQ(platform::ReadImagePixels(Picture(2).imageHandle), before);

    // The old copy is released and the filter replayed on a new copy of
    // the cached image.
    EXPECT_EQ(Recorder().Lines("ReleaseHandle " + std::to_string(oldPrivate)).size(), 1u);
    EXPECT_NE(Picture(3).privateImageHandle, -1);
    EXPECT_NE(Picture(3).privateImageHandle, oldPrivate);
    EXPECT_EQ(Picture(3).imageHandle, Picture(3).privateImageHandle);
    EXPECT_EQ(Picture(3).cachedImageHandle, PictureCache.images[PictureCache.Find("own.png", 1, 1)]);
    EXPECT_EQ(Picture(3).appliedFilters, (std::vector<std::vector<int32_t>>{{6}}));
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

// Before any map capture, a <MAP_SCREENSHOT> picture gets handle -1, no cells and no cache entry,
// and nothing is reported. After a map capture and a Refresh of that name, it holds the map image
// as a single 640 wide cell.
TEST_F(PictureRenewalTest, MapCaptureBeforeAnyCaptureLoadsNothingUntilItsRefresh)
{
    Game_ScreenPicture& map = Show(5, "<MAP_SCREENSHOT>");
    EXPECT_EQ(map.imageHandle, -1);
    EXPECT_TRUE(map.cellHandles.empty());
    EXPECT_EQ(PictureCache.Count(), 0);
    EXPECT_EQ(TakeReport(), "");

    CaptureScreen(true);
    PictureCache.Refresh("<MAP_SCREENSHOT>");
    EXPECT_EQ(Picture(5).imageHandle, SystemState.mapCaptureImage);
    EXPECT_EQ(Picture(5).cellHandles.size(), 1u);
    EXPECT_EQ(Picture(5).width, 640);
}

// No picture shows a.png, so Refresh only drops the entry. It matches without case, returns true
// and decodes nothing.
TEST_F(PictureRenewalTest, RefreshOfAnUnshownNameOnlyDropsItsEntries)
{
    WriteImage("a.png", 8, 8);
    Game_ScreenPicture loose;
    ASSERT_TRUE(LoadPictureImage(loose, 1, 1, "a.png"));
    Recorder().log.clear();
    EXPECT_TRUE(PictureCache.Refresh("A.PNG"));
    EXPECT_EQ(PictureCache.Count(), 0);
    EXPECT_TRUE(Recorder().Lines("LoadImageFile").empty());
}

// For a sized picture, cellsX and cellsY hold its display size of 200 x 120, not its grid. Refresh
// and a reload both keep that size and cut the image 3 x 3 into 9 cells, with the grid kept in
// cellGridX.
TEST_F(PictureRenewalTest, SizedPictureKeepsItsSizeAndIsCutThreeByThree)
{
    WriteImage("win.png", 48, 48);
    Game_ScreenPicture& win = Show(1, "win.png", 3, 3);
    win.isSizedPicture = true;
    win.cellsX = 200;
    win.cellsY = 120;
    PictureCache.Refresh("win.png");
    EXPECT_EQ(Picture(1).cellsX, 200);
    EXPECT_EQ(Picture(1).cellsY, 120);
    EXPECT_EQ(Picture(1).cellHandles.size(), 9u);
    EXPECT_EQ(Picture(1).cellGridX, 3);
    ReloadAllPictureImages(1);
    EXPECT_EQ(Picture(1).cellsX, 200);
    EXPECT_EQ(Picture(1).cellHandles.size(), 9u);
}

} // namespace
