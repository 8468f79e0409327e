/*
 * Runs zorvtool's dump subcommand on generated game data files and checks its JSON-style output
 * and exit codes. The first test writes a Game.dat, an encoded and a plain map, a CommonEvent.dat,
 * a single common-event file and a TileSetData.dat. It dumps each by path, plus once with --kind
 * forcing the common-event reader, and looks for fragments rather than whole outputs. The second
 * test covers code-page text converted back to UTF-8, raw name bytes that print as hex, and
 * damaged or missing files, which fail and name the file on stderr.
 */
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Puts the dump subcommand first, so any --kind option in the arguments comes before the file
// path.
testsupport::ToolRun Dump(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"dump"};
    words.insert(words.end(), args.begin(), args.end());
    return testsupport::RunZorvtool(words);
}

std::string P(const std::filesystem::path& p) { return p.string(); }

} // namespace

TEST(DumpCommand, PrintsEachKindByNameOrMagic)
{
    testsupport::TempFolder folder("dump");
    auto data = folder.Path() / "Data" / "BasicData";
    auto game = gamekit::DefaultGameDat("Quest");
    // A non-default first byte setting, expected later both as TileSizeSetting 16 and as the first
    // element of ByteSettings.
    game.byteSettings[0] = 16;
    gamekit::WriteFileBytes(data / "Game.dat", gamekit::WriteGameDat(game));

    MapData map;
    map.Header.Name = "Town";
    map.Header.Width = 2;
    map.Header.Height = 1;
    // Reset runs after the size is set and before a cell is written. With Width 2 and Height 1,
    // layer 0 prints as two one-cell columns: the untouched cell as 100000 and the written one as
    // 5, the form the Map001.mps case expects.
    map.Reset();
    map.Layers[0][1][0] = 5;
    MapEvent event;
    event.Id = 3;
    map.Events = {event};
    gamekit::MapFileOptions mapOptions;
    // A nonzero seed and no plain marker make Map001.mps differ from plain-map.bin, which uses
    // default options; dump must read both.
    mapOptions.seeds[0] = 7;
    mapOptions.plainMarker = false;
    gamekit::WriteFileBytes(folder.Path() / "Data" / "Map001.mps", gamekit::WriteMapFile(map, mapOptions));
    gamekit::WriteFileBytes(folder.Path() / "Data" / "plain-map.bin", gamekit::WriteMapFile(map));

    CommonEventData common;
    common.Name = "Opening";
    gamekit::WriteFileBytes(data / "CommonEvent.dat", gamekit::WriteCommonEventDat({common}));
    gamekit::WriteFileBytes(folder.Path() / "one.common", gamekit::WriteCommonFile({common}));
    TileSet tiles;
    tiles.Name = "Field";
    gamekit::WriteFileBytes(data / "TileSetData.dat", gamekit::WriteTileSetData({tiles}));

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    };
    // Every fragment of a case must appear; values such as ScreenWidth 320 and ReturnVariable -1
    // are defaults, not anything set above.
    const Case cases[] = {
        {{P(data / "Game.dat")},
         {"\"TileSizeSetting\":16", "\"ScreenWidth\":320", "\"GameTitle\":\"Quest\"", "\"GameDataUtf8\":1",
          "\"GameLanguage\":", "\"MessageLanguage\":", "\"ByteSettings\":[16,"}},
        {{P(folder.Path() / "Data" / "Map001.mps")},
         {"\"Header\":{\"Name\":\"Town\"", "\"Layers\":[[[100000],[5]],", "\"Events\":[{\"Id\":3"}},
        {{P(folder.Path() / "Data" / "plain-map.bin")}, {"\"Name\":\"Town\""}},
        {{P(data / "CommonEvent.dat")}, {"\"Name\":\"Opening\"", "\"ReturnVariable\":-1"}},
        {{P(folder.Path() / "one.common")}, {"\"Name\":\"Opening\""}},
        {{P(data / "TileSetData.dat")}, {"\"TilesetFormat\":4", "\"TileSetList\":[{\"Name\":\"Field\""}},
        {{"--kind", "common", P(folder.Path() / "one.common")}, {"\"Name\":\"Opening\""}},
    };
    for (const auto& c : cases) {
        auto run = Dump(c.args);
        // Messages name the last argument, the file path, so a failing case can be told apart.
        EXPECT_EQ(run.status, 0) << c.args.back() << "\n" << run.err;
        for (const auto& text : c.expected) EXPECT_NE(run.out.find(text), std::string::npos) << c.args.back() << ": " << text;
    }
}

TEST(DumpCommand, CodePageTextAndFailures)
{
    testsupport::TempFolder folder("dump");
    auto data = folder.Path() / "Data" / "BasicData";
    auto game = gamekit::DefaultGameDat("Quest");
    gamekit::DataFileOptions codePage;
    codePage.utf8 = false;
    gamekit::WriteFileBytes(data / "Game.dat", gamekit::WriteGameDat(game, codePage));
    CommonEventData common;
    common.Name = "あ";
    gamekit::CommonEventFileOptions options;
    options.utf8 = false;
    // The name is stored in the code page, so the check below passes only if dump converts it back
    // to UTF-8.
    gamekit::WriteFileBytes(data / "CommonEvent.dat", gamekit::WriteCommonEventDat({common}, options));

    // Converted with the language of the Game.dat above the file.
    auto converted = Dump({P(data / "CommonEvent.dat")});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.out.find("\"Name\":\"あ\""), std::string::npos) << converted.out;

    // Bytes that are not UTF-8 print as hex.
    gamekit::WriteFileBytes(folder.Path() / "raw.common", [] {
        gamekit::ByteWriter out;
        out.I32(0x030C386D).I32(1).U8(1).I32(0).U8(0).I32(0).I32(0).U8(0).U8(0).RawStr("\x82\xA0");
        out.I32(1).U8(1).I32(0).U8(0).U8(0).U8(0).I32(0).U8(0x8E);
        return out.bytes;
    }());
    auto raw = Dump({P(folder.Path() / "raw.common")});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("\"Name\":{\"bytes\":\"82A0\"}"), std::string::npos) << raw.out;

    auto bad = gamekit::WriteGameDat(game);
    // Zeroing the last byte of an otherwise valid Game.dat must give status 1, an empty stdout and
    // the file's name on stderr.
    bad.back() = 0;
    gamekit::WriteFileBytes(folder.Path() / "Game.dat", bad);
    auto failed = Dump({P(folder.Path() / "Game.dat")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.empty());
    EXPECT_NE(failed.err.find("Game.dat"), std::string::npos) << failed.err;

    auto map = gamekit::WriteMapFile(MapData{});
    // One changed byte at offset 24 must be enough to make the map unreadable, with status 1 and
    // the file named.
    map[24] = 'g';
    gamekit::WriteFileBytes(folder.Path() / "bad.mps", map);
    auto badMap = Dump({P(folder.Path() / "bad.mps")});
    EXPECT_EQ(badMap.status, 1);
    EXPECT_NE(badMap.err.find("bad.mps"), std::string::npos) << badMap.err;

    // nothing.bin was never written, so only a nonzero status is required, not a particular code.
    auto unknown = Dump({P(data / "nothing.bin")});
    EXPECT_NE(unknown.status, 0);
}
