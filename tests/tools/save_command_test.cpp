/*
 * Drives zorvtool's save commands against a demo game that is written into a fresh temporary
 * folder before each test. The fixture's Save puts "save write" and the game folder in front of
 * its arguments. Dump runs "dump" with optional flags placed before the file and returns standard
 * output. The tests write saves through the tool or build them with gamekit's block writers. They
 * then check the raw header, the descrambled body, the JSON dump, byte-exact round trips, refused
 * names and broken or foreign files, and single-variable get and set by slot.
 */
#include "tests/support/run_tool.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/save_files.h"
#include "tools/gamekit/save_world_blocks.h"
#include "tools/gamekit/scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct SaveCommand : ::testing::Test {
    // Each test owns this folder, and SetUp writes the demo game into it before the test body
    // runs, so every command has a game to act on.
    testsupport::TempFolder game{"savecmd"};
    void SetUp() override { gamekit::WriteDemoGame(game.Path()); }

    testsupport::ToolRun Save(std::vector<std::string> args)
    {
        // The inserted words go first, so a caller's options such as --slot follow the game
        // folder, and ops such as set follow the options.
        args.insert(args.begin(), {"save", "write", game.Str()});
        return testsupport::RunZorvtool(args);
    }
    std::string Dump(const fs::path& file, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"dump"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(file.string());
        const testsupport::ToolRun r = testsupport::RunZorvtool(args);
        // EXPECT rather than ASSERT is used here, so a failed dump is recorded but the caller
        // still gets whatever was printed.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_F(SaveCommand, WritesTheRunningGameAfterTheOps)
{
    // Two ops follow the options: set writes a number and sets writes a string. Both end up in
    // slot 1's file, SaveData01.sav.
    const testsupport::ToolRun r =
        Save({"--slot", "1", "--time", "1", "set", "2000005", "77", "sets", "3000001", "saved text"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Bytes file = testsupport::ReadFileBytes(game.Path() / "Save" / "SaveData01.sav");
    ASSERT_GT(file.size(), 40u);
    Bytes plain = file;
    // The seeds are read from bytes 0, 3 and 9 of the unscrambled 20-byte header. ScrambleBody
    // then runs with them over byte 20 to the end, giving the plain body that the later checks
    // read.
    const uint8_t seeds[3] = {file[0], file[3], file[9]};
    gamekit::ScrambleBody(plain, 20, plain.size(), seeds);
    Bytes expected = {0x02, 0x4A, 0, 0x82, 0x72, 0x69, 0x55, 0x16, 0x00, 0x8B,
                      0x41, 0x26, 0x01, 0x0B, 0x2E, 0x12, 0x15, 0x7E, 0x39, 0x0F};
    // The header is compared byte for byte, except byte 2, which is filled from BodySum over the
    // plain body, so the checksum is computed rather than fixed in the table.
    expected[2] = gamekit::BodySum(plain, 20, plain.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), expected);
    // The first 15 plain body bytes, the game title among them, are compared exactly.
    const Bytes opening = {25, 10, 0, 'Z', 'o', 'r', 'v', ' ', 'D', 'e', 'm', 'o', 0, 0x8A, 0};
    EXPECT_EQ(Bytes(plain.begin() + 20, plain.begin() + 35), opening);
    EXPECT_EQ(Bytes(plain.end() - 2, plain.end()), (Bytes{0, 25}));

    // The dump reads the values back by their members' names.
    const std::string json = Dump(game.Path() / "Save" / "SaveData01.sav");
    EXPECT_NE(json.find("\"Title\":\"Zorv Demo\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"Version\":138"), std::string::npos);
    // These are header bytes 0, 3 and 9 from the expected table (0x02, 0x82, 0x8B) printed as
    // decimals.
    EXPECT_NE(json.find("\"Seeds\":[2,130,139]"), std::string::npos);
    EXPECT_NE(json.find("\"ChecksumGood\":1"), std::string::npos);
    // The value 77 written by set shows up as the sixth number of the first set, and the sets text
    // as the second string variable.
    EXPECT_NE(json.find("\"numberSets\":[[0,0,0,0,0,77,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"stringVariables\":[\"\",\"saved text\""), std::string::npos) << json;
    // The demo database's one type, with its single row, is carried into the save.
    EXPECT_NE(json.find("\"typeData\":[{\"dataNameMode\":0,\"itemCodes\":[2000,1000],\"rows\":[{\"numbers\":[50],"
                        "\"strings\":[\"Potion\"]}]}]"),
              std::string::npos)
        << json;
}

TEST_F(SaveCommand, NamesStayInsideTheGame)
{
    fs::create_directories(game.Path().parent_path() / "savecmd-outside");
    fs::create_directories(game.Path() / "Save");
    // A symlink inside Save points at a folder beside the game. A name through it stays below Save
    // as text but would land outside the game on disk.
    fs::create_directory_symlink(game.Path().parent_path() / "savecmd-outside", game.Path() / "Save" / "out");
    // Each case gives the options and the path, relative to the game, where the file must appear.
    // An empty path means the save is refused. A backslash name with a lower-case save folder is
    // expected at Save/x.dat, and absolute, parent, colon, symlinked and empty names are all
    // refused.
    struct Case {
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {{"--slot", "100"}, "Save/SaveData100.sav"},
        {{"--name", "save\\x.dat"}, "Save/x.dat"},
        {{"--name", "/tmp/x"}, ""},
        {{"--name", "../x"}, ""},
        {{"--name", "a:b"}, ""},
        {{"--name", "Save/out/x.sav"}, ""},
        {{"--name", ""}, ""},
    };
    for (const Case& c : cases) {
        // Files under the game are listed before each run and compared after a refusal, to show
        // that nothing, not even a partial file, was written.
        const auto before = testsupport::FilesUnder(game.Path());
        const testsupport::ToolRun r = Save(c.args);
        // Exit status 1 means the name was refused, and 0 means the file was written.
        EXPECT_EQ(r.status, c.written.empty() ? 1 : 0) << c.args.back() << r.err;
        if (c.written.empty()) {
            EXPECT_EQ(testsupport::FilesUnder(game.Path()), before) << c.args.back();
            EXPECT_NE(r.out.find("not saved"), std::string::npos) << c.args.back();
        } else {
            EXPECT_TRUE(fs::is_regular_file(game.Path() / c.written)) << c.written;
        }
    }
    // Nothing reached the outside folder through the link. The folder sits beside the game folder
    // rather than inside it, and is removed here.
    EXPECT_TRUE(fs::is_empty(game.Path().parent_path() / "savecmd-outside"));
    fs::remove_all(game.Path().parent_path() / "savecmd-outside");
}

TEST_F(SaveCommand, RoundTripGivesTheSameBytes)
{
    // One file of our writer, one of the format tables in the demo's
    // layout (its common events, its 100 variables a set, its one
    // changeable type), scrambled and plain.
    ASSERT_EQ(Save({"--slot", "2", "set", "2000003", "-9", "sets", "3000000", "x"}).status, 0);
    // The spec starts from SaveFileSpec's defaults, and only the members set below change.
    gamekit::SaveFileSpec spec;
    spec.variables.mapSelf = {{}, {{1, 2, 3, 4}}};
    // Two sets of 100 numbers, all 5 and all -1, with index 2 of the first set then changed to 7.
    spec.variables.numberSets = {std::vector<int32_t>(100, 5), std::vector<int32_t>(100, -1)};
    spec.variables.numberSets[0][2] = 7;
    spec.variables.strings = {"hello", ""};
    // One row of self variables per common event of the demo.
    spec.variables.commonNumbers = {std::vector<int32_t>(100, 0), std::vector<int32_t>(100, 9),
                                    std::vector<int32_t>(100, 0), std::vector<int32_t>(100, 0),
                                    std::vector<int32_t>(100, 0), std::vector<int32_t>(100, 0),
                                    std::vector<int32_t>(100, 0)};
    // Five strings per common event, in seven rows to match the seven number rows above.
    spec.variables.commonStrings = {{"a", "", "", "", ""},
                                    {"", "", "", "", "z"},
                                    {"", "", "", "", ""},
                                    {"", "", "", "", ""},
                                    {"", "", "", "", ""},
                                    {"", "", "", "", ""},
                                    {"", "", "", "", ""}};
    // One type with data-name mode 0 and item codes 2000 and 1000, holding two rows of one number
    // and one string each.
    spec.database = {{0, {2000, 1000}, {{{50}, {"Potion"}}, {{8}, {"Ether"}}}}};
    gamekit::SaveSystemState state;
    // Sounds played by name (-3) are written back as they are, whatever
    // the game's sound lists hold.
    state.currentBgmIndex = state.currentBgsIndex = -3;
    state.partyStrings = {"Hero"};
    state.panoramaName = "sky.png";
    // The block writers take the spec's version and code page at this point, so any change to
    // either in spec has to come before these calls.
    spec.systemStateBlock = gamekit::SaveSystemStateBlock(state, spec.version, true, spec.codePage);
    // A 2 x 1 map with one event standing on it, and the hero with its five
    // followers.
    gamekit::SaveMap map;
    map.width = 2;
    // Three layers of two cells each, to match the width of 2.
    map.layers = {{0, 1}, {100000, 204444}, {100000, 100000}};
    map.tilesetImageName = "MapChip/fixture.png";
    map.tileFlags = {0, 15, 0};
    map.events.resize(1);
    map.events[0].id = 1;
    map.events[0].graphicName = "walker.png";
    spec.mapBlock = gamekit::SaveMapBlock(map, spec.version, true, spec.codePage);
    gamekit::SaveHero hero;
    hero.hero.cellX = 6;
    hero.trail = {2, 2};
    for (int32_t i = 0; i < 5; ++i) {
        gamekit::SaveCharacter follower;
        // Follower ids run -3, -4, -5, -6, -7 for i = 0 to 4.
        follower.id = -3 - i;
        follower.passThrough = 1;
        hero.followers.push_back(follower);
    }
    spec.heroBlock = gamekit::SaveHeroBlock(hero, spec.version, true, spec.codePage);
    // A string picture and a filtered, cut-out image picture.
    gamekit::SavePicture text;
    // Comma expressions run each assignment in turn, just as separate statements would.
    text.id = 3, text.isStringPicture = 1, text.text = "Hi", text.opacity = 255;
    gamekit::SavePicture image;
    image.id = 7, image.text = "pic.png", image.x = -12, image.filters = {{2, 5, 0, 0, 0}};
    image.cutEnabled = 1, image.cutWidth = 40, image.cutHeight = 30;
    // This count matches the two records appended to pictureBlocks in the loop below.
    spec.pictureCount = 2;
    for (const auto& picture : {text, image}) {
        const Bytes record = gamekit::SavePictureRecord(picture, spec.version, true, spec.codePage);
        spec.pictureBlocks.insert(spec.pictureBlocks.end(), record.begin(), record.end());
    }
    gamekit::WriteFileBytes(game.Path() / "Save" / "SaveData04.sav", gamekit::SaveFile(spec));
    // SaveData05 repeats SaveData04's spec with only seeds 0 and 2 changed, so the same content is
    // scrambled with other seeds.
    spec.seeds[0] = 9;
    spec.seeds[2] = 200;
    gamekit::WriteFileBytes(game.Path() / "Save" / "SaveData05.sav", gamekit::SaveFile(spec));
    // Each file must come back byte for byte. The copy lies outside Save, so its dump is given
    // --kind save and --game, and it must equal the dump of the source.
    for (const char* name : {"SaveData02.sav", "SaveData04.sav", "SaveData05.sav"}) {
        const fs::path in = game.Path() / "Save" / name;
        const fs::path out = game.Path() / "copy.sav";
        const testsupport::ToolRun r =
            testsupport::RunZorvtool({"save", "roundtrip", game.Str(), in.string(), out.string()});
        ASSERT_EQ(r.status, 0) << name << r.err << r.out;
        EXPECT_EQ(testsupport::ReadFileBytes(out), testsupport::ReadFileBytes(in)) << name;
        EXPECT_EQ(Dump(out, {"--kind", "save", "--game", game.Str()}), Dump(in)) << name;
    }
    const std::string json = Dump(game.Path() / "Save" / "SaveData04.sav");
    // The system state by its members' names, between the map and the hero.
    EXPECT_NE(json.find("\"SystemState\":{\"reservedByte1\":0,\"reservedByte2\":0,\"playTimeSeconds\":0,"
                        "\"reservedInt1\":0,\"currentBgmIndex\":-3,\"currentBgsIndex\":-3,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"partyStrings\":[\"Hero\"],\"followerIds\":[-1,-1,-1,-1,-1],"), std::string::npos);
    EXPECT_NE(json.find("\"panoramaName\":\"sky.png\","), std::string::npos);
    // Blocks are dumped in file order: the map, then the system state, then the hero.
    EXPECT_LT(json.find("\"Map\":"), json.find("\"SystemState\":"));
    EXPECT_LT(json.find("\"SystemState\":"), json.find("\"Hero\":"));
    EXPECT_NE(json.find("\"Replay\":{\"Codes\":[],\"Values\":[]}"), std::string::npos);

    // A body byte changed behind the checksum's back: a failed read, as
    // the game's own, and the file keeps its name.
    Bytes flipped = testsupport::ReadFileBytes(game.Path() / "Save" / "SaveData05.sav");
    flipped[39] ^= 0x10;  // inside the map's display x: the body still parses
    // The damaged copy is placed in the game's Save folder, so the dump finds its game and reaches
    // the checksum test.
    const fs::path damaged = game.Path() / "Save" / "SaveData06.sav";
    gamekit::WriteFileBytes(damaged, flipped);
    const testsupport::ToolRun bad = testsupport::RunZorvtool({"dump", damaged.string()});
    // A checksum mismatch exits with 1 and prints nothing on standard output, even though the body
    // itself still parses.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("checksum"), std::string::npos) << bad.err;
    EXPECT_EQ(testsupport::ReadFileBytes(damaged), flipped);
    EXPECT_FALSE(fs::exists(game.Path() / "Save" / "SaveData06.sav.broken"));

    // The string picture comes first. The later checks only need id 7 somewhere, followed by its
    // filter list and cut fields in that order.
    EXPECT_NE(json.find("\"Pictures\":[{\"id\":3,\"fadingOut\":0,\"erased\":0,\"anchor\":0,\"isStringPicture\":1,"
                        "\"isSizedPicture\":0,\"text\":\"Hi\","),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"id\":7,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"appliedFilters\":[[2,5,0,0,0]],\"maskMode\":0,\"screenshotSource\":0,\"cutEnabled\":1,"
                        "\"cutX\":0,\"cutWidth\":40"),
              std::string::npos)
        << json;
}

TEST_F(SaveCommand, RefusesWhatItCannotRead)
{
    gamekit::SaveFileSpec spec;
    // This title differs from the demo's, which is what makes dump and roundtrip treat the file as
    // another game's.
    spec.title = "Other";
    const fs::path other = game.Path() / "Save" / "SaveData01.sav";
    // The file goes into the demo's slot 1, where the tool can compare it with the running game.
    gamekit::WriteFileBytes(other, gamekit::SaveFile(spec));
    testsupport::ToolRun r = testsupport::RunZorvtool({"dump", other.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another game"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(other)) << "a dump renames nothing";

    // Outside any game the dump asks for one.
    testsupport::TempFolder loose("savecmd-loose");
    // A default spec in a folder with no game around it, so the dump has nothing to compare
    // against.
    gamekit::WriteFileBytes(loose.Path() / "x.sav", gamekit::SaveFile(gamekit::SaveFileSpec()));
    r = testsupport::RunZorvtool({"dump", (loose.Path() / "x.sav").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--game"), std::string::npos) << r.err;

    // The round trip reads as a script's read does: another game's file is
    // set aside with the reports.
    r = testsupport::RunZorvtool({"save", "roundtrip", game.Str(), other.string(), (game.Path() / "o.sav").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error: [Save Error]"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(game.Path() / "o.sav"));
    // The report goes to standard output with the [Save Error] tag. No copy is written, and the
    // source gets the .anotherGame suffix, unlike the plain dump above.
    EXPECT_TRUE(fs::exists(game.Path() / "Save" / "SaveData01.sav.anotherGame"));

    // Status 2 means wrong use: an unknown op, and --slot given together with --name.
    r = Save({"--slot", "1", "bogus"});
    EXPECT_EQ(r.status, 2);
    r = Save({"--slot", "1", "--name", "x"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(SaveCommand, GetAndSetReachSingleVariablesOfASave)
{
    ASSERT_EQ(Save({"--slot", "2", "set", "2000005", "77", "sets", "3000001", "kept"}).status, 0);
    const std::string game_ = game.Str();
    // save set takes NAME=VALUE pairs, one number and one string here. The values written earlier
    // by save write must survive it.
    testsupport::ToolRun set =
        testsupport::RunZorvtool({"save", "set", game_, "--slot", "2", "2000010=7", "3000002=word"});
    ASSERT_EQ(set.status, 0) << set.err << set.out;
    testsupport::ToolRun get = testsupport::RunZorvtool(
        {"save", "get", game_, "--slot", "2", "2000005", "2000010", "3000001", "3000002", "1600002"});
    ASSERT_EQ(get.status, 0) << get.err;
    // get prints one NAME=VALUE line per name, in the order asked. That includes 1600002, which
    // nothing set, so it reads 0.
    EXPECT_EQ(get.out, "2000005=77\n2000010=7\n3000001=kept\n3000002=word\n1600002=0\n");

    // A slot without a file reads 0 and "", and a write makes the file.
    get = testsupport::RunZorvtool({"save", "get", game_, "--slot", "5", "2000005", "3000001"});
    EXPECT_EQ(get.out, "2000005=0\n3000001=\n");
    EXPECT_FALSE(fs::exists(game.Path() / "Save" / "SaveData05.sav"));
    // This is the first write to slot 5, so the file is created here, and names it does not set
    // still read 0.
    ASSERT_EQ(testsupport::RunZorvtool({"save", "set", game_, "--slot", "5", "2000001=3"}).status, 0);
    get = testsupport::RunZorvtool({"save", "get", game_, "--slot", "5", "2000001", "2000005"});
    EXPECT_EQ(get.out, "2000001=3\n2000005=0\n");

    // A non-number for a number variable, and get with no --slot, are both wrong use with status
    // 2.
    EXPECT_EQ(testsupport::RunZorvtool({"save", "set", game_, "--slot", "5", "2000001=x"}).status, 2);
    EXPECT_EQ(testsupport::RunZorvtool({"save", "get", game_, "2000001"}).status, 2);
}

} // namespace
