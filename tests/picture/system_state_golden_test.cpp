// A screen filter switched on by a loaded save, as the frame draws it:
// the work screen is made by the load, the map picture goes through stage
// 1 and the frame reaches the screen at stage 2.
#include "core/startup.h"
#include "data/save_buffer.h"
#include "picture/game_system_state.h"
#include "platform/graphics.h"
#include "tests/support/graphics_context.h"
#include "tools/gamekit/save_files.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

namespace {

constexpr int S = 48;

TEST(SystemStateGolden, LoadedHueFilterColoursTheNextFrame)
{
    if (!testsupport::SetUpGraphics(S, S)) GTEST_SKIP() << "no OpenGL ES 3 context";
    gamekit::StartInMemoryGame();
    DrawScreenWidth = DrawScreenHeight = S;
    DrawScreenZoom = 1;

    gamekit::SaveSystemState stored;
    stored.screenFilterOn = 1;
    stored.hsb1Target[0] = 30;
    SaveBuffer buffer;
    buffer.LoadForRead(gamekit::SaveSystemStateBlock(stored, 137, true, 932));
    buffer.Version = 137;
    ASSERT_TRUE(SystemState.ReadSave(buffer));
    ASSERT_NE(SystemState.filterScreen, -1) << "the load makes the work screen";

    // The next frame: the map picture (a colour ramp) into the work
    // screen, the map's filter stage, then the frame onto the screen.
    const int map = testsupport::ImageFromPixels(testsupport::MakePixels(S, S, [](int x, int y) {
        return testsupport::Rgba{uint8_t(x * 5), uint8_t(y * 5), uint8_t(200 - x * 2), 255};
    }), S, S);
    SystemState.ApplyScreenFilter(0);
    platform::SelectBlendMode(platform::BLEND_NONE, 255);
    platform::DrawImage(0, 0, map, 0);
    SystemState.ApplyScreenFilter(1);
    SystemState.ApplyScreenFilter(2);
    platform::ReleaseHandle(map, 0);
    EXPECT_EQ(platform::GetRenderTarget(), platform::SCREEN_TARGET);
    EXPECT_TRUE(testsupport::MatchesGolden("system_state_hue_filter", platform::ReadImagePixels(platform::SCREEN_TARGET),
                                           S, S, 3));
    gamekit::StartInMemoryGame();
}

} // namespace
