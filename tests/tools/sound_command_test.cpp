// zorvtool sound tags: the loop points the player reads from a file's tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"

namespace {

namespace fs = std::filesystem;

// Turns text into raw file bytes for the cases that are not real Ogg files.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SoundCommand, TagsPrintsTheLoopPointsThePlayerTakes)
{
    testsupport::TempFolder folder("soundtags");
    const std::string pad995(995, 'x'), pad1000(1000, 'x');
    const auto tone = gamekit::SineFrames(440, 0.3, 4410, 44100, 1);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    // The tagged file holds start 441 and length 882, so loop_end prints 441 + 882 = 1323. A
    // length alone prints as the end, 1000. A tag starting at byte 995 is read, but one starting
    // at 1000 is not. Digits are required, the lower-case name is not matched, and 4294967297
    // wraps to 1, which is 2^32 + 1 in 32-bit arithmetic.
    const Case cases[] = {
        {"tagged.ogg", gamekit::WriteOggVorbis(tone, 44100, 1, gamekit::OggLoopTags{441, 882}),
         "loop_start: 441\nloop_end: 1323\n"},
        {"plain.ogg", gamekit::WriteOggVorbis(tone, 44100, 1), "loop_start: none\nloop_end: none\n"},
        {"at995", Bytes(pad995 + "LOOPSTART=7"), "loop_start: 7\nloop_end: none\n"},
        {"at1000", Bytes(pad1000 + "LOOPSTART=7"), "loop_start: none\nloop_end: none\n"},
        {"letters", Bytes("LOOPSTART=abc"), "loop_start: none\nloop_end: none\n"},
        {"length", Bytes("LOOPLENGTH=1000"), "loop_start: none\nloop_end: 1000\n"},
        {"wraps", Bytes("LOOPSTART=4294967297"), "loop_start: 1\nloop_end: none\n"},
        {"lower", Bytes("loopstart=5"), "loop_start: none\nloop_end: none\n"},
        {"empty", {}, "loop_start: none\nloop_end: none\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder.Path() / c.name;
        gamekit::WriteFileBytes(file, c.bytes);
        const testsupport::ToolRun run = testsupport::RunZorvtool({"sound", "tags", file.string()});
        // Finding no tag is still status 0, with "none" printed for each point.
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.expected) << c.name;
    }
}

TEST(SoundCommand, TagsRefusesMissingFilesAndWrongUse)
{
    testsupport::TempFolder folder("soundtags");
    const testsupport::ToolRun missing =
        testsupport::RunZorvtoolMerged({"sound", "tags", (folder.Path() / "missing.ogg").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
    // A folder instead of a file is status 1. Missing arguments and an unknown sound subcommand
    // are status 2.
    EXPECT_EQ(testsupport::RunZorvtool({"sound", "tags", folder.Str()}).status, 1);
    EXPECT_EQ(testsupport::RunZorvtool({"sound", "tags"}).status, 2);
    EXPECT_EQ(testsupport::RunZorvtool({"sound", "play", "x.ogg"}).status, 2);
}

} // namespace
