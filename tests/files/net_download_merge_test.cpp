/*
 * Tests MergeNetDownloadFolder and MoveFolderTree, which move what is staged in
 * Data/_NetDownloadData into Data. Each test builds files in a fresh temporary game folder with
 * Put, runs a merge and checks bytes with Get. RenameFailingSeam, installed through
 * ScopedFileSeam, makes chosen renames fail with a given errno to drive the copy path and partial
 * failures. Whatever could not move is left in staging, so a later run can finish the job.
 */
#include "platform/file_seam.h"
#include "files/net_download_merge.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // Binary mode keeps the bytes exact for Get's comparisons.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fails the n-th rename with `error` (n counted from 1); 0 fails none.
class RenameFailingSeam : public platform::FileSeam {
public:
    RenameFailingSeam(int failAt, int error, bool onlyOnce = true) : failAt_(failAt), error_(error), once_(onlyOnce) {}
    int Rename(const char* from, const char* to) override
    {
        ++calls_;
        // With onlyOnce only the failAt-th call fails; otherwise that call and every later one do.
        // E.g. failAt 1 with onlyOnce false fails calls 1, 2, 3 and so on.
        if (calls_ == failAt_ || (!once_ && calls_ >= failAt_)) {
            errno = error_;
            return -1;
        }
        return FileSeam::Rename(from, to);
    }
    // Counts every rename, failed or passed through.
    int calls_ = 0;

private:
    int failAt_, error_;
    bool once_;
};

class MergeTest : public ::testing::Test {
protected:
    fs::path Data() const { return game_.Path() / "Data"; }
    fs::path Staging() const { return Data() / "_NetDownloadData"; }
    std::string DataPath() const { return Data().string() + "/"; }
    // BasicData exists before each test, so staged folders have an existing folder to be matched
    // against, case-blind.
    void SetUp() override { fs::create_directories(Data() / "BasicData"); }
    testsupport::TempFolder game_{"merge"};
};

TEST_F(MergeTest, NoStagingFolderChangesNothing)
{
    Put(Data() / "BasicData/Game.dat", "old");
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "BasicData/Game.dat"), "old");
}

TEST_F(MergeTest, EmptyStagingFolderIsRemoved)
{
    fs::create_directory(Staging());
    MergeNetDownloadFolder(DataPath());
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(MergeTest, StagedFilesReplaceCreateAndFindFoldersCaseBlind)
{
    Put(Data() / "BasicData/Game.dat", "old");
    Put(Staging() / "BasicData/Game.dat", "new");
    Put(Staging() / "NewDir/a.png", "png");
    Put(Staging() / "basicdata/x.dat", "x");
    Put(Staging() / "MAP/M.mps", "map");
    Put(Data() / "map/m.mps", "old map");
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "BasicData/Game.dat"), "new");
    EXPECT_EQ(Get(Data() / "NewDir/a.png"), "png");
    EXPECT_EQ(Get(Data() / "BasicData/x.dat"), "x");
    EXPECT_FALSE(fs::exists(Data() / "basicdata"));
    EXPECT_EQ(Get(Data() / "map/m.mps"), "map");  // the existing spelling wins
    EXPECT_FALSE(fs::exists(Data() / "MAP"));
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(MergeTest, StagingFolderIsFoundCaseBlind)
{
    Put(Data() / "_netdownloaddata/a.txt", "a");
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(Data() / "_netdownloaddata"));
}

TEST_F(MergeTest, DotNamesAndLinksStayInStaging)
{
    Put(Staging() / ".hidden", "h");
    Put(Staging() / "a.txt", "a");
    // A link pointing outside the game folder; the merge must neither move it into Data nor follow
    // it.
    fs::create_symlink("/etc/hostname", Staging() / "link");
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "a.txt"), "a");
    EXPECT_TRUE(fs::exists(Staging() / ".hidden"));
    EXPECT_TRUE(fs::is_symlink(Staging() / "link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Data() / "link")));
    EXPECT_FALSE(fs::exists(Data() / ".hidden"));
}

TEST_F(MergeTest, RenameFailureLosesNothingAndTheNextRunCompletes)
{
    Put(Data() / "BasicData/a.dat", "old a");
    Put(Data() / "BasicData/b.dat", "old b");
    Put(Staging() / "BasicData/a.dat", "new a");
    Put(Staging() / "BasicData/b.dat", "new b");
    {
        // Only the second rename fails: a.dat moves, b.dat stays staged, so staging must survive
        // until the next run.
        RenameFailingSeam seam(2, EACCES);
        platform::ScopedFileSeam scoped(seam);
        MergeNetDownloadFolder(DataPath());
    }
    EXPECT_EQ(Get(Data() / "BasicData/a.dat"), "new a");
    EXPECT_EQ(Get(Data() / "BasicData/b.dat"), "old b");
    EXPECT_EQ(Get(Staging() / "BasicData/b.dat"), "new b");
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "BasicData/b.dat"), "new b");
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(MergeTest, AcrossFileSystemsTheFileIsCopiedBeforeItsSourceGoes)
{
    Put(Data() / "BasicData/a.dat", "old");
    Put(Staging() / "BasicData/a.dat", std::string(200000, 'n'));
    RenameFailingSeam seam(1, EXDEV); // the direct rename fails; the temp file's succeeds
    platform::ScopedFileSeam scoped(seam);
    MergeNetDownloadFolder(DataPath());
    EXPECT_EQ(Get(Data() / "BasicData/a.dat"), std::string(200000, 'n'));
    // The copy goes through a temporary file, which must be gone once its rename succeeds.
    EXPECT_FALSE(fs::exists(Data() / "BasicData/a.dat.tmp"));
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(MergeTest, FailedCopyKeepsBothFiles)
{
    Put(Data() / "BasicData/a.dat", "old");
    Put(Staging() / "BasicData/a.dat", "new");
    RenameFailingSeam seam(1, EXDEV, false); // the copy's own rename fails too
    platform::ScopedFileSeam scoped(seam);
    // Both the direct rename and the temporary file's rename fail, so the old file stays and the
    // staged one is kept.
    EXPECT_EQ(MoveFolderTree(Staging().c_str(), Data().c_str()), 0);
    EXPECT_EQ(Get(Data() / "BasicData/a.dat"), "old");
    EXPECT_EQ(Get(Staging() / "BasicData/a.dat"), "new");
    EXPECT_FALSE(fs::exists(Data() / "BasicData/a.dat.tmp"));
}

TEST_F(MergeTest, FileFolderClashStopsWithNothingLost)
{
    Put(Data() / "BasicData/Game.dat", "old");
    // A staged file with the name of an existing folder; the clash stops the move and both sides
    // keep their bytes.
    Put(Staging() / "BasicData", "a file named like the folder");
    EXPECT_EQ(MoveFolderTree(Staging().c_str(), Data().c_str()), 0);
    EXPECT_EQ(Get(Data() / "BasicData/Game.dat"), "old");
    EXPECT_EQ(Get(Staging() / "BasicData"), "a file named like the folder");

    fs::remove(Staging() / "BasicData");
    // The reverse clash, matched case-blind: a staged folder "notes" against an existing file
    // "Notes".
    Put(Data() / "Notes", "a file");
    Put(Staging() / "notes/x.txt", "x");
    EXPECT_EQ(MoveFolderTree(Staging().c_str(), Data().c_str()), 0);
    EXPECT_EQ(Get(Data() / "Notes"), "a file");
    EXPECT_EQ(Get(Staging() / "notes/x.txt"), "x");
}

TEST_F(MergeTest, RefusesOverlapMissingSourceAndLinksOut)
{
    testsupport::TempFolder outside("outside");
    Put(Data() / "a.txt", "a");
    EXPECT_EQ(MoveFolderTree(nullptr, Data().c_str()), 0);
    EXPECT_EQ(MoveFolderTree((Data() / "missing").c_str(), Data().c_str()), 0);
    const std::string upper = (game_.Path() / "DATA").string() + "/";
    EXPECT_EQ(MoveFolderTree(Data().c_str(), upper.c_str()), 0); // same folder apart from case
    // A destination inside the source is refused as well.
    EXPECT_EQ(MoveFolderTree(Data().c_str(), (Data() / "BasicData").c_str()), 0);
    EXPECT_EQ(Get(Data() / "a.txt"), "a");

    // Data/Out links outside; staged "out" matches it case-blind, yet nothing may be written
    // through the link.
    fs::create_directory_symlink(outside.Path(), Data() / "Out");
    Put(Staging() / "out/x.txt", "x");
    EXPECT_EQ(MoveFolderTree(Staging().c_str(), Data().c_str()), 0);
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_EQ(Get(Staging() / "out/x.txt"), "x");
}

} // namespace
