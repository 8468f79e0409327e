#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/demo_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

// `--frames N` plays until N frames have been presented, and a shot of
// every K-th presented frame shows what the window showed: 0 starts the
// game and ends it before a frame runs.
TEST(RunCommand, FramesCountPresentedFrames)
{
    testsupport::TempFolder game("runframes");
    gamekit::WriteDemoGame(game.Path());
    struct Case {
        int frames;
        int shotEvery;
        std::vector<std::string> shots;
    };
    const Case cases[] = {
        {0, 1, {}},
        {1, 1, {"frame-1.png"}},
        {2, 1, {"frame-1.png", "frame-2.png"}},
        {7, 3, {"frame-3.png", "frame-6.png"}},
    };
    for (const auto& c : cases) {
        const auto out = game.Path() / ("shots-" + std::to_string(c.frames));
        const auto run = testsupport::RunZorvtoolMerged({"run", game.Str(), "--frames", std::to_string(c.frames),
                                                         "--shot-every", std::to_string(c.shotEvery), "--out",
                                                         out.string()});
        EXPECT_EQ(run.status, 0) << c.frames << "\n" << run.out;
        EXPECT_NE(run.out.find("frames presented " + std::to_string(c.frames) + ","), std::string::npos)
            << c.frames << "\n" << run.out;
        std::vector<std::string> saved;
        if (std::filesystem::exists(out))
            for (const auto& entry : std::filesystem::directory_iterator(out)) saved.push_back(entry.path().filename().string());
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, c.shots) << c.frames;
        if (c.frames == 0) {
            EXPECT_NE(run.out.find("updated 0,"), std::string::npos) << run.out;
        }
    }
}

// `--dump-pictures FILE` writes the pictures with the values scripts read
// of them, the image cache, the loaded graphics and the image-handle count
// as JSON; the demo's start event shows its picture and a circle.
TEST(RunCommand, DumpPicturesWritesTheirJson)
{
    testsupport::TempFolder game("rundump");
    gamekit::WriteDemoGame(game.Path());
    const auto file = game.Path() / "pictures.json";
    const auto run = testsupport::RunZorvtoolMerged({"run", game.Str(), "--frames", "2", "--dump-pictures", file.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream in(file);
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(json.rfind("{\"Pictures\":[{\"id\":1,\"fileName\":\"Picture/demo_picture.png\"", 0), 0u) << json;
    EXPECT_NE(json.find("\"values\":[40,40,96,64,1,255,0,100,0,1,-1,100,100,-1,-1,-1,-1,-1,-1,-1,-1]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"id\":2,\"fileName\":\"<CIRCLE>\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"PictureImageCache\":[{\"name\":\"Picture/demo_picture.png\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"CountImageHandles\":"), std::string::npos) << json;
}
