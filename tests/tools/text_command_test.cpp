/*
 * Runs zorvtool's text subcommands with a given standard input and checks what they print. It
 * covers code-page conversion, URL and base64 encoding, marker conversions, and rendering text of
 * the demo game to a PNG. RunText puts "text" in front of the arguments and feeds the input
 * string. The render test decodes the written image at zoom 1 and 2. It counts pixels near the
 * demo's colour 2, its coin icon and white.
 */
#include "platform/image_codec.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::ToolRun;

// Each call gets its own ToolOptions whose input is fed to the tool, and only the words after
// "text" change between tests.
ToolRun RunText(const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> words{"text"};
    words.insert(words.end(), args.begin(), args.end());
    testsupport::ToolOptions options;
    options.input = input;
    return testsupport::RunZorvtool(words, options);
}

TEST(TextCommand, Conv)
{
    struct Case {
        std::string from, to, input, output;
    };
    // Each case gives a source, a target, input bytes and the exact bytes expected. Some inputs
    // hold bytes the source cannot map, yet they still exit with 0 and the output shown. The last
    // case goes from one code page to another.
    const std::vector<Case> cases = {
        {"932", "utf8", "\x82\xA0", "\xE3\x81\x82"},
        {"932", "utf8", "\x95\x5C", "\xE8\xA1\xA8"},
        {"932", "utf8", "\x81\x60", "\xEF\xBD\x9E"},
        {"932", "utf8", "\x81\x20", "\xE3\x83\xBB\x20"},
        {"932", "utf8", "\x81", "\xE3\x83\xBB"},
        {"1252", "utf8", "\x80", "\xE2\x82\xAC"},
        {"1252", "utf8", "\x81", "\xC2\x81"},
        {"949", "utf8", "\xB0\xA1", "\xEA\xB0\x80"},
        {"949", "utf8", "\x80", "\x3F"},
        {"936", "utf8", "\xC4\xE3", "\xE4\xBD\xA0"},
        {"950", "utf8", "\xA4\xA4", "\xE4\xB8\xAD"},
        {"utf8", "1252", "\xC4\x80", "\x3F"},
        {"utf8", "1252", "\xC2\x81", "\x81"},
        {"utf8", "932", "\xEF\xBD\x9E", "\x81\x60"},
        {"932", "949", "\x82\xA0", "\xAA\xA2"},  // code page to code page through UTF-8
    };
    for (const auto& c : cases) {
        ToolRun run = RunText({"conv", c.from, c.to}, c.input);
        EXPECT_EQ(run.status, 0) << c.from << "->" << c.to;
        EXPECT_EQ(run.out, c.output) << c.from << "->" << c.to << " " << c.input;
    }
}

TEST(TextCommand, UrlBase64AndBadArguments)
{
    // Spaces become +, & and = stay as they are, and the byte 0xFF becomes the upper-case escape
    // %FF.
    EXPECT_EQ(RunText({"url"}, "a b&c=d\xFF").out, "a+b&c=d%FF");
    EXPECT_EQ(RunText({"base64"}, "abcd").out, "YWJjZA==");
    // An unknown code-page name, a missing target and no subcommand at all are wrong use, status
    // 2.
    EXPECT_EQ(RunText({"conv", "sjis", "utf8"}, "x").status, 2);
    EXPECT_EQ(RunText({"conv", "932"}, "x").status, 2);
    EXPECT_EQ(RunText({}, "").status, 2);
}

} // namespace

TEST(TextCommand, MarkerConversions)
{
    struct Case {
        std::string op, input, output;
    };
    // Each case runs one op on bytes that include control characters. The last restore case shows
    // an unknown sequence passed through unchanged.
    const std::vector<Case> cases = {
        {"upgrade", std::string("a\x01\x1F", 3) + "b", std::string("a\x01\x02\x01", 4) + "b"},
        {"upgrade", "plain", "plain"},
        {"unmark", std::string("\x01\x02\x05\x01\x02\x15", 6), "\\E<R>^"},
        {"unmark", std::string("x\x01\x05\x03\x0E\x26\x01", 7), "x"},
        {"restore", std::string("\x01\x02\x01", 3) + "n", "\\n"},
        {"restore", std::string("\x01\x02\x05", 3), std::string("\x01\x02\x05", 3)},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunText({c.op}, c.input);
        EXPECT_EQ(r.status, 0) << c.op;
        EXPECT_EQ(r.out, c.output) << c.op;
    }
    // An extra argument after upgrade is refused with status 2.
    EXPECT_EQ(RunText({"upgrade", "extra"}, "").status, 2);
}

namespace {

// Pixels near the colour, each channel within 30.
int CountNear(const std::vector<uint8_t>& rgba, int r, int g, int b)
{
    int count = 0;
    // i + 3 < size stops at the last whole pixel. Each channel must differ by less than 30, and
    // each pixel that passes adds 1 through the bool sum.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        count += std::abs(rgba[i] - r) < 30 && std::abs(rgba[i + 1] - g) < 30 && std::abs(rgba[i + 2] - b) < 30;
    return count;
}

TEST(TextCommand, RenderDrawsColoursAndIconsOfTheGame)
{
    testsupport::TempFolder game("textrender");
    gamekit::WriteDemoGame(game.Path());
    const std::string out = game.Str() + "text.png";
    // Colour 2 of the demo is (255, 80, 80); its icon 1 a gold coin.
    const std::string text = "\\c[2]Red text\n\\c[0]An icon \\i[1]\nthird";
    for (const char* zoom : {"1", "2"}) {
        testsupport::ToolRun run = testsupport::RunZorvtool({"text", "render", game.Str(), "--zoom", zoom, text, out});
        ASSERT_EQ(run.status, 0) << run.err;
        // The report starts with the line count, which is 3 for the two \n breaks in the text.
        EXPECT_EQ(run.out.rfind("lines 3 width ", 0), 0u) << run.out;
        std::ifstream in(out, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
        ASSERT_TRUE(image);
        // The width is 640 at both zooms.
        EXPECT_EQ(image->width, 640);
        // These counts are lower bounds only: more than 20 pixels near the colour-2 red, 100 near
        // the coin's gold and 50 near white.
        EXPECT_GT(CountNear(image->rgba, 255, 80, 80), 20) << "zoom " << zoom;
        EXPECT_GT(CountNear(image->rgba, 250, 200, 40), 100) << "zoom " << zoom;
        EXPECT_GT(CountNear(image->rgba, 255, 255, 255), 50) << "zoom " << zoom;
    }
    // With --progress 0 the render must still succeed.
    testsupport::ToolRun none = testsupport::RunZorvtool({"text", "render", game.Str(), "--progress", "0", text, out});
    ASSERT_EQ(none.status, 0) << none.err;
    // A zoom of 9 and a missing output path are both wrong use, status 2.
    EXPECT_EQ(testsupport::RunZorvtool({"text", "render", game.Str(), "--zoom", "9", text, out}).status, 2);
    EXPECT_EQ(testsupport::RunZorvtool({"text", "render", game.Str(), text}).status, 2);
}

} // namespace
