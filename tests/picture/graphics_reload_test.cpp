/*
 * Covers the two ways screen graphics are rebuilt. After a lost device, a restore handler calls
 * RestoreLostGraphics, and every image keeps its handle and pixels, with loaded graphics refilled
 * before picture images. On a window mode change, ReloadScreenGraphics gives the loaded graphics
 * new handles. Both paths reset the message and choice windows and raise
 * Display.TilesetReloadRequest. The fixture points the scene window globals at its own windows and
 * clears them, along with the restore handler, in TearDown.
 */
#include "picture/graphics_reload.h"

#include "picture/display_state.h"
#include "picture/loaded_graphics.h"
#include "tests/picture/picture_fixture.h"
#include "text/choice_window.h"
#include "text/message_window.h"

namespace {

class GraphicsReloadTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        // Pointing the scene globals at the fixture's windows lets ExpectWindowsReloaded see what
        // a reload did to them.
        SceneMessageWindow = &messageWindow;
        SceneChoiceWindow = &choiceWindow;
    }
    void TearDown() override
    {
        // The handler a test installs captures its locals by reference, so it is removed before
        // they are gone.
        platform::SetDeviceRestoreHandler(nullptr);
        SceneMessageWindow = nullptr;
        SceneChoiceWindow = nullptr;
        PictureTest::TearDown();
    }

    // Index of the first logged line that begins with the prefix, or -1.
    int FirstLine(const std::string& prefix)
    {
        const auto& log = Recorder().log;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }

    // State that only the windows' image loaders put back.
    void MarkWindows()
    {
        messageWindow.open = true;
        messageWindow.cursorCounter = 7;
        choiceWindow.cursorDivisions = 5;
    }
    // Each expected value differs from what MarkWindows set, so a reload that skipped the windows
    // would fail here.
    void ExpectWindowsReloaded()
    {
        EXPECT_FALSE(messageWindow.open);
        EXPECT_EQ(messageWindow.cursorCounter, 0);
        EXPECT_EQ(choiceWindow.cursorDivisions, 1);
    }

    MessageWindow messageWindow;
    ChoiceWindow choiceWindow;
};

TEST_F(GraphicsReloadTest, ADeviceLossReloadsEveryScreenGraphicOnceInOrder)
{
    WriteImage("a.png", 16, 16);
    ASSERT_TRUE(LoadGraphic(2, 1, 0, "a.png"));
    WriteImage("pic.png", 8, 8);
    const int picture = Recorder().LoadImageFile(DataFolderPath + "pic.png");
    ASSERT_GT(picture, 0);
    PictureCache.Add("pic.png", 1, 1, picture, 1, 1);
    const int graphic = LoadedGraphics[0].front();
    const auto graphicPixels = platform::ReadImagePixels(graphic);
    const auto picturePixels = platform::ReadImagePixels(picture);

    MarkWindows();
    int restores = 0;
    platform::SetDeviceRestoreHandler([&] {
        ++restores;
        RestoreLostGraphics();
    });
    Recorder().log.clear();
    // Recreating the context triggers the handler; a count of exactly 1 shows that one loss
    // restores once.
    ASSERT_TRUE(testsupport::RecreateGraphicsContext());

    EXPECT_EQ(restores, 1);
    // The loaded graphics are refilled in place, then the pictures' images.
    const int graphicsAt = FirstLine("RecreateImageFromFileImage");
    const int picturesAt = FirstLine("ReloadImageFile " + DataFolderPath + "pic.png");
    ASSERT_GE(graphicsAt, 0);
    ASSERT_GE(picturesAt, 0);
    EXPECT_LT(graphicsAt, picturesAt);
    // Refilled in place: the same handle and the same pixels as before the loss.
    EXPECT_EQ(LoadedGraphics[0].front(), graphic);
    EXPECT_EQ(PictureCache.images[0], picture);
    EXPECT_EQ(platform::ReadImagePixels(graphic), graphicPixels);
    EXPECT_EQ(platform::ReadImagePixels(picture), picturePixels);
    ExpectWindowsReloaded();
    EXPECT_EQ(Recorder().Lines("CreateEmptyImage").size(), 2u);
    EXPECT_EQ(Display.TilesetReloadRequest, 1);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(GraphicsReloadTest, AWindowModeChangeMakesTheImagesAnew)
{
    WriteImage("a.png", 16, 16);
    ASSERT_TRUE(LoadGraphic(2, 1, 0, "a.png"));
    const auto before = LoadedGraphics;
    MarkWindows();
    // Unlike a restore, a mode change gives new handles, while the list for a.png keeps its
    // length.
    ReloadScreenGraphics();
    EXPECT_NE(LoadedGraphics, before);
    EXPECT_EQ(LoadedGraphics[0].size(), before[0].size());
    ExpectWindowsReloaded();
    EXPECT_EQ(Display.TilesetReloadRequest, 1);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

} // namespace
