// Runs under Xvfb: opens the real (X11) window at 640x480 with a UTF-8
// title holding Japanese text, and reads size and title back from the X
// server rather than from SDL's own copy. Exit 0 on success, 77 to skip.
#include "platform/headless.h"
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadNetWmName(Display* display, Window window)
{
    Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "window_title_check: %s\n", what);
    platform::ShutDown();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--skip") == 0) {
        std::fprintf(stderr, "window_title_check: xvfb-run is not installed; skipped\n");
        return 77;
    }
    unsetenv("SDL_VIDEODRIVER");
    platform::SetHeadless(false);
    const std::string title = "ゾーヴ・プレイヤー テスト 日本語タイトル ✓";
    platform::ConfigureScreen(640, 480, 32, 60);
    platform::SetWindowTitle(title);
    if (platform::StartUp() != 0) return Fail("the window did not open");
    for (int i = 0; i < 10; ++i) platform::PumpMessages();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(platform::MainSdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return Fail("not an X11 window");
    Display* display = info.info.x11.display;
    Window window = info.info.x11.window;
    XSync(display, False);

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return Fail("no window attributes");
    if (attributes.width != 640 || attributes.height != 480) {
        std::fprintf(stderr, "window_title_check: size %dx%d\n", attributes.width, attributes.height);
        return Fail("the window is not 640x480");
    }
    std::string readBack = ReadNetWmName(display, window);
    if (readBack != title) {
        std::fprintf(stderr, "window_title_check: title read back as \"%s\"\n", readBack.c_str());
        return Fail("the title changed on its way to the X server");
    }
    // A second title replaces the first.
    // An em dash is one of the characters that SDL alone loses on X11.
    const std::string second = "FPS 60 — 描画";
    platform::SetWindowTitle(second);
    XSync(display, False);
    platform::PumpMessages();
    XSync(display, False);
    std::string secondBack = ReadNetWmName(display, window);
    if (secondBack != second) {
        std::fprintf(stderr, "window_title_check: second title read back as \"%s\"\n", secondBack.c_str());
        return Fail("the new title did not arrive");
    }
    platform::ShutDown();
    std::printf("window_title_check: 640x480 window, title read back unchanged\n");
    return 0;
}
