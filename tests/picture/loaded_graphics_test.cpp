// The graphic loader of the map, the characters and the windows.
#include "picture/loaded_graphics.h"
#include "tests/picture/picture_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Releasing in TearDown lets each test start with an empty table and index.
class LoadedGraphicsTest : public PictureTest {
protected:
    void TearDown() override
    {
        ReleaseLoadedGraphics();
        PictureTest::TearDown();
    }
};

TEST_F(LoadedGraphicsTest, SizeModeCutsTheSheetAndAnotherGridKeepsIt)
{
    WriteImage("hero.png", 96, 128);
    // In mode 1 the arguments are cell sizes in pixels: 96 / 32 = 3 across and 128 / 32 = 4 down.
    // That gives 12 cells and a list of 13 entries.
    ASSERT_TRUE(LoadGraphic(32, 32, 1, "hero.png"));
    ASSERT_EQ(LoadedGraphicIndex.count("hero.png"), 1u);
    const int list = LoadedGraphicIndex["hero.png"];
    EXPECT_EQ(LoadedGraphics[list].size(), 13u);
    EXPECT_EQ(LoadedGraphicCellsAcross[list], 3);
    EXPECT_EQ(LoadedGraphicCellsDown[list], 4);

    const auto lists = LoadedGraphics;
    // A second load of a name already in the index returns true and changes nothing, even with
    // another grid and mode.
    EXPECT_TRUE(LoadGraphic(1, 1, 0, "hero.png"));
    EXPECT_EQ(LoadedGraphics, lists);
    EXPECT_EQ(LoadedGraphicCellsAcross[list], 3);

    // An empty name succeeds without adding a list.
    EXPECT_TRUE(LoadGraphic(1, 1, 0, ""));
    EXPECT_EQ(LoadedGraphics.size(), 1u);
    // A cell size below 1 counts as 1 instead of dividing by zero.
    WriteImage("tiny.png", 4, 2);
    // 0 and -3 both become 1, so the 4 by 2 image splits into 8 one-pixel cells, for 9 entries.
    ASSERT_TRUE(LoadGraphic(0, -3, 1, "tiny.png"));
    EXPECT_EQ(LoadedGraphics[LoadedGraphicIndex["tiny.png"]].size(), 1u + 4 * 2);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(LoadedGraphicsTest, MessagesOfMissingFilesAndFilesThatAreNoImage)
{
    EXPECT_FALSE(LoadGraphic(1, 1, 0, "gone.png"));
    EXPECT_EQ(TakeReport(), "LoadGraphic ERROR: Cannot find the following files\nERROR: Cannot find [Data/gone.png]\n\n"
                            "File Read Error *Continuing play can result in shutdown errors");
    // The mixed-case extension still gets the video message.
    std::ofstream(Data() / "x.mP4") << "not a movie we can read";
    std::ofstream(Data() / "x.txt") << "not an image";
    EXPECT_FALSE(LoadGraphic(1, 1, 0, "x.mP4"));
    EXPECT_EQ(TakeReport(), "LoadGraphic ERROR: Video files cannot be read.\nx.mP4\n");
    EXPECT_FALSE(LoadGraphic(1, 1, 0, "x.txt"));
    EXPECT_EQ(TakeReport(), "[Access Error] Cannot access file.\nOn WindowsVista problem can be solved byrunning the "
                            "game as administrator.\nx.txt");
    EXPECT_TRUE(LoadedGraphics.empty());
    // A name that climbs out of the data folder gets a Cannot find message.
    EXPECT_FALSE(LoadGraphic(1, 1, 0, "../Game.ini"));
    EXPECT_NE(TakeReport().find("Cannot find"), std::string::npos);
}

TEST_F(LoadedGraphicsTest, ReloadStopsAtTheFirstMissingFile)
{
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        WriteImage(name, 16, 16);
        ASSERT_TRUE(LoadGraphic(2, 2, 0, name));
    }
    const auto before = LoadedGraphics;
    std::filesystem::remove(Data() / "b.png");
    // Mode 1 remakes the lists in load order: a gets new handles, then b fails and the call
    // returns false. c is never reached and keeps its handles.
    EXPECT_FALSE(ReLoadGraphic(1));
    EXPECT_EQ(TakeReport(), "ReLoadGraphic ERROR: Cannot locate file Data/b.png \nb.png\nFile read error\n");
    const int a = LoadedGraphicIndex["a.png"];
    const int b = LoadedGraphicIndex["b.png"];
    const int c = LoadedGraphicIndex["c.png"];
    EXPECT_NE(LoadedGraphics[a], before[a]);
    EXPECT_EQ(LoadedGraphics[a].size(), 5u);
    EXPECT_EQ(LoadedGraphics[b], before[b]);
    EXPECT_EQ(LoadedGraphics[c], before[c]);
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(LoadedGraphicsTest, ReloadModesRefillOrRemake)
{
    WriteImage("a.png", 16, 16);
    ASSERT_TRUE(LoadGraphic(2, 1, 0, "a.png"));
    const auto before = LoadedGraphics;
    // Mode 0 keeps every handle and records one RecreateImageFromFileImage for the file, although
    // the list holds three entries.
    EXPECT_TRUE(ReLoadGraphic(0));
    EXPECT_EQ(LoadedGraphics, before);
    EXPECT_EQ(Recorder().Lines("RecreateImageFromFileImage").size(), 1u);

    // A file that no longer decodes keeps the old images in mode 1.
    std::ofstream(Data() / "a.png", std::ios::trunc) << "broken";
    EXPECT_TRUE(ReLoadGraphic(1));
    EXPECT_EQ(LoadedGraphics, before);
    EXPECT_EQ(LoadedGraphics[0].front() != -1, true);
}

TEST_F(LoadedGraphicsTest, ReleaseEmptiesTheTableAndFreesEveryHandle)
{
    const int start = platform::CountImageHandles();
    WriteImage("a.png", 16, 16);
    WriteImage("b.png", 16, 16);
    ASSERT_TRUE(LoadGraphic(2, 2, 0, "a.png"));
    ASSERT_TRUE(LoadGraphic(8, 8, 1, "b.png"));
    // After a load in each mode, a single release empties all four tables and brings the image
    // handle count back to where it started.
    EXPECT_TRUE(ReleaseLoadedGraphics());
    EXPECT_TRUE(LoadedGraphics.empty());
    EXPECT_TRUE(LoadedGraphicIndex.empty());
    EXPECT_TRUE(LoadedGraphicCellsAcross.empty());
    EXPECT_TRUE(LoadedGraphicCellsDown.empty());
    EXPECT_EQ(platform::CountImageHandles(), start);
    EXPECT_TRUE(Recorder().live.empty());
    EXPECT_EQ(Recorder().foreignReleases, 0);
}

TEST_F(LoadedGraphicsTest, DivGraphicFillsTheCallersList)
{
    WriteImage("cursor.png", 96, 96);
    std::vector<int32_t> list{99};
    // With 3 by 3 on a 96 by 96 image, the caller's list loses its old 99 and gets the returned
    // image first, then 9 cells of 32 by 32.
    const int image = LoadDivGraphic(3, 3, &list, false, "cursor.png");
    ASSERT_NE(image, -1);
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), image);
    int w = 0;
    int h = 0;
    platform::GetImageSize(list[9], &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);

    std::vector<int32_t> untouched{7};
    // One by one gives no cells, so the caller's list is left as it was and only the image comes
    // back.
    const int single = LoadDivGraphic(1, 1, &untouched, false, "cursor.png");
    EXPECT_NE(single, -1);
    EXPECT_EQ(untouched, (std::vector<int32_t>{7}));

    // A missing icon.png reports nothing with the flag true and a 1 by 1 grid, but reports with
    // the flag false and a 2 by 3 grid.
    EXPECT_EQ(LoadDivGraphic(1, 1, nullptr, true, "icon.png"), -1);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(LoadDivGraphic(1, 1, nullptr, false, ""), -1);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(LoadDivGraphic(2, 3, nullptr, false, "icon.png"), -1);
    EXPECT_EQ(TakeReport(), "File Read Error\nFile read error\n");
    std::ofstream(Data() / "bad.png") << "no";
    // A file that exists but does not decode reports even with the flag true, and the report ends
    // with the processing point.
    EXPECT_EQ(LoadDivGraphic(1, 1, nullptr, true, "bad.png"), -1);
    EXPECT_EQ(TakeReport(), "[ERROR] File [ bad.png ] could not be read correctly.\n\n" + FormatProcessingPoint());
    // None of these calls entered the loaded graphics table; their handles belong to the caller,
    // which releases them here.
    EXPECT_TRUE(LoadedGraphics.empty());
    for (int32_t handle : list) platform::ReleaseHandle(handle, 0);
    platform::ReleaseHandle(single, 0);
}

} // namespace
