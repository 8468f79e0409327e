// Archives of about a megabyte whose entries decode to gigabytes: a read
// refuses an entry larger than its kind of file can be, by the size the
// entry claims, before a byte is decoded; an entry that fits is decoded
// once, into the buffer its reader keeps. Memory is measured in a child
// process, so the figure is the read's own.
#include "files/data_image.h"
#include "tests/files/file_layer_fixture.h"
#include "tests/support/child_process.h"

#include <functional>

using gamekit::ArchiveItem;

namespace {

// A refused read may cost this much over a child that does nothing: far
// less than the smallest entry refused (256 MiB).
constexpr long MOST_PEAK_OVER_IDLE_KB = 64 * 1024;

ArchiveItem Zeros(const std::string& name, uint64_t size)
{
    return ArchiveItem::LzCoded(name, gamekit::EncodeArchiveLzZeros(static_cast<uint32_t>(size)), size);
}

} // namespace

TEST_F(FileLayerTest, EntriesLargerThanTheirKindAreRefusedBeforeDecoding)
{
    WriteArchive("Data.zorv", {ArchiveItem::Folder("BasicData", {Zeros("Game.dat", 1'900'000'000)}),
                               ArchiveItem::Folder("Picture", {Zeros("big.png", MAX_IMAGE_FILE_BYTES + 1)}),
                               Zeros("Edge.dat", MAX_DATA_FILE_BYTES + 1)});
    ASSERT_LT(std::filesystem::file_size(Game() / "Data.zorv"), uint64_t{2} << 20) << "the fixture is small on disk";
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));

    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"Game.dat of 1.9 GB", [] { return !ReadWholeDataFile("Data/BasicData/Game.dat"); }},
        {"a data file one byte over", [] { return !ReadWholeDataFile("Data/Edge.dat"); }},
        {"a handle on it", [] { return OpenDataFile("Data/Edge.dat") == 0; }},
        {"an image beyond the renderer's largest", [] { return LoadImageFile("Data/Picture/big.png") == -1; }},
        {"a mask image", [] { return LoadMaskImage("Data/Picture/big.png") == -1; }},
    };
    const long idle = testsupport::RunInChild([] { return 0; }).peakRssKb;
    ASSERT_GT(idle, 0);
    for (const Case& c : cases) {
        testsupport::ChildRun run = testsupport::RunInChild([&] { return c.refused() ? 0 : 1; });
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_LT(run.peakRssKb - idle, MOST_PEAK_OVER_IDLE_KB) << c.what;
    }
    // Its size is known without decoding it.
    EXPECT_EQ(GetDataFileSize("Data/BasicData/Game.dat"), 1'900'000'000);
    EXPECT_EQ(OpenDataFileCount(), 0);
}

TEST_F(FileLayerTest, AnEntryThatFitsIsDecodedOnceIntoTheReadersBuffer)
{
    constexpr uint64_t SIZE = uint64_t{96} << 20;
    WriteArchive("Data.zorv", {Zeros("Map.dat", SIZE), File("small.txt", "small")});
    ASSERT_TRUE(LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension));
    const long idle = testsupport::RunInChild([] { return 0; }).peakRssKb;
    testsupport::ChildRun run = testsupport::RunInChild([] {
        auto bytes = ReadWholeDataFile("Data/Map.dat");
        if (!bytes || bytes->size() != SIZE) return 1;
        for (size_t i = 0; i < bytes->size(); i += 4096)
            if ((*bytes)[i] != 0) return 2;
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    // One copy of the contents, not a decoded one and a copy of it.
    EXPECT_LT(run.peakRssKb - idle, static_cast<long>(SIZE * 3 / 2 / 1024));
    EXPECT_EQ(Read("Data/small.txt"), "small");
}
