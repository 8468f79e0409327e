// The extended variable operation (124) on the in-memory game: a 20 x 15
// map of 32-pixel tiles, characters placed by hand, and the stand-ins of
// the pictures, the sound manager and the tilemap.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "files/data_source.h"
#include "files/encoding.h"
#include "interpreter/commands_variable.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/display_state.h"
#include "picture/picture_list.h"
#include "platform/process.h"
#include "runtime/game_state.h"
#include "sound/sound_manager.h"
#include "tests/support/sound_recorder.h"
#include "tests/interpreter/harness.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/map_fixture.h"

using namespace interpreter_test;

namespace {

// V1 receives each result; V2 serves as a target or as an index.
constexpr int32_t V1 = 2000001;
constexpr int32_t V2 = 2000002;
// As the character argument of 124, -2 names the hero, and reading the hero's id gives -2 back.
constexpr int32_t HERO = -2;

enum { CHARACTER = 1, MAP_POSITION = 2, OTHER = 3, PICTURE = 4 };

// Packs the option bits, the assignment operator, the source and the value number into 124's
// second argument. For example, Flags(OTHER, 0, 1, 0x10) = 0x10 | 0x100 | 0x3000 = 0x3110.
int32_t Flags(int source, int value = 0, int assign = 0, int32_t bits = 0)
{
    return bits | (assign << 8) | (source << 12) | (value << 16);
}

struct VariablePlus : ::testing::Test {
    Harness h;

    // 32-pixel tiles at zoom 1 fit the 20 x 15 map exactly into 640 x 480. GameDataUtf8 1 selects
    // the tile numbering that MapPositions expects at version 250.
    VariablePlus()
    {
        GameMap.data = gamekit::OpenMap(20, 15);
        TileSize = 32;
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        DrawScreenZoom = 1;
        BasicGameData.GameDataUtf8 = 1;
    }

    // Runs one 124 into V1 (which holds `old` first) and returns V1.
    int32_t Read(int32_t flags, int32_t a3, int32_t a4 = 0, int32_t old = 0)
    {
        // V1 is preset so that an operator other than =, or a read that stores nothing, shows
        // against a known value.
        h.SetVar(V1, old);
        h.SetCommonEvent(1, {{124, {V1, flags, a3, a4}}});
        EXPECT_TRUE(h.RunCommonEvent(1));
        return h.Var(V1);
    }
};

TEST_F(VariablePlus, CharacterTilesWrapAroundTheMap)
{
    struct Case {
        int32_t cellX;
        int32_t tileX;
        int32_t cellOnMap;
    } cases[] = {
        {9, 4, 9}, {-2, 19, 38}, {-1, 0, 39}, {40, 0, 0}, {39, 19, 39},
    };
    for (const Case& c : cases) {
        Hero.cellX = c.cellX;
        EXPECT_EQ(Read(Flags(CHARACTER), HERO, 0), c.tileX) << c.cellX;
        EXPECT_EQ(Read(Flags(CHARACTER), HERO, 2), c.cellOnMap) << c.cellX;
    }
    // The result for -45 is only checked to land in 0..19.
    Hero.cellX = -45;
    const int32_t far = Read(Flags(CHARACTER), HERO, 0);
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 20);
    // The map is 15 tiles, or 30 cells, high, so cell 31 reads tile 0 (value 1) and cell 1 (value
    // 3).
    Hero.cellY = 31;
    EXPECT_EQ(Read(Flags(CHARACTER), HERO, 1), 0);
    EXPECT_EQ(Read(Flags(CHARACTER), HERO, 3), 1);
}

TEST_F(VariablePlus, CharacterFieldsAndMissingCharacters)
{
    Hero.direction = 4;
    Hero.heightOffset = 7;
    Hero.cellX = 4;
    Hero.cellY = 6;
    Game_Event& event = h.AddMapEvent(3, {});
    event.cellX = 10;
    event.cellY = 2;
    event.direction = 8;
    event.page.Trigger = 3;
    event.trigger = 3;
    // Value 14 reads option byte 1 (6) and value 15 reads byte 2 (7).
    event.page.GraphicOptions = {5, 6, 7};
    struct Case {
        const char* name;
        int32_t who;
        int32_t n;
        int32_t value;
    } cases[] = {
        {"hero direction", HERO, 5, 4},
        {"hero height", HERO, 4, 7},
        {"hero id", HERO, 10, -2},
        {"hero page", HERO, 12, 0},
        {"hero trigger", HERO, 13, 0},
        {"hero option byte", HERO, 14, 0},
        {"hero on screen", HERO, 11, 1},
        {"hero has no sprite", HERO, 18, 0},
        {"event direction", 3, 5, 8},
        {"event id", 3, 10, 3},
        {"event page", 3, 12, 1},
        {"event trigger", 3, 13, 3},
        {"event option byte 1", 3, 14, 6},
        {"event option byte 2", 3, 15, 7},
        {"value 23 and above", 3, 23, 0},
        {"a missing event", 99, 5, -1},
        {"a missing follower", -8, 5, -1},
    };
    // A missing event or follower reads -1. The hero reads 0 for page, trigger and option bytes.
    for (const Case& c : cases) EXPECT_EQ(Read(Flags(CHARACTER), c.who, c.n), c.value) << c.name;

    // An event without an active page: trigger -1 from data version 230.
    event.erased = 1;
    // The page reads 0 in either version; at version 229 the trigger reads 0.
    event.Refresh();
    EXPECT_EQ(Read(Flags(CHARACTER), 3, 13), -1);
    EXPECT_EQ(Read(Flags(CHARACTER), 3, 12), 0);
    h.SetDataVersion(229);
    EXPECT_EQ(Read(Flags(CHARACTER), 3, 13), 0);
}

TEST_F(VariablePlus, AMapWithoutWidthReadsZeroWithoutDividing)
{
    // With width and height 0, every character position value reads 0 over the preset 55. Value 13
    // (the event under the mouse) reads -1, and value 15 reads 0; on the 20-wide map value 15
    // reads 20.
    GameMap.data.Header.Width = 0;
    GameMap.data.Header.Height = 0;
    Hero.cellX = 9;
    for (int32_t n : {0, 1, 2, 3, 6, 7, 11}) EXPECT_EQ(Read(Flags(CHARACTER), HERO, n, 55), 0) << n;
    EXPECT_EQ(Read(Flags(OTHER), 13, 0, 55), -1);
    EXPECT_EQ(Read(Flags(OTHER), 15, 0, 55), 0);
}

// The value read is picture 1's width (value 2), set per case.
TEST_F(VariablePlus, AssignmentOperatorsAndLimits)
{
    // Picture 1 is added so that value 2 of source PICTURE reads its width, which each case sets
    // through v.
    Pictures.pictures.emplace_back().id = 1;
    int32_t& v = Pictures.pictures.back().width;
    struct Case {
        const char* name;
        int assign;
        int32_t bits;
        int32_t old;
        int32_t v;
        int32_t stored;
    } cases[] = {
        {"=", 0, 0, 9, 5000, 5000},
        {"+", 1, 0, 9, 5000, 5009},
        {"-", 2, 0, 9, 5000, -4991},
        {"x", 3, 0, 5000, 5000, 25000000},
        {"x, limited to 999,999", 3, 1, 5000, 5000, 999999},
        {"x, limited to 2,000,000,000", 3, 0, 2000000000, 5000, 2000000000},
        {"/", 4, 0, 10001, 5000, 2},
        {"/ 0 counts as / 1", 4, 0, 77, 0, 77},
        {"mod", 5, 0, 10001, 5000, 1},
        {"mod 0", 5, 0, 77, 0, 0},
        {"max", 6, 0, 9, 5000, 5000},
        {"min", 7, 0, 9, 5000, 9},
        {"abs", 8, 0, 9, -5000, 5000},
        {"abs, limited", 8, 1, 9, -5000000, 999999},
        {"operator 9 stores nothing", 9, 0, 9, 5000, 9},
        {"operator 15 stores nothing", 15, 0, 9, 5000, 9},
    };
    // Option bit 1 lowers the bound from 2,000,000,000 to 999,999. Division by 0 divides by 1, mod
    // 0 stores 0, and operators 9 and 15 leave the old 9. For example, x with 2,000,000,000 and
    // 5000 clamps to 2,000,000,000.
    for (const Case& c : cases) {
        v = c.v;
        EXPECT_EQ(Read(Flags(PICTURE, 0, c.assign, c.bits), 1, 2, c.old), c.stored) << c.name;
    }
    // INT_MIN / -1 leaves 32 bits: the bound instead of a wrap.
    v = -1;
    EXPECT_EQ(Read(Flags(PICTURE, 0, 4), 1, 2, INT_MIN), 2000000000);
    // INT_MIN mod -1 stores 0.
    EXPECT_EQ(Read(Flags(PICTURE, 0, 5), 1, 2, INT_MIN), 0);
    // Sources 0 and 5 and above store nothing.
    EXPECT_EQ(Read(Flags(5), 1, 0, 31), 31);
    EXPECT_EQ(Read(Flags(0), 1, 0, 31), 31);
}

TEST_F(VariablePlus, AnIndirectTargetNamesTheVariableByValue)
{
    // Bit 0x10 makes the target the variable whose number V2 holds. Variable 7 (2000007), holding
    // 3, gets + value 16, the map height 15, giving 18; V2 keeps 7.
    h.SetVar(V2, 7);  // normal variable 7
    h.SetVar(2000007, 3);
    h.SetCommonEvent(1, {{124, {V2, Flags(OTHER, 0, 1, 0x10), 16}}});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(h.Var(2000007), 18);
    EXPECT_EQ(h.Var(V2), 7);
}

TEST_F(VariablePlus, WhatTheMainInterpreterRuns)
{
    // Read from a parallel common event while the main interpreter idles.
    h.SetCommonEvent(2, {{124, {V1, Flags(OTHER), 18}}, {124, {V2, Flags(OTHER), 19}}});
    // A parallel common event reads -1 for both 18 and 19 while the main interpreter runs nothing.
    h.AddParallelCommonEvent(2);
    h.RunFrame();
    EXPECT_EQ(h.Var(V1), -1);
    EXPECT_EQ(h.Var(V2), -1);
    GameMap.parallelCommonEvents.clear();

    // Common event 1 calls common event 12 through 210 with 500012. Inside it, 18 reads 500012 and
    // 19 reads 2.
    h.SetCommonEvent(12, {{121, {2000009, 0, 0, 0}}, {124, {V1, Flags(OTHER), 18}}, {124, {V2, Flags(OTHER), 19}}});
    h.SetCommonEvent(1, {{210, {500012, 0}}});
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(h.Var(V1), 500012);
    EXPECT_EQ(h.Var(V2), 2);

    h.AddMapEvent(4, {{124, {V1, Flags(OTHER), 18}}, {124, {V2, Flags(OTHER), 14}}});
    // The main interpreter runs page 0 of map event 4, where 18 and 14 both read 4.
    h.Main().StartMapEventPage(GameMap.mapId, 4, 0);
    h.RunFrame();
    EXPECT_EQ(h.Var(V1), 4);
    EXPECT_EQ(h.Var(V2), 4);
}

TEST_F(VariablePlus, OtherValues)
{
    // Value 0 is the current map id, or the booked map 6 while a transfer is pending.
    Display.TransferRequested = 0;
    EXPECT_EQ(Read(Flags(OTHER), 0), GameMap.mapId);
    Display.TransferRequested = 1;
    Display.TransferMapId = 6;
    EXPECT_EQ(Read(Flags(OTHER), 0), 6);
    Display.TransferRequested = 0;

    // Before the sound setup below, value 1 reads -1.
    EXPECT_EQ(Read(Flags(OTHER), 1), -1);
    testsupport::SoundRecorder recorder;
    if (SystemDatabase.typeData.size() < 3) SystemDatabase.typeData.resize(3);
    SystemDatabase.typeData[1].rows.resize(3);
    SystemDatabase.typeData[2].rows.resize(3);
    // Both lists have three rows. The BGM index 2 is below that, but the BGS index 3 is not, so
    // value 2 reads -1.
    SystemState.currentBgmIndex = 2;
    SystemState.currentBgsIndex = 3;
    MainSoundManager.currentBgmHandle = 11;
    MainSoundManager.currentBgsHandle = 12;
    // The recorder answers per handle, 11 for the BGM and 12 for the BGS. Values 3 and 5 give the
    // BGM's position and length; values 4 and 6 give the BGS's.
    testsupport::SoundRecorder::PositionMs() = {{11, 1500}, {12, 700}};
    testsupport::SoundRecorder::LengthMs() = {{11, 9000}, {12, 800}};
    EXPECT_EQ(Read(Flags(OTHER), 1), 2);
    EXPECT_EQ(Read(Flags(OTHER), 2), -1);  // not below the number of entries
    EXPECT_EQ(Read(Flags(OTHER), 3), 1500);
    EXPECT_EQ(Read(Flags(OTHER), 5), 9000);
    EXPECT_EQ(Read(Flags(OTHER), 4), 700);
    EXPECT_EQ(Read(Flags(OTHER), 6), 800);
    // MIDI music without the MIDI library reads as no music.
    MainSoundManager.currentBgmIsMidi = true;
    MidiLibraryLoaded = 0;
    // The old value 5 is overwritten with 0, not kept.
    EXPECT_EQ(Read(Flags(OTHER), 3, 0, 5), 0);
    EXPECT_EQ(Read(Flags(OTHER), 5, 0, 5), 0);

    // With buttons held {1,1,0} and clicked {0,1,0}, values 7, 8 and 9 read 1, 2 and 0. Values 20
    // and 21 give the mouse position, 15 and 16 the map's 20 x 15, 17 reads 1, and 26 and 27 read
    // 0.
    Input.MouseHeld = {1, 1, 0};
    Input.MouseClicked = {0, 1, 0};
    Input.MouseX = 40;
    Input.MouseY = 70;
    EXPECT_EQ(Read(Flags(OTHER), 7), 1);
    EXPECT_EQ(Read(Flags(OTHER), 8), 2);
    EXPECT_EQ(Read(Flags(OTHER), 9), 0);
    EXPECT_EQ(Read(Flags(OTHER), 20), 40);
    EXPECT_EQ(Read(Flags(OTHER), 21), 70);
    EXPECT_EQ(Read(Flags(OTHER), 15), 20);
    EXPECT_EQ(Read(Flags(OTHER), 16), 15);
    EXPECT_EQ(Read(Flags(OTHER), 17), 1);
    EXPECT_EQ(Read(Flags(OTHER), 26), 0);
    EXPECT_EQ(Read(Flags(OTHER), 27, 0, 5), 0);

    // The event under the mouse: the smallest id whose tile holds the point.
    Game_Event& a = h.AddMapEvent(9, {});
    // Events 9 and 5 share one real position. At mouse y 84 both contain the point, and the
    // smaller id 5 is read.
    a.realX = 32 * 4;
    a.realY = 64 * 4;
    Game_Event& b = h.AddMapEvent(5, {});
    b.realX = 32 * 4;
    b.realY = 64 * 4;
    Input.MouseY = 64 + 20;
    EXPECT_EQ(Read(Flags(OTHER), 13), 5);
    Input.MouseY = 64 + 8;  // upper half of the tile: a short event misses it
    EXPECT_EQ(Read(Flags(OTHER), 13), -1);
    // With a tall collision, event 9 also takes the upper half, where short event 5 still misses,
    // so 9 is read.
    a.tallCollision = 1;
    EXPECT_EQ(Read(Flags(OTHER), 13), 9);

    // Value 24 maps GameLanguage % 100 through the table. 105 reads as 5 and gives 2. 9 falls
    // outside the table, and so does -1, because in C++ -1 % 100 is -1; both read -1.
    for (int language : {0, 2, 6, 7, 9, -1, 105}) {
        const int saved = GameLanguage;
        GameLanguage = language;
        const int32_t table[] = {1, 1, 6, 5, 4, 2, 3};
        const int i = language % 100;
        EXPECT_EQ(Read(Flags(OTHER), 24), i >= 0 && i < 7 ? table[i] : -1) << language;
        GameLanguage = saved;
    }
}

TEST_F(VariablePlus, MemoryFigures)
{
    // VmRSS is given in kB, and shifting by 10 gives MB; value 22 must be within 4 MB of it.
    std::ifstream status("/proc/self/status");
    std::string line;
    int rss = -1;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) rss = static_cast<int>(std::stoll(line.substr(6)) >> 10);
    ASSERT_GT(rss, 0);
    EXPECT_NEAR(Read(Flags(OTHER), 22), rss, 4);

    EXPECT_GT(Read(Flags(OTHER), 23), 0);
    // Value 23 reads available memory in MB, so 1234 << 20 bytes reads 1234. Passing nullopt puts
    // the real figure back.
    SetAvailableMemoryForTesting(uint64_t{1234} << 20);
    EXPECT_EQ(Read(Flags(OTHER), 23), 1234);
    SetAvailableMemoryForTesting(std::nullopt);

    // An empty proc folder as the root leaves no status to read, so value 22 reads -1 over the old
    // 5.
    testsupport::TempFolder proc("proc");
    platform::SetProcRootForTesting(proc.Str());
    EXPECT_EQ(Read(Flags(OTHER), 22, 0, 5), -1);
    platform::SetProcRootForTesting("");
}

TEST_F(VariablePlus, Pictures)
{
    Game_ScreenPicture picture;
    picture.id = 4;
    picture.width = 120;
    Pictures.pictures.push_back(picture);
    EXPECT_EQ(Read(Flags(PICTURE), 4, 2), 120);
    h.SetVar(V2, 4);
    // The picture number may also come through a variable; here V2 holds 4.
    EXPECT_EQ(Read(Flags(PICTURE), V2, 2), 120);
    // A missing picture reads -1 for value 2 but 0 for value 9, both over an old 8.
    EXPECT_EQ(Read(Flags(PICTURE), 5, 2, 8), -1);
    EXPECT_EQ(Read(Flags(PICTURE), 5, 9, 8), 0);
}

TEST_F(VariablePlus, MapPositions)
{
    auto put = [](int layer, int x, int y, int32_t chip) {
        GameMap.data.Layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][static_cast<size_t>(y)] = chip;
    };
    // Layer 1 at (3, 2) holds chip 8 (tile id 40); layer 2 autotile 5 (id 4).
    put(1, 3, 2, 8);
    put(2, 4, 2, 5 * 100000);
    GameMap.tileTags.assign(64, 0);
    GameMap.tileTags[40] = 6;
    GameMap.tileFlags.assign(64, 0);
    // Tile 40 gets tag 6 and flags 0x90. Value 18 packs those flags as 17.
    GameMap.tileFlags[40] = 0x10 | 0x80;
    // Event 7 stands at cell 6, 4, which is tile 3, 2, so value 1 finds it by tile and by cell.
    h.AddMapEvent(7, {}).cellX = 6;
    GameMap.events.back().cellY = 4;
    struct Case {
        const char* name;
        int value;
        int32_t x, y;
        bool cells;
        int32_t stored;
    } cases[] = {
        {"layer 1 id", 6, 3, 2, false, 40},
        {"layer 1 id by cell", 6, 7, 5, true, 40},
        {"highest layer id", 4, 3, 2, false, 40},
        {"highest layer id, autotile", 4, 4, 2, false, 4},
        {"empty layer 2", 7, 3, 2, false, 0},
        {"tile tag of layer 1", 9, 3, 2, false, 6},
        {"packed flags of layer 1", 18, 3, 2, false, 1 | 16},
        {"event on the tile", 1, 3, 2, false, 7},
        {"event on the cell", 1, 6, 4, true, 7},
        {"no event on the cell", 1, 7, 4, true, -1},
        {"autotile query without a tilemap", 11, 4, 2, false, -1},
        {"value 20", 20, 3, 2, false, 0},
    };
    // Option bit 0x20 makes x, y cells; cell 7, 5 is tile 3, 2 as well.
    for (const Case& c : cases)
        EXPECT_EQ(Read(Flags(MAP_POSITION, c.value, 0, c.cells ? 0x20 : 0), c.x, c.y), c.stored) << c.name;

    // Old games number tiles the old way.
    BasicGameData.GameDataUtf8 = 1;
    h.SetDataVersion(229);
    // At version 229, value 5 on layer 0 reads -1 for tile ids 16 and 31 but 15 for id 15, and
    // layer 1's chip 8 reads 24 instead of 40.
    put(0, 5, 5, -16);  // tile id 16
    EXPECT_EQ(Read(Flags(MAP_POSITION, 5), 5, 5), -1);
    EXPECT_EQ(Read(Flags(MAP_POSITION, 6), 3, 2), 24);
    put(0, 5, 5, -1);  // tile id 31
    EXPECT_EQ(Read(Flags(MAP_POSITION, 5), 5, 5), -1);
    put(0, 5, 5, -17);  // tile id 15
    EXPECT_EQ(Read(Flags(MAP_POSITION, 5), 5, 5), 15);
    // Back at version 250 the chip reads 40, until setting GameDataUtf8 to 0 brings back 24.
    h.SetDataVersion(250);
    EXPECT_EQ(Read(Flags(MAP_POSITION, 6), 3, 2), 40);
    BasicGameData.GameDataUtf8 = 0;  // the compatibility switch off
    EXPECT_EQ(Read(Flags(MAP_POSITION, 6), 3, 2), 24);
}

// Reads outside the map in test play report once a run; the reads still
// happen.
TEST_F(VariablePlus, APositionOutsideTheMapIsReportedOnce)
{
    const std::string line1 =
        "【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)";
    struct Case {
        const char* name;
        bool testPlay;
        int version;
        int stopFlags;
        size_t reports;
    } cases[] = {
        {"test play", true, 250, 0, 1},
        {"stop file present", true, 250, 1, 0},
        {"not test play", false, 250, 0, 0},
        {"data version 229", true, 229, 0, 0},
    };
    for (const Case& c : cases) {
        h.reports.clear();
        h.SetTestPlay(c.testPlay);
        h.SetDataVersion(c.version);
        // A report needs test play, no stop flags and data version 250. In the 229 case the
        // pending flag is still spent, but nothing is shown.
        PosErrorStopFlags = c.stopFlags;
        PositionErrorReportPending = 1;
        h.SetVar(V1, -99);
        h.SetVar(V2, -99);
        // x -1 and x 25 both lie outside the 20-wide map. Only the first read is reported, with
        // its position and the map size.
        h.SetCommonEvent(1, {{124, {V1, Flags(MAP_POSITION, 5), -1, 3}},
                             {124, {V2, Flags(MAP_POSITION, 5), 25, 3}}});
        ASSERT_TRUE(h.RunCommonEvent(1)) << c.name;
        // Both reads still happen, on the wrapped cells of the floor.
        EXPECT_GT(h.Var(V1), 0) << c.name;
        EXPECT_EQ(h.Var(V2), h.Var(V1)) << c.name;
        ASSERT_EQ(h.Errors().size(), c.reports) << c.name;
        if (c.reports) {
            EXPECT_EQ(h.Errors()[0].line1, line1);
            EXPECT_EQ(h.Errors()[0].line2, "指定した位置 X -1 Y 3  （マップ限界 X 20  Y 15）");
            EXPECT_FALSE(h.Errors()[0].line3.empty());
        }
        // The flag is spent once a report was due, shown or not.
        EXPECT_EQ(PositionErrorReportPending, c.testPlay && c.stopFlags == 0 ? 0 : 1) << c.name;
    }
    // A later run in the same program shows none.
    PosErrorStopFlags = 0;
    h.SetTestPlay(true);
    h.SetDataVersion(250);
    // With PositionErrorReportPending at 0, nothing more is shown in this run.
    PositionErrorReportPending = 0;
    h.reports.clear();
    ASSERT_TRUE(h.RunCommonEvent(1));
    EXPECT_TRUE(h.Errors().empty());
    // Nor after a return to the title.
    ResetGameState(ResetScope::Title);
    // ResetGameState(Title) does not make the report pending again.
    EXPECT_EQ(PositionErrorReportPending, 0);
}

} // namespace
