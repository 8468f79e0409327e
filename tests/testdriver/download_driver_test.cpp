// Downloads and screen captures in a whole game run by the headless
// driver, against the local test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/common_event.h"
#include "data/variable_store.h"
#include "files/http_download.h"
#include "platform/window.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
using gamekit::Cmd;

constexpr int32_t V(int n) { return 2000000 + n; }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A game of `width` x `height` whose autorun common event runs `script`
// once: it ends by setting variable 0, which the autorun's condition needs
// at 0.
void WriteGame(const testsupport::TempFolder& game, std::vector<Cmd> script, int width = 640, int height = 480)
{
    gamekit::DemoGameOptions demo;
    demo.width = width;
    demo.height = height;
    demo.writeMusic = false;
    // Straight to the local server, whatever proxy the environment names.
    demo.gameIni = "Start=0\r\nProxy=NO\r\n";
    gamekit::WriteDemoGame(game.Path(), demo);
    script.push_back(Cmd(121, {V(0), 1, 0, 0}));
    gamekit::WriteCommonEvents(game.Path(), {gamekit::AutorunCommonEvent(0, "Script", script, V(0))});
}

// Width and height from a JPEG's start-of-frame segment; 0 x 0 when there
// is none.
std::pair<int, int> JpegSize(const std::string& jpeg)
{
    size_t at = 2;
    while (at + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(jpeg[i])); };
        const int marker = byte(at + 1);
        const int length = byte(at + 2) << 8 | byte(at + 3);
        if (marker >= 0xC0 && marker <= 0xC3) return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
        at += 2 + static_cast<size_t>(length);
    }
    return {0, 0};
}

// A script that downloads and waits, then keeps the download's state in
// variable 10.
std::vector<Cmd> WaitForDownload(const std::string& url, const std::string& target)
{
    return {Cmd(260, {2, 0}, 0, {url, target}), Cmd(121, {V(10), 9000048, 0, 0})};
}

void ExpectNoTemporaryFile(const testsupport::TempFolder& game)
{
    for (const auto& entry : fs::recursive_directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find("_tmp"), std::string::npos) << entry.path();
}

// Options that run the game until it ends itself.
testdriver::DriverOptions RunUntilItEnds(const testsupport::TempFolder& game)
{
    testdriver::DriverOptions options;
    options.gameFolder = game.Str();
    options.frames = 1'000'000;
    return options;
}

TEST(DownloadDriver, FileDownloadFinishesOneFrameLateAndTheScriptWaitsForIt)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.Ready());
    testsupport::TempFolder game("dlgame");
    WriteGame(game, WaitForDownload(server.Url("/dir/a.bin"), "dl/x/"));
    // The run ends a few frames after the script went on; the frame limit
    // only catches a download that never ends.
    testdriver::DriverOptions options = RunUntilItEnds(game);
    std::vector<int32_t> states;
    int resumedFrame = 0, firstDoneFrame = 0;
    options.onFrame = [&](int frame) {
        // Seen at each frame's start: what the previous frame's update left.
        states.push_back(ActiveDownload.published[5]);
        if (states.back() == 1 && firstDoneFrame == 0) firstDoneFrame = frame;
        if (Variables.GetVariable(V(0)) == 1 && resumedFrame == 0) resumedFrame = frame;
        if (resumedFrame == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (resumedFrame > 0 && frame == resumedFrame + 3) platform::RequestWindowClose();
    };
    const auto result = testdriver::RunGameHeadless(options);
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_GT(resumedFrame, 0);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), 0);
    // The worker's end reaches the scripts at a frame's poll, and the
    // waiting script goes on in that frame, reading the final state.
    EXPECT_EQ(resumedFrame, firstDoneFrame);
    EXPECT_EQ(Variables.GetVariable(V(10)), 1);
    std::string expected;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
    EXPECT_EQ(ReadFile(game.Path() / "dl/x/a.bin"), expected);
    ExpectNoTemporaryFile(game);
}

TEST(DownloadDriver, TheCommandLinesDownloadLimitStopsAnEndlessBody)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.Ready());
    testsupport::TempFolder game("dllimit");
    WriteGame(game, WaitForDownload(server.Url("/endless"), "e.bin"));
    testdriver::DriverOptions options = RunUntilItEnds(game);
    options.arguments = {"--download-limit=1"};
    bool resumed = false;
    options.onFrame = [&](int) {
        // Frames go on until the waiting script resumes, then end.
        if (Variables.GetVariable(V(0)) == 1) {
            resumed = true;
            platform::RequestWindowClose();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto result = testdriver::RunGameHeadless(options);
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(Variables.GetVariable(V(10)), -1);
    const std::string report = "ERROR: The download of file endless was interrupted | URL : " + server.Url("/endless");
    EXPECT_TRUE(std::any_of(result.logLines.begin(), result.logLines.end(),
                            [&](const std::string& line) { return line.starts_with(report); }));
    ExpectNoTemporaryFile(game);
}

TEST(DownloadDriver, ClosingTheWindowMidTransferEndsPromptly)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.Ready());
    testsupport::TempFolder game("dlclose");
    WriteGame(game, {Cmd(260, {0, 0}, 0, {server.Url("/slow?size=50000000"), "big.bin"}), gamekit::Wait(100000)});
    // The window closes once the transfer is under way, at frame 150 at the
    // earliest. The whole transfer would take more than two minutes; a run
    // that ends within ten times the time it took to get there did not
    // wait for it.
    constexpr int EARLIEST_CLOSE_FRAME = 150;
    testdriver::DriverOptions options;
    options.gameFolder = game.Str();
    options.frames = 1'000'000;
    std::chrono::steady_clock::time_point started, closed;
    int32_t receivedAtClose = 0;
    int32_t stateAtClose = 0;
    options.onFrame = [&](int frame) {
        if (frame == 1) started = std::chrono::steady_clock::now();
        if (receivedAtClose > 0) return;
        if (frame >= EARLIEST_CLOSE_FRAME && ActiveDownload.published[0] > 0) {
            closed = std::chrono::steady_clock::now();
            receivedAtClose = ActiveDownload.published[0];
            stateAtClose = ActiveDownload.published[5];
            platform::RequestWindowClose();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    const auto result = testdriver::RunGameHeadless(options);
    const auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(stateAtClose, 0);
    ASSERT_GT(receivedAtClose, 0);
    EXPECT_LT(took, 10 * (closed - started));
    EXPECT_FALSE(ActiveDownload.busy);
    EXPECT_FALSE(fs::exists(game.Path() / "big.bin"));
    EXPECT_FALSE(fs::exists(game.Path() / "big.bin_tmp"));
}

TEST(DownloadDriver, StartRemovesWhatAKilledRunLeftHalfWritten)
{
    testsupport::TempFolder game("leftovers");
    WriteGame(game, {});
    const std::vector<uint8_t> bytes(4096, 7);
    for (const char* name : {"a.bin_tmp.0123456789ab.tmp", "Save/SaveData01.sav.00000000beef.tmp", "k.bin_tmp",
                             "Save/SaveData01.sav", "Data/x.0123456789ab.tmp"})
        gamekit::WriteFileBytes(game.Path() / name, bytes);
    testdriver::DriverOptions options;
    options.gameFolder = game.Str();
    options.frames = 2;
    EXPECT_EQ(testdriver::RunGameHeadless(options).exitStatus, 0);
    // A killed download's body and a killed save's temporary go; a kept
    // download, the save itself and files outside those two places stay.
    EXPECT_FALSE(fs::exists(game.Path() / "a.bin_tmp.0123456789ab.tmp"));
    EXPECT_FALSE(fs::exists(game.Path() / "Save/SaveData01.sav.00000000beef.tmp"));
    for (const char* name : {"k.bin_tmp", "Save/SaveData01.sav", "Data/x.0123456789ab.tmp"})
        EXPECT_EQ(fs::file_size(game.Path() / name), bytes.size()) << name;
}

TEST(DownloadDriver, ScreenCaptureCoversTheWholeDrawingScreen)
{
    testsupport::TempFolder game("jpeg");
    WriteGame(game, {Cmd(10001, {17}, 0, {"shot.jpg"})}, 320, 240);
    testdriver::DriverOptions options;
    options.gameFolder = game.Str();
    options.frames = 10;
    const auto result = testdriver::RunGameHeadless(options);
    EXPECT_EQ(result.exitStatus, 0);
    const std::string jpeg = ReadFile(game.Path() / "shot.jpg");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(JpegSize(jpeg), std::make_pair(640, 480));
}

} // namespace
