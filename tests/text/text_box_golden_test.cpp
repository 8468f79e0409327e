// A message laid out and drawn with the real fonts, headless, against
// golden images: colours, an outline in its own colour, a shadow, ruby, an
// icon, centred and right-aligned lines, at zoom 1 and 2 and in the
// double-size text mode.
#include "text/text_box.h"

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "picture/game_system_state.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_fonts.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/markers.h"
#include "text/text_codes.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The screen size used for the graphics context, the layout globals, the dark ground and every
// golden comparison.
constexpr int W = 640;
constexpr int H = 480;

class TextBoxGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a context nothing can be drawn or read back, so the test is skipped rather than
        // failed.
        if (!testsupport::SetUpGraphics(W, H)) GTEST_SKIP() << "no OpenGL ES 3 context";
        testsupport::UseTestFonts();
        gamekit::StartInMemoryGame();
        const gamekit::DatabaseSpec db = gamekit::DemoSystemDatabase();
        ASSERT_TRUE(SystemDatabase.LoadFromImages(gamekit::WriteDatabaseDat(db), gamekit::WriteDatabaseProject(db),
                                                  "SysDatabase", "SysDatabase.dat"));
        // A colour item above 255 draws 255.
        ASSERT_TRUE(SystemDatabase.SetNumber(12, 4, 0, 300));
        DrawScreenWidth = W;
        DrawScreenHeight = H;
        TileSize = 32;
        BasicGameData.DataVersion() = 230;
        BasicGameData.TileSizeSetting() = 32;
        BasicGameData.TextLineSpacing() = 6;
        SystemState.defaultFontSize = 22;
        SystemState.textOption = 2;
        SystemState.lineSpacing = 10;
        const std::vector<uint8_t> png = gamekit::DemoIconPng();
        icon_ = platform::CreateImageFromFileImage(png.data(), static_cast<int64_t>(png.size()));
        ASSERT_GT(icon_, 0);
        // Only icon 1 has an image and a 24 by 24 size, matching the \i[1] in the message; every
        // other number has zero size.
        Icons = IconTable();
        Icons.iconHandles = {0, icon_};
        Icons.iconWidths.assign(ICON_COUNT, 0);
        Icons.iconHeights.assign(ICON_COUNT, 0);
        Icons.iconWidths[1] = 24;
        Icons.iconHeights[1] = 24;
    }
    void TearDown() override
    {
        // Puts back the globals that SetUp and DrawMessage change, so later tests start from the
        // defaults; the icon is released only if it was made.
        Icons = IconTable();
        if (icon_ > 0) platform::ReleaseHandle(icon_, 0);
        ClearFontHandles();
        FontCache = FontHandleCache();
        TextScale = 100;
        DrawScreenZoom = 1;
        BasicGameData.FontRenderMode() = 0;
    }

    // Sets the fonts up for the zoom and render mode, lays the message out
    // and draws it over a dark ground.
    std::vector<uint8_t> DrawMessage(int zoom, int renderMode)
    {
        // Zoom and render mode are set before SetupLanguageFonts so the fonts are made for them.
        DrawScreenZoom = zoom;
        BasicGameData.FontRenderMode() = static_cast<int8_t>(renderMode);
        SetupLanguageFonts();
        // Three lines: colours, an outline in its own colour and a shadow; then, after marker 124,
        // a centred line with ruby and the icon; then, after marker 125, a right-aligned word.
        const std::string text = ExpandTextCodes("\\c[2]Red \\c[4]hot \\c[0]\\wE[2]\\cE[2]outlined\\N \\sh+shade\\sh-\n", -1, -1, 1) +
                                 MakeCodeMarker(124, 0) + ExpandTextCodes("\\r[漢字,かんじ] icon \\i[1]\n", -1, -1, 1) +
                                 MakeCodeMarker(125, 0) + "right";
        TextBox box;
        box.sourceText = text;
        box.revealAll = true;
        // The origin scales with the zoom so the box sits at the same place in the game: 16, 24 at
        // zoom 1 and 32, 48 at zoom 2.
        box.originX = 16.0f * zoom;
        box.originY = 24.0f * zoom;
        // The measure pass comes first, as the owners do it, so the draw pass has the line widths
        // it needs for alignment.
        box.Render(false, 0.0, 1.0, 1.0);
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::DrawRectangle(0, 0, W, H, platform::MakeColour(30, 34, 52), 1);
        box.Render(true, 0.0, 1.0, 1.0);
        return platform::ReadImagePixels(platform::SCREEN_TARGET);
    }

    int icon_ = 0;
};

TEST_F(TextBoxGolden, MessageAtZoomOneAndTwoAndDoubleSize)
{
    // Each call sets its own zoom and render mode and sets the fonts up again, so the three images
    // can be compared in one test.
    EXPECT_TRUE(testsupport::MatchesGolden("text_box_zoom1", DrawMessage(1, 0), W, H, 8));
    EXPECT_TRUE(testsupport::MatchesGolden("text_box_zoom2", DrawMessage(2, 0), W, H, 8));
    EXPECT_TRUE(testsupport::MatchesGolden("text_box_double", DrawMessage(1, 2), W, H, 8));
}

} // namespace
