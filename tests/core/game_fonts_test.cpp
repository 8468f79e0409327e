/*
 * Builds a temporary game folder holding a real font, an empty file, a truncated font, a link to a
 * font outside the folder and a directory with a .ttf name. RegisterGameFonts lists the files at
 * the top of the folder before those in Data, matches .TTF regardless of case and leaves the
 * directory out. Only the real font inside the folder becomes available, and UnregisterGameFonts
 * empties the list and removes that font again.
 */
#include "core/game_fonts.h"

#include "core/startup.h"
#include "files/path_utilities.h"
#include "platform/fonts.h"
#include "tests/support/test_env.h"
#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(GameFonts, StartUpRegistersTheGamesFontsAndShutdownRemovesThem)
{
    testsupport::UseTestFonts();
    testsupport::TempFolder game("gamefonts");
    fs::create_directories(game.Path() / "Data");
    fs::copy_file(testsupport::DejaVuSansLightFile(), game.Path() / "Data" / "Light.TTF");
    // The empty file and the 2048-byte cut copy are not usable fonts, yet both still appear in
    // RegisteredFonts.
    std::ofstream(game.Path() / "empty.ttf").close();
    {
        std::ifstream in(testsupport::DejaVuSansLightFile(), std::ios::binary);
        std::vector<char> head(2048);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(game.Path() / "Data" / "cut.ttc", std::ios::binary)
            .write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    // A link that leads out of the game folder is listed but not opened.
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", game.Path() / "out.ttf");
    fs::create_directories(game.Path() / "folder.ttf");

    ExeFolder = game.Str();
    DataFolderName = "Data/";
    DataFolderPath = ExeFolder + DataFolderName;
    SetExeFolder(ExeFolder);
    // Confirms the font is absent beforehand, so its presence afterwards can only come from
    // RegisterGameFonts.
    ASSERT_FALSE(platform::FontExists("DejaVu Sans Light"));

    RegisterGameFonts();
    EXPECT_EQ(RegisteredFonts, (std::vector<std::u16string>{u"empty.ttf", u"out.ttf", u"Data/Light.TTF", u"Data/cut.ttc"}));
    EXPECT_TRUE(platform::FontExists("DejaVu Sans Light"));
    EXPECT_FALSE(platform::FontExists("DejaVu Sans Condensed"));

    UnregisterGameFonts();
    EXPECT_TRUE(RegisteredFonts.empty());
    EXPECT_FALSE(platform::FontExists("DejaVu Sans Light"));
}

} // namespace
