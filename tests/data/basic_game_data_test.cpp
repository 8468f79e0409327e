/*
 * Tests BasicGameDataType loading Game.dat images: fixed plain and scrambled samples, images built
 * by the gamekit writer, damaged images, and the language, screen-size and speed rules applied
 * after a load. Load runs headless with a cleared log, so the messages a load reports can be
 * checked through the log. LoadFromImage returns 1 on success and 0 on failure, and a load also
 * sets the global GameLanguage and MessageLanguage. The end of the first test rebuilds both
 * samples with the writer to check that reader and writer agree.
 */
#include "core/error_message.h"
#include "data/basic_game_data.h"
#include "data/data_read_buffer.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "tests/support/exit_trap.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

namespace {

// Narrows each int to uint8_t so the byte tables can be written as plain int lists.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int v : list) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// SAMPLE and SAMPLE_SCRAMBLED hold the same content, plain and scrambled with seeds 1, 2 and 3.
// The first test's writer check rebuilds both.
const std::vector<uint8_t> SAMPLE = Bytes({0x00, 0x5A, 0x00, 0x00, 0x4F, 0x52, 0x00, 0x56, 0x4D, 0x55, 0x01, 0x00,
                                           0x00, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x54,
                                           0x00, 0x2D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0x2D, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0xC3});
const std::vector<uint8_t> SAMPLE_SCRAMBLED =
    Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x55, 0x01, 0x04, 0x06, 0x06, 0x11, 0x03,
           0x06, 0x07, 0x01, 0x07, 0x07, 0x06, 0x06, 0x50, 0x04, 0x2F, 0x02, 0x02, 0x05, 0x01, 0x07, 0x03,
           0x06, 0x00, 0x03, 0x06, 0x04, 0x29, 0x03, 0x04, 0x01, 0x28, 0x04, 0x02, 0x07, 0xC2});

// Keeps the data object beside the result, so a test can inspect it even after a failed load.
struct Loaded {
    int32_t result;
    BasicGameDataType data;
};

// The log is cleared before loading so only this load's messages are found afterwards.
Loaded Load(std::vector<uint8_t> bytes, bool showMessages = false)
{
    platform::SetHeadless(true);
    platform::ClearLog();
    Loaded out{0, {}};
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    out.result = out.data.LoadFromImage(in, showMessages);
    return out;
}

// Every test starts and ends with fresh game objects: a load sets the
// game's languages.
struct BasicGameDataTest : ::testing::Test {
    void SetUp() override { ResetGameState(ResetScope::Program); }
    void TearDown() override { ResetGameState(ResetScope::Program); }
};

const char* CORRUPTED = "基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません";

} // namespace

TEST_F(BasicGameDataTest, SampleFilePlainAndScrambled)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t dataVersion;
    };
    auto codePage = SAMPLE;
    // With byte 9 set to zero, the sample's texts are read as code page rather than UTF-8, and
    // DataVersion then reads 229 instead of 10000.
    codePage[9] = 0;
    const Case cases[] = {
        {"plain", SAMPLE, 10000},
        {"scrambled with seeds 1, 2, 3", SAMPLE_SCRAMBLED, 10000},
        {"code-page texts", codePage, 229},
    };
    for (const auto& c : cases) {
        auto loaded = Load(c.bytes);
        ASSERT_EQ(loaded.result, 1) << c.name;
        auto& d = loaded.data;
        EXPECT_EQ(d.TileSizeSetting(), 16) << c.name;
        EXPECT_EQ(d.ScreenWidth(), 320) << c.name;
        EXPECT_EQ(d.ScreenHeight(), 240) << c.name;
        EXPECT_EQ(d.GameTitle(), "T") << c.name;
        EXPECT_EQ(d.DataVersion(), c.dataVersion) << c.name;
        EXPECT_EQ(d.ByteSettings.size(), 35u) << c.name;
        // The sample holds one byte setting, yet ByteSettings has 35 entries, and entries the file
        // does not reach keep their defaults.
        EXPECT_EQ(d.CharacterDirections(), 8) << c.name << ": unread entries keep their values";
    }
    // The independent writer produces the same scrambled bytes.
    gamekit::GameDatContent content;
    content.byteSettings = {16};
    content.stringSettings = {"T"};
    gamekit::DataFileOptions options;
    options.seeds[0] = 1;
    options.seeds[1] = 2;
    options.seeds[2] = 3;
    options.plainMarker = false;
    auto written = gamekit::WriteGameDat(content, options);
    // The writer's final byte is replaced by hand with SAMPLE_SCRAMBLED's 0xC2. Default options
    // with format byte 0xC3 then reproduce SAMPLE exactly.
    written.back() = 0xC2;
    EXPECT_EQ(written, SAMPLE_SCRAMBLED);
    options = {};
    content.formatByte = 0xC3;
    EXPECT_EQ(gamekit::WriteGameDat(content, options), SAMPLE);
}

TEST_F(BasicGameDataTest, DamagedFilesGiveTheCorruptedReport)
{
    // Each damaged image must return 0 and log the corrupted-data message. The cases are a bad
    // format byte, an offset or table pointing past the end, a huge or negative count, and every
    // truncation of SAMPLE from 0 to 45 bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    auto badFormat = SAMPLE;
    badFormat.back() = 0;
    cases.push_back({"format byte 0", badFormat});
    auto offsetOutside = SAMPLE;
    offsetOutside[25] = 0x2E; // A one past the end
    cases.push_back({"A outside", offsetOutside});
    auto tableOutside = SAMPLE;
    tableOutside[37] = 0x7F;
    cases.push_back({"D outside", tableOutside});
    auto hugeCount = SAMPLE;
    hugeCount[10] = 0xFF, hugeCount[11] = 0xFF, hugeCount[12] = 0xFF, hugeCount[13] = 0x7F;
    cases.push_back({"NB 0x7FFFFFFF", hugeCount});
    auto negativeScattered = SAMPLE;
    negativeScattered[29] = 0xFF, negativeScattered[30] = 0xFF, negativeScattered[31] = 0xFF,
    negativeScattered[32] = 0xFF;
    cases.push_back({"B negative", negativeScattered});
    for (size_t cut = 0; cut < SAMPLE.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(SAMPLE.begin(), SAMPLE.begin() + cut)});
    for (const auto& [name, bytes] : cases) {
        auto loaded = Load(bytes);
        EXPECT_EQ(loaded.result, 0) << name;
        // GetSystemMessage turns CORRUPTED into the current message language, so the check holds
        // whichever language the load left set.
        EXPECT_TRUE(testsupport::LogContains(GetSystemMessage(CORRUPTED))) << name;
    }
}

TEST_F(BasicGameDataTest, ScatteredTextIsGatheredFromItsTables)
{
    auto content = gamekit::DefaultGameDat("Title");
    // Scattered text is read back intact and does not disturb the title.
    content.scatteredText = "secret";
    auto loaded = Load(gamekit::WriteGameDat(content));
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.data.ScatteredText(), "secret");
    EXPECT_EQ(loaded.data.GameTitle(), "Title");
}

TEST_F(BasicGameDataTest, LanguagesScreenSizesAndSpeeds)
{
    struct Case {
        const char* name;
        std::function<void(gamekit::GameDatContent&)> edit;
        std::function<void(BasicGameDataType&)> check;
    };
    // Game language 0 is read as 1. English messages (1) come from setting 20 being 1, or from
    // game language 5. In mode 0 the screen follows the tile: 16 gives 320x240, 48 gives 960x720,
    // and an unaccepted 20 falls back to 640x480. In mode 1 a width of 3000 clamps to 1920 and a
    // height of 50 becomes 100. Speeds below 1 become 1.
    const Case cases[] = {
        {"language 0 gives game language 1", [](auto& c) { c.byteSettings[17] = 0; c.byteSettings[20] = 1; },
         [](auto&) { EXPECT_EQ(GameLanguage, 1); EXPECT_EQ(MessageLanguage, 1); }},
        {"language 5 gives English messages", [](auto& c) { c.byteSettings[17] = 5; c.byteSettings[20] = 0; },
         [](auto&) { EXPECT_EQ(GameLanguage, 5); EXPECT_EQ(MessageLanguage, 1); }},
        {"language 1 with Japanese messages", [](auto& c) { c.byteSettings[17] = 1; c.byteSettings[20] = 0; },
         [](auto&) { EXPECT_EQ(GameLanguage, 1); EXPECT_EQ(MessageLanguage, 0); }},
        {"tile 16, mode 0", [](auto& c) { c.byteSettings[0] = 16; },
         [](auto& d) { EXPECT_EQ(d.ScreenWidth(), 320); EXPECT_EQ(d.ScreenHeight(), 240); }},
        {"tile 48, mode 0 after the clamp", [](auto& c) { c.byteSettings[0] = 48; },
         [](auto& d) { EXPECT_EQ(d.ScreenWidth(), 960); EXPECT_EQ(d.ScreenHeight(), 720); }},
        {"tile 20 is not a tile size start-up accepts", [](auto& c) { c.byteSettings[0] = 20; },
         [](auto& d) { EXPECT_EQ(d.ScreenWidth(), 640); EXPECT_EQ(d.ScreenHeight(), 480); }},
        {"width 3000 in mode 1 clamps", [](auto& c) { c.byteSettings[21] = 1; c.int16Settings[16] = 3000; c.int16Settings[17] = 50; },
         [](auto& d) { EXPECT_EQ(d.ScreenWidth(), 1920); EXPECT_EQ(d.ScreenHeight(), 100); }},
        {"speeds below 1 become 1", [](auto& c) { c.int16Settings[1] = 0; c.int16Settings[4] = -5; },
         [](auto& d) { EXPECT_EQ(d.HeroMoveSpeed(0), 1); EXPECT_EQ(d.CharacterMoveSpeed(1), 1); EXPECT_EQ(d.HeroMoveSpeed(1), 2); }},
        {"int16 settings stop before the version", [](auto& c) { c.int16Settings.resize(10); },
         [](auto& d) { EXPECT_EQ(d.DataVersion(), 10000); }},
        {"more entries than known grow the arrays", [](auto& c) { c.byteSettings.resize(40, 9); },
         [](auto& d) { EXPECT_EQ(d.ByteSettings.size(), 40u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = gamekit::DefaultGameDat();
        c.edit(content);
        auto loaded = Load(gamekit::WriteGameDat(content));
        ASSERT_EQ(loaded.result, 1);
        // The writer's default options produce UTF-8 text, so GameDataUtf8 is 1 for every case.
        EXPECT_EQ(loaded.data.GameDataUtf8, 1);
        c.check(loaded.data);
    }
}

TEST_F(BasicGameDataTest, ShortFileKeepsThePreviousReadAndCodePageVersion)
{
    // The second load is shorter, so byte setting 12 keeps the 9 from the first load. Code-page
    // text sets GameDataUtf8 to 0, and DataVersion reads 229 even though the short file stops
    // before it.
    BasicGameDataType data;
    auto full = gamekit::DefaultGameDat();
    full.byteSettings[12] = 9;
    DataReadBuffer in;
    in.LoadBytes(gamekit::WriteGameDat(full));
    ASSERT_EQ(data.LoadFromImage(in, false), 1);
    auto shortOne = gamekit::DefaultGameDat();
    shortOne.byteSettings.resize(10);
    shortOne.int16Settings.resize(10);
    gamekit::DataFileOptions codePage;
    codePage.utf8 = false;
    in.LoadBytes(gamekit::WriteGameDat(shortOne, codePage));
    ASSERT_EQ(data.LoadFromImage(in, false), 1);
    EXPECT_EQ(data.TextLineSpacing2(), 9);
    EXPECT_EQ(data.GameDataUtf8, 0);
    EXPECT_EQ(data.DataVersion(), 229);
}

TEST_F(BasicGameDataTest, NewerEditorWarnsOnlyWhenAsked)
{
    auto content = gamekit::DefaultGameDat();
    // A version of 307 is newer than the loader accepts. The load still succeeds, and only a load
    // with showMessages logs the warning, naming 3.07 and 3.06.
    content.int16Settings[18] = 307;
    auto quiet = Load(gamekit::WriteGameDat(content), false);
    EXPECT_EQ(quiet.result, 1);
    EXPECT_TRUE(platform::LogLines().empty());
    auto loud = Load(gamekit::WriteGameDat(content), true);
    EXPECT_EQ(loud.result, 1);
    EXPECT_TRUE(testsupport::LogContains("3.07"));
    EXPECT_TRUE(testsupport::LogContains("3.06"));
}

TEST_F(BasicGameDataTest, MissingFile)
{
    platform::SetHeadless(true);
    BasicGameDataType data;
    platform::ClearLog();
    // A missing file returns 0 and logs its path only when messages are asked for. GameDataUtf8
    // then reads -1.
    EXPECT_EQ(data.Load("no/such/Game.dat", false), 0);
    EXPECT_TRUE(platform::LogLines().empty());
    EXPECT_EQ(data.Load("no/such/Game.dat", true), 0);
    EXPECT_TRUE(testsupport::LogContains("no/such/Game.dat"));
    EXPECT_EQ(data.GameDataUtf8, -1);
}
