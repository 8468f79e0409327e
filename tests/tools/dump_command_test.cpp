#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

struct DumpRun {
    int status;
    std::string out;
    std::string err;
};

DumpRun Dump(const testsupport::TempFolder& folder, const std::string& args)
{
    auto errPath = folder.Path() / "stderr.txt";
    std::string cmd = (testsupport::BinaryDir() / "tools" / "zorvtool").string() + " dump " + args + " 2>'" +
                      errPath.string() + "'";
    DumpRun r{-1, {}, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

} // namespace

TEST(DumpCommand, PrintsEachKindByNameOrMagic)
{
    testsupport::TempFolder folder("dump");
    auto data = folder.Path() / "Data" / "BasicData";
    auto game = gamekit::DefaultGameDat("Quest");
    game.byteSettings[0] = 16;
    gamekit::WriteFileBytes(data / "Game.dat", gamekit::WriteGameDat(game));

    MapData map;
    map.Header.Name = "Town";
    map.Header.Width = 2;
    map.Header.Height = 1;
    map.Reset();
    map.Layers[0][1][0] = 5;
    MapEvent event;
    event.Id = 3;
    map.Events = {event};
    gamekit::MapFileOptions mapOptions;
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
        std::string args;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Quoted(data / "Game.dat"),
         {"\"TileSizeSetting\":16", "\"ScreenWidth\":320", "\"GameTitle\":\"Quest\"", "\"GameDataUtf8\":1",
          "\"GameLanguage\":", "\"MessageLanguage\":", "\"ByteSettings\":[16,"}},
        {Quoted(folder.Path() / "Data" / "Map001.mps"),
         {"\"Header\":{\"Name\":\"Town\"", "\"Layers\":[[[100000],[5]],", "\"Events\":[{\"Id\":3"}},
        {Quoted(folder.Path() / "Data" / "plain-map.bin"), {"\"Name\":\"Town\""}},
        {Quoted(data / "CommonEvent.dat"), {"\"Name\":\"Opening\"", "\"ReturnVariable\":-1"}},
        {Quoted(folder.Path() / "one.common"), {"\"Name\":\"Opening\""}},
        {Quoted(data / "TileSetData.dat"), {"\"TilesetFormat\":4", "\"Name\":\"Field\""}},
        {"--kind common " + Quoted(folder.Path() / "one.common"), {"\"Name\":\"Opening\""}},
    };
    for (const auto& c : cases) {
        auto run = Dump(folder, c.args);
        EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
        for (const auto& text : c.expected) EXPECT_NE(run.out.find(text), std::string::npos) << c.args << ": " << text;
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
    gamekit::WriteFileBytes(data / "CommonEvent.dat", gamekit::WriteCommonEventDat({common}, options));

    // Converted with the language of the Game.dat above the file.
    auto converted = Dump(folder, Quoted(data / "CommonEvent.dat"));
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.out.find("\"Name\":\"あ\""), std::string::npos) << converted.out;

    // Bytes that are not UTF-8 print as hex.
    gamekit::WriteFileBytes(folder.Path() / "raw.common", [] {
        gamekit::ByteWriter out;
        out.I32(0x030C386D).I32(1).U8(1).I32(0).U8(0).I32(0).I32(0).U8(0).U8(0).RawStr("\x82\xA0");
        out.I32(1).U8(1).I32(0).U8(0).U8(0).U8(0).I32(0).U8(0x8E);
        return out.bytes;
    }());
    auto raw = Dump(folder, Quoted(folder.Path() / "raw.common"));
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("\"Name\":{\"bytes\":\"82A0\"}"), std::string::npos) << raw.out;

    auto bad = gamekit::WriteGameDat(game);
    bad.back() = 0;
    gamekit::WriteFileBytes(folder.Path() / "Game.dat", bad);
    auto failed = Dump(folder, Quoted(folder.Path() / "Game.dat"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.empty());
    EXPECT_NE(failed.err.find("Game.dat"), std::string::npos) << failed.err;

    auto map = gamekit::WriteMapFile(MapData{});
    map[24] = 'g';
    gamekit::WriteFileBytes(folder.Path() / "bad.mps", map);
    auto badMap = Dump(folder, Quoted(folder.Path() / "bad.mps"));
    EXPECT_EQ(badMap.status, 1);
    EXPECT_NE(badMap.err.find("bad.mps"), std::string::npos) << badMap.err;

    auto unknown = Dump(folder, Quoted(data / "nothing.bin"));
    EXPECT_NE(unknown.status, 0);
}
