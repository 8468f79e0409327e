// The icon table: from the list file (also inside an archive) or from the
// icon files of BasicData on disk, and what neither may do.
#include "text/icons.h"

#include "files/archive/archive_key_settings.h"
#include "files/folder_listing_cache.h"
#include "files/data_source.h"
#include "tests/picture/picture_fixture.h"
#include "tests/support/test_fonts.h"
#include "picture/loaded_graphics.h"
#include "text/fonts.h"
#include "text/text_box.h"
#include "text/text_codes.h"
#include "tools/gamekit/archive_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Resets the global icon table and the folder listing cache around each test, so a listing from an
// earlier test cannot hide files written in this one.
class IconsTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped()) return;
        Icons = IconTable();
        ClearFolderListingCache();
    }
    void TearDown() override
    {
        Icons = IconTable();
        PictureTest::TearDown();
    }

    // Writes the list text as raw bytes under BasicData, creating the folder first.
    void WriteList(const std::string& text)
    {
        std::filesystem::create_directories(Data() / "BasicData");
        gamekit::WriteFileBytes(Data() / "BasicData" / "EncodedIconList.xxxxx",
                                std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The loaded icon numbers with their widths.
    static std::vector<std::pair<int, int>> Loaded()
    {
        std::vector<std::pair<int, int>> out;
        // An entry counts as loaded when its handle is positive; the pairs come out in rising icon
        // number.
        for (size_t n = 0; n < Icons.iconHandles.size(); ++n)
            if (Icons.iconHandles[n] > 0) out.push_back({static_cast<int>(n), Icons.iconWidths[n]});
        return out;
    }
};

// Traced: icon5 gives 5, icon0012 gives 12, and icon12345 gives 1234 from its first four digits.
// The width table always holds 10000 entries, while the handle table grows to the highest number
// plus one, 1235.
TEST_F(IconsTest, ListLinesGiveNumbersFromUpToFourDigits)
{
    WriteImage("BasicData/icon5.png", 5, 5);
    WriteImage("BasicData/icon0012.png", 12, 12);
    WriteImage("BasicData/icon12345.png", 3, 3);
    WriteImage("BasicData/icon7.png", 7, 7);
    gamekit::WriteFileBytes(Data() / "BasicData" / "readme.txt", {'h', 'i'});
    // Carriage returns are dropped, the last line needs no line feed, a
    // line that is no image or names a path outside is skipped.
    WriteList("icon5.png\r\nicon0012.png\nreadme.txt\nab\n..\\x.png\n../icon9.png\nicon12345.png\nicon7.png");
    LoadIcons();
    EXPECT_EQ(Loaded(), (std::vector<std::pair<int, int>>{{5, 5}, {7, 7}, {12, 12}, {1234, 3}}));
    EXPECT_EQ(Icons.iconWidths.size(), 10000u);
    EXPECT_EQ(Icons.iconHandles.size(), 1235u);
    const std::string report = TakeReport();
    EXPECT_TRUE(report.empty()) << report;
}

// Without a list, the folder is scanned without regard to case. icon001 and ICON0001 both give
// number 1, and the four-digit name's 4-pixel width wins. The one-digit icon1 is not taken. The
// scan must leave the working directory unchanged.
TEST_F(IconsTest, FolderListingFourDigitNamesWin)
{
    WriteImage("BasicData/icon001.png", 3, 3);
    WriteImage("BasicData/ICON0001.PNG", 4, 4);
    WriteImage("BasicData/icon020.png", 20, 20);
    WriteImage("BasicData/icon1.png", 9, 9);
    WriteImage("BasicData/readme.txt", 2, 2);
    const std::filesystem::path before = std::filesystem::current_path();
    LoadIcons();
    EXPECT_EQ(Loaded(), (std::vector<std::pair<int, int>>{{1, 4}, {20, 20}}));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// The same image-handle count after a reload shows the old icons were released; the reload also
// releases fonts once.
TEST_F(IconsTest, ReloadingReleasesTheOldHandles)
{
    WriteImage("BasicData/icon001.png", 3, 3);
    WriteImage("BasicData/icon0001.png", 4, 4);
    WriteImage("BasicData/icon002.png", 5, 5);
    LoadIcons();
    const int handles = platform::CountImageHandles();
    testsupport::FontReleaseCounter fonts;
    LoadIcons();
    EXPECT_EQ(platform::CountImageHandles(), handles);
    EXPECT_EQ(fonts.releases, 1);
    EXPECT_EQ(Loaded().size(), 2u);
}

// The folder is searched through the file layer, so a packed game finds
// its icons as the same game loose does; a list file still comes first.
TEST_F(IconsTest, ArchivedIconsAreFoundWithOrWithoutTheListFile)
{
    // Packs the items into the data archive, then resets the file layer so the game data is
    // located inside it.
    auto archive = [&](std::vector<gamekit::ArchiveItem> items) {
        gamekit::ArchiveWriteOptions options;
        options.keyString = ArchiveKeySettings::KeyStringForKind(0);
        gamekit::WriteFileBytes(Data() / "BasicData.zorv", gamekit::WriteArchive(items, options));
        ResetFileLayer();
        SetExeFolder(ExeFolder);
        ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    };
    const std::vector<uint8_t> png = gamekit::GradientPng(6, 6, 7);
    // Names inside the archive match without regard to case, so ICON003.PNG gives icon 3.
    archive({gamekit::ArchiveItem::File("ICON003.PNG", png), gamekit::ArchiveItem::File("icon0004.png", png)});
    LoadIcons();
    EXPECT_EQ(Loaded(), (std::vector<std::pair<int, int>>{{3, 6}, {4, 6}}));

    const std::string list = "icon003.png\n";
    // The list names only icon003, so icon0004, though present, is not loaded.
    archive({gamekit::ArchiveItem::File("icon003.png", png), gamekit::ArchiveItem::File("icon0004.png", png),
             gamekit::ArchiveItem::File("EncodedIconList.xxxxx", std::vector<uint8_t>(list.begin(), list.end()))});
    LoadIcons();
    EXPECT_EQ(Loaded(), (std::vector<std::pair<int, int>>{{3, 6}}));
}

// Each marker is expanded and rendered. Only names below the data folder that exist load, "%"
// included. The absolute path, the parent path and the missing file load nothing and leave no
// report.
TEST_F(IconsTest, PictureMarkersLoadOnlySafeNamesBelowTheDataFolder)
{
    WriteImage("100%.png", 8, 8);
    WriteImage("pics/a.png", 8, 8);
    for (const char* escaped : {"\\img[100%.png]", "\\imgS[pics/a.png]", "\\img[/etc/hostname]", "\\img[../x.png]",
                                "\\img[missing.png]"}) {
        TextBox box;
        box.revealAll = true;
        box.sourceText = ExpandTextCodes(escaped, -1, -1, 1);
        box.Render(false, 0.0, 1.0, 1.0);
        box.Render(true, 0.0, 1.0, 1.0);
        box.Render(true, 0.0, 1.0, 1.0);
    }
    std::vector<std::string> loaded;
    for (const auto& [name, index] : LoadedGraphicIndex) loaded.push_back(name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"100%.png", "pics/a.png"}));
    const std::string report = TakeReport();
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace
