/*
 * Exercises the platform window layer with the headless switch on. The fixture sets the switch,
 * configures a 320 x 240 screen at scale 1 and starts the platform before each fixture test, then
 * shuts it down after it; the WindowSettings tests start and stop the platform themselves, or not
 * at all. The tests cover an OpenGL ES 3 context checked by a clear and a pixel read, the latched
 * close, repeated shut-down and restart, scale against window size and viewport, the request log
 * and change hook, the work-area override, the title and colour depth.
 */
#include "platform/headless.h"
#include "platform/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class HeadlessWindow : public ::testing::Test {
protected:
    // A fatal ASSERT in SetUp makes gtest skip the test body, so no test runs against a platform
    // that failed to start.
    void SetUp() override
    {
        platform::SetHeadless(true);
        ASSERT_EQ(platform::ConfigureScreen(320, 240, 32, 60), 0);
        ASSERT_EQ(platform::SetWindowScale(1.0), 0);
        ASSERT_EQ(platform::StartUp(), 0);
    }
    void TearDown() override { platform::ShutDown(); }
};

TEST_F(HeadlessWindow, OpensAGles3ContextThatDraws)
{
    ASSERT_NE(platform::MainSdlWindow(), nullptr);
    ASSERT_NE(platform::MainGlContext(), nullptr);
    // The test expects StartUp to leave its context current on this thread, so the gl calls below
    // draw into it without a MakeCurrent of their own.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), platform::MainGlContext());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("OpenGL ES 3"), std::string::npos) << version;

    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // One pixel at (10, 10), inside the 320 x 240 surface: GL_RGBA with GL_UNSIGNED_BYTE writes
    // four bytes, the size of pixel, and alpha is left unchecked.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    // The read comes before the swap, because a swap leaves the back buffer's contents undefined.
    platform::SwapWindow();

    int w = 0, h = 0;
    platform::GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(platform::IsWindowActive(), 1);
}

TEST_F(HeadlessWindow, PumpReportsACloseFromThenOn)
{
    EXPECT_EQ(platform::PumpMessages(), 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The second non-zero result shows that the close is latched: it is reported again even though
    // the queue holds no second quit.
    EXPECT_NE(platform::PumpMessages(), 0);
    EXPECT_NE(platform::PumpMessages(), 0);
}

TEST_F(HeadlessWindow, StartsAgainAfterShutDown)
{
    platform::RequestWindowClose();
    EXPECT_NE(platform::PumpMessages(), 0);
    // Shut-down may repeat, with each call returning 0, and the TearDown call is a third. The
    // final pump returning 0 shows that StartUp clears the latched close.
    EXPECT_EQ(platform::ShutDown(), 0);
    EXPECT_EQ(platform::ShutDown(), 0);
    EXPECT_EQ(platform::MainSdlWindow(), nullptr);
    ASSERT_EQ(platform::StartUp(), 0);
    EXPECT_EQ(platform::PumpMessages(), 0);
}

TEST_F(HeadlessWindow, ScaleSetsTheClientSizeAndTheViewportFitsTheScreen)
{
    ASSERT_EQ(platform::SetWindowScale(2.0), 0);
    // The pump runs before the size is read. Scale 2 on the 320 x 240 screen gives 640 x 480,
    // which the viewport fills from x 0. A zero scale is then refused with -1 and keeps the 2.0.
    platform::PumpMessages();
    int w = 0, h = 0;
    SDL_GetWindowSize(platform::MainSdlWindow(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    auto v = platform::GetScreenViewport();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(platform::SetWindowScale(0.0), -1);
    EXPECT_DOUBLE_EQ(platform::GetWindowScale(), 2.0);
}

TEST_F(HeadlessWindow, MaximiseAndRestoreAreKeptAndToldAtOnce)
{
    std::vector<platform::WindowNotification> heard;
    platform::SetWindowMessageHook([&](platform::WindowNotification n) { heard.push_back(n); });
    // With recording on, each window request is logged as text, while the hook hears only a real
    // change of state.
    platform::RecordWindowRequests(true);
    EXPECT_FALSE(platform::IsWindowMaximised());
    platform::MaximiseWindow();
    platform::PumpMessages();
    EXPECT_TRUE(platform::IsWindowMaximised());
    // A second maximise changes nothing and tells nobody.
    platform::MaximiseWindow();
    platform::RestoreWindow();
    platform::PumpMessages();
    EXPECT_FALSE(platform::IsWindowMaximised());
    platform::ChooseWindowStyle(7);
    platform::SetWindowScale(2.001);
    platform::SetWindowScale(1.0, 2.0);
    // The log keeps every request in call order, including the repeated maximise, and writes the
    // two-argument scale as "scale 1 2". Taking the log empties it.
    EXPECT_EQ(platform::TakeWindowRequests(),
              (std::vector<std::string>{"maximise", "maximise", "restore", "style 7", "scale 2.001", "scale 1 2"}));
    EXPECT_TRUE(platform::TakeWindowRequests().empty());
    EXPECT_EQ(heard, (std::vector<platform::WindowNotification>{platform::WindowNotification::Maximised,
                                                                platform::WindowNotification::Restored}));
    platform::RecordWindowRequests(false);
    platform::SetWindowMessageHook(nullptr);
    platform::MaximiseWindow();
    EXPECT_TRUE(platform::TakeWindowRequests().empty());
    // A new window starts restored.
    platform::ShutDown();
    ASSERT_EQ(platform::StartUp(), 0);
    EXPECT_FALSE(platform::IsWindowMaximised());
}

TEST_F(HeadlessWindow, WorkAreaIsTheDisplaysUsableAreaUnlessATestSetsOne)
{
    const platform::ScreenRect real = platform::GetWorkArea();
    EXPECT_GT(real.right - real.left, 0);
    EXPECT_GT(real.bottom - real.top, 0);
    // A test work area replaces the display's own until nullopt brings the real one back.
    platform::SetTestWorkArea(platform::ScreenRect{0, 30, 1920, 1080});
    EXPECT_EQ(platform::GetWorkArea(), (platform::ScreenRect{0, 30, 1920, 1080}));
    platform::SetTestWorkArea(std::nullopt);
    EXPECT_EQ(platform::GetWorkArea(), real);
}

TEST(WindowSettings, TitleIsKeptBeforeStartUpAndReadBackAfter)
{
    platform::SetHeadless(true);
    // No fixture here: the title, multi-byte UTF-8 with an em dash, is set before StartUp and must
    // read back unchanged on both sides of it.
    const std::string title = "テスト ゲーム — Zorv";
    platform::SetWindowTitle(title);
    EXPECT_EQ(platform::GetWindowTitle(), title);
    ASSERT_EQ(platform::StartUp(), 0);
    EXPECT_EQ(platform::GetWindowTitle(), title);
    platform::ShutDown();
}

TEST(WindowSettings, ColourDepthCountsXrgbAs32)
{
    struct Case {
        uint32_t format;
        int depth;
    } cases[] = {
        {SDL_PIXELFORMAT_RGB888, 32},   // XRGB8888: SDL says 24 bits
        {SDL_PIXELFORMAT_BGR888, 32},   // XBGR8888
        {SDL_PIXELFORMAT_ARGB8888, 32},
        {SDL_PIXELFORMAT_RGB24, 24},    // really three bytes a pixel
        {SDL_PIXELFORMAT_RGB565, 16},
        {SDL_PIXELFORMAT_RGB555, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ColourDepthOfPixelFormat(c.format), c.depth) << SDL_GetPixelFormatName(c.format);
    // A zero width is refused with -1.
    EXPECT_EQ(platform::ConfigureScreen(0, 480, 32, 60), -1);
}

} // namespace
