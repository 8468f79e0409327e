/*
 * Checks how MapData loads map files, both from in-memory images through LoadFromImage and from
 * the data folder through Load. Test files come from a fixed byte sample or from
 * gamekit::WriteMapFile applied to a MapData, sometimes scrambled with seeds and then patched to
 * damage them. A rejected image logs the corrupted-map message with the map-move error. Load
 * failures log a missing-file or no-name message with the read error, and a failed checksum ends
 * the program, which ExitTrap turns into a caught ProgramExit. The fixture resets game state
 * before and after each test because some tests point DataFolderPath at a temporary folder.
 */
#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/map_data.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/exit_trap.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"

#include "runtime/game_state.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LogContains;

// Each value is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int v : list) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Ten zero bytes followed by a fixed tail. The first test shows this loads as a 1 x 1 map with an
// empty name, three empty layers and no events.
std::vector<uint8_t> Sample()
{
    auto b = std::vector<uint8_t>(10, 0);
    auto rest = Bytes({0x5A, 0x4F, 0x52, 0x56, 0x4D, 0x00, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x65, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                       0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Headless mode is set and the log cleared on every call, so LogContains sees only this load.
bool LoadBytes(MapData& map, std::vector<uint8_t> bytes, const std::string& name = "Map001.mps")
{
    platform::SetHeadless(true);
    platform::ClearLog();
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    return map.LoadFromImage(in, name, name);
}

// X follows the id, and the default of one page is what most tests store.
MapEvent Event(int32_t id, int32_t pageCount = 1)
{
    MapEvent e;
    e.Id = id;
    e.Name = "ev" + std::to_string(id);
    e.X = id;
    e.PageCount = pageCount;
    return e;
}

std::string CorruptedText(const std::string& name)
{
    return FormatSystemMessage("エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。", name);
}

// Every test starts and ends with fresh game objects (some point the data
// folder at a temporary one).
struct MapDataTest : ::testing::Test {
    void SetUp() override { ResetGameState(ResetScope::Program); }
    void TearDown() override { ResetGameState(ResetScope::Program); }
};

} // namespace

TEST_F(MapDataTest, SampleFileAndItsDamagedFormatByte)
{
    MapData map;
    ASSERT_TRUE(LoadBytes(map, Sample()));
    EXPECT_EQ(map.Header.Width, 1);
    EXPECT_EQ(map.Header.Height, 1);
    EXPECT_EQ(map.Header.Name, "");
    ASSERT_EQ(map.Layers.size(), 3u);
    for (const auto& layer : map.Layers) EXPECT_EQ(layer[0][0], EMPTY_CHIP);
    EXPECT_TRUE(map.Events.empty());

    auto bad = Sample();
    // Index 24 is the format byte named by the test; writing 'g' there makes the load fail and log
    // both messages.
    bad[24] = 'g';
    EXPECT_FALSE(LoadBytes(map, bad));
    EXPECT_TRUE(LogContains(CorruptedText("Map001.mps")));
    EXPECT_TRUE(LogContains(GetSystemMessage("マップ移動エラー")));
}

TEST_F(MapDataTest, ScrambledMapSortsEventsAndChecksItsSum)
{
    MapData stored;
    stored.Header.Name = "Town";
    stored.Header.TilesetNumber = 2;
    stored.Header.Width = 3;
    stored.Header.Height = 2;
    stored.Reset();
    stored.Layers[1][2][1] = 42;
    stored.Layers[2][0][1] = 7;
    // Stored ids 5, 2, 9, 2 load as 2, 2, 5, 9. Stored event 1 ("first two") leads, stored event 3
    // follows with its GraphicOptions padded to three bytes, event 5 keeps its three pages, and
    // event 9, stored with PageCount 0, keeps one default page without its graphic.
    for (int id : {5, 2, 9, 2}) stored.Events.push_back(Event(id));
    stored.Events[1].Name = "first two";
    stored.Events[0].PageCount = 3;
    stored.Events[0].Pages.resize(3);
    stored.Events[0].Pages[2].GraphicFile = "third";
    stored.Events[2].PageCount = 0;
    stored.Events[2].Pages[0].GraphicFile = "not stored";
    stored.Events[3].Pages[0].GraphicOptions = {7};
    stored.Events[3].Pages[0].Commands[0].Numbers = {101, 0};

    gamekit::MapFileOptions options;
    options.seeds[0] = 11;
    options.seeds[1] = 22;
    options.seeds[2] = 33;
    options.plainMarker = false;
    auto bytes = gamekit::WriteMapFile(stored, options);

    MapData map;
    ASSERT_TRUE(LoadBytes(map, bytes));
    EXPECT_EQ(map.Header.Name, "Town");
    EXPECT_EQ(map.Header.TilesetNumber, 2);
    EXPECT_EQ(map.Layers[1][2][1], 42);
    EXPECT_EQ(map.Layers[2][0][1], 7);
    EXPECT_EQ(map.Layers[0][1][1], EMPTY_CHIP);
    std::vector<int32_t> ids;
    for (const auto& e : map.Events) ids.push_back(e.Id);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 2, 5, 9}));
    EXPECT_EQ(map.Events[0].Name, "first two");
    EXPECT_EQ(map.FindEventIndex(2), 0);
    EXPECT_EQ(map.FindEventIndex(9), 3);
    EXPECT_EQ(map.FindEventIndex(4), -1);
    ASSERT_EQ(map.Events[2].Pages.size(), 3u);
    EXPECT_EQ(map.Events[2].Pages[2].GraphicFile, "third");
    EXPECT_EQ(map.Events[2].Pages[2].Commands.back().Numbers[0], -1);
    ASSERT_EQ(map.Events[3].Pages.size(), 1u) << "PageCount 0 keeps the default page";
    EXPECT_EQ(map.Events[3].Pages[0].GraphicFile, "");
    EXPECT_EQ(map.Events[1].Pages[0].GraphicOptions, (std::vector<uint8_t>{7, 0, 0}));
    EXPECT_EQ(map.Events[1].Pages[0].Commands[0].Numbers, (std::vector<int32_t>{-1, 0}));
}

// Events come out by id, and events sharing an id in the order the file
// holds them: the map looks events up by id and the first of equal ids wins.
TEST_F(MapDataTest, EventsSortByIdKeepingTheFileOrderOfEqualIds)
{
    struct Case {
        const char* name;
        std::vector<int32_t> fileIds;
        // Each loaded event as "id:position in the file".
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"falling", {4, 3, 2, 1, 0}, {"0:4", "1:3", "2:2", "3:1", "4:0"}},
        {"rising", {0, 1, 2, 3}, {"0:0", "1:1", "2:2", "3:3"}},
        {"all equal", {7, 7, 7}, {"7:0", "7:1", "7:2"}},
        {"falling with repeats", {9, 5, 9, 5, 1, 9}, {"1:4", "5:1", "5:3", "9:0", "9:2", "9:5"}},
        {"negative and mixed", {3, -2, 3, 0, -2, 1000}, {"-2:1", "-2:4", "0:3", "3:0", "3:2", "1000:5"}},
    };
    for (const auto& c : cases) {
        MapData stored;
        for (size_t i = 0; i < c.fileIds.size(); ++i) {
            stored.Events.push_back(Event(c.fileIds[i]));
            // The name records the file position, so the expected "id:position" strings show
            // whether equal ids stayed in file order.
            stored.Events.back().Name = std::to_string(i);
        }
        MapData map;
        ASSERT_TRUE(LoadBytes(map, gamekit::WriteMapFile(stored))) << c.name;
        std::vector<std::string> loaded;
        for (const auto& e : map.Events) loaded.push_back(std::to_string(e.Id) + ":" + e.Name);
        EXPECT_EQ(loaded, c.expected) << c.name;
    }
}

TEST_F(MapDataTest, FlippedBodyByteFailsTheChecksum)
{
    // Exiting the program is turned into a thrown ProgramExit, which lets the test go on after
    // Load ends the program.
    testsupport::ExitTrap trap;
    testsupport::TempFolder folder("map");
    DataFolderPath = folder.Str();
    MapData stored;
    stored.Events.push_back(Event(1));
    gamekit::MapFileOptions options;
    options.seeds[0] = 1;
    options.plainMarker = false;
    auto bytes = gamekit::WriteMapFile(stored, options);
    // Flipping one bit of a scrambled body byte must fail the sum check on Load.
    bytes[30] ^= 0x40;
    gamekit::WriteFileBytes(folder.Path() / "Map.mps", bytes);
    // Because Map.mps.broken is already taken, the damaged file ends up as Map.mps.brokenx, and
    // the 1-byte file stays as it was.
    gamekit::WriteFileBytes(folder.Path() / "Map.mps.broken", {1});

    MapData map;
    platform::SetHeadless(true);
    platform::ClearLog();
    try {
        map.Load("Map.mps");
        ADD_FAILURE() << "a failed checksum returned";
    } catch (const testsupport::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_TRUE(LogContains(folder.Str() + "Map.mps"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Map.mps.brokenx"));
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Map.mps.broken"), 1u);
}

TEST_F(MapDataTest, MissingUnsafeAndUnnamedFiles)
{
    platform::SetHeadless(true);
    testsupport::TempFolder folder("map");
    DataFolderPath = folder.Str();
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"", GetSystemMessage("マップファイル名が設定されていないマップに移動しようとしました。")},
        {"absent.mps", FormatSystemMessage("マップファイル %s がありません", folder.Str() + "absent.mps")},
        {"../outside.mps", FormatSystemMessage("マップファイル %s がありません", folder.Str() + "../outside.mps")},
        {"a\\..\\..\\x.mps", FormatSystemMessage("マップファイル %s がありません", folder.Str() + "a\\..\\..\\x.mps")},
    };
    // A real file sits where "../outside.mps" points, so its refusal cannot be due to absence;
    // only the report differs from a missing file.
    gamekit::WriteFileBytes(folder.Path().parent_path() / "outside.mps", Sample());
    for (const auto& c : cases) {
        platform::ClearLog();
        MapData map;
        // Each name must fail and be reported as missing under the data folder path, backslash
        // climbs included. A forward-slash subfolder name still loads.
        EXPECT_FALSE(map.Load(c.name)) << c.name;
        EXPECT_TRUE(LogContains(c.expected)) << c.name;
        EXPECT_TRUE(LogContains(GetSystemMessage("読み込みエラー"))) << c.name;
    }
    std::filesystem::remove(folder.Path().parent_path() / "outside.mps");
    gamekit::WriteFileBytes(folder.Path() / "sub" / "ok.mps", Sample());
    MapData map;
    EXPECT_TRUE(map.Load("sub/ok.mps"));
}

TEST_F(MapDataTest, SizesAndCountsThatCannotBeAMap)
{
    // Builds a valid 1 x 1 file, then overwrites its width and height with the given values as two
    // int32.
    auto withSize = [](int64_t w, int64_t h, bool layers) {
        MapData m;
        m.Header.Name = "";
        m.Header.Width = 1;
        m.Header.Height = 1;
        m.Reset();
        gamekit::MapFileOptions options;
        options.storeLayers = layers;
        auto bytes = gamekit::WriteMapFile(m, options);
        // Width and height sit after the empty name and the tileset number.
        gamekit::ByteWriter patch;
        patch.I32(w).I32(h);
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + 25 + 5 + 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"2048 x 2048 without layers", withSize(2048, 2048, false), true},
        {"2048 x 2049 without layers", withSize(2048, 2049, false), false},
        {"50000 x 50000 without layers", withSize(50000, 50000, false), false},
        {"width 0", withSize(0, 5, false), false},
        {"height -1", withSize(5, -1, false), false},
        {"1 x 1 whose layers are missing", withSize(1, 2, true), false},
    };
    for (const auto& c : cases) {
        MapData map;
        EXPECT_EQ(LoadBytes(map, c.bytes), c.ok) << c.name;
        // Only rejected images must log the corrupted-map text under the default name passed by
        // LoadBytes.
        if (!c.ok) {
            EXPECT_TRUE(LogContains(CorruptedText("Map001.mps"))) << c.name;
        }
    }
}
