#include "tests/files/file_layer_fixture.h"
#include "tests/support/exit_trap.h"

#include <unistd.h>
#include <vector>

using gamekit::ArchiveItem;

TEST(ConvertToFullPath, NormalisesPosixPaths)
{
    // Each case gives a path, the base folder it is resolved against, and the full path expected,
    // or nullopt where the layer must refuse it.
    struct Case {
        const char* path;
        const char* base;
        std::optional<std::string> expected;
    };
    // Backslashes and doubled separators become single slashes, "." is dropped, and ".." removes a
    // folder but stops at the root. For example, "a/./b/../c" on "/g" gives "/g/a/c". Drive
    // letters, colon prefixes, UNC or double-slash roots and a relative base are all refused.
    const Case cases[] = {
        {"Data\\BasicData//Game.dat", "/g/", "/g/Data/BasicData/Game.dat"},
        {"a/./b/../c", "/g", "/g/a/c"},
        {"../../../../x", "/g/h", "/x"},
        {"/abs\\\\path/", "/g", "/abs/path"},
        {"", "/g/h/", "/g/h"},
        {"..", "/", "/"},
        {"C:\\Data\\x", "/g", std::nullopt},
        {"c1:x", "/g", std::nullopt},
        {"\\\\server\\share\\x", "/g", std::nullopt},
        {"//server/x", "/g", std::nullopt},
        {"x", "relative/base", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToFullPath(c.path, c.base), c.expected) << c.path;
    // A 4000-character path is refused outright rather than resolved.
    EXPECT_EQ(ConvertToFullPath(std::string(4000, 'a'), "/g"), std::nullopt);
}

TEST_F(FileLayerTest, PlainFilesInAnyLetterCaseAndNothingOutsideTheGame)
{
    Write("data/basicdata/game.dat", "game");
    // Turning the archive setting on makes the archive-aware streams active, as SettingsAreBounded
    // checks.
    SetUseArchive(1);
    // Letter case and backslashes do not matter when matching against the lower-case files on
    // disk.
    EXPECT_EQ(Read("Data\\BasicData\\GAME.DAT"), "game");
    // An absolute path under ExeFolder resolves to the same file.
    EXPECT_EQ(Read(ExeFolder + "DATA/basicdata/Game.dat"), "game");
    // A file made after the folder was first listed.
    Write("data/basicdata/Later.dat", "later");
    EXPECT_EQ(Read("Data/BasicData/later.DAT"), "later");

    // Beside the game folder, a link out of it, and what the layer refuses.
    gamekit::WriteFileBytes(Game().parent_path() / "x", {'x'});
    // Links are followed as written, so one pointing outside the game and one pointing up a folder
    // must both be refused.
    ASSERT_EQ(::symlink("/etc/hostname", (Game() / "data" / "link").c_str()), 0);
    ASSERT_EQ(::symlink("..", (Game() / "data" / "up").c_str()), 0);
    // Covers escaping by "..", by links, by absolute paths outside the game, and by drive and UNC
    // forms. A folder, which is not a file, is refused too.
    for (const char* path : {"Data/../../x", "../x", "Data/link", "data/up/x", "/etc/hostname", "C:/data/basicdata/game.dat",
                             "//host/data/basicdata/game.dat", "Data/BasicData"})
        EXPECT_EQ(Read(path), "<none>") << path;
    std::filesystem::remove(Game().parent_path() / "x");

    // Of two spellings that fold alike, the exact one, else the smaller.
    Write("data/Twin.txt", "upper");
    Write("data/twin.txt", "lower");
    // When one spelling matches exactly, it wins. "TWIN.txt" matches neither, so "Twin.txt" wins
    // because 'T' sorts before 't'.
    EXPECT_EQ(Read("data/twin.txt"), "lower");
    EXPECT_EQ(Read("data/TWIN.txt"), "upper");
    // Read must leave no data-file handle open.
    EXPECT_EQ(OpenDataFileCount(), 0);
}

TEST_F(FileLayerTest, ArchivesStandForTheirFolders)
{
    // An archive named after the Data folder serves its contents, nested folders included.
    WriteArchive("DATA.ZORV", {ArchiveItem::Folder("BasicData", {File("Game.dat", "from data archive")}),
                               File("Top.txt", "top")});
    Write("Data/BasicData/Extra.dat", "extra on disk");
    Write("Data/BasicData/Game.dat", "game on disk");
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));

    // Entries in the archive win over files on disk at the same path, whatever the spelling.
    for (const char* path : {"Data/BasicData/Game.dat", "data\\basicdata\\GAME.DAT", "DATA/BASICDATA/game.dat"})
        EXPECT_EQ(Read(path), "from data archive") << path;
    EXPECT_EQ(Read("data/top.txt"), "top");
    // Paths the archive lacks fall through to the disk.
    EXPECT_EQ(Read("Data/BasicData/Extra.dat"), "extra on disk");
    EXPECT_EQ(Read("Data/BasicData/Missing.dat"), "<none>");

    // A sub-folder archive is not consulted for the folder the data
    // archive already stands for.
    WriteArchive("Data/BasicData.zorv", {File("Game.dat", "from sub archive"), File("Only.dat", "only")});
    // The layer has to be reset and located again before it sees the newly written sub-folder
    // archive.
    ResetFileLayer();
    SetExeFolder(ExeFolder);
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    EXPECT_EQ(Read("Data/BasicData/Game.dat"), "from data archive");
    EXPECT_EQ(Read("Data/BasicData/Only.dat"), "<none>");

    // Without the data archive the sub-folder archive serves its folder.
    std::filesystem::remove(Game() / "DATA.ZORV");
    ResetFileLayer();
    SetExeFolder(ExeFolder);
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    EXPECT_EQ(Read("Data/BasicData/Only.dat"), "only");
    EXPECT_EQ(Read("Data/BasicData/Extra.dat"), "extra on disk");
}

TEST_F(FileLayerTest, AnArchiveBesideTheGameFolderIsNeverOpened)
{
    const std::string name = Game().filename().string();
    WriteArchive("../" + name + ".zorv", {ArchiveItem::Folder("Data", {File("x.txt", "outside")})});
    std::filesystem::create_directories(Game() / "Data");
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    EXPECT_EQ(Read("Data/x.txt"), "<none>");
    // The archive must not merely go unread but never enter the cache.
    EXPECT_EQ(CachedArchiveCount(), 0);
    std::filesystem::remove(Game().parent_path() / (name + ".zorv"));
}

TEST_F(FileLayerTest, ADamagedArchiveIsReportedOnceUntilItChanges)
{
    // Packed with the empty key string, while start-up installs the kind's.
    WriteArchive("Data.zorv", {File("a.txt", "a")}, 0, std::string());
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    auto reports = [] {
        int n = 0;
        for (const auto& line : platform::LogLines()) n += line.find("archive cannot be opened") != std::string::npos;
        return n;
    };
    EXPECT_EQ(Read("Data/a.txt"), "<none>");
    EXPECT_EQ(Read("Data/a.txt"), "<none>");
    // Two failed reads of the same unchanged archive produce a single report.
    EXPECT_EQ(reports(), 1);
    // No log line may contain the installed key string.
    for (const auto& line : platform::LogLines())
        EXPECT_EQ(line.find(ArchiveKeySettings::KeyStringForKind(0)), std::string::npos) << "a key was logged";

    // A rewritten archive counts as changed, so it is tried again and now opens.
    WriteArchive("Data.zorv", {File("a.txt", "fixed")}, 0);
    EXPECT_EQ(Read("Data/a.txt"), "fixed");
}

TEST_F(FileLayerTest, OpenFilesAreLimited)
{
    WriteArchive("Data.zorv", {File("a.txt", "a")});
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    // Preloading is given 1 GiB to work with, so the one archive is preloaded.
    SetAvailableMemoryForTesting(uint64_t{1} << 30);
    PreloadGameArchives({ExeFolder, DataFolderName}, PreloadedArchives);
    ASSERT_EQ(PreloadedArchives.size(), 1u);

    std::vector<int> handles;
    for (int i = 0; i < MAX_OPEN_DATA_FILES; ++i) {
        int handle = OpenDataFile("Data/a.txt");
        ASSERT_GT(handle, 0) << i;
        handles.push_back(handle);
    }
    // One handle past the limit gives 0 and logs the limit message.
    EXPECT_EQ(OpenDataFile("Data/a.txt"), 0);
    EXPECT_TRUE(testsupport::LogContains("同時に開けるファイルの数が限界を超えました"));
    EXPECT_EQ(CloseDataFile(handles.back()), 0);
    EXPECT_EQ(CloseDataFile(handles.back()), -1) << "a closed handle names nothing";
    // The closed slot can be handed out again.
    handles.back() = OpenDataFile("Data/a.txt");
    EXPECT_GT(handles.back(), 0);
    for (int handle : handles) CloseDataFile(handle);
    EXPECT_EQ(OpenDataFileCount(), 0);
}

TEST_F(FileLayerTest, SettingsAreBounded)
{
    // The key string is cut to 63 characters, and nullopt clears it.
    SetArchiveKeyString(std::string(100, 'k'));
    EXPECT_EQ(CurrentArchiveKeyString(), std::string(63, 'k'));
    SetArchiveKeyString(std::nullopt);
    EXPECT_EQ(CurrentArchiveKeyString(), std::nullopt);
    // A 64-character extension is refused, so the default "DXA" stays.
    SetArchiveExtension(std::string(64, 'e'));
    EXPECT_EQ(CurrentArchiveExtension(), "DXA");
    SetArchiveExtension("pak");
    EXPECT_EQ(CurrentArchiveExtension(), "pak");

    // Which stream table is active follows the use-archive flag.
    EXPECT_EQ(&ActiveFileStreams(), &PlainFileStreams());
    SetUseArchive(1);
    EXPECT_EQ(&ActiveFileStreams(), &ArchiveAwareFileStreams());
    SetUseArchive(0);
    EXPECT_EQ(&ActiveFileStreams(), &PlainFileStreams());
}
