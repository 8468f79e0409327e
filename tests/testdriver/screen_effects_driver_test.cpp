// The screen tone and flash as the player sees them: whole games run
// headless, a start event sets the effect, and the presented frames are
// read back. k counts the drawn frames after the one in which the command
// ran (k = 0).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "data/common_event.h"
#include "picture/game_system_state.h"
#include "platform/graphics.h"
#include "platform/image_codec.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/map_images.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr int32_t FLASH = 0x1000000;
constexpr int32_t STARTED = 2000098;

// The demo with one start event: autorun once, running `commands`.
void WriteGameWithStartEvent(const testsupport::TempFolder& game, const std::vector<gamekit::Cmd>& commands)
{
    gamekit::DemoGameOptions demo;
    demo.writeCommonEvents = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    std::vector<gamekit::Cmd> table = commands;
    table.push_back({121, {STARTED, 1, 0, 0}});
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Start", table, STARTED)});
}

Rgb ScreenPixel(int x, int y)
{
    platform::SelectRenderTarget(platform::SCREEN_TARGET);
    const auto p = platform::ReadRenderTargetPixels(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

// The pixel of each present from the one whose frame ran the command on;
// `ran` tells from the system state whether the command has run.
std::vector<Rgb> PresentsAfterCommand(testdriver::DriverOptions& o, const std::function<bool()>& ran)
{
    std::vector<Rgb> pixels;
    o.onPresent = [&](int) {
        if (!pixels.empty() || ran()) pixels.push_back(ScreenPixel(320, 240));
    };
    auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    return pixels;
}

testdriver::DriverOptions Options(const testsupport::TempFolder& game, int frames)
{
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = frames;
    return o;
}

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
            << what << " channel " << c << ": " << got[0] << "," << got[1] << "," << got[2];
}

TEST(ScreenEffectsDriver, ToneDarkensAWhiteMapOverItsFrames)
{
    testsupport::TempFolder game("tone");
    WriteGameWithStartEvent(game, {{151, {0, 30, 0, 100, 100}}});
    auto o = Options(game, 60);
    o.drawMap = [] {
        platform::SelectBlendMode(platform::BLEND_NONE, 255);
        platform::DrawRectangle(0, 0, 640, 480, platform::MakeColour(255, 255, 255), 1);
    };
    const auto pixels = PresentsAfterCommand(o, [] { return SystemState.toneDuration == 31; });
    ASSERT_GE(pixels.size(), 40u);
    ExpectNear(pixels[0], {255, 255, 255}, 2, "k = 0 shows the start");
    ExpectNear(pixels[15], {131, 255, 255}, 2, "k = 15");
    ExpectNear(pixels[30], {8, 255, 255}, 2, "k = 30");
    for (size_t k = 31; k < pixels.size(); ++k) ExpectNear(pixels[k], {0, 255, 255}, 0, "k = " + std::to_string(k));
}

TEST(ScreenEffectsDriver, FlashFadesOverABlackMap)
{
    struct Case {
        int count;
        std::vector<int> greys;
    };
    const Case cases[] = {
        {9, {229, 204, 178, 153, 127, 102, 76, 51, 25, 0, 0}},
        // The counter reaches 0 before the first draw: never shown.
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder game("flash");
        WriteGameWithStartEvent(game, {{151, {FLASH | 100 | (100 << 8) | (100 << 16), c.count}}});
        auto o = Options(game, 30);
        o.drawMap = [] {
            platform::SelectBlendMode(platform::BLEND_NONE, 255);
            platform::DrawRectangle(0, 0, 640, 480, platform::MakeColour(0, 0, 0), 1);
        };
        const auto pixels =
            PresentsAfterCommand(o, [&] { return SystemState.flashDuration == c.count + 1; });
        ASSERT_GE(pixels.size(), c.greys.size()) << c.count;
        for (size_t k = 0; k < c.greys.size(); ++k)
            ExpectNear(pixels[k], {c.greys[k], c.greys[k], c.greys[k]}, 1,
                       "count " + std::to_string(c.count) + " k = " + std::to_string(k));
    }
}

TEST(ScreenEffectsDriver, DemoShotsShowTheToneAndTheFlash)
{
    testsupport::TempFolder game("demoeffects");
    gamekit::WriteDemoGame(game.Path());
    auto o = Options(game, 600);
    o.presentedFrames = 600;
    o.shotEvery = 120;
    o.outFolder = (game.Path() / "shots").string();
    auto r = testdriver::RunGameHeadless(o);
    ASSERT_EQ(r.shots.size(), 5u);
    // A floor cell clear of the pictures, the characters and the name entry.
    constexpr int X = 3 * 32 + 5, Y = 12 * 32 + 5;
    std::vector<std::array<int, 3>> seen;
    for (const auto& shot : r.shots) {
        std::ifstream in(shot, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string png = s.str();
        auto image = platform::DecodeImageFile(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(image) << shot;
        const uint8_t* p = &image->rgba[(Y * static_cast<size_t>(image->width) + X) * 4];
        seen.push_back({p[0], p[1], p[2]});
    }
    const auto sum = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };
    const int toneAtRest = (gamekit::DEMO_TONE_PERCENT - 100) * 255 / 100;
    const gamekit::Colour floor = gamekit::ChipColour(gamekit::FIXTURE_FLOOR);
    const std::array<int, 3> atRest = {std::min(255, floor.r + toneAtRest), std::min(255, floor.g + toneAtRest),
                                       std::min(255, floor.b + toneAtRest)};
    // The flash still shows in the first shot, over the rising tone.
    EXPECT_GT(sum(seen[0]), sum(seen[1]));
    // The tone rises, then stays: the floor brightened by the tone.
    EXPECT_LT(sum(seen[1]), sum(atRest));
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(seen[3][c], atRest[c], 2) << c;
        EXPECT_NEAR(seen[4][c], atRest[c], 2) << c;
    }
}

} // namespace
