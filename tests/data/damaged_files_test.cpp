// Every reader against every cut of a valid file and against 0x7FFFFFFF
// written over each position: the damaged result, never a crash or a read
// past the image (the sanitizer build runs these too).
#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/data_read_buffer.h"
#include "data/map_data.h"
#include "data/tile_set.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/support/exit_trap.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

namespace {

struct Reader {
    const char* name;
    std::vector<uint8_t> valid;
    // True when the reader accepted the image.
    std::function<bool(std::vector<uint8_t>)> read;
};

EventCommand RouteCommand()
{
    EventCommand c;
    c.Numbers = {201, 1, 2};
    c.Strings = {"x", "yz"};
    MoveRoute r;
    MoveCommand step;
    step.Code = 3;
    step.Arguments = {1, 2};
    step.Text = "t";
    r.Commands = {step, step};
    c.Routes = {r};
    return c;
}

std::vector<Reader> Readers()
{
    auto game = gamekit::DefaultGameDat("Title");
    game.scatteredText = "abc";
    game.stringSettings[7] = "hero";

    MapData map;
    map.Header.Width = 2;
    map.Header.Height = 2;
    map.Reset();
    MapEvent event;
    event.Id = 4;
    event.ExtraBytes = {1, 2};
    event.PageCount = 2;
    event.Pages.resize(2);
    event.Pages[1].Commands = {RouteCommand(), EventCommand{}};
    map.Events = {event, event};

    CommonEventData common;
    common.Name = "c";
    common.Commands = {RouteCommand(), EventCommand{}};
    common.TextLists = {{"a"}};
    common.ValueLists = {{1}};

    TileSet tiles;
    tiles.Name = "t";
    tiles.Files[3] = "f";

    auto quiet = [] {
        platform::SetHeadless(true);
        platform::ClearLog();
    };
    return {
        {"Game.dat", gamekit::WriteGameDat(game),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             BasicGameDataType d;
             return d.LoadFromImage(in, true) == 1;
         }},
        {"map", gamekit::WriteMapFile(map),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             MapData m;
             return m.LoadFromImage(in, "m.mps", "m.mps");
         }},
        {"CommonEvent.dat", gamekit::WriteCommonEventDat({common, common}),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             CommonEventListType list;
             return LoadCommonEventsFromImage(in, list, "c.dat") == 1;
         }},
        {".common", gamekit::WriteCommonFile({common, common}),
         [](std::vector<uint8_t> b) {
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             CommonEventListType list;
             return ImportCommonEventsFromImage(in, list, 0) >= 0;
         }},
        {"TileSetData.dat F4", gamekit::WriteTileSetData({tiles, tiles}),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             TileSetListType list;
             return list.LoadFromImage(in, "t.dat") == 1;
         }},
        {"TileSetData.dat F1",
         [&] {
             gamekit::TileSetFileOptions f1;
             f1.format = 1;
             return gamekit::WriteTileSetData({tiles}, f1);
         }(),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             TileSetListType list;
             return list.LoadFromImage(in, "t.dat") == 1;
         }},
    };
}

} // namespace

TEST(DamagedFiles, EveryCutIsDamaged)
{
    for (const auto& reader : Readers()) {
        ASSERT_TRUE(reader.read(reader.valid)) << reader.name;
        for (size_t cut = 0; cut < reader.valid.size(); ++cut)
            EXPECT_FALSE(reader.read(std::vector<uint8_t>(reader.valid.begin(), reader.valid.begin() + cut)))
                << reader.name << " cut at " << cut;
    }
    GameLanguage = 1;
}

TEST(DamagedFiles, HugeValuesAnywhereNeverCrash)
{
    testsupport::ExitTrap trap;
    for (const auto& reader : Readers()) {
        for (size_t at = 0; at + 4 <= reader.valid.size(); ++at) {
            for (uint32_t value : {0x7FFFFFFFu, 0x80000000u}) {
                auto bytes = reader.valid;
                for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
                try {
                    reader.read(bytes);
                } catch (const testsupport::ProgramExit&) {
                    // A changed header seed turns on the checksum, which then fails.
                }
            }
        }
    }
    GameLanguage = 1;
    MessageLanguage = 1;
}
