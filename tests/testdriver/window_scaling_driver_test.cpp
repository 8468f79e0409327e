// The game's scaling setting reaches the window: a one-pixel checkerboard
// on the screen, shown in a window twice the screen's size, keeps its two
// colours when scaled by the nearest pixel and blends them when smooth.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr int SIDE = 16;  // the checkerboard, in screen pixels
// In the bottom left quarter of the screen, which the doubled window shows
// within the offscreen surface's first size.
constexpr int LEFT = 100, TOP = 300;
constexpr int SCALE = 2;
const testsupport::Rgba LIGHT{240, 220, 40, 255}, DARK{20, 40, 160, 255};

struct Shown {
    int pixels = 0;
    int inBetween = 0;  // pixels that are neither of the two colours
};

Shown RunCheckerboard(int fullscreenScaling)
{
    testsupport::TempFolder game("scaling");
    gamekit::DemoGameOptions demo;
    demo.fullscreenScaling = fullscreenScaling;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    // No scripts: nothing drawn over the board.
    gamekit::WriteCommonEvents(game.Path(), {});
    Shown shown;
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 6;
    o.onFrame = [](int frame) {
        if (frame == 1) platform::SetWindowScale(SCALE);
    };
    o.drawMap = [] {
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                const testsupport::Rgba c = (x + y) % 2 ? LIGHT : DARK;
                platform::DrawRectangle(LEFT + x, TOP + y, LEFT + x + 1, TOP + y + 1, platform::MakeColour(c.r, c.g, c.b), 1);
            }
    };
    o.onPresent = [&](int frame) {
        if (frame < 4) return;
        // Inside the board, clear of its edge, where smoothing would blend
        // with the map around it.
        const int from = SCALE * (LEFT + 1), size = SCALE * (SIDE - 2);
        const auto pixels = testsupport::ReadWindowPixels(from, SCALE * (TOP + 1), size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const testsupport::Rgba c = testsupport::PixelAt(pixels, size, x, y);
                ++shown.pixels;
                if (c != LIGHT && c != DARK) ++shown.inBetween;
            }
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    return shown;
}

TEST(WindowScalingDriver, TheGamesScalingSettingChoosesNearestOrSmoothScaling)
{
    const Shown nearest = RunCheckerboard(0);
    ASSERT_GT(nearest.pixels, 0);
    EXPECT_EQ(nearest.inBetween, 0) << "nearest scaling shows only the two colours";
    const Shown smooth = RunCheckerboard(1);
    ASSERT_EQ(smooth.pixels, nearest.pixels);
    EXPECT_EQ(smooth.inBetween, smooth.pixels) << "smooth scaling blends every pixel";
}

} // namespace
