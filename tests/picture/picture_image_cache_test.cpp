// The picture image cache and the image sources: cutting, lookups by name
// and grid, the messages, and the names that must not leave the game
// folder.
#include "files/archive/archive_key_settings.h"
#include "files/data_source.h"
#include "picture/picture_image_source.h"
#include "tests/picture/picture_fixture.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/movie_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using PictureImageCacheTest = PictureTest;

// A 96 x 64 sheet split 3 across and 2 down gives cells of 96 / 3 = 32 by 64 / 2 = 32. The test
// expects six CreateSubImage calls that walk x first and then y, each one cut from the cache's
// first image.
TEST_F(PictureImageCacheTest, CutsCellsRowByRow)
{
    WriteImage("sheet.png", 96, 64);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 3, 2, "sheet.png"));
    // The first load makes cache entry 0, so every cut has to name that entry's image handle.
    const int image = PictureCache.images[0];
    std::vector<std::string> expected;
    // These are the cell origins in row order: (0,0), (32,0) and (64,0) across the top row, then
    // the same three x values at y 32.
    for (auto [x, y] : {std::pair{0, 0}, {32, 0}, {64, 0}, {0, 32}, {32, 32}, {64, 32}})
        expected.push_back("CreateSubImage " + std::to_string(x) + " " + std::to_string(y) + " 32 32 " +
                           std::to_string(image));
    std::vector<std::string> cuts;
    // Each recorder line ends in " -> " and the handle that was made. Cutting the line there keeps
    // only the call and its arguments, so the new handle numbers never take part in the
    // comparison.
    for (const auto& line : Recorder().Lines("CreateSubImage")) cuts.push_back(line.substr(0, line.find(" ->")));
    EXPECT_EQ(cuts, expected);
    EXPECT_EQ(p.imageHandle, image);
    // The picture is given the cache entry's own list of cell handles, and its size is one cell
    // rather than the whole sheet.
    EXPECT_EQ(p.cellHandles, PictureCache.cells[0]);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 32);
    EXPECT_EQ(p.cellsX, 3);
    EXPECT_EQ(p.cellsY, 2);
    // A load from a file leaves shapeKind at the record's default of -1.
    EXPECT_EQ(p.shapeKind, -1);
    EXPECT_TRUE(LastErrorText.empty());
}

// With 3 across, the cell width is 100 / 3 = 33 by integer division. The cells cover 99 pixels, so
// the last pixel column of the image falls outside every cell.
TEST_F(PictureImageCacheTest, UnevenWidthDropsTheLastColumn)
{
    WriteImage("wide.png", 100, 10);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 3, 1, "wide.png"));
    EXPECT_EQ(PictureCache.cellWidths[0], 33);
    EXPECT_EQ(p.width, 33);
}

// Cache entries are keyed by name and grid together. A.png cut 2 x 1 and A.png cut 1 x 2 become
// two entries, each decoded from the file separately. A third request for 2 x 1 is a hit and
// decodes nothing.
TEST_F(PictureImageCacheTest, EntriesByNameAndGrid)
{
    WriteImage("A.png", 64, 64);
    WriteImage("a.png", 64, 64);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 2, 1, "A.png"));
    ASSERT_TRUE(LoadPictureImage(p, 1, 2, "A.png"));
    // This is the decode count once the two distinct entries exist; a hit must leave it unchanged.
    const auto decodes = Recorder().Lines("LoadImageFile").size();
    ASSERT_TRUE(LoadPictureImage(p, 2, 1, "A.png"));
    EXPECT_EQ(PictureCache.Count(), 2);
    EXPECT_EQ(Recorder().Lines("LoadImageFile").size(), decodes);
    // On a hit the picture is given entry 0's image.
    EXPECT_EQ(p.imageHandle, PictureCache.images[0]);
    EXPECT_NE(PictureCache.images[0], PictureCache.images[1]);

    // Letter case counts for the lookup, not for Refresh.
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "a.png"));
    // The lookup compares names with case, so "a.png" is a third entry even though A.png is
    // already cached.
    EXPECT_EQ(PictureCache.Count(), 3);
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "A.png"));
    // A.png cut 1 x 1 is a grid not yet cached, so it becomes a fourth entry.
    EXPECT_EQ(PictureCache.Count(), 4);
    // Refresh matches names without case, so "a.PNG" drops all four entries under both spellings.
    // Every release comes from the cache as owner, so foreignReleases stays 0.
    PictureCache.Refresh("a.PNG");
    EXPECT_EQ(PictureCache.Count(), 0);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

// RemoveAt(0) must shift every parallel sequence of the cache together. The widths that remain
// come from a 2 x 1 cut: b gives 16 / 2 = 8 and c gives 32 / 2 = 16.
TEST_F(PictureImageCacheTest, RemovingTheFirstEntryShiftsEverySequence)
{
    WriteImage("a.png", 8, 8);
    WriteImage("b.png", 16, 8);
    WriteImage("c.png", 32, 8);
    Game_ScreenPicture p;
    for (const char* name : {"a.png", "b.png", "c.png"}) ASSERT_TRUE(LoadPictureImage(p, 2, 1, name));
    // b's image is kept so the test can check that it moved to slot 0.
    const int bImage = PictureCache.images[1];
    PictureCache.RemoveAt(0);
    ASSERT_EQ(PictureCache.Count(), 2);
    EXPECT_EQ(PictureCache.names, (std::vector<std::string>{"b.png", "c.png"}));
    EXPECT_EQ(PictureCache.images[0], bImage);
    EXPECT_EQ(PictureCache.cellWidths, (std::vector<int32_t>{8, 16}));
    // If any one of these sequences were not shifted, its entries would no longer line up with
    // names and images. Each of them must now hold exactly 2 items.
    for (size_t n : {PictureCache.cellsAcross.size(), PictureCache.cellsDown.size(), PictureCache.cells.size(),
                     PictureCache.cellHeights.size(), PictureCache.cutAcross.size(), PictureCache.cutDown.size()})
        EXPECT_EQ(n, 2u);
}

// 200 across cannot split a 100 pixel width. The loader reports this and cuts the image whole as a
// single cell. The entry still records the 200 x 1 grid it was asked for, so a second request for
// 200 x 1 is a hit that stays quiet.
TEST_F(PictureImageCacheTest, RefusedGridIsCutOnceAndHitsKeepIt)
{
    WriteImage("small.png", 100, 64);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 200, 1, "small.png"));
    // The grid report is followed by the processing point and ends in a line feed.
    EXPECT_EQ(TakeReport(), "Vertical split is larger than disply size! W200 split H1 split Size X=100 Y=64\n" +
                                FormatProcessingPoint() + "\n");
    EXPECT_EQ(p.cellsX, 1);
    EXPECT_EQ(p.cellsY, 1);
    EXPECT_EQ(p.cellHandles.size(), 1u);
    // The entry keeps the grid that was asked for as its key, while its cell size is the whole
    // image, 100 x 64.
    EXPECT_EQ(PictureCache.cellsAcross[0], 200);
    EXPECT_EQ(PictureCache.cellWidths[0], 100);
    EXPECT_EQ(PictureCache.cellHeights[0], 64);

    Game_ScreenPicture again;
    // The second request hits the entry made above. It is not cut again and reports nothing.
    ASSERT_TRUE(LoadPictureImage(again, 200, 1, "small.png"));
    EXPECT_EQ(again.cellsX, 1);
    EXPECT_EQ(again.cellsY, 1);
    EXPECT_EQ(PictureCache.Count(), 1);
    EXPECT_TRUE(LastErrorText.empty());
}

// With zero across, the entry gets an empty cell list and records the whole 40 pixel width as its
// cell width.
TEST_F(PictureImageCacheTest, ZeroCellsAcrossMakesNoCells)
{
    WriteImage("z.png", 40, 20);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 0, 1, "z.png"));
    EXPECT_TRUE(PictureCache.cells[0].empty());
    EXPECT_EQ(PictureCache.cellWidths[0], 40);
}

TEST_F(PictureImageCacheTest, MessagesOfMissingAndUnreadableFiles)
{
    Game_ScreenPicture p;
    // Setting imageHandle to 12 lets the test see that a failed load does not write to the
    // picture.
    p.imageHandle = 12;
    EXPECT_FALSE(LoadPictureImage(p, 1, 1, "nope.png"));
    // The name is reported under "Data/". This report ends after the processing point with no
    // final line feed, unlike the grid report.
    EXPECT_EQ(TakeReport(), "[Picture display] File Read Error\nCannot find  Data/nope.png\n" + FormatProcessingPoint());
    EXPECT_EQ(p.imageHandle, 12);

    // A failed text lookup's "<<ERROR>>" opens nothing and says nothing,
    // as an empty name does.
    for (const char* silent : {"", "<<ERROR>>"}) {
        Game_ScreenPicture quiet;
        // Only the silence is checked here; the call's result is not.
        LoadPictureImage(quiet, 1, 1, silent);
        EXPECT_EQ(TakeReport(), "") << silent;
    }
    EXPECT_FALSE(LoadPictureImage(p, 1, 1, ""));

    const std::string noImage = "[Picture display] File Read Error\nLoaded Data/bad.png but could not convert to "
                                "image data. Suspect insufficient memory.\n" +
                                FormatProcessingPoint();
    // Truncating the PNG to 30 bytes leaves a file that opens but cannot be decoded. It gets the
    // same message as an image that could not be made.
    WriteImage("bad.png", 8, 8);
    std::filesystem::resize_file(Data() / "bad.png", 30);
    EXPECT_FALSE(LoadPictureImage(p, 1, 1, "bad.png"));
    EXPECT_EQ(TakeReport(), noImage);
    // Over the renderer's largest side.
    WriteImage("bad.png", 20000, 1);
    EXPECT_FALSE(LoadPictureImage(p, 1, 1, "bad.png"));
    EXPECT_EQ(TakeReport(), noImage);
    // Neither failure leaves a cache entry, and the picture keeps the handle it had.
    EXPECT_EQ(PictureCache.Count(), 0);
    EXPECT_EQ(p.imageHandle, 12);
}

// With TestPlay set to 1, a still image is made from the file's bytes through
// CreateImageFromFileImage. A movie is still opened through LoadImageFile by its path, so exactly
// one LoadImageFile call is recorded, and it names clip.ogv.
TEST_F(PictureImageCacheTest, TestPlayDecodesFileBytesAndMoviesGoThroughTheFileLoad)
{
    WriteImage("still.png", 8, 8);
    gamekit::WriteFileBytes(Data() / "clip.ogv", gamekit::TheoraMovie({.width = 32, .height = 24, .frames = 2}));
    // TestPlay is global state, so it is set back to 0 before the checks.
    TestPlay = 1;
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "still.png"));
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "clip.ogv"));
    TestPlay = 0;
    EXPECT_EQ(Recorder().Lines("CreateImageFromFileImage").size(), 1u);
    ASSERT_EQ(Recorder().Lines("LoadImageFile").size(), 1u);
    EXPECT_NE(Recorder().Lines("LoadImageFile")[0].find("clip.ogv"), std::string::npos);
    EXPECT_EQ(p.isMovie, 1);
    // The movie started, once (its name has no loop mark).
    EXPECT_EQ(p.movieLoops, 0);
    EXPECT_EQ(p.movieState, 1);
}

// 16 x 16 images take 1 KiB decoded; the limit holds three.
TEST_F(PictureImageCacheTest, AFullImageMemoryDropsTheLeastRecentlyShownUnusedImagesAndRefusesBeyond)
{
    // A 16 x 16 image charges 16 * 16 * 4 = 1024 bytes, so a limit of 3 * 1024 holds exactly three
    // of them.
    ImageMemoryLimit = 3 * 1024;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) WriteImage(name, 16, 16);
    // A 64 x 64 image charges 16 KiB, which is more than the whole limit.
    WriteImage("big.png", 64, 64);
    Game_ScreenPicture shown;
    shown.id = 1;
    ASSERT_TRUE(LoadPictureImage(shown, 1, 1, "a.png"));
    // Putting the picture into Pictures marks a.png's image as in use, so it cannot be dropped.
    Pictures.pictures.push_back(shown);
    // gone is never put into Pictures, so the images it loads count as unused.
    Game_ScreenPicture gone;
    ASSERT_TRUE(LoadPictureImage(gone, 1, 1, "b.png"));
    ASSERT_TRUE(LoadPictureImage(gone, 1, 1, "c.png"));
    // Shown again after c: c is now the one shown longest ago.
    ASSERT_TRUE(LoadPictureImage(gone, 1, 1, "b.png"));
    // a, b and c together fill the limit exactly.
    EXPECT_EQ(PictureCache.UsedBytes(), 3 * 1024);
    const int cImage = PictureCache.images[2];

    // d needs 1 KiB. Of the unused images, c was shown longest ago, so c is dropped and d is
    // appended, leaving a, b, d.
    ASSERT_TRUE(LoadPictureImage(gone, 1, 1, "d.png"));
    EXPECT_EQ(PictureCache.names, (std::vector<std::string>{"a.png", "b.png", "d.png"}));
    // c's handle is no longer in the recorder's live set, so the drop released its image.
    EXPECT_TRUE(Recorder().live.count(cImage) == 0);
    EXPECT_EQ(PictureCache.UsedBytes(), 3 * 1024);
    EXPECT_EQ(TakeReport(), "");

    // More than dropping every unused image would free: refused as an image
    // that could not be made, the decoded one released, the cache as it was.
    Game_ScreenPicture refused;
    refused.imageHandle = 12;
    // Counting live handles first shows that the decoded big image is released again.
    const size_t liveBefore = Recorder().live.size();
    // Dropping b and d would free only 2 KiB against the 16 KiB needed, so the load is refused.
    EXPECT_FALSE(LoadPictureImage(refused, 1, 1, "big.png"));
    EXPECT_EQ(TakeReport(), "[Picture display] File Read Error\nLoaded Data/big.png but could not convert to "
                            "image data. Suspect insufficient memory.\n" +
                                FormatProcessingPoint());
    EXPECT_EQ(refused.imageHandle, 12);
    EXPECT_EQ(Recorder().live.size(), liveBefore);
    EXPECT_EQ(PictureCache.names, (std::vector<std::string>{"a.png", "b.png", "d.png"}));

    // With every image in use nothing can go: the next one is refused.
    Pictures.pictures.push_back(gone);
    Game_ScreenPicture third;
    third.id = 3;
    ASSERT_TRUE(LoadPictureImage(third, 1, 1, "b.png"));
    Pictures.pictures.push_back(third);
    EXPECT_FALSE(LoadPictureImage(refused, 1, 1, "c.png"));
    EXPECT_NE(TakeReport(), "");
    EXPECT_EQ(PictureCache.Count(), 3);

    // Clear(true) releases the cache's images, which brings the charged bytes back to zero.
    Pictures.Clear(true);
    EXPECT_EQ(PictureCache.UsedBytes(), 0);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

// With a 1 KiB limit, the screen capture loads without any charge. That leaves room for a 16 x 16
// file image, which fills the limit exactly.
TEST_F(PictureImageCacheTest, CapturesTakeNoImageMemoryOfTheCache)
{
    ImageMemoryLimit = 1024;
    // A capture image must exist before a <SCREENSHOT> picture can load. Before any capture, such
    // a picture gets handle -1, as the map capture test shows.
    ASSERT_EQ(SystemState.CaptureScreen(2), 1);
    Game_ScreenPicture p;
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "<SCREENSHOT>"));
    EXPECT_EQ(PictureCache.UsedBytes(), 0);
    WriteImage("a.png", 16, 16);
    ASSERT_TRUE(LoadPictureImage(p, 1, 1, "a.png"));
    EXPECT_EQ(PictureCache.UsedBytes(), 1024);
    // The capture still has a cache entry, entry 0, which is found by its name and a 1 x 1 grid.
    EXPECT_EQ(PictureCache.Find("<SCREENSHOT>", 1, 1), 0);
}

TEST(PictureMovieNames, IsMovieFileTable)
{
    // Only the final extension counts, it is compared without case, and it must start with a dot.
    // That is why "avi" and "aavi" are not movies. A name inside a folder still counts. .mp3 and
    // .m4v are outside the set.
    const std::pair<const char*, bool> cases[] = {
        {".avi", true},   {"a.MpG", true},   {"x.mP4", true},    {"dir/a.OGV", true}, {"avi", false},
        {"a.mp3", false}, {"a.m4v", false},  {"a.avi.png", false}, {"", false},      {"aavi", false},
    };
    for (auto [name, movie] : cases) EXPECT_EQ(IsMovieFile(name), movie) << name;
}

TEST_F(PictureImageCacheTest, NamesThatWouldLeaveTheGameFolderAreNotFound)
{
    // Game.ini exists one level above Data/, so "../Game.ini" would reach a real file if the name
    // were allowed.
    std::ofstream(Game() / "Game.ini") << "[x]\n";
    std::filesystem::create_directories(Data() / "a");
    // A link to a folder outside the game that does hold the file.
    testsupport::TempFolder outside("picout");
    gamekit::WriteFileBytes(outside.Path() / "x.png", gamekit::GradientPng(4, 4));
    // The link leads out of the game folder to a folder that really holds x.png. Its refusal
    // therefore cannot come from a missing file.
    std::filesystem::create_symlink(outside.Path(), Data() / "lnk");
    for (const char* name : {"../Game.ini", "/etc/hostname", "a/../../x.png", "C:x.png", "lnk/x.png", "..\\Game.ini"}) {
        Game_ScreenPicture p;
        EXPECT_FALSE(LoadPictureImage(p, 1, 1, name)) << name;
        // Each refused name is reported as not found, using the name exactly as it was given.
        EXPECT_EQ(TakeReport(), "[Picture display] File Read Error\nCannot find  Data/" + std::string(name) + "\n" +
                                    FormatProcessingPoint())
            << name;
    }
    // No decode or file-image call is recorded, so every refusal happens before any image file is
    // read.
    EXPECT_TRUE(Recorder().Lines("LoadImageFile").empty());
    EXPECT_TRUE(Recorder().Lines("CreateImageFromFileImage").empty());
}

// A backslash works as a separator, and "Sub\\A.PNG" finds sub/a.png without regard to case. A
// percent sign and a ".." inside a single name part are taken literally.
TEST_F(PictureImageCacheTest, NamesFindFilesAcrossCaseAndSeparatorsAndOddCharacters)
{
    WriteImage("sub/a.png", 8, 8);
    WriteImage("100%.png", 8, 8);
    WriteImage("a..b.png", 8, 8);
    for (const char* name : {"Sub\\A.PNG", "100%.png", "a..b.png"}) {
        Game_ScreenPicture p;
        EXPECT_TRUE(LoadPictureImage(p, 1, 1, name)) << name;
        EXPECT_EQ(p.width, 8) << name;
    }
    EXPECT_EQ(TakeReport(), "");
}

// packed.png is 12 x 6 and is stored in Data.zorv, beside the Data folder. Cut 2 x 1, it gives 6 x
// 6 cells, and it must load in both normal play and test play.
TEST_F(PictureImageCacheTest, SheetInTheArchiveLoadsInTestAndNormalPlay)
{
    auto png = testsupport::PngBytes(testsupport::MakePixels(12, 6, [](int, int) { return testsupport::Rgba{1, 2, 3, 255}; }),
                                     12, 6);
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(Game() / "Data.zorv",
                            gamekit::WriteArchive({gamekit::ArchiveItem::File("packed.png", png)}, options));
    // The file layer is reset and the game data located again so that the archive written above is
    // found.
    ResetFileLayer();
    SetExeFolder(ExeFolder);
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    for (int testPlay : {0, 1}) {
        TestPlay = testPlay;
        // Emptying the cache makes the second pass load the image again rather than hit the first
        // pass's entry.
        Pictures.Clear(true);
        Game_ScreenPicture p;
        EXPECT_TRUE(LoadPictureImage(p, 2, 1, "packed.png")) << testPlay;
        EXPECT_EQ(p.width, 6) << testPlay;
        EXPECT_EQ(p.height, 6) << testPlay;
    }
    TestPlay = 0;
    EXPECT_EQ(TakeReport(), "");
}

} // namespace
