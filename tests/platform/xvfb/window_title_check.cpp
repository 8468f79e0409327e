// Runs the real (X11) window on a private Xvfb. First the queries that
// start-up makes before any window exists (colour depth, monitors, the
// monitor under the mouse, the work area): each must bring SDL's video up
// for itself and leave it down again. Then the window at 640x480 with a
// UTF-8 title holding Japanese text, its size and title read back from the
// X server rather than from SDL's own copy. Exit 0 on success.
#include "platform/headless.h"
#include "platform/window.h"
#include "tests/support/x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "window_title_check: %s\n", what);
    platform::ShutDown();
    return 1;
}

} // namespace

int main()
{
    testsupport::XvfbServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "window_title_check: Xvfb did not start:\n%s\n", server.Log().c_str());
        return 1;
    }
    testsupport::XClient client(server.Display());
    if (!client.Connected()) return Fail("no connection to Xvfb");
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    platform::SetHeadless(false);

    const platform::ScreenRect screen{0, 0, testsupport::XVFB_WIDTH, testsupport::XVFB_HEIGHT};
    if (platform::GetDesktopColourDepth() != 32) return Fail("a 24-bit X screen is not counted as 32-bit colour");
    const std::vector<platform::ScreenRect> monitors = platform::GetMonitorRects();
    if (monitors.size() != 1 || monitors[0] != screen) return Fail("the monitor is not the 1280x1024 screen");
    if (platform::GetMonitorRectUnderCursor() != screen) return Fail("no monitor under the mouse");
    const platform::ScreenRect area = platform::GetWorkArea();
    if (area.right <= area.left || area.bottom <= area.top) return Fail("no work area");
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return Fail("a query left the video subsystem up");

    const std::string title = "ゾーヴ・プレイヤー テスト 日本語タイトル ✓";
    platform::ConfigureScreen(640, 480, 32, 60);
    platform::SetWindowTitle(title);
    if (platform::StartUp() != 0) return Fail("the window did not open");
    for (int i = 0; i < 10; ++i) platform::PumpMessages();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(platform::MainSdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return Fail("not an X11 window");
    // A round trip on the player's own connection: the server has taken
    // all its requests before this client asks.
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;
    XSync(display, False);

    int width = 0, height = 0;
    if (!client.Size(window, &width, &height)) return Fail("no window attributes");
    if (width != 640 || height != 480) {
        std::fprintf(stderr, "window_title_check: size %dx%d\n", width, height);
        return Fail("the window is not 640x480");
    }
    const std::string readBack = client.Title(window);
    if (readBack != title) {
        std::fprintf(stderr, "window_title_check: title read back as \"%s\"\n", readBack.c_str());
        return Fail("the title changed on its way to the X server");
    }
    // A second title replaces the first.
    // An em dash is one of the characters that SDL alone loses on X11.
    const std::string second = "FPS 60 — 描画";
    platform::SetWindowTitle(second);
    platform::PumpMessages();
    XSync(display, False);
    const std::string secondBack = client.Title(window);
    if (secondBack != second) {
        std::fprintf(stderr, "window_title_check: second title read back as \"%s\"\n", secondBack.c_str());
        return Fail("the new title did not arrive");
    }
    platform::ShutDown();
    std::printf("window_title_check: start-up queries answered, 640x480 window, title read back unchanged\n");
    return 0;
}
