/*
 * Tests how the file layer finds game data. It covers classifying a single archive by its header
 * and parsing the key file that selects the archive extension and key. It also covers start-up
 * failures and their messages, the preload plan and budget, preloaded archives outliving their
 * files, and which copy a broken-file report renames. Most tests run in FileLayerTest, whose Game,
 * Write, WriteArchive and Read helpers build a game folder and read back through the layer.
 */
#include "files/data_archive_probe.h"
#include "files/data_file_scramble.h"
#include "data/broken_data_file.h"
#include "tests/files/file_layer_fixture.h"
#include "tests/support/exit_trap.h"
#include "tools/gamekit/key_file.h"

#include <functional>

using gamekit::ArchiveItem;

namespace {
// Builds a one-file archive of the given kind and version. Version 8 is the default; the tests use
// 9 for another version and 7 for a too old one.
std::vector<uint8_t> ArchiveBytes(int kind, uint16_t version = 8)
{
    gamekit::ArchiveWriteOptions options;
    options.kind = kind;
    options.version = version;
    return gamekit::WriteArchive({ArchiveItem::File("a", {1})}, options);
}
} // namespace

TEST_F(FileLayerTest, ProbeClassifiesByTheHeaderAlone)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        int expected;
    };
    // Only the header decides. A missing file, or a regular file named Data, gives PROBE_NOTHING,
    // while a real Data folder gives PROBE_DATA_FOLDER. Ten bytes are too few to be an archive.
    const std::vector<Case> cases = {
        {"nothing", [](const auto&) {}, PROBE_NOTHING},
        {"folder", [](const auto& p) { std::filesystem::create_directories(p.parent_path() / "Data"); }, PROBE_DATA_FOLDER},
        {"file named like the folder",
         [](const auto& p) { gamekit::WriteFileBytes(p.parent_path() / "Data", {1, 2}); }, PROBE_NOTHING},
        {"10-byte file", [](const auto& p) { gamekit::WriteFileBytes(p, std::vector<uint8_t>(10, 'D')); }, PROBE_NOT_ARCHIVE},
        {"not DX", [](const auto& p) { gamekit::WriteFileBytes(p, std::vector<uint8_t>(64, 'Z')); }, PROBE_NOT_ARCHIVE},
        {"version 9", [](const auto& p) { gamekit::WriteFileBytes(p, ArchiveBytes(0, 9)); }, PROBE_OTHER_VERSION},
        {"kind 0", [](const auto& p) { gamekit::WriteFileBytes(p, ArchiveBytes(0)); }, PROBE_KIND_0},
        {"kind 300", [](const auto& p) { gamekit::WriteFileBytes(p, ArchiveBytes(300)); }, PROBE_KIND_300},
        {"kind 5",
         [](const auto& p) {
             auto bytes = ArchiveBytes(0);
             bytes[46] = 5; // flags bits 16-31
             gamekit::WriteFileBytes(p, bytes);
         },
         PROBE_UNKNOWN_KIND},
    };
    // Each case gets a fresh game folder. The file is written as Data.zorv but probed as
    // data.ZORV, so the probe must find it without regard to case.
    for (const Case& c : cases) {
        testsupport::TempFolder game("probe");
        SetExeFolder(game.Str());
        c.make(game.Path() / "Data.zorv");
        EXPECT_EQ(ProbeDataArchive(game.Str() + "data.ZORV"), c.expected) << c.name;
    }
}

TEST(KeyFile, LayoutAndDamagedFiles)
{
    const std::vector<uint8_t> written = gamekit::WriteKeyFile(2, 7, "k");
    EXPECT_EQ(written, (std::vector<uint8_t>{0x02, 0x07, 0x01, 0x00, 0x6F, 0x03, 0x01, 0x5A}));
    auto parsed = ParseKeyFile(written);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->key, "k");
    EXPECT_EQ(parsed->extensionIndex, 2);

    // A 127-character key with index 7 must also round-trip.
    const std::string longKey(127, 'q');
    auto longParsed = ParseKeyFile(gamekit::WriteKeyFile(7, 0, longKey));
    ASSERT_TRUE(longParsed);
    EXPECT_EQ(longParsed->key, longKey);

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto with = [&](size_t at, uint8_t value) {
        auto b = written;
        b[at] = value;
        return b;
    };
    // Each bad case breaks one part of the written layout: the final marker, the length (cut by
    // one byte), the count at byte 2 set to 0 or 200, or the index at byte 0 set beyond 7. The
    // last two cases are simply too few bytes.
    const Bad bad[] = {
        {"marker 5B", with(7, 0x5B)},
        {"cut", std::vector<uint8_t>(written.begin(), written.end() - 1)},
        {"n 200", with(2, 200)},
        {"n 0", with(2, 0)},
        {"index 8", with(0, 8)},
        {"two bytes", {0x02, 0x07}},
        {"empty", {}},
    };
    for (const Bad& b : bad) EXPECT_FALSE(ParseKeyFile(b.bytes)) << b.what;
}

TEST_F(FileLayerTest, KeyFileChoosesTheExtensionAndKey)
{
    // Game.bin holds a key file with extension index 2, which changes the caller's extension to
    // .pak and supplies the key k.
    gamekit::WriteFileBytes(Game() / "Game.bin", gamekit::WriteKeyFile(2, 7, "k"));
    std::string extension = ".zorv";
    EXPECT_EQ(GetArchiveKeyString(-1, DataFolderName, extension), "k");
    EXPECT_EQ(extension, ".pak");

    // "Data.pak" is probed and "*.pak" scanned: a plain folder with a
    // ".pak" archive of its sub-folder takes its kind's key.
    gamekit::ArchiveWriteOptions options;
    // The sub-archive is written with the key of kind 0. With no Data.pak present, LocateGameData
    // scans Data for *.pak and maps Sub.PAK onto Data/Sub despite the upper-case extension.
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    std::filesystem::create_directories(Game() / "Data");
    gamekit::WriteFileBytes(Game() / "Data" / "Sub.PAK",
                            gamekit::WriteArchive({ArchiveItem::File("x.txt", {'p'})}, options));
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    EXPECT_EQ(ArchiveExtension, ".pak");
    // CurrentArchiveExtension gives the extension without its dot.
    EXPECT_EQ(CurrentArchiveExtension(), "pak");
    EXPECT_EQ(Read("Data/Sub/x.txt"), "p");

    // A damaged key file leaves the key empty and the extension as it was.
    for (auto bytes : {std::vector<uint8_t>{0x02, 0x07, 0x01, 0x00, 0x6F, 0x03, 0x01, 0x5B},
                       std::vector<uint8_t>{0x02, 0x07, 0x01, 0x00, 0x6F}, std::vector<uint8_t>{0x02, 0x07, 200, 0x5A}}) {
        gamekit::WriteFileBytes(Game() / "Game.bin", bytes);
        extension = ".zorv";
        EXPECT_EQ(GetArchiveKeyString(-1, DataFolderName, extension), "");
        EXPECT_EQ(extension, ".zorv");
    }

    // A key file that links out of the game folder is no key file.
    testsupport::TempFolder outside("keyout");
    gamekit::WriteFileBytes(outside.Path() / "Game.bin", gamekit::WriteKeyFile(2, 7, "k"));
    std::filesystem::remove(Game() / "Game.bin");
    // Game.bin is replaced by a symlink to a valid key file outside the game folder, which must be
    // refused.
    std::filesystem::create_symlink(outside.Path() / "Game.bin", Game() / "Game.bin");
    extension = ".zorv";
    EXPECT_EQ(GetArchiveKeyString(-1, DataFolderName, extension), "");
    EXPECT_EQ(extension, ".zorv");
}

TEST_F(FileLayerTest, StartStopsWithItsMessages)
{
    struct Case {
        const char* name;
        std::function<void(FileLayerTest&)> make;
        bool starts;
        std::vector<std::string> inMessage;
    };
    const std::vector<Case> cases = {
        {"empty game folder", [](FileLayerTest&) {}, false,
         {"The following game data folder could not be found, abort startup."}},
        {"mixed kinds",
         [](FileLayerTest& t) {
             gamekit::WriteFileBytes(t.Game() / "Data" / "A.zorv", ArchiveBytes(0));
             // Kinds 0 and 300 in one folder are refused, and the message names both files.
             gamekit::WriteFileBytes(t.Game() / "Data" / "b.zorv", ArchiveBytes(300));
         },
         false, {"The following two types of encrypted data are different", "A.zorv", "b.zorv"}},
        {"key file named like an archive",
         [](FileLayerTest& t) {
             gamekit::WriteFileBytes(t.Game() / "Data" / "A.zorv", ArchiveBytes(0));
             // A key file inside Data named like an archive is not taken for a broken archive, so
             // start-up goes on.
             gamekit::WriteFileBytes(t.Game() / "Data" / "Game.zorv", gamekit::WriteKeyFile(0, 3, "key"));
         },
         true, {}},
        {"last file no archive",
         [](FileLayerTest& t) {
             gamekit::WriteFileBytes(t.Game() / "Data" / "A.zorv", ArchiveBytes(0));
             gamekit::WriteFileBytes(t.Game() / "Data" / "z.zorv", {1, 2, 3});
         },
         false, {"could not be read or recognized as game data"}},
        {"unknown kind in the folder",
         [](FileLayerTest& t) {
             auto bytes = ArchiveBytes(0);
             bytes[46] = 5;
             gamekit::WriteFileBytes(t.Game() / "Data" / "A.zorv", bytes);
         },
         false, {"unknown versions", "A.zorv"}},
        {"old archive in the folder",
         [](FileLayerTest& t) { gamekit::WriteFileBytes(t.Game() / "Data" / "A.zorv", ArchiveBytes(0, 7)); }, false,
         {"too old format", "A.zorv"}},
        {"single archive not an archive",
         [](FileLayerTest& t) { gamekit::WriteFileBytes(t.Game() / "Data.zorv", std::vector<uint8_t>(64, 1)); }, false,
         {"could not be read or recognized as game data", "Data.zorv"}},
    };
    for (const Case& c : cases) {
        // SetUp and TearDown are called by hand so each case starts from a fresh fixture. The Data
        // folder is made for every case except the empty one.
        SetUp();
        std::filesystem::create_directories(Game() / "Data");
        if (std::string(c.name) == "empty game folder") std::filesystem::remove(Game() / "Data");
        c.make(*this);
        EXPECT_EQ(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension), c.starts) << c.name;
        bool boxShown = testsupport::LogContains("[Error!]");
        // A message box appears exactly when start-up fails, and each expected fragment, file
        // names included, must appear in the log.
        EXPECT_EQ(boxShown, !c.starts) << c.name;
        for (const std::string& text : c.inMessage) EXPECT_TRUE(testsupport::LogContains(text)) << c.name << ": " << text;
        TearDown();
    }
}

TEST(ArchivePreload, PlanKeepsWithinTheBudget)
{
    constexpr uint64_t MIB = 1024 * 1024;
    struct Case {
        const char* name;
        std::optional<PreloadCandidate> single;
        std::vector<PreloadCandidate> perFolder;
        uint64_t budget;
        std::vector<std::string> expected;
    };
    // A single archive is chosen when it fits, but 128 MiB is refused even under a 3000 MiB
    // budget. A single archive equal to the budget falls back to the per-folder list. Per-folder
    // planning skips b, which would pass 100 MiB after a, and still takes c (60 + 30 = 90). Empty
    // files are never planned.
    const Case cases[] = {
        {"small single archive", PreloadCandidate{"S", 10 * MIB}, {}, 100 * MIB, {"S"}},
        {"single archive of 128 MiB", PreloadCandidate{"S", 128 * MIB}, {}, 3000 * MIB, {}},
        {"single archive over budget", PreloadCandidate{"S", 100 * MIB}, {{"a", MIB}}, 100 * MIB, {"a"}},
        {"per folder", std::nullopt, {{"a", 60 * MIB}, {"b", 60 * MIB}, {"c", 30 * MIB}}, 100 * MIB, {"a", "c"}},
        {"empty files skipped", std::nullopt, {{"a", 0}, {"b", MIB}}, 100 * MIB, {"b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlanArchivePreload(c.single, c.perFolder, c.budget), c.expected) << c.name;

    SetAvailableMemoryForTesting(100 * MIB);
    // 100 MiB available gives a 60 MiB budget, while 64 GiB is held to 3000 MiB. Passing nullopt
    // ends the override.
    EXPECT_EQ(PreloadBudget(), 60 * MIB);
    SetAvailableMemoryForTesting(uint64_t{64} << 30);
    EXPECT_EQ(PreloadBudget(), 3000 * MIB);
    SetAvailableMemoryForTesting(std::nullopt);
}

TEST_F(FileLayerTest, PreloadedArchivesOutliveTheirFiles)
{
    WriteArchive("Data.zorv", {ArchiveItem::Folder("BasicData", {File("Game.dat", "held")})});
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    // Start-up reads Game.dat from the file before the preload.
    EXPECT_EQ(Read("Data/BasicData/Game.dat"), "held");
    // With 100 MiB available the archive fits the budget, so it is held in memory and reads keep
    // working after its file is deleted.
    SetAvailableMemoryForTesting(uint64_t{100} << 20);
    PreloadGameArchives({ExeFolder, DataFolderName}, PreloadedArchives);
    ASSERT_EQ(PreloadedArchives, std::vector<std::string>{ExeFolder + "Data.zorv"});
    std::filesystem::remove(Game() / "Data.zorv");
    EXPECT_EQ(Read("Data/BasicData/Game.dat"), "held");
    // Releasing empties the list and leaves no archive in the cache.
    ReleasePreloadedArchives(PreloadedArchives);
    EXPECT_TRUE(PreloadedArchives.empty());
    EXPECT_EQ(CachedArchiveCount(), 0);

    // Per-folder archives, in name order, while the budget lasts.
    WriteArchive("Data/a.zorv", {File("x", "a")});
    WriteArchive("Data/B.zorv", {File("x", "b")});
    // Resetting the layer and the exe folder makes the next search see the per-folder archives
    // afresh.
    ResetFileLayer();
    SetExeFolder(ExeFolder);
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    PreloadGameArchives({ExeFolder, DataFolderName}, PreloadedArchives);
    // a.zorv comes before B.zorv, so the name order ignores case; plain byte order would put B
    // first.
    EXPECT_EQ(PreloadedArchives, (std::vector<std::string>{ExeFolder + "Data/a.zorv", ExeFolder + "Data/B.zorv"}));
    // With no memory available, nothing is preloaded.
    SetAvailableMemoryForTesting(0);
    ReleasePreloadedArchives(PreloadedArchives);
    PreloadGameArchives({ExeFolder, DataFolderName}, PreloadedArchives);
    EXPECT_TRUE(PreloadedArchives.empty());
}

TEST_F(FileLayerTest, ABrokenFileFromAnArchiveRenamesNothing)
{
    testsupport::ExitTrap trap;
    // CDataBase.dat exists both in the archive and on disk. With the archive located, a failed
    // check is reported as coming from the archive entry, so nothing is renamed and the disk file
    // stays.
    WriteArchive("Data.zorv", {ArchiveItem::Folder("BasicData", {File("CDataBase.dat", "x")})});
    Write("Data/BasicData/CDataBase.dat", "disk copy");
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    std::vector<uint8_t> body{1, 2, 3};
    uint8_t wrong = 7;
    const std::string path = ExeFolder + "Data/BasicData/CDataBase.dat";
    EXPECT_FALSE(ScrambleDataFile(body, 0, 3, 0, nullptr, 3, &wrong));
    EXPECT_THROW(ReportBrokenDataFile(path), testsupport::ProgramExit);
    EXPECT_TRUE(std::filesystem::exists(Game() / "Data/BasicData/CDataBase.dat"));
    EXPECT_FALSE(std::filesystem::exists(Game() / "Data/BasicData/CDataBase.dat.broken"));

    // From the disk, in its disk spelling.
    std::filesystem::remove(Game() / "Data.zorv");
    ResetFileLayer();
    SetExeFolder(ExeFolder);
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    // Without the archive, the lower-case path resolves to the disk file, which is renamed under
    // its own disk spelling with .broken added.
    EXPECT_THROW(ReportBrokenDataFile(ExeFolder + "data/basicdata/cdatabase.dat"), testsupport::ProgramExit);
    EXPECT_TRUE(std::filesystem::exists(Game() / "Data/BasicData/CDataBase.dat.broken"));
}
