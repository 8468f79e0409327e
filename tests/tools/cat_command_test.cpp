/*
 * Runs zorvtool's cat subcommand against temporary game folders and checks what it prints. The
 * first test shows that a data path matches with any letter case and either slash, and that a path
 * whose .. steps leave the folder fails with no output. It also shows that once Data.zorv exists
 * its packed entry is printed, while a file found only on disk is still read. The second test
 * packs an entry claiming about 1.9 GB of LZ-coded zeros beside a small one, and requires cat to
 * refuse it while staying near the small entry's memory peak.
 */
#include "files/archive/archive_key_settings.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>


using gamekit::ArchiveItem;

namespace {

using testsupport::ToolRun;

// Passes the folder with --game, so the path is resolved against that game folder; the returned
// run carries exit status, stdout, stderr and peak memory.
ToolRun Cat(const testsupport::TempFolder& game, const std::string& path)
{
    return testsupport::RunZorvtool({"cat", "--game", game.Str(), path});
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

} // namespace

TEST(CatCommand, ReadsDataPathsThroughTheFileLayer)
{
    testsupport::TempFolder game("cat");
    gamekit::WriteFileBytes(game.Path() / "data" / "basicdata" / "game.dat", Bytes("plain game"));
    EXPECT_EQ(Cat(game, "Data\\BasicData\\GAME.DAT").out, "plain game");
    // A path whose .. steps climb out of the game folder must fail with a nonzero status and print
    // nothing.
    ToolRun missing = Cat(game, "Data/../../x");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.out, "");

    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(game.Path() / "DATA.ZORV",
                            gamekit::WriteArchive({ArchiveItem::Folder("BasicData", {ArchiveItem::File("Game.dat", Bytes("packed"))})},
                                                  options));
    // The disk copy still says "plain game", so this shows the archive entry wins, and that the
    // lowercase path matches the archive's mixed-case names.
    EXPECT_EQ(Cat(game, "data/basicdata/game.dat").out, "packed");
    gamekit::WriteFileBytes(game.Path() / "data" / "basicdata" / "Only.dat", Bytes("disk"));
    // Only.dat exists only on disk, so a name missing from the archive still falls through to the
    // file layer.
    EXPECT_EQ(Cat(game, "Data/BasicData/only.dat").out, "disk");
}

TEST(CatCommand, RefusesAnEntryThatClaimsGigabytesWithoutDecodingIt)
{
    testsupport::TempFolder game("catbomb");
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    // Fits in uint32_t but is far more than a test run may allocate.
    constexpr uint32_t SIZE = 1'900'000'000;
    gamekit::WriteFileBytes(
        game.Path() / "Data.zorv",
        gamekit::WriteArchive({ArchiveItem::Folder("BasicData", {ArchiveItem::LzCoded("Game.dat", gamekit::EncodeArchiveLzZeros(SIZE), SIZE),
                                                                 ArchiveItem::File("Small.dat", Bytes("small"))})},
                              options));
    // The same archive's small entry is the measure of the run's memory.
    ToolRun small = Cat(game, "Data/BasicData/Small.dat");
    ASSERT_EQ(small.out, "small");
    ASSERT_GT(small.peakRssKb, 0);
    ToolRun run = Cat(game, "Data/BasicData/Game.dat");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cat: no data file"), std::string::npos) << run.err;
    // The limit is 64 * 1024 KiB, so the refused entry may cost at most 64 MiB over the small run
    // instead of the roughly 1.9 GB that decoding it would need.
    EXPECT_LT(run.peakRssKb, small.peakRssKb + 64 * 1024) << "a small entry took " << small.peakRssKb << " KiB";
}
