#pragma once
// A map on the screen for the drawing tests: the picture tests' game
// (every object reset, a game folder with Data/, headless graphics at
// 640 x 480, a recorder over the drawing calls) with Japanese messages,
// and helpers that write the fixture images and read pixels back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/loaded_graphics.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/graphics_context.h"
#include "tests/support/reports.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/map_images.h"

// The picture tests' game, with the map's Japanese messages.
class MapDrawingTest : public PictureTest {
public:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        MessageLanguage = 0;
        platform::ClearLog();
    }

    void TearDown() override
    {
        ReleaseLoadedGraphics();
        PictureTest::TearDown();
    }

    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((Data() / name).parent_path());
        gamekit::WriteFileBytes(Data() / name, bytes);
    }

    // The fixture tileset (16 chips) under the name the tileset gives.
    TileSet TilesetWithImage(int chips = 16, int tilesAcross = 8)
    {
        TileSet t = gamekit::FixtureTileSet();
        WriteData(t.Files[0], gamekit::TilesetPng(chips, 32, tilesAcross));
        return t;
    }

    // The screen cleared to black, as a frame begins.
    static void ClearScreen()
    {
        platform::SelectRenderTarget(platform::SCREEN_TARGET);
        platform::ClearRenderTarget();
        platform::SelectBlendMode(0, 255);
        platform::SetColourMultiplier(255, 255, 255);
    }

    static std::vector<uint8_t> Screen() { return platform::ReadRenderTargetPixels(0, 0, 640, 480); }

    static testsupport::Rgba At(const std::vector<uint8_t>& screen, int x, int y)
    {
        return testsupport::PixelAt(screen, 640, x, y);
    }

    // Whether the pixel shows the colour, each channel within `tolerance`.
    static ::testing::AssertionResult Shows(const std::vector<uint8_t>& screen, int x, int y, gamekit::Colour c,
                                            int tolerance = 2)
    {
        const testsupport::Rgba p = At(screen, x, y);
        if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << p << ", not (" << int(c.r)
                                             << ", " << int(c.g) << ", " << int(c.b) << ")";
    }
    static constexpr gamekit::Colour BLACK{0, 0, 0};
};
