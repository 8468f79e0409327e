/*
 * Runs zorvtool's font subcommands. match maps a requested face name, with an optional --lang, to
 * a family and prints its family, absolute file path and face index. Unknown or empty names fall
 * back to a CJK family chosen by language, and a missing name or unknown language exits with
 * status 2. render draws text into an image file with face, size, type, edge, language, scale and
 * angle options. The test decodes that image and counts bright white and blue pixels to show that
 * both appear.
 */
#include "platform/image_codec.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::RunZorvtool;

TEST(FontCommand, MatchNamesTheFamilyFileAndIndex)
{
    struct Case {
        std::vector<std::string> args;
        std::string family;
    };
    // NoSuchFace and the empty name show the default family, and adding --lang zh-TW moves that
    // default to the traditional Chinese family.
    const std::vector<Case> cases = {
        {{"Meiryo"}, "Noto Sans CJK JP"},
        {{"MS Gothic"}, "IPAGothic"},
        {{"Malgun Gothic"}, "Noto Sans CJK KR"},
        {{"Arial"}, "Liberation Sans"},
        {{"NoSuchFace"}, "Noto Sans CJK JP"},
        {{""}, "Noto Sans CJK JP"},
        {{"NoSuchFace", "--lang", "zh-TW"}, "Noto Sans CJK TC"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"font", "match"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        testsupport::ToolRun run = RunZorvtool(words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("family: " + c.family + "\n"), std::string::npos) << c.args[0] << ": " << run.out;
        // The text "file: /" requires an absolute path to the font file.
        EXPECT_NE(run.out.find("file: /"), std::string::npos);
        EXPECT_NE(run.out.find("index: "), std::string::npos);
    }
    // Noto Sans CJK KR is the second face of its collection.
    EXPECT_NE(RunZorvtool({"font", "match", "Malgun Gothic"}).out.find("index: 1\n"), std::string::npos);
    // A missing face name is a usage error, status 2, and so is an unknown --lang value.
    EXPECT_EQ(RunZorvtool({"font", "match"}).status, 2);
    EXPECT_EQ(RunZorvtool({"font", "match", "Arial", "--lang", "xx"}).status, 2);
}

TEST(FontCommand, RenderWritesThePicture)
{
    testsupport::TempFolder folder("fontrender");
    const std::string out = folder.Str() + "text.png";
    // The text mixes Latin, kana, Hangul and a CJK ideograph, so one render draws glyphs from
    // several scripts.
    testsupport::ToolRun run = RunZorvtool({"font", "render", "--face", "Arial", "--size", "22", "--type", "0x23",
                                            "--edge", "2", "--lang", "ko", "--scale", "1.5", "--angle", "0.5",
                                            "Aあ한字", out});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto image = platform::DecodeImageFile(bytes.data(), bytes.size());
    ASSERT_TRUE(image);
    int white = 0, blue = 0;
    // White needs red and blue above 220, and blue needs red below 40 with blue above 220, so no
    // pixel counts as both; green is not looked at.
    for (size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
        white += image->rgba[i] > 220 && image->rgba[i + 2] > 220;
        blue += image->rgba[i] < 40 && image->rgba[i + 2] > 220;
    }
    EXPECT_GT(white, 100);
    EXPECT_GT(blue, 100);
    // A zero size and a missing output path are both usage errors.
    EXPECT_EQ(RunZorvtool({"font", "render", "--size", "0", "A", out}).status, 2);
    EXPECT_EQ(RunZorvtool({"font", "render", "A"}).status, 2);
}

} // namespace
