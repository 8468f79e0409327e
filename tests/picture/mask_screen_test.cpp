// The mask screen: what it records and replays, where stamps land, the
// report of a missing mask, and a rebuilt layer masking as before.
#include "picture/mask_screen.h"
#include "tests/picture/picture_fixture.h"

namespace {

// Fixture over PictureTest that writes three identical mask images (a, b, c) into the data folder
// and, after each test, takes the platform's mask layer and mask images down so no test sees
// another's masks.
class MaskScreenTest : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        // When the base setup has marked the test skipped, the mask images are not written.
        if (IsSkipped()) return;
        UsePlainScreen();
        // A 101 x 51 mask stamped only in its left half.
        for (const char* name : {"a.png", "b.png", "c.png"})
            gamekit::WriteFileBytes(Data() / name, gamekit::MaskRectanglePng(101, 51, 0, 0, 50, 51));
    }

    void TearDown() override
    {
        // The layer and images are released only when the platform's graphics are ready; the base
        // teardown runs in either case.
        if (platform::IsGraphicsReady()) {
            platform::DeleteMaskLayer();
            platform::ReleaseAllMasks();
        }
        PictureTest::TearDown();
    }

    // Gives the handle stored for a loaded mask as text, the form it takes in the recorder's
    // lines; at() throws for a name that was never loaded.
    std::string MaskOf(const std::string& name) { return std::to_string(Masks.maskImages.at(name)); }

    // A white frame drawn through the mask on black: its pixels.
    static std::vector<uint8_t> WhiteFrameThroughTheMask()
    {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        // The mask is on only for the full-screen white rectangle, with blending off, so the
        // read-back pixels are white where the mask lets the frame through and stay as cleared
        // elsewhere.
        platform::EnableMaskLayer(1);
        platform::DrawRectangle(0, 0, 640, 480, platform::MakeColour(255, 255, 255), 1);
        platform::EnableMaskLayer(0);
        // Reads the whole 640 x 480 screen; the callers step through it four bytes per pixel.
        return platform::ReadRenderTargetPixels(0, 0, 640, 480);
    }
};

// The entry that a fill with 0 records; every expected list of operations starts with it, also for
// a fresh screen whose first stamp comes before any fill.
const MaskOperation FILL_OPEN{MaskScreen::FILL_MARK, -1, 0};

TEST_F(MaskScreenTest, AFillReplacesWhatWasRecordedBeforeIt)
{
    Masks.Fill(1);
    Masks.LoadMask(10, 10, 1, 0, "a.png");
    Masks.LoadMask(20, 20, 0, 0, "b.png");
    Masks.Fill(0);
    Masks.LoadMask(30, 40, 1, 0, "c.png");
    // Fill(0) dropped both stamps recorded after Fill(1), so only c.png's stamp follows; each
    // stamp is stored as its x, its y and its mode.
    EXPECT_EQ(Masks.operations, (std::vector<MaskOperation>{FILL_OPEN, {30, 40, 1}}));
    // Names run parallel to the operations, empty for the fill entry.
    EXPECT_EQ(Masks.operationNames, (std::vector<std::string>{"", "c.png"}));
    EXPECT_EQ(Masks.inUse, 1);
    // The layer is made once, by the first fill.
    EXPECT_EQ(Recorder().Lines("CreateMaskLayer").size(), 1u);
    // Each fill is drawn onto the layer with its own value, in call order.
    EXPECT_EQ(Recorder().Lines("FillMaskLayer"),
              (std::vector<std::string>{"FillMaskLayer 1", "FillMaskLayer 0"}));
}

// Each case gives a requested position, centring and screen zoom, and the screen position where
// the 101 x 51 stamp must land.
TEST_F(MaskScreenTest, StampsLandOnScreenPixels)
{
    struct Case {
        int x, y, centred, zoom;
        int wantX, wantY;
    };
    // Centred stamps subtract half the mask's size, truncated, from the zoomed position: 100 * 2 -
    // 101 / 2 = 150 and 100 * 2 - 51 / 2 = 175; uncentred ones are only zoomed (200, 200), and an
    // x far past the left edge is expected at -9998.
    const Case cases[] = {
        {-20000, 5, 0, 1, -9998, 5},
        {100, 100, 1, 1, 50, 75},
        {100, 100, 1, 2, 150, 175},
        {100, 100, 0, 2, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " zoom " + std::to_string(c.zoom));
        // A fresh screen and a cleared log per case, so only this case's single draw and stamp are
        // compared.
        Masks = MaskScreen();
        DrawScreenZoom = c.zoom;
        Recorder().log.clear();
        Masks.LoadMask(c.x, c.y, 1, c.centred, "a.png");
        EXPECT_EQ(Recorder().Lines("DrawMaskImage"),
                  (std::vector<std::string>{"DrawMaskImage " + std::to_string(c.wantX) + " " +
                                            std::to_string(c.wantY) + " " + MaskOf("a.png") + " 1"}));
        EXPECT_EQ(Masks.operations, (std::vector<MaskOperation>{FILL_OPEN, {c.wantX, c.wantY, 1}}));
    }
}

TEST_F(MaskScreenTest, ClearBeforeAnyMaskDoesNothing)
{
    Masks.Clear();
    EXPECT_TRUE(Recorder().log.empty());
    // Clearing before any mask issues no platform call and leaves the screen unused, without even
    // the open fill entry.
    EXPECT_EQ(Masks.inUse, 0);
    EXPECT_TRUE(Masks.operations.empty());
}

TEST_F(MaskScreenTest, ClearDeletesTheMaskImagesAndOpensTheLayer)
{
    Masks.LoadMask(0, 0, 1, 0, "a.png");
    Masks.LoadMask(0, 0, 1, 0, "b.png");
    const std::string a = MaskOf("a.png"), b = MaskOf("b.png");
    Recorder().log.clear();
    Masks.Clear();
    // Each loaded image is deleted in load order before the layer is filled open; afterwards only
    // the open fill is recorded and the screen counts as in use.
    EXPECT_EQ(Recorder().log,
              (std::vector<std::string>{"DeleteMaskImage " + a, "DeleteMaskImage " + b, "FillMaskLayer 0"}));
    EXPECT_TRUE(Masks.maskImages.empty());
    EXPECT_EQ(Masks.operations, std::vector<MaskOperation>{FILL_OPEN});
    EXPECT_EQ(Masks.inUse, 1);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(MaskScreenTest, OtherModesLoadButNeitherDrawNorRecord)
{
    // Mode 2 loads the image but draws nothing and records no stamp; a missing file under mode 2
    // is still reported.
    Masks.LoadMask(0, 0, 2, 0, "a.png");
    EXPECT_EQ(Recorder().Lines("LoadMaskImage").size(), 1u);
    Masks.LoadMask(0, 0, 2, 0, "gone.png");
    EXPECT_NE(TakeReport().find("gone.png"), std::string::npos);
    EXPECT_TRUE(Recorder().Lines("DrawMaskImage").empty());
    EXPECT_EQ(Masks.operations, std::vector<MaskOperation>{FILL_OPEN});
}

TEST_F(MaskScreenTest, AMissingMaskIsReportedOnceAndStillRecorded)
{
    Masks.LoadMask(1, 2, 1, 0, "m.png");
    EXPECT_EQ(TakeReport(), "LoadGraphic ERROR: Cannot find the following files\nm.png\n"
                            "File Read Error *Continuing play can result in shutdown errors");
    Masks.LoadMask(3, 4, 1, 0, "m.png");
    // A second load of the same name reports nothing and tries no second read; the name's handle
    // stays -1 and both stamps stay recorded.
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Recorder().Lines("LoadMaskImage").size(), 1u);
    EXPECT_EQ(Masks.maskImages.at("m.png"), -1);
    EXPECT_EQ(Masks.operations, (std::vector<MaskOperation>{FILL_OPEN, {1, 2, 1}, {3, 4, 1}}));

    // A name that leaves the data folder is a missing mask; nothing is opened.
    gamekit::WriteFileBytes(Game().parent_path() / "mask_outside.png", gamekit::MaskRectanglePng(8, 8, 0, 0, 8, 8));
    // Two levels up leads out of the data folder to a file that does exist; it is reported as
    // missing and no image is read.
    Masks.LoadMask(0, 0, 1, 0, "../../mask_outside.png");
    EXPECT_NE(TakeReport().find("../../mask_outside.png"), std::string::npos);
    EXPECT_EQ(Recorder().Lines("LoadMaskImage").size(), 1u);
    std::filesystem::remove(Game().parent_path() / "mask_outside.png");
}

TEST_F(MaskScreenTest, ARebuiltLayerMasksAsBefore)
{
    // Runs at screen zoom 1 and 2, each from a fresh screen with a closed then open fill, a plain
    // stamp, a centred stamp and a mode 0 stamp; the frame's pixels and the recorded operations
    // are kept for comparison.
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        Masks = MaskScreen();
        DrawScreenZoom = zoom;
        Masks.Fill(1);
        Masks.Fill(0);
        Masks.LoadMask(40, 30, 1, 0, "a.png");
        Masks.LoadMask(200, 150, 1, 1, "b.png");
        Masks.LoadMask(60, 35, 0, 0, "c.png");
        const auto before = WhiteFrameThroughTheMask();
        const auto recorded = Masks.operations;

        // The platform loses the layer and its images with the screen.
        platform::DeleteMaskLayer();
        platform::ReleaseAllMasks();
        Recorder().log.clear();
        // Rebuild begins by deleting the layer, then reloads all three images and replays the
        // operations without changing them.
        Masks.Rebuild();
        EXPECT_EQ(Recorder().log.front(), "DeleteMaskLayer");
        EXPECT_EQ(Recorder().Lines("LoadMaskImage").size(), 3u);
        EXPECT_EQ(Masks.operations, recorded);

        const auto after = WhiteFrameThroughTheMask();
        EXPECT_TRUE(after == before);
        // The frame shows both open and closed pixels.
        size_t white = 0;
        // Counts pixels whose first byte is 255, four bytes per pixel.
        for (size_t i = 0; i < after.size(); i += 4) white += after[i] == 255 ? 1 : 0;
        EXPECT_GT(white, 0u);
        // At least one pixel is white and at least one is not, so a layer that is all open or all
        // closed on both sides cannot pass the comparison.
        EXPECT_LT(white, after.size() / 4);
    }
}

} // namespace
