/*
 * Tests how the panorama and fog backdrop layers turn a setting text or an image-list number into
 * an image, scroll speeds and parallax, and how they scroll, zoom, tile and report bad images.
 * Every test works through shared globals: it writes SystemState and raises a Display change flag,
 * and the next Draw applies the change and clears the flag. UpdateScroll then moves the offsets,
 * which are kept in eighths of a pixel, so a 640-pixel image spans 5120. The fixture shows a 20 by
 * 15 map and writes a 640 by 480 grid image that the tests load.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data/database.h"
#include "map/fog_layer.h"
#include "map/panorama_layer.h"
#include "picture/game_system_state.h"
#include "tests/map/map_drawing_fixture.h"

namespace {

class BackdropLayerTest : public MapDrawingTest {
public:
    void SetUp() override
    {
        MapDrawingTest::SetUp();
        // A skipped base fixture has no map or data to prepare, so the set-up stops here.
        if (IsSkipped()) return;
        gamekit::ShowMap(gamekit::OpenMap(20, 15), gamekit::FixtureTileSet());
        WriteData("Fog/screen.png", gamekit::GridPng(640, 480, 16));
    }

    // The panorama's file setting, applied by the next draw.
    static void SetPanoramaText(const std::string& text)
    {
        SystemState.panoramaName = text;
        // Without this flag, Draw leaves the new text unapplied; the first test shows Draw
        // clearing it to 0.
        Display.PanoramaChanged = 1;
    }
    static void SetFogText(const std::string& text)
    {
        SystemState.fogName = text;
        Display.FogChanged = 1;
    }
};

TEST_F(BackdropLayerTest, TheSettingTextGivesImageSpeedsAndParallax)
{
    PanoramaLayer panorama;
    // The lines are the name, speed x, speed y and parallax: CRLF and LF both split them, and a
    // parallax of 5000 is stored as 999.
    SetPanoramaText("Fog/screen.png\r\n2\n3\n5000");
    panorama.Draw();
    EXPECT_EQ(SystemState.panoramaName, "Fog/screen.png");
    // An image named by text leaves the number at -2.
    EXPECT_EQ(SystemState.panoramaNumber, -2);
    EXPECT_EQ(SystemState.panoramaScrollX, 2);
    EXPECT_EQ(SystemState.panoramaScrollY, 3);
    EXPECT_EQ(SystemState.panoramaExtra, 999);
    EXPECT_EQ(panorama.shownNumber, -2);
    EXPECT_EQ(panorama.width, 640);
    EXPECT_EQ(Display.PanoramaChanged, 0);

    // A name alone changes only the image; two lines only speed x.
    SetPanoramaText("Fog/screen.png");
    panorama.Draw();
    EXPECT_EQ(SystemState.panoramaScrollX, 2);
    EXPECT_EQ(SystemState.panoramaScrollY, 3);
    EXPECT_EQ(SystemState.panoramaExtra, 999);
    SetPanoramaText("Fog/screen.png\n9");
    panorama.Draw();
    EXPECT_EQ(SystemState.panoramaScrollX, 9);
    EXPECT_EQ(SystemState.panoramaScrollY, 3);
    // An empty name switches the layer off.
    SetPanoramaText("");
    panorama.Draw();
    EXPECT_EQ(SystemState.panoramaNumber, -1);
    EXPECT_TRUE(testsupport::TakeReports().empty());
}

TEST_F(BackdropLayerTest, AFreshLayerTakesTheMapsTextAndNumberZero)
{
    // A map set-up leaves its setting text with the number still -1: the
    // first draw applies it instead of loading "none" over it.
    PanoramaLayer panorama;
    EXPECT_EQ(panorama.shownNumber, -1);
    // Before any load, the width is 2, not the image's 640.
    EXPECT_EQ(panorama.width, 2);
    SetPanoramaText("Fog/screen.png");
    panorama.Draw();
    EXPECT_EQ(SystemState.panoramaNumber, -2);
    EXPECT_GE(panorama.image, 0);

    // Number 0 of the image list loads on the first draw too.
    if (SystemDatabase.typeData.size() < 14) SystemDatabase.typeData.resize(14);
    SystemDatabase.typeData[13].itemCodes = {2000, 1000, 1001};
    SystemDatabase.typeData[13].rows = {DatabaseRow{{4, 5}, {"Fog/screen.png"}}};
    FogLayer fog;
    SystemState.fogNumber = 0;
    fog.Draw();
    EXPECT_GE(fog.image, 0);
    EXPECT_EQ(fog.shownNumber, 0);
    EXPECT_EQ(SystemState.fogScrollX, 4);
    EXPECT_EQ(SystemState.fogName, "Fog/screen.png");
    EXPECT_TRUE(testsupport::TakeReports().empty());
}

TEST_F(BackdropLayerTest, TheFogDividesItsSpeedByTheFrameStepThePanoramaMultiplies)
{
    // With a frame step of 2 and speed 3, the panorama moves 3 x 2 = 6 per update and the fog 3 /
    // 2 = 1, truncated.
    FrameStep = 2;
    PanoramaLayer panorama;
    FogLayer fog;
    SetPanoramaText("Fog/screen.png\n3\n3\n0");
    SetFogText("Fog/screen.png\n3\n3\n0");
    panorama.Draw();
    fog.Draw();
    for (int frame = 1; frame <= 3; ++frame) {
        panorama.UpdateScroll();
        fog.UpdateScroll();
        EXPECT_EQ(panorama.offsetX, 6 * frame);
        EXPECT_EQ(fog.offsetX, frame);
    }
}

TEST_F(BackdropLayerTest, ParallaxFollowsTheMapAtAFractionOfItsSpeed)
{
    SetPanoramaText("Fog/screen.png");
    PanoramaLayer panorama;
    panorama.Draw();
    GameMap.displayX = 4 * 100;  // the view 100 pixels right
    struct Case {
        int parallax, eighths;
    };
    for (const Case c : {Case{0, 0}, Case{1, -800}, Case{2, -400}, Case{-1, 800}}) {
        SystemState.panoramaExtra = c.parallax;
        panorama.accumulatorX = 0;
        panorama.UpdateScroll();
        // The map moved 800 eighths, so parallax 1 follows at -800, 2 at half that, -1 the other
        // way; wrapping into 0..5119 turns -800 into 4320.
        EXPECT_EQ(panorama.offsetX, ((c.eighths % 5120) + 5120) % 5120) << c.parallax;
    }
    // The accumulator stays within one image width whichever way it runs.
    SystemState.panoramaScrollX = -7;
    for (int i = 0; i < 2000; ++i) panorama.UpdateScroll();
    EXPECT_GE(panorama.accumulatorX, 0);
    EXPECT_LT(panorama.accumulatorX, 5120);
}

TEST_F(BackdropLayerTest, AZoomedOffsetBelowAPixelBecomesOne)
{
    SetPanoramaText("Fog/screen.png");
    PanoramaLayer panorama;
    panorama.Draw();
    GameMap.zoom = 150;
    // At zoom 150, offsets of 4 and 5 come out as 8, while 3 and 12 stay as they are.
    for (const auto& [before, after] : {std::pair{5, 8}, {4, 8}, {3, 3}, {12, 12}}) {
        panorama.offsetX = before;
        panorama.Draw();
        EXPECT_EQ(panorama.offsetX, after) << before;
    }
}

TEST_F(BackdropLayerTest, TheQuadrantsJoinAtEveryOffset)
{
    constexpr int W = 40, H = 30;
    WriteData("Fog/small.png", gamekit::GridPng(W, H, 5));
    SetPanoramaText("Fog/small.png");
    PanoramaLayer panorama;
    panorama.Draw();
    // The 40 by 30 image is below one screen, so loading it reports; those reports are dropped
    // here.
    testsupport::TakeReports();
    // Offsets cover one image width in eighths, with y stepped by 7 times as much so both axes
    // wrap at different points; every pixel must show the grid shifted by the whole-pixel offset.
    for (int offset = 0; offset < 8 * W; offset += 3) {
        panorama.offsetX = offset;
        panorama.offsetY = (offset * 7) % (8 * H);
        ClearScreen();
        panorama.Draw();
        const auto screen = Screen();
        const int ox = panorama.offsetX / 8, oy = panorama.offsetY / 8;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_TRUE(Shows(screen, x, y, gamekit::GridColour((x - ox + W) % W, (y - oy + H) % H, 5), 0))
                    << "offset " << offset;
    }
}

TEST_F(BackdropLayerTest, MissingAndSmallImagesAreReported)
{
    if (SystemDatabase.typeData.size() < 14) SystemDatabase.typeData.resize(14);
    SystemDatabase.typeData[13].itemCodes = {2000, 1000, 1001};
    SystemDatabase.typeData[13].rows = {DatabaseRow{{0, 0}, {"Fog/gone.png"}}};
    WriteData("Fog/small.png", gamekit::GridPng(40, 30, 5));

    PanoramaLayer panorama;
    FogLayer fog;
    SetPanoramaText("Fog/nothere.png");
    SetFogText("Fog/small.png");
    panorama.Draw();
    fog.Draw();
    // Number 0 names a file that does not exist, so each layer reports a second time after its
    // text-named load.
    SystemState.panoramaNumber = 0;
    SystemState.fogNumber = 0;
    panorama.Draw();
    fog.Draw();
    // The loader reports a missing file itself, then the layer.
    const auto reports = testsupport::TakeReports();
    for (const char* expected : {
             "遠景画像が変更されましたが、以下の画像はありません！|Fog/nothere.png|",
             "変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横40 縦30 (必須 640x480以上)|Fog/small.png|"
             "このままでは正常に表示されません、画像のサイズを１画面分に増やしてください",
             "遠景画像0番に変更されましたが、画像がありません！|Fog/gone.png|",
             "フォグ画像0番に変更されましたが、画像がありません！|Fog/gone.png|"}) {
        EXPECT_NE(std::find(reports.begin(), reports.end(), std::string(expected)), reports.end()) << expected;
    }
    // Seven reports: the four layer reports checked above plus three from the loader, one for each
    // missing file load (the panorama's text name and number 0 for both layers).
    EXPECT_EQ(reports.size(), 7u);
    EXPECT_EQ(panorama.image, -1);
    EXPECT_EQ(fog.image, -1);
}

} // namespace
