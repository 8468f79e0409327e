/*
 * Tests the pure start-up helpers with case tables. ParseCommandTokens reads the data folder,
 * test-play flag and size limits from tokens, and SplitCommandTokens caps the number and length of
 * tokens. HasDebugWindowToken looks for the debug-window token, and ChooseScreenGeometry picks a
 * window size and zoom. The frame-step, tile-size and band-pixel rules map a setting to a value.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTokens, ParsesDataFolderAndTestPlay)
{
    struct Case {
        std::vector<std::string> tokens;
        int testPlay;
        std::string folder;
    };
    // "-f" takes the next token as the folder name and appends "/". A trailing "-f" gives "/", the
    // last "-f" wins, and with none the folder is "Data/".
    const Case cases[] = {
        {{}, 0, "Data/"},
        {{"-f", "MyData", "Test_Of_Main"}, 1, "MyData/"},
        {{"Test_Of_Main", "-f"}, 1, "/"},
        {{"-f", "Test_Of_Main"}, 0, "Test_Of_Main/"},  // the folder token is skipped, not examined
        {{"", "Test_Of_Main"}, 0, "Data/"},            // the scan stops at the first empty token
        {{"test_of_main"}, 0, "Data/"},                // tokens are case-sensitive
        {{"Use_Debug_Window", "-f", "a", "-f", "b"}, 0, "b/"},
    };
    for (const auto& c : cases) {
        CommandLineOptions o = ParseCommandTokens(c.tokens);
        EXPECT_EQ(o.testPlay, c.testPlay) << ::testing::PrintToString(c.tokens);
        EXPECT_EQ(o.dataFolderName, c.folder) << ::testing::PrintToString(c.tokens);
    }
}

TEST(CommandTokens, OnlyFortyPositionsAreExamined)
{
    // Only the first 40 tokens are examined: Test_Of_Main at position 41 and the debug token at 42
    // go unseen.
    std::vector<std::string> tokens(40, "x");
    tokens.push_back("Test_Of_Main");  // position 41
    tokens.push_back("Use_Debug_Window");
    EXPECT_EQ(ParseCommandTokens(tokens).testPlay, 0);
    EXPECT_FALSE(HasDebugWindowToken(tokens));
    tokens[39] = "Test_Of_Main";  // position 40
    EXPECT_EQ(ParseCommandTokens(tokens).testPlay, 1);
}

TEST(CommandTokens, CountsOfMiBWithinTheirRangeOrTheDefault)
{
    constexpr int64_t MIB = int64_t{1} << 20;
    constexpr int64_t DEFAULT = -1;
    struct Token {
        std::string prefix;
        int64_t CommandLineOptions::*field;
        int64_t otherwise;
    };
    // Each size option takes a whole number of MiB from 1 to 1048576, so "64" gives 64 * 1048576 =
    // 67108864 bytes. Zero, negative, empty, suffixed or overflowing text leaves the field at its
    // default.
    const Token tokens[] = {
        {"--image-memory=", &CommandLineOptions::imageMemoryLimit, DEFAULT_IMAGE_MEMORY_LIMIT},
        // 0: the download service keeps its own default.
        {"--download-limit=", &CommandLineOptions::downloadLimitBytes, 0},
    };
    const std::pair<const char*, int64_t> values[] = {
        {"1", MIB},         {"64", 64 * MIB}, {"1048576", 1048576 * MIB}, {"1048577", DEFAULT},
        {"0", DEFAULT},     {"", DEFAULT},    {"-5", DEFAULT},            {"12M", DEFAULT},
        {"99999999999999999999", DEFAULT},
    };
    for (const Token& token : tokens) {
        for (auto [value, bytes] : values) {
            const std::string text = token.prefix + value;
            EXPECT_EQ(ParseCommandTokens({"Test_Of_Main", text}).*token.field, bytes == DEFAULT ? token.otherwise : bytes)
                << text;
        }
        EXPECT_EQ(ParseCommandTokens({}).*token.field, token.otherwise) << token.prefix;
    }
    EXPECT_EQ(DEFAULT_IMAGE_MEMORY_LIMIT, 1024 * MIB);
}

TEST(CommandTokens, SplitKeepsFiftyTokensOf255Bytes)
{
    // Sixty arguments come back as the first 50, with the 300-byte first argument cut to 255
    // bytes.
    std::vector<std::string> args(60, "a");
    args[0] = std::string(300, 'z');
    auto tokens = SplitCommandTokens(args);
    ASSERT_EQ(tokens.size(), 50u);
    EXPECT_EQ(tokens[0], std::string(255, 'z'));
    EXPECT_EQ(tokens[49], "a");
}

TEST(CommandTokens, DebugWindowToken)
{
    EXPECT_TRUE(HasDebugWindowToken({"Test_Of_Main", "Use_Debug_Window"}));
    // An empty first token stops the scan before the debug token is reached, and the match is
    // case-sensitive.
    EXPECT_FALSE(HasDebugWindowToken({"", "Use_Debug_Window"}));
    EXPECT_FALSE(HasDebugWindowToken({"use_debug_window"}));
}

TEST(ScreenGeometry, SnapsToNearestFixedSizeFirstWinningTies)
{
    struct Case {
        int w, h;
        bool snap;
        int outW, outH, zoom;
    };
    // With snapping, the stored size moves to the nearest entry of a fixed list, with the earlier
    // entry winning ties. Results below 640x480 are doubled with zoom 2. For example, 850x480 is 2
    // from 848x480 and 4 from 854x480, and 0x0 snaps to 320x240 and is then doubled.
    const Case cases[] = {
        {640, 480, false, 640, 480, 1},
        {320, 240, false, 640, 480, 2},
        {320, 240, true, 640, 480, 2},
        {330, 250, true, 640, 480, 2},   // snaps to 320x240, then doubled
        {850, 480, true, 848, 480, 1},   // 2 beats 854x480 at 4
        {851, 480, true, 848, 480, 1},   // 3 to both: the earlier entry wins
        {853, 480, true, 854, 480, 1},
        {851, 480, false, 851, 480, 1},  // no snap keeps the stored size
        {1280, 840, true, 1280, 960, 1}, // 1280x960 is listed before 1280x720
        {1280, 850, true, 1280, 960, 1},
        {1280, 830, true, 1280, 720, 1},
        {5000, 5000, true, 1280, 960, 1},
        {0, 0, true, 640, 480, 2},
    };
    for (const auto& c : cases) {
        ScreenGeometry g = ChooseScreenGeometry(c.w, c.h, c.snap);
        EXPECT_EQ(g.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(g.height, c.outH) << c.w << "x" << c.h;
        EXPECT_EQ(g.zoom, c.zoom) << c.w << "x" << c.h;
    }
}

TEST(FrameRules, FrameStepNeverZero)
{
    // The step is 60 divided by the rate, rounded down (7 gives 8). Rates of 0 or below give 60,
    // and rates above 60 give 1, so the step never reaches 0.
    const std::pair<int, int> cases[] = {{60, 1}, {30, 2}, {20, 3}, {7, 8}, {1, 60}, {0, 60},
                                         {-5, 60}, {61, 1}, {120, 1}, {127, 1}};
    for (auto [rate, step] : cases) EXPECT_EQ(FrameStepForRate(rate), step) << rate;
}

TEST(FrameRules, TileSizeAndBandPixels)
{
    struct Case {
        int setting, tile, band;
    };
    // Tile settings 16, 32, 40 and 48 are kept and any other becomes 32. The band is tile / 8 (16
    // gives 2, 40 gives 5), except that 48 gives 4.
    const Case cases[] = {{16, 16, 2}, {32, 32, 4}, {40, 40, 5}, {48, 48, 4}, {24, 32, 4}, {0, 32, 4}, {255, 32, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(TileSizeForSetting(c.setting), c.tile) << c.setting;
        EXPECT_EQ(BandPixelsForSetting(c.setting), c.band) << c.setting;
    }
}

} // namespace
