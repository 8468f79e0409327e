// gamekit's Theora+Vorbis movies checked by another reader: vorbis-tools'
// ogginfo walks every page and packet of both streams.
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/movie_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The program is looked up at a fixed absolute path, and the test is skipped rather than failed
// when it is not there.
const fs::path OGGINFO = "/usr/bin/ogginfo";

TEST(GamekitMovie, OgginfoAcceptsEveryStreamWithoutAWarning)
{
    if (!fs::exists(OGGINFO)) GTEST_SKIP() << "ogginfo is missing: scripts/install-deps installs vorbis-tools";
    testsupport::TempFolder folder("ogginfo");
    gamekit::MovieSpec silent;
    silent.tone = false;
    gamekit::MovieSpec longer;
    longer.width = 100;
    longer.height = 30;
    longer.fps = 10;
    longer.frames = 120;
    // Each case pairs a file name with the spec it is written from and whether a Vorbis stream
    // must appear. The default spec carries a tone, and silent turns it off, so only silent.ogv
    // must show Theora without Vorbis.
    struct Case {
        const char* name;
        gamekit::MovieSpec spec;
        bool vorbis;
    };
    testsupport::ToolOptions merged;
    // Standard error is folded into the output, so the WARNING and ERROR searches see messages
    // from either stream.
    merged.stderrIntoOut = true;
    for (const Case& c : {Case{"clip.ogv", {}, true}, Case{"silent.ogv", silent, false}, Case{"long.ogv", longer, true}}) {
        const fs::path file = folder.Path() / c.name;
        gamekit::WriteFileBytes(file, gamekit::TheoraMovie(c.spec));
        const testsupport::ToolRun run = testsupport::RunProgram(OGGINFO, {file.string()}, merged);
        EXPECT_EQ(run.status, 0) << c.name << ":\n" << run.out;
        // A zero exit status alone is not enough, so the whole report is also searched for warning
        // and error text.
        EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << c.name << ":\n" << run.out;
        EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << c.name << ":\n" << run.out;
        EXPECT_NE(run.out.find("type theora"), std::string::npos) << c.name << ":\n" << run.out;
        EXPECT_EQ(run.out.find("type vorbis") != std::string::npos, c.vorbis) << c.name << ":\n" << run.out;
    }
}

} // namespace
