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
#include "runtime/game_state.h"
#include "tests/support/exit_trap.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <type_traits>

namespace {

// What a reader built, counted in stored values (records, list entries,
// text bytes): every one costs at least a byte of the file, so an accepted
// file can never have built much more than its own size.
size_t Count(const MoveRoute& r);
size_t Count(const EventCommand& c);
size_t Count(const EventPage& p);
size_t Count(const MapEvent& e);
size_t Count(const CommonEventData& e);
size_t Count(const TileSet& t);
size_t Count(const std::string& s) { return s.size(); }
template <typename T> size_t Count(const std::vector<T>& list)
{
    size_t n = list.size();
    if constexpr (!std::is_arithmetic_v<T>)
        for (const auto& item : list) n += Count(item);
    return n;
}
size_t Count(const MoveRoute& r)
{
    size_t n = 1;
    for (const auto& c : r.Commands) n += 1 + Count(c.Arguments) + Count(c.Text);
    return n;
}
size_t Count(const EventCommand& c) { return 1 + Count(c.Numbers) + Count(c.Strings) + Count(c.Routes); }
size_t Count(const EventPage& p) { return 1 + Count(p.GraphicFile) + Count(p.GraphicOptions) + Count(p.Commands) + Count(p.Route); }
size_t Count(const MapEvent& e) { return 1 + Count(e.Name) + Count(e.ExtraBytes) + Count(e.Pages); }
size_t Count(const CommonEventData& e)
{
    return 1 + Count(e.Name) + Count(e.Commands) + Count(e.NoteBytes) + Count(e.NoteText) + Count(e.TextList) +
           Count(e.ByteList) + Count(e.TextLists) + Count(e.ValueLists) + Count(e.ValueList) + Count(e.TextTable) +
           Count(e.Section4Text) + Count(e.Section5Text);
}
size_t Count(const TileSet& t)
{
    size_t n = 1 + Count(t.Name) + Count(t.Tags) + Count(t.TileFlags);
    for (const auto& f : t.Files) n += Count(f);
    return n;
}

struct Reader {
    const char* name;
    std::vector<uint8_t> valid;
    // The values built when the reader accepted the image, nothing when it
    // refused it.
    std::function<std::optional<size_t>(std::vector<uint8_t>)> read;
    // Whether a refusal is reported (a ".common" import only returns -1).
    bool reportsDamage = true;
    // The byte naming the file's kind: a file of another kind is refused
    // without a report of its own (the caller says what it could not read).
    std::optional<size_t> kindByte = std::nullopt;
};

std::optional<size_t> Built(bool accepted, size_t count) { return accepted ? std::optional<size_t>(count) : std::nullopt; }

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
             const bool ok = d.LoadFromImage(in, true) == 1;
             return Built(ok, Count(d.ByteSettings) + Count(d.StringSettings) + Count(d.Int16Settings));
         }},
        {"map", gamekit::WriteMapFile(map),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             MapData m;
             const bool ok = m.LoadFromImage(in, "m.mps", "m.mps");
             // Chips are left out: a map stored without layers gets its
             // empty layers by design.
             return Built(ok, Count(m.Events));
         }},
        {"CommonEvent.dat", gamekit::WriteCommonEventDat({common, common}),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             CommonEventListType list;
             const bool ok = LoadCommonEventsFromImage(in, list, "c.dat") == 1;
             return Built(ok, Count(list));
         },
         true, 10},
        {".common", gamekit::WriteCommonFile({common, common}),
         [](std::vector<uint8_t> b) {
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             CommonEventListType list;
             const bool ok = ImportCommonEventsFromImage(in, list, 0) >= 0;
             return Built(ok, Count(list));
         },
         false},
        {"TileSetData.dat F4", gamekit::WriteTileSetData({tiles, tiles}),
         [quiet](std::vector<uint8_t> b) {
             quiet();
             DataReadBuffer in;
             in.LoadBytes(std::move(b));
             TileSetListType list;
             const bool ok = list.LoadFromImage(in, "t.dat") == 1;
             return Built(ok, Count(list));
         },
         true, 10},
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
             const bool ok = list.LoadFromImage(in, "t.dat") == 1;
             return Built(ok, Count(list));
         },
         true, 10},
    };
}

// Every test starts and ends with fresh game objects: a read sets the
// game's languages.
struct DamagedFiles : ::testing::Test {
    void SetUp() override { ResetGameState(ResetScope::Program); }
    void TearDown() override { ResetGameState(ResetScope::Program); }
};

} // namespace

TEST_F(DamagedFiles, EveryCutIsDamaged)
{
    for (const auto& reader : Readers()) {
        ASSERT_TRUE(reader.read(reader.valid).has_value()) << reader.name;
        for (size_t cut = 0; cut < reader.valid.size(); ++cut)
            EXPECT_FALSE(reader.read(std::vector<uint8_t>(reader.valid.begin(), reader.valid.begin() + cut)).has_value())
                << reader.name << " cut at " << cut;
    }
}

// A huge value anywhere: the reader returns; a file it accepts built no
// more than its bytes can hold (a huge value taken as a count would have
// built millions); a file it refuses is reported, or ends the program with
// status 1 through the failed checksum that a changed header seed turns on.
TEST_F(DamagedFiles, HugeValuesAnywhereAreBoundedOrReported)
{
    testsupport::ExitTrap trap;
    for (const auto& reader : Readers()) {
        const size_t bound = 2 * reader.valid.size() + 256;
        ASSERT_LE(reader.read(reader.valid).value_or(SIZE_MAX), bound) << reader.name << ": the bound does not fit the valid file";
        int refused = 0;
        for (size_t at = 0; at + 4 <= reader.valid.size(); ++at) {
            for (uint32_t value : {0x7FFFFFFFu, 0x80000000u}) {
                auto bytes = reader.valid;
                for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
                std::optional<size_t> built;
                try {
                    built = reader.read(bytes);
                } catch (const testsupport::ProgramExit& exit) {
                    EXPECT_EQ(exit.code, 1) << reader.name << " at " << at;
                    continue;
                }
                if (built) {
                    EXPECT_LE(*built, bound) << reader.name << " at " << at << ": " << value;
                } else {
                    ++refused;
                    const bool kindChanged = reader.kindByte && at <= *reader.kindByte && *reader.kindByte < at + 4;
                    if (reader.reportsDamage && !kindChanged) {
                        EXPECT_FALSE(platform::LogLines().empty()) << reader.name << " at " << at << " refused unreported";
                    }
                }
            }
        }
        // Most positions hold counts, sizes or texts whose damage is refused.
        EXPECT_GT(refused, 0) << reader.name;
    }
}
