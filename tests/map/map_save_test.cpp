// The map's block of a save file and the reload of its layers from the
// map file, against the format's own writer.
#include <gtest/gtest.h>

#include "core/startup.h"
#include "data/save_buffer.h"
#include "data/tile_set.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "tests/map/map_test_support.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/save_world_blocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const Game_Map& map, int32_t option = 0)
{
    SaveBuffer out;
    out.BeginMeasure();
    map.WriteSave(out, option);
    out.BeginWrite();
    map.WriteSave(out, option);
    return out.Data;
}

SaveBuffer Reading(Bytes bytes, int16_t version)
{
    SaveBuffer in;
    in.LoadForRead(std::move(bytes));
    in.Version = version;
    in.Utf8 = 1;
    return in;
}

const char* const WARNING =
    "【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！|"
    "安全のため、この後、マップを再移動するなどして、マップの再読み込みを行ってください。|"
    "このままイベントを起動させると、IDズレや強制終了エラーが発生する可能性があります";

// Map 1 is a 12 x 10 file with three events on the fixture tileset.
class MapSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map_test::StartWithMap(gamekit::OpenMap(4, 4));
        TileSize = 32;
        MessageLanguage = 0;
        WriteMap(12, 10);
        DataFolderPath = game.Str() + "Data/";
        ASSERT_EQ(TileSetList.Load(), 1);
        gamekit::SetMapSettings(1, "MapData/One.mps");
        platform::ClearLog();
    }

    void WriteMap(int32_t w, int32_t h)
    {
        MapData map = gamekit::OpenMap(w, h);
        for (int32_t id : {0, 1, 2}) {
            MapEvent e = gamekit::MakeMapEvent(id, id + 1, 2, {gamekit::MakePage(0, {gamekit::Cmd(121, {1, 2, 3, 0})})});
            map.Events.push_back(e);
        }
        map.Layers[1][3][4] = 7;
        gamekit::WriteMapFiles(game.Path(), "One.mps", map, gamekit::FixtureTileSet());
    }

    // A block for map 1 with `events` plain records and the given layers.
    static gamekit::SaveMap Stored(int32_t events, int32_t w = 12, int32_t h = 10, bool layers = true)
    {
        gamekit::SaveMap m;
        m.mapId = 1;
        m.displayX = 128;
        m.displayY = 64;
        m.width = w;
        m.height = h;
        if (layers) {
            m.layers.assign(3, std::vector<int32_t>(static_cast<size_t>(w * h), 100000));
            if (w * h > 5) m.layers[0][5] = 9;
        }
        m.tilesetImageName = "MapChip/fixture.png";
        m.tileFlags.assign(48, 1);
        for (int32_t i = 0; i < events; ++i) {
            gamekit::SaveCharacter c;
            c.id = i;
            c.cellX = 2 * i;
            c.cellY = 6;
            m.events.push_back(c);
        }
        m.spareList = {5};
        return m;
    }

    testsupport::TempFolder game{"mapsave"};
};

TEST_F(MapSaveTest, RoundTripGivesTheSameBytes)
{
    GameMap.Setup(1);
    ASSERT_EQ(GameMap.events.size(), 3u);
    GameMap.data.Layers[0][2][3] = 304444;
    GameMap.displayX = 96;
    GameMap.zoomTarget = 150;
    GameMap.zoomRemaining = 4;
    GameMap.spareList = {1, 2};
    GameMap.events[0].SetMoveRoute(gamekit::MakeRoute({gamekit::RouteStep(1), gamekit::RouteStep(1)}));
    GameMap.events[0].routeIndex = 1;
    GameMap.events[1].erased = 1;
    GameMap.events[2].pixelOffsetX = 3;
    GameMap.events[2].pixelOffsetY = -2;
    GameMap.events[2].realX = GameMap.events[2].RestX();
    const Bytes bytes = Written(GameMap);

    Game_Map read;
    SaveBuffer in = Reading(bytes, 138);
    ASSERT_TRUE(read.ReadSave(in, false));
    EXPECT_EQ(in.Position, in.Size);
    EXPECT_EQ(Written(read), bytes);
    EXPECT_EQ(read.mapId, 1);
    EXPECT_EQ(read.displayX, 96);
    EXPECT_EQ(read.GetWidth(), 12);
    EXPECT_EQ(read.data.Layers[0][2][3], 304444);
    EXPECT_EQ(read.data.Layers[1][3][4], 7);
    EXPECT_EQ(read.zoomTarget, 150);
    EXPECT_EQ(read.spareList, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].forcedRouteActive, 1);
    EXPECT_EQ(read.events[0].route.Commands.size(), 2u);
    EXPECT_EQ(read.events[1].erased, 1);
    EXPECT_EQ(read.events[2].realX, GameMap.events[2].realX);
    // The page-dependent parts are not saved: they come back with a
    // refresh on the running map.
    EXPECT_EQ(read.events[0].pageIndex, -1);
    EXPECT_EQ(read.animationCounter, 0);
    EXPECT_EQ(read.scrollSpeedX, 4);
    // With the map-tiles option the layers are one -1.
    const Bytes fromFile = Written(GameMap, 1);
    EXPECT_EQ(fromFile.size(), bytes.size() - 3 * 12 * 10 * 4 + 4);
    EXPECT_EQ(Bytes(fromFile.begin() + 20, fromFile.begin() + 24), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(MapSaveTest, SetUpPutsTheBlockOverTheEnteredMap)
{
    Display.ReloadMapLayersAfterLoad = 1;
    SaveBuffer in = Reading(gamekit::SaveMapBlock(Stored(2), 138, true, 932), 138);
    ASSERT_TRUE(GameMap.ReadSave(in, true));
    EXPECT_EQ(in.Position, in.Size);
    EXPECT_EQ(GameMap.mapId, 1);
    EXPECT_EQ(GameMap.displayX, 128);
    EXPECT_EQ(GameMap.data.Layers[0][0][5], 9);
    EXPECT_EQ(Display.ReloadMapLayersAfterLoad, 0);
    EXPECT_EQ(GameMap.tileFlags, std::vector<int32_t>(48, 1));
    // More events than saved: the third keeps its set-up state.
    ASSERT_EQ(GameMap.events.size(), 3u);
    EXPECT_EQ(GameMap.events[1].cellX, 2);
    EXPECT_EQ(GameMap.events[2].cellX, 6);
    EXPECT_EQ(GameMap.events[2].pageIndex, 0);
    EXPECT_TRUE(map_test::TakeReports().empty());
}

TEST_F(MapSaveTest, FewerEventsThanSaved)
{
    SaveBuffer in = Reading(gamekit::SaveMapBlock(Stored(5), 138, true, 932), 138);
    ASSERT_TRUE(GameMap.ReadSave(in, true));
    ASSERT_EQ(GameMap.events.size(), 5u);
    EXPECT_EQ(GameMap.events[4].cellX, 8);
    EXPECT_EQ(map_test::TakeReports(), (std::vector<std::string>{WARNING}));

    // A slot's map: no set-up, default events made for the records, no
    // warning and no shared flag.
    Display.ReloadMapLayersAfterLoad = 0;
    Game_Map slot;
    slot.Clear();
    SaveBuffer again = Reading(gamekit::SaveMapBlock(Stored(5, 12, 10, false), 138, true, 932), 138);
    ASSERT_TRUE(slot.ReadSave(again, false));
    EXPECT_EQ(slot.events.size(), 5u);
    EXPECT_EQ(slot.events[3].id, 3);
    EXPECT_TRUE(map_test::TakeReports().empty());
    EXPECT_EQ(Display.ReloadMapLayersAfterLoad, 0);
}

TEST_F(MapSaveTest, LayersFromTheFile)
{
    // Version 104 holds no size and no layers: the entered map's stay, the
    // flag is left as it was.
    Display.ReloadMapLayersAfterLoad = 1;
    SaveBuffer old = Reading(gamekit::SaveMapBlock(Stored(3), 104, true, 932), 104);
    ASSERT_TRUE(GameMap.ReadSave(old, true));
    EXPECT_EQ(old.Position, old.Size);
    EXPECT_EQ(GameMap.data.Layers[1][3][4], 7);
    EXPECT_EQ(Display.ReloadMapLayersAfterLoad, 1);

    // A -1 block over a map file resized since: empty layers of the saved
    // size until the reload takes the file's layers with their size.
    Display.ReloadMapLayersAfterLoad = 0;
    SaveBuffer in = Reading(gamekit::SaveMapBlock(Stored(3, 8, 6, false), 138, true, 932), 138);
    ASSERT_TRUE(GameMap.ReadSave(in, true));
    EXPECT_EQ(Display.ReloadMapLayersAfterLoad, 1);
    EXPECT_EQ(GameMap.GetWidth(), 8);
    ASSERT_EQ(GameMap.data.Layers.size(), 3u);
    EXPECT_EQ(GameMap.data.Layers[1].Chips(), std::vector<int32_t>(48, 0));
    WriteMap(14, 11);
    GameMap.displayX = 100;
    GameMap.ReloadLayers(1);
    EXPECT_EQ(GameMap.GetWidth(), 14);
    EXPECT_EQ(GameMap.GetHeight(), 11);
    EXPECT_EQ(GameMap.data.Layers[1].Width(), 14);
    EXPECT_EQ(GameMap.data.Layers[1][3][4], 7);
    EXPECT_EQ(GameMap.displayX, 100);
    EXPECT_EQ(GameMap.events.size(), 3u);
    EXPECT_EQ(GameMap.GetTileId(2 * 13, 2 * 10, 0), 32);

    // A map file that cannot be read ends the game.
    gamekit::SetMapSettings(1, "MapData/Missing.mps");
    Display.SceneState = 1;
    GameMap.ReloadLayers(1);
    EXPECT_EQ(Display.SceneState, -1);
    EXPECT_TRUE(TakeMapFailureExit());
}

// As a load applies it: the block over the entered map, then the restart
// set-up's reload when the block asked for it.
TEST_F(MapSaveTest, ChangedCellsAndTheMapTilesOption)
{
    for (const auto& [option, kept] : {std::pair{0, true}, {1, false}}) {
        GameMap.Setup(1);
        GameMap.data.Layers[0][5][5] = 304'444;
        SaveBuffer in = Reading(Written(GameMap, option), 138);
        Display.ReloadMapLayersAfterLoad = 0;
        ASSERT_TRUE(GameMap.ReadSave(in, true)) << option;
        if (Display.ReloadMapLayersAfterLoad) {
            Display.ReloadMapLayersAfterLoad = 0;
            GameMap.ReloadLayers(GameMap.mapId);
        }
        EXPECT_EQ(GameMap.data.Layers[0][5][5], kept ? 304'444 : 0) << option;
        EXPECT_EQ(GameMap.data.Layers[1][3][4], 7) << option;
    }
}

TEST_F(MapSaveTest, OlderTileFlagLayouts)
{
    // Before 138, 16 autotile slots: 16 zero flags come in at 16.
    gamekit::SaveMap m = Stored(0);
    m.tileFlags.clear();
    for (int32_t i = 0; i < 40; ++i) m.tileFlags.push_back(i + 1);
    Game_Map read;
    SaveBuffer in = Reading(gamekit::SaveMapBlock(m, 137, true, 932), 137);
    ASSERT_TRUE(read.ReadSave(in, false));
    ASSERT_EQ(read.tileFlags.size(), 56u);
    EXPECT_EQ(read.tileFlags[15], 16);
    for (size_t i = 16; i < 32; ++i) EXPECT_EQ(read.tileFlags[i], 0) << i;
    EXPECT_EQ(read.tileFlags[32], 17);
    EXPECT_EQ(read.tileFlags[55], 40);
    // 15 autotile names from 115 on; the others keep theirs.
    m.autotileImageNames.assign(31, "auto.png");
    Game_Map named;
    named.autotileImageNames.fill("kept.png");
    SaveBuffer names = Reading(gamekit::SaveMapBlock(m, 120, true, 932), 120);
    ASSERT_TRUE(named.ReadSave(names, false));
    EXPECT_EQ(names.Position, names.Size);
    EXPECT_EQ(named.autotileImageNames[14], "auto.png");
    EXPECT_EQ(named.autotileImageNames[15], "kept.png");

    // Version 99: bytes replace the low 8 bits. With no tileset to take
    // flags from, they stay.
    TileSetList.clear();
    m.tileFlags = {0x21, 0x7F};
    Game_Map bytes;
    bytes.tileFlags = {0x1200, 0x3400, 0x5600};
    SaveBuffer old = Reading(gamekit::SaveMapBlock(m, 99, true, 932), 99);
    ASSERT_TRUE(bytes.ReadSave(old, false));
    EXPECT_EQ(old.Position, old.Size);
    EXPECT_EQ(bytes.tileFlags, (std::vector<int32_t>{0x1221, 0x347F}));
    // Before 115 the map's tileset gives its flags again.
    ASSERT_EQ(TileSetList.Load(), 1);
    Game_Map retiled;
    SaveBuffer v114 = Reading(gamekit::SaveMapBlock(m, 114, true, 932), 114);
    ASSERT_TRUE(retiled.ReadSave(v114, false));
    EXPECT_EQ(retiled.tileFlags, gamekit::FixtureTileSet().TileFlags);
}

void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(MapSaveTest, BadBlocks)
{
    const gamekit::SaveMap m = Stored(2, 3, 2);
    const Bytes block = gamekit::SaveMapBlock(m, 138, true, 932);
    for (size_t n = 0; n < block.size(); ++n) {
        Game_Map read;
        SaveBuffer in = Reading(Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n)), 138);
        EXPECT_FALSE(read.ReadSave(in, false)) << n;
        EXPECT_EQ(in.Overrun, 1) << n;
    }
    // Where each count sits.
    const size_t w = 12, h = 16;
    const size_t names = 20 + 3 * 3 * 2 * 4;
    const size_t flags = names + (4 + m.tilesetImageName.size() + 1) + 31 * 5;
    const size_t events = flags + 4 + 48 * 4;
    const size_t spare = block.size() - 4 - 4;
    ASSERT_EQ(block[flags], 48);
    ASSERT_EQ(block[events], 2);
    ASSERT_EQ(block[spare], 1);
    for (size_t at : {w, h, names, flags, events, spare}) {
        for (int32_t count : {0x7FFFFFFF, -1, 0x10000}) {
            Bytes bad = block;
            PutI32(bad, at, count);
            Game_Map read;
            SaveBuffer in = Reading(bad, 138);
            EXPECT_FALSE(read.ReadSave(in, false)) << at << " " << count;
            EXPECT_EQ(in.Overrun, 1) << at << " " << count;
            EXPECT_LE(read.tileFlags.size(), 48u);
            EXPECT_LE(read.events.size(), 2u);
            EXPECT_LE(read.spareList.size(), 1u);
        }
    }
}

// A side of 0 holds 3 x W x H = no chips: the block is only as long as
// its fields, and the map read from it is empty along that side.
TEST_F(MapSaveTest, ASideOfZeroHoldsNoChips)
{
    struct Case {
        int32_t w, h;
        bool layers;
    } cases[] = {{0, 0, true}, {0, 3, true}, {3, 0, true}, {0, 3, false}};
    for (const Case& c : cases) {
        const Bytes block = gamekit::SaveMapBlock(Stored(2, c.w, c.h, c.layers), 138, true, 932);
        for (bool setUp : {false, true}) {
            Game_Map cached;
            Game_Map& read = setUp ? GameMap : cached;
            SaveBuffer in = Reading(block, 138);
            ASSERT_TRUE(read.ReadSave(in, setUp)) << c.w << "x" << c.h;
            EXPECT_EQ(in.Overrun, 0);
            EXPECT_EQ(in.Position, in.Size) << c.w << "x" << c.h;
            EXPECT_EQ(read.GetWidth(), c.w);
            EXPECT_EQ(read.GetHeight(), c.h);
            ASSERT_EQ(read.data.Layers.size(), 3u);
            EXPECT_TRUE(read.data.Layers[2].Chips().empty());
            EXPECT_EQ(read.tileFlags.size(), 48u);
            EXPECT_EQ(read.events.size(), setUp ? 3u : 2u);
            EXPECT_EQ(read.spareList, std::vector<int32_t>{5});
        }
        // The running game goes on over the empty map.
        GameMap.Update();
        EXPECT_EQ(GameMap.GetTileId(0, 0, 0), -1);
        EXPECT_FALSE(GameMap.IsPassable(0, 0, 2, 0));
    }
}

} // namespace
