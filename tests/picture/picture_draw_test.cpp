// Drawing one picture: the placement of each kind of picture as call logs,
// the colour effects and blend kinds that reach the platform, the guards
// for records a save or a replaced file can bring, and pixels of drawn
// pictures against the blend equations.
#include "picture/game_screen_picture.h"
#include "picture/picture_range.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "platform/graphics.h"

namespace {

// Handle number given to every Plain picture as its only cell and its image handle; the expected
// log lines show it as the "77" just before the final argument of each image draw.
constexpr int32_t FAKE_IMAGE = 77;

// Each test builds a picture by hand or through the range show calls, draws it, and reads either
// the recorder's lines for that draw or the pixels of the screen target; placement is checked
// through the bounds the picture stores on itself.
class PictureDraw : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        // A skipped run returns before the plain screen or the data version is set, so nothing
        // below runs against a missing platform.
        if (IsSkipped()) return;
        UsePlainScreen();
        // Version 250 is the default for every test; the tests that probe a version split set
        // their own value after this.
        SetDataVersion(250);
    }

    // The version is written only once Int16Settings holds at least 16 entries; a longer vector is
    // left as it is.
    static void SetDataVersion(int16_t version)
    {
        if (BasicGameData.Int16Settings.size() < 16) BasicGameData.Int16Settings.resize(16);
        BasicGameData.DataVersion() = version;
    }

    // A shown 64 x 32 image at (x, y), opacity 255, drawn from a handle
    // that is no image (the calls are what these tests read).
    static Game_ScreenPicture Plain(double x, double y, int16_t anchor = 0)
    {
        Game_ScreenPicture p;
        p.id = 1;
        p.notShown = false;
        // Each value and its From copy are set equal, so the placement is the same however many
        // move frames are left.
        p.x = p.xFrom = x;
        p.y = p.yFrom = y;
        p.width = p.widthFrom = 64;
        p.height = p.heightFrom = 32;
        p.opacity = p.opacityFrom = 255;
        p.anchor = p.anchorFrom = anchor;
        // One cell only: the nine-slice and pattern guards below rely on a picture that has a
        // single handle.
        p.cellHandles = {FAKE_IMAGE};
        p.imageHandle = FAKE_IMAGE;
        return p;
    }

    // The calls of one draw.
    std::vector<std::string> DrawLog(Game_ScreenPicture& p)
    {
        // The log is emptied first, so both the returned lines and any later Recorder().Lines
        // filter see only this draw's calls.
        Recorder().log.clear();
        p.Draw();
        return Recorder().log;
    }

    static std::vector<double> Bounds(const Game_ScreenPicture& p)
    {
        // Order left, top, right, bottom, the same order as the expected vectors in the tests.
        return {p.boundsLeft, p.boundsTop, p.boundsRight, p.boundsBottom};
    }

    // The pictures of layer 0 drawn over a grey checkerboard of 16-pixel
    // squares: the whole 640 x 480 screen.
    static std::vector<uint8_t> DrawLayerOverCheckerboard()
    {
        // The screen is selected and cleared, and blend mode 0 at 255 is set before the squares,
        // so the checkerboard itself is drawn the same way whatever a previous draw left selected.
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        platform::SelectBlendMode(0, 255);
        // Squares alternate by ((x + y) / 16) % 2: the square at (0, 0) gives 0 and is 0xA0A0A0,
        // the one at (16, 0) gives 1 and is 0x606060.
        for (int y = 0; y < 480; y += 16)
            for (int x = 0; x < 640; x += 16)
                platform::DrawRectangle(x, y, x + 16, y + 16, ((x + y) / 16) % 2 ? 0x606060 : 0xA0A0A0, 1);
        DrawPictureLayer(0);
        return platform::ReadRenderTargetPixels(0, 0, 640, 480);
    }
};

// ---- Placement ----

TEST_F(PictureDraw, PlainImagesStandByTheirAnchor)
{
    // For a 64 x 32 picture at (100, 100): anchor 1 centres it (100 - 32 = 68, 100 - 16 = 84), 2
    // puts its bottom left on the spot, 3 its top right, 4 its bottom right, 5 its top centre, 6
    // its bottom centre, and 9 places it as 0 does.
    struct Case {
        int16_t anchor;
        std::vector<double> bounds;
    };
    const std::vector<Case> cases = {
        {0, {100, 100, 164, 132}}, {1, {68, 84, 132, 116}}, {2, {100, 68, 164, 100}}, {3, {36, 100, 100, 132}},
        {4, {36, 68, 100, 100}},   {5, {68, 100, 132, 132}}, {6, {68, 68, 132, 100}}, {9, {100, 100, 164, 132}},
    };
    for (const Case& c : cases) {
        Game_ScreenPicture p = Plain(100, 100, c.anchor);
        const auto log = DrawLog(p);
        EXPECT_EQ(Bounds(p), c.bounds) << "anchor " << c.anchor;
        // The expected draw is built from the bounds cast to int, followed by the fake handle and
        // a final 1, so bounds and drawn rectangle must agree.
        const std::string stretched = "DrawImageStretched " + std::to_string(int(c.bounds[0])) + " " +
                                      std::to_string(int(c.bounds[1])) + " " + std::to_string(int(c.bounds[2])) +
                                      " " + std::to_string(int(c.bounds[3])) + " 77 1";
        EXPECT_EQ(Recorder().Lines("DrawImageStretched"), std::vector<std::string>{stretched}) << "anchor " << c.anchor;
    }
}

TEST_F(PictureDraw, EntryStoresTheDurationAndSkipsUnshownPictures)
{
    Game_ScreenPicture p = Plain(10, 20);
    // A duration of 0 is stored as 1 by the draw, and with -1 frames left the picture stands at x
    // = 30 rather than at xFrom = 10.
    p.moveDuration = 0;
    p.moveFramesLeft = -1;
    p.x = 30;  // -1 frames left: the target exactly
    DrawLog(p);
    EXPECT_EQ(p.moveDuration, 1);
    EXPECT_EQ(p.boundsLeft, 30);

    Game_ScreenPicture hidden = Plain(10, 20);
    // A picture flagged not shown makes no platform call and does not touch its duration or its
    // bounds: boundsLeft reads -100, not 10.
    hidden.notShown = true;
    EXPECT_TRUE(DrawLog(hidden).empty());
    EXPECT_EQ(hidden.moveDuration, 0);
    EXPECT_EQ(hidden.boundsLeft, -100);
}

TEST_F(PictureDraw, OffScreenAndInvisiblePicturesStoreBoundsButDrawNothing)
{
    struct Case {
        double x, y;
        bool drawn;
    };
    // The left margin is 0, the top one -10.
    for (const Case& c : std::vector<Case>{{-65, 0, false}, {-64, 0, true}, {0, -42, true}, {0, -43, false},
                                           {640, 0, true}, {641, 0, false}}) {
        Game_ScreenPicture p = Plain(c.x, c.y);
        DrawLog(p);
        EXPECT_EQ(Recorder().Lines("DrawImageStretched").size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    }
    Game_ScreenPicture clear = Plain(5, 6);
    // Opacity 0 and pattern 0 each skip every platform call, yet the bounds are still stored at
    // the picture's place.
    clear.opacity = clear.opacityFrom = 0;
    EXPECT_TRUE(DrawLog(clear).empty());
    EXPECT_EQ(clear.boundsLeft, 5);
    Game_ScreenPicture noPattern = Plain(5, 6);
    noPattern.pattern = 0;
    EXPECT_TRUE(DrawLog(noPattern).empty());
    EXPECT_EQ(noPattern.boundsTop, 6);
}

TEST_F(PictureDraw, SizedFarEdgesRoundOnlyForTheirAnchors)
{
    // A sized picture takes its size from cellsX and cellsY at its zoom: 101 x 10 at 50 % gives
    // 50.5 x 5.
    Game_ScreenPicture p = Plain(0, 0);
    p.isSizedPicture = true;
    p.shapeKind = 0;
    p.cellsX = 101;
    p.cellsY = 10;
    p.zoomX = p.zoomXFrom = p.zoomY = p.zoomYFrom = 50;
    DrawLog(p);
    // trunc(50.5 + 0.5) = 51 and trunc(5 + 0.5) = 5.
    EXPECT_EQ(Bounds(p), (std::vector<double>{0, 0, 51, 5}));
    p.anchor = p.anchorFrom = 1;
    DrawLog(p);
    // The centre anchor: -25.25 floors to -26 (the bias), the far edges
    // add the scaled size without rounding.
    EXPECT_EQ(Bounds(p), (std::vector<double>{-26, -3, 25, 2}));
}

TEST_F(PictureDraw, TurnedAnchorFivePlacesByDataVersion)
{
    // The angle is in tenths of a degree: 900 reaches the platform as 1.5708 radians. Versions 230
    // and 229 take different draw calls as well as different centres.
    Game_ScreenPicture p = Plain(100, 100, 5);
    p.angle = p.angleFrom = 900;
    SetDataVersion(230);
    DrawLog(p);
    // Centred on the anchor's X, half a height below its Y.
    EXPECT_EQ(Recorder().Lines("DrawImageRotatedScaledXYFast"),
              std::vector<std::string>{"DrawImageRotatedScaledXYFast 100 116 32 16 1 1 1.5708 77 1"});
    SetDataVersion(229);
    DrawLog(p);
    // Half a width right of and half a height above that.
    EXPECT_EQ(Recorder().Lines("DrawImageRotatedScaledF"),
              std::vector<std::string>{"DrawImageRotatedScaledF 132 100 1 1.5708 77 1"});
}

TEST_F(PictureDraw, FourCornerCornersReachTheQuadClockwise)
{
    Game_ScreenPicture p = Plain(0, 0);
    p.fourCornerMode = true;
    // Corners are stored in the order top left, top right, bottom left, bottom right, but the quad
    // takes them round the edge: (10, 10), (90, 12), (80, 60), (20, 70).
    p.cornerX = p.cornerXFrom = {10, 90, 20, 80};  // 1 TL, 2 TR, 3 BL, 4 BR
    p.cornerY = p.cornerYFrom = {10, 12, 70, 60};
    DrawLog(p);
    EXPECT_EQ(Recorder().Lines("DrawImageQuadF"),
              std::vector<std::string>{"DrawImageQuadF 10 10 90 12 80 60 20 70 77 1"});
    EXPECT_EQ(p.drawnCornerX[3], 80);
    // The kept last corner is (80, 60), and boundsLeft reads -10000 for this four-corner picture.
    EXPECT_EQ(p.boundsLeft, -10000);
}

TEST_F(PictureDraw, MapLinkedPictureWrapsAtMostTwiceAFrame)
{
    // Twenty tiles across with the loop on: the picture at x = -1300 is moved on by 1280, two map
    // widths, to -20, where its 64-pixel width reaches onto the screen.
    GameMap.data.Header.Width = 20;
    GameMap.data.Header.Height = 15;
    GameMap.loopX = 1;
    GameMap.displayX = 0;
    Game_ScreenPicture p = Plain(-1300, 0);
    p.mapLinked = true;
    DrawLog(p);
    EXPECT_EQ(p.wrapOffsetX, 1280);
    EXPECT_EQ(p.boundsLeft, -20);
    // The display position is in quarter pixels.
    GameMap.displayX = 4 * 40;
    Game_ScreenPicture q = Plain(100, 0);
    q.mapLinked = true;
    DrawLog(q);
    EXPECT_EQ(q.wrapOffsetX, 0);
    EXPECT_EQ(q.boundsLeft, 60);
    // GameMap is global state; the loop is switched back off here.
    GameMap.loopX = 0;
}

// ---- Colour, blend and opacity ----

TEST_F(PictureDraw, NeutralColourDrawsOnceAndBrighterColourAddsASecondDraw)
{
    // A neutral colour gives one draw in blend mode 1 with a white multiplier, then mode 0 and a
    // white multiplier are put back after it.
    Game_ScreenPicture p = Plain(10, 20);
    EXPECT_EQ(DrawLog(p), (std::vector<std::string>{"SelectBlendMode 1 255", "SetColourMultiplier 255 255 255",
                                                    "DrawImageStretched 10 20 74 52 77 1", "SelectBlendMode 0 255",
                                                    "SetColourMultiplier 255 255 255"}));
    // Raising red to 255 leaves the first draw as it was and adds a second draw of the same
    // rectangle, multiplied by 255 0 0 in blend mode 2, before the same restore.
    p.colorR = p.colorFromR = 255;
    EXPECT_EQ(DrawLog(p), (std::vector<std::string>{"SelectBlendMode 1 255", "SetColourMultiplier 255 255 255",
                                                    "DrawImageStretched 10 20 74 52 77 1",
                                                    "SetColourMultiplier 255 0 0", "SelectBlendMode 2 255",
                                                    "DrawImageStretched 10 20 74 52 77 1", "SelectBlendMode 0 255",
                                                    "SetColourMultiplier 255 255 255"}));
}

TEST_F(PictureDraw, PicturesBelowTheMapTakeTheDarkeningToneFromVersion306)
{
    // Id -5 puts the picture below the map. A red tone of -128 lowers the red multiplier to 255 -
    // 128 = 127 from version 306; at 305 the tone is not applied.
    SystemState.toneR = -128;
    Game_ScreenPicture p = Plain(10, 20);
    p.id = -5;
    SetDataVersion(306);
    DrawLog(p);
    EXPECT_EQ(Recorder().Lines("SetColourMultiplier")[0], "SetColourMultiplier 127 255 255");
    SetDataVersion(305);
    DrawLog(p);
    EXPECT_EQ(Recorder().Lines("SetColourMultiplier")[0], "SetColourMultiplier 255 255 255");
    // The tone is global, so it is set back to 0 before the test ends.
    SystemState.toneR = 0;
}

TEST_F(PictureDraw, FadeOutLowersTheBlendParameterOverItsFrames)
{
    // While fading out, the blend parameter is frames left x opacity / duration in integers: 30
    // gives 200, 15 gives 100, and 1 gives 200 / 30 = 6; the second SelectBlendMode line is the
    // one checked.
    Game_ScreenPicture p = Plain(10, 20);
    p.opacity = p.opacityFrom = 200;
    p.fadingOut = true;
    p.moveDuration = 30;
    for (int32_t t : {30, 15, 1}) {
        p.moveFramesLeft = t;
        DrawLog(p);
        EXPECT_EQ(Recorder().Lines("SelectBlendMode")[1], "SelectBlendMode 1 " + std::to_string(t * 200 / 30)) << t;
    }
}

TEST_F(PictureDraw, BlendKindsPassTheirPlatformModes)
{
    // Picture blend kind to platform mode: 0 to 1, 1 to 2, 2 to 3, 3 to 11, 4 to 10, and 5, 12, 13
    // and 14 all to 0.
    const std::vector<std::pair<int32_t, int>> kinds = {{0, 1}, {1, 2}, {2, 3}, {3, 11}, {4, 10},
                                                        {5, 0}, {12, 0}, {13, 0}, {14, 0}};
    for (const auto& [kind, mode] : kinds) {
        Game_ScreenPicture p = Plain(10, 20);
        p.blendMode = kind;
        DrawLog(p);
        EXPECT_EQ(Recorder().Lines("SelectBlendMode")[0], "SelectBlendMode " + std::to_string(mode) + " 255")
            << kind;
    }
}

TEST_F(PictureDraw, ColourEffectsAddTheirOffsets)
{
    struct Case {
        const char* name;
        void (*set)(Game_ScreenPicture&);
        const char* multiplier;
        const char* second;  // "" when there is no second draw
    };
    const std::vector<Case> cases = {
        // Flash (150, 100, 50) at its start: +-50 x 2.55 x 2, which in
        // doubles falls just short of 255.
        {"flash",
         [](Game_ScreenPicture& p) {
             // Effect colours are packed as R x 65536 + G x 256 + B.
             p.flashColor = 150 * 65536 + 100 * 256 + 50;
             p.flashDuration = p.flashFramesLeft = 30;
         },
         "SetColourMultiplier 255 255 1", "SetColourMultiplier 254 0 0"},
        // Pulse half way through a period of 10: undoubled, full.
        {"pulse",
         [](Game_ScreenPicture& p) {
             p.pulseColor = 200 * 65536 + 100 * 256 + 100;
             p.pulsePeriod = 10;
             p.pulseFramesLeft = 5;
         },
         "SetColourMultiplier 255 255 255", "SetColourMultiplier 254 0 0"},
        // Tint half way from neutral to green 0: -255.
        {"tint",
         [](Game_ScreenPicture& p) {
             p.tintColor = 100 * 65536 + 0 * 256 + 100;
             p.tintDuration = 10;
             p.tintFramesLeft = 5;
         },
         "SetColourMultiplier 255 1 255", ""},
    };
    // The first multiplier line is the main draw; a second line is either the extra coloured draw
    // or, when there is none, the white restore at the end, so a case with no second draw must log
    // exactly two.
    for (const Case& c : cases) {
        Game_ScreenPicture p = Plain(10, 20);
        c.set(p);
        DrawLog(p);
        const auto lines = Recorder().Lines("SetColourMultiplier");
        ASSERT_GE(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], c.multiplier) << c.name;
        if (std::string(c.second).empty()) {
            EXPECT_EQ(lines.size(), 2u) << c.name;
        } else {
            EXPECT_EQ(lines[1], c.second) << c.name;
        }
    }
}

// ---- Sized pictures ----

TEST_F(PictureDraw, NineSliceDrawsCornersThenEdgesThenCentre)
{
    Game_ScreenPicture p = Plain(0, 0);
    p.isSizedPicture = true;
    p.shapeKind = -1;
    // cellsX and cellsY give the 96 x 64 size, width and height the 16-pixel slices, and the nine
    // handles run row by row from top left (100) to bottom right (108).
    p.cellsX = 96;
    p.cellsY = 64;
    p.width = 16;
    p.height = 16;
    p.cellHandles = {100, 101, 102, 103, 104, 105, 106, 107, 108};
    DrawLog(p);
    std::vector<std::string> cells;
    for (const std::string& line : Recorder().Lines("DrawImageStretchedF"))
        cells.push_back(line.substr(line.size() - 5, 3));
    EXPECT_EQ(cells, (std::vector<std::string>{"100", "102", "106", "108", "103", "105", "101", "104", "107"}));
    // The fifth draw is the left edge, cell 103, stretched between the corners: x 0 to 16 and y 16
    // to 64 - 16 = 48.
    EXPECT_EQ(Recorder().Lines("DrawImageStretchedF")[4], "DrawImageStretchedF 0 16 16 48 103 1");

    // With tiling on, each of the nine parts becomes one FillRectWithImageTiles call, the centre
    // being the eighth.
    p.windowTiled = true;
    DrawLog(p);
    const auto tiles = Recorder().Lines("FillRectWithImageTiles");
    ASSERT_EQ(tiles.size(), 9u);
    // The centre starts its tiles half the remainder in: (96-16-0) mod 32 / 2.
    EXPECT_EQ(tiles[7], "FillRectWithImageTiles 16 16 80 48 8 8 1 0 104 1");
}

TEST_F(PictureDraw, ShapesAndGradientsDrawInTheirColour)
{
    Game_ScreenPicture p = Plain(10, 10);
    p.isSizedPicture = true;
    p.cellsX = 4;
    p.cellsY = 4;
    p.shapeKind = 3;
    // A shape parameter of 0 draws no triangle; with 4 the 4 x 4 box at (10, 10) gets a triangle
    // with its base on y = 14 and its point at (12, 10), in white (16777215).
    p.shapeParam = 0;
    DrawLog(p);
    EXPECT_TRUE(Recorder().Lines("DrawTriangle").empty());
    p.shapeParam = 4;
    DrawLog(p);
    EXPECT_EQ(Recorder().Lines("DrawTriangle"),
              std::vector<std::string>{"DrawTriangle 10 14 14 14 12 10 16777215 1"});
    // A horizontal gradient from white (999) to black (000), one rectangle
    // a column (255 - i x 255 / 4), then the rest in the second colour.
    p.shapeKind = 4;
    p.shapeParam = 999000;
    // Worked columns: i = 1 gives 255 - 63 = 192, 0xC0C0C0 = 12632256; i = 2 gives 128, 8421504; i
    // = 3 gives 64, 4210752; the last rectangle has zero width.
    DrawLog(p);
    EXPECT_EQ(Recorder().Lines("DrawRectangle"),
              (std::vector<std::string>{"DrawRectangle 10 10 11 14 16777215 1", "DrawRectangle 11 10 12 14 12632256 1",
                                        "DrawRectangle 12 10 13 14 8421504 1", "DrawRectangle 13 10 14 14 4210752 1",
                                        "DrawRectangle 14 10 14 14 0 1"}));
}

// ---- Guards ----

TEST_F(PictureDraw, RecordsFromSavesDrawOrSkipWithoutFaults)
{
    struct Case {
        const char* name;
        void (*set)(Game_ScreenPicture&);
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"pattern 3 on 1 cell", [](Game_ScreenPicture& p) { p.pattern = 3; }, false},
        {"nine-slice of 1 cell",
         [](Game_ScreenPicture& p) {
             p.isSizedPicture = true;
             p.shapeKind = -1;
             p.cellsX = p.cellsY = 48;
         },
         false},
        {"cut X 10-5",
         [](Game_ScreenPicture& p) {
             p.cutEnabled = 1;
             p.cutX = 10;
             p.cutWidth = -5;
             p.cutHeight = 4;
         },
         false},
        {"pulse period 1",
         [](Game_ScreenPicture& p) {
             p.pulseColor = 0xC86464;
             p.pulsePeriod = 1;
             p.pulseFramesLeft = 5;
         },
         true},
        {"tint duration 0",
         [](Game_ScreenPicture& p) {
             p.tintColor = 0xC86464;
             p.tintDuration = 0;
             p.tintFramesLeft = 5;
         },
         true},
        {"scale duration 0",
         [](Game_ScreenPicture& p) {
             p.scalePercent = 200;
             p.scaleDuration = 0;
             p.scaleFramesLeft = 5;
         },
         true},
        {"huge zoom and position",
         [](Game_ScreenPicture& p) {
             p.zoomX = p.zoomXFrom = 1e300;
             p.x = p.xFrom = -1e300;
             p.angle = p.angleFrom = 2147483647;
         },
         true},
    };
    // Image and rectangle draws are counted together, so a case passes as drawn whichever kind of
    // draw it makes.
    for (const Case& c : cases) {
        Game_ScreenPicture p = Plain(0, 0);
        c.set(p);
        DrawLog(p);
        const size_t draws = Recorder().Lines("DrawImage").size() + Recorder().Lines("DrawRectangle").size();
        EXPECT_EQ(draws > 0, c.drawn) << c.name;
        // A skipped record still stores its placement: boundsLeft is the 0 that Plain gave it.
        if (!c.drawn) {
            EXPECT_EQ(p.boundsLeft, 0) << c.name;
        }
    }
}

// ---- Pixels ----

TEST_F(PictureDraw, OpaqueRedAtHalfOpacityOverBlackFollowsTheAlphaEquation)
{
    gamekit::WriteFileBytes(Data() / "red.png",
                            testsupport::PngBytes(testsupport::MakePixels(8, 8, [](int, int) {
                                                      return testsupport::Rgba{255, 0, 0, 255};
                                                  }),
                                                  8, 8));
    // An 8 x 8 opaque red image at (4, 4) with opacity 128 over a cleared target: red inside comes
    // out near 255 x 128 / 255 = 128, green stays 0.
    ShowPictureRange(1, 1, "red.png", 1, 1, 4, 4, 1, 128, 0, 0, 100, 100, 0, 0, 0x646464, 0, false, false);
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    DrawPictureLayer(0);
    const auto pixels = platform::ReadRenderTargetPixels(0, 0, 16, 16);
    const testsupport::Rgba inside = testsupport::PixelAt(pixels, 16, 6, 6);
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_EQ(inside.g, 0);
    // Pixel (1, 1) lies outside the picture and must read the cleared target, opaque black.
    EXPECT_EQ(testsupport::PixelAt(pixels, 16, 1, 1), (testsupport::Rgba{0, 0, 0, 255}));
}

TEST_F(PictureDraw, KindsBlendsAndShapesMatchTheirGolden)
{
    // A sheet whose pixels tell their position, a 48 x 48 skin whose nine
    // cells differ, over a grey checkerboard.
    WriteImage("sheet.png", 64, 64);
    gamekit::WriteFileBytes(Data() / "skin.png",
                            testsupport::PngBytes(testsupport::MakePixels(48, 48, [](int x, int y) {
                                                      // Each 16-pixel cell of the skin has its own red and
                                                      // green: the pixel (20, 40) is in cell 2 x 3 + 1 =
                                                      // 7, red 196, green 115, so a misplaced slice shows
                                                      // in the golden.
                                                      const int cell = (y / 16) * 3 + x / 16;
                                                      return testsupport::Rgba{static_cast<uint8_t>(cell * 28),
                                                                               static_cast<uint8_t>(255 - cell * 20),
                                                                               static_cast<uint8_t>((x + y) * 2), 255};
                                                  }),
                                                  48, 48));
    auto image = [](int32_t id, const std::string& name, int32_t x, int32_t y, int32_t blend, int32_t colour) {
        ShowPictureRange(id, id, name, 1, 1, x, y, 1, 255, blend, 0, 100, 100, 0, 0, colour, 0, false, false);
    };
    auto sized = [](int32_t id, const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
        ShowPictureRange(id, id, name, w, h, x, y, 1, 255, flags, 0, 100, 100, 0, 0, 0x646464, 0, false, true);
    };
    // Blend kinds 0 to 5 side by side, 72 pixels apart along the top row.
    for (int32_t kind = 0; kind <= 5; ++kind) image(1 + kind, "sheet.png", 8 + kind * 72, 8, kind, 0x646464);
    image(10, "sheet.png", 8, 88, 0, 0x326464);   // red -50 %
    image(11, "sheet.png", 80, 88, 0, 0xC86464);  // red +100 %: the additive second draw
    image(12, "sheet.png", 152, 88, 0, 0x646464);
    for (auto& p : Pictures.pictures)
        if (p.id == 12) p.ApplyImageEffect(EFFECT_FLASH, 100, 100, 100, 30);
    sized(20, "skin.png", 8, 168, 150, 90, 0);
    sized(21, "skin.png", 176, 168, 150, 90, 0x200);
    sized(30, "<SQUARE>", 344, 168, 40, 30, 0);
    sized(31, "<CIRCLE>", 392, 168, 40, 30, 0);
    sized(32, "<TRI-UP>", 440, 168, 40, 30, 0);
    sized(33, "<LINE>", 488, 168, 40, 30, 0);
    sized(34, "<GRADX-900-009>", 344, 208, 90, 30, 0);
    sized(35, "<GRADY-090-909>", 440, 208, 90, 30, 0);
    ShowFourCornerPictureRange(40, 40, "sheet.png", 1, 1, 20, 280, 120, 290, 10, 380, 140, 360, 1, 255, 0, 0, 100,
                               100, 0, 0, 0x646464, 0, false);
    image(41, "<CUT/X16-48/Y16-48>sheet.png", 170, 290, 0, 0x646464);
    const auto pixels = DrawLayerOverCheckerboard();
    EXPECT_TRUE(testsupport::MatchesGolden("picture/draw_kinds", pixels, 640, 480));
}

TEST_F(PictureDraw, TriangleDirectionsAndOutlinedShapesMatchTheirGolden)
{
    // Filled triangles in each direction above, the outlined forms below,
    // each white shape coloured by its own channels taken down to 0.
    struct Shape {
        const char* name;
        int32_t colour;
    };
    // Two rows of four: filled triangles above, FRAME forms below, each given a colour with one or
    // two channels at 0.
    const std::vector<Shape> rows[2] = {
        {{"<TRI-DOWN>", 0x640000}, {"<TRI-LEFT>", 0x006400}, {"<TRI-RIGHT>", 0x000064}, {"<TRI-UP>", 0x646400}},
        {{"<SQUARE>FRAME", 0x640000}, {"<CIRCLE>FRAME", 0x006400}, {"<TRI-UP>FRAME", 0x000064}, {"<LINE>FRAME", 0x646400}},
    };
    int32_t id = 1;
    // Pictures are numbered 1 to 8 in order, 76 pixels apart across and 56 down per row, each 60 x
    // 40.
    for (int row = 0; row < 2; ++row)
        for (size_t i = 0; i < rows[row].size(); ++i, ++id)
            ShowPictureRange(id, id, rows[row][i].name, 60, 40, 10 + static_cast<int32_t>(i) * 76, 10 + row * 56, 1,
                             255, 0, 0, 100, 100, 0, 0, rows[row][i].colour, 0, false, true);
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    platform::ClearRenderTarget();
    DrawPictureLayer(0);
    const auto pixels = platform::ReadRenderTargetPixels(0, 0, 320, 120);
    EXPECT_TRUE(testsupport::MatchesGolden("picture/shape_forms", pixels, 320, 120));
}

TEST_F(PictureDraw, MapLinkedPicturesOnALoopingMapMatchTheirGolden)
{
    // A 960 x 640 map that loops both ways. The pictures are shown with
    // the map at its origin (their positions are map pixels), then the
    // map scrolls to (64, 32): those a map width or two away come back
    // onto the screen.
    GameMap.data.Header.Width = 30;
    GameMap.data.Header.Height = 20;
    GameMap.loopX = GameMap.loopY = 1;
    WriteImage("sheet.png", 64, 64);
    // Flag 0x100 links each picture to the map, so its x and y are map pixels moved by the scroll
    // and the wrap.
    auto linked = [](int32_t id, const std::string& name, int32_t x, int32_t y, int32_t angle) {
        ShowPictureRange(id, id, name, 1, 1, x, y, 1, 255, 0x100, 0, 100, 100, angle, 0, 0x646464, 0, false, false);
    };
    linked(1, "sheet.png", 100, 80, 0);
    linked(2, "sheet.png", 214 - 960, 80, 0);        // a map width left
    linked(3, "sheet.png", 324 + 2 * 960, 80, 0);    // two map widths right
    linked(4, "sheet.png", 100, 190 + 640, 0);       // a map height down
    linked(5, "sheet.png", 214 - 960, 190, 450);     // turned, a map width left
    ShowFourCornerPictureRange(6, 6, "sheet.png", 1, 1, 324, 190 - 640, 424, 200 - 640, 334, 270 - 640, 414, 260 - 640,
                               1, 255, 0x100, 0, 100, 100, 0, 0, 0x646464, 0, false);
    ShowPictureRange(7, 7, "<CIRCLE>", 80, 60, 444 + 960, 80, 1, 255, 0x100, 0, 100, 100, 0, 0, 0xC83264, 0, false,
                     true);
    // Quarter pixels: the screen shows the map from (64, 32).
    GameMap.displayX = 4 * 64;
    GameMap.displayY = 4 * 32;
    const auto pixels = DrawLayerOverCheckerboard();
    EXPECT_TRUE(testsupport::MatchesGolden("picture/map_linked", pixels, 640, 480));
    // The checks read indices 2, 3 and 5, whose offsets match pictures 3, 4 and 6: two map widths
    // left, one map height up, one map height down.
    EXPECT_EQ(Pictures.pictures[2].wrapOffsetX, -2 * 960);
    EXPECT_EQ(Pictures.pictures[3].wrapOffsetY, -640);
    EXPECT_EQ(Pictures.pictures[5].wrapOffsetY, 640);
}

} // namespace
