// Small data files whose counts claim far more than their bytes hold: each
// is refused as damaged (or read) without building what the count claims.
// Memory is measured in a child process, so the figure is the load's own.
#include "data/common_event.h"
#include "data/data_read_buffer.h"
#include "data/database.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/database_files.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a load may cost over a child that does nothing: far less than
// building what the counts claim would.
constexpr long MOST_PEAK_OVER_IDLE_KB = 200 * 1024 * testsupport::SANITIZER_MEMORY_FACTOR;

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A database whose types hold no items, each claiming `rows` rows.
gamekit::DatabaseSpec ItemlessTypes(int types, int64_t rows)
{
    gamekit::DatabaseSpec spec;
    for (int t = 0; t < types; ++t) {
        gamekit::DatabaseTypeSpec type;
        type.layout = 0;
        type.claimedRowCount = rows;
        spec.types.push_back(type);
    }
    return spec;
}

// CommonEvent.dat holding `count` real records of the smallest kind.
std::vector<uint8_t> MinimalCommonEvents(uint32_t count)
{
    gamekit::CommonEventFileOptions options;
    options.lastSection = 0x8E;
    const std::vector<uint8_t> one = gamekit::WriteCommonEventDat({CommonEventData{}}, options);
    const std::vector<uint8_t> record(one.begin() + 15, one.end() - 1);
    std::vector<uint8_t> bytes(one.begin(), one.begin() + 15);
    PutLe32(bytes, 11, count);
    for (uint32_t i = 0; i < count; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(one.back());
    return bytes;
}

int32_t LoadCommonEventBytes(std::vector<uint8_t> bytes, size_t* loaded = nullptr)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    CommonEventListType list;
    const int32_t result = LoadCommonEventsFromImage(in, list, "Data/BasicData/CommonEvent.dat");
    if (loaded) *loaded = list.size();
    return result;
}

bool LoadsDatabase(const gamekit::DatabaseSpec& spec, size_t* datSize = nullptr)
{
    auto dat = gamekit::WriteDatabaseDat(spec);
    if (datSize) *datSize = dat.size();
    Database db;
    return db.LoadFromImages(dat, gamekit::WriteDatabaseProject(spec), "BasicData/DataBase",
                             "Data/BasicData/DataBase.dat");
}

} // namespace

TEST(OversizedCounts, AreRefusedWithinBoundedMemory)
{
    platform::SetHeadless(true);
    // CommonEvent.dat of 16 MiB: the largest count its bytes pass at the
    // smallest record, and no records behind it.
    std::vector<uint8_t> commons = gamekit::WriteCommonEventDat({});
    commons.resize(size_t{16} << 20, 0);
    PutLe32(commons, 11, static_cast<uint32_t>((commons.size() - 15) / 33));
    // The same count in a ".common" file.
    std::vector<uint8_t> imported(commons.size(), 0);
    PutLe32(imported, 0, static_cast<uint32_t>(COMMON_EVENT_FILE_UTF8));
    PutLe32(imported, 4, static_cast<uint32_t>((imported.size() - 8) / 33));

    size_t databaseBytes = 0;
    const std::string damaged =
        FormatSystemMessage("データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。", "BasicData/DataBase");
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    const std::vector<uint8_t> mostCommons = MinimalCommonEvents(MAX_COMMON_EVENTS);
    const std::vector<uint8_t> tooManyCommons = MinimalCommonEvents(MAX_COMMON_EVENTS + 1);
    const Case cases[] = {
        {"CommonEvent.dat of as many minimal records as scripts can name (read)",
         [&] {
             size_t loaded = 0;
             return LoadCommonEventBytes(mostCommons, &loaded) == 1 && loaded == static_cast<size_t>(MAX_COMMON_EVENTS);
         }},
        {"CommonEvent.dat of one minimal record more", [&] { return LoadCommonEventBytes(tooManyCommons) == 0; }},
        {"CommonEvent.dat",
         [&] {
             DataReadBuffer in;
             in.LoadBytes(commons);
             CommonEventListType list;
             return LoadCommonEventsFromImage(in, list, "Data/BasicData/CommonEvent.dat") == 0;
         }},
        {"a .common file",
         [&] {
             DataReadBuffer in;
             in.LoadBytes(imported);
             CommonEventListType list;
             return ImportCommonEventsFromImage(in, list, 0) == -1 && list.size() == 1;
         }},
        {"DataBase.dat of 24 item-less types of a million rows",
         [&] {
             platform::ClearLog();
             bool loaded = LoadsDatabase(ItemlessTypes(24, 1000000), &databaseBytes);
             bool reported = false;
             for (const auto& line : platform::LogLines()) reported = reported || line.find(damaged) != std::string::npos;
             return !loaded && reported && databaseBytes < 256;
         }},
    };
    const long idle = testsupport::RunInChild([] { return 0; }).peakRssKb;
    ASSERT_GT(idle, 0);
    for (const Case& c : cases) {
        testsupport::ChildRun run = testsupport::RunInChild([&] { return c.refused() ? 0 : 1; });
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_LT(run.peakRssKb - idle, MOST_PEAK_OVER_IDLE_KB) << c.what;
    }
}

TEST(OversizedCounts, ItemlessRowsWithinTheFilesBudgetStillLoad)
{
    platform::SetHeadless(true);
    EXPECT_TRUE(LoadsDatabase(ItemlessTypes(1, 1000000)));
    EXPECT_TRUE(LoadsDatabase(ItemlessTypes(4, 250000)));
    EXPECT_FALSE(LoadsDatabase(ItemlessTypes(4, 250001)));
}
