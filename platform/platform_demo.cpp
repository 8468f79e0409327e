/*
 * Runs a small interactive scene through the platform layer. It configures and opens the window,
 * then starts the renderer. Each frame it reads the keyboard, redraws the fixed boxes, a sliding
 * box and a key-driven box into the screen target, and presents the frame. Headless runs stop
 * after HEADLESS_FRAMES and sample one pixel inside each fixed box to decide the exit code. Screen
 * settings are given before StartUp, and graphics is shut down before the window.
 */
#include "platform/platform_demo.h"

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/window.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int HEADLESS_FRAMES = 120;
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD;

struct Box {
    int x, y, w, h;
    int r, g, b;
};
// The first entry covers the whole screen, so it also serves as the background;
// ScreenShowsTheBoxes samples every entry 5 pixels in from its top-left corner.
constexpr Box FIXED_BOXES[] = {
    {0, 0, WIDTH, HEIGHT, 26, 36, 77},
    {40, 40, 160, 100, 217, 51, 51},
    {240, 60, 160, 100, 51, 191, 77},
    {440, 80, 160, 100, 64, 102, 230},
};

void DrawBox(const Box& b)
{
    DrawRectangle(b.x, b.y, b.x + b.w, b.y + b.h, MakeColour(b.r, b.g, b.b), 1);
}

// Headless, the last frame is checked: the fixed boxes must be on the
// screen in their colours, so the demo's exit code says the whole path
// from window to renderer works.
bool ScreenShowsTheBoxes()
{
    SelectRenderTarget(SCREEN_TARGET);
    for (const Box& b : FIXED_BOXES) {
        auto pixel = ReadRenderTargetPixels(b.x + 5, b.y + 5, 1, 1);
        if (pixel.size() < 4 || pixel[0] != b.r || pixel[1] != b.g || pixel[2] != b.b) {
            std::fprintf(stderr, "platform demo: box at %d,%d shows the wrong colour\n", b.x, b.y);
            return false;
        }
    }
    return true;
}

} // namespace

int RunPlatformDemo()
{
    ConfigureScreen(WIDTH, HEIGHT, 32, 60);
    SetWindowTitle("Zorv Player — プラットフォームデモ");
    ChooseWindowIcon(100);
    if (StartUp() != 0) {
        std::fprintf(stderr, "zorv-player: the window could not be opened\n");
        return 1;
    }
    if (InitGraphics(WIDTH, HEIGHT) != 0) {
        std::fprintf(stderr, "zorv-player: the renderer could not start\n");
        ShutDown();
        return 1;
    }
    int boxX = 280, boxY = 200;
    int frame = 0;
    int64_t frameStart = GetMicrosecondTick();
    uint8_t keys[KEY_CODE_COUNT];
    while (PumpMessages() == 0) {
        GetKeyboardState(keys);
        if (keys[KEY_ESCAPE]) break;
        // Each held arrow moves the box 4 pixels per frame; opposite arrows held together cancel.
        boxX += (keys[KEY_RIGHT] - keys[KEY_LEFT]) * 4;
        boxY += (keys[KEY_DOWN] - keys[KEY_UP]) * 4;

        SelectRenderTarget(SCREEN_TARGET);
        ClearRenderTarget();
        for (const Box& b : FIXED_BOXES) DrawBox(b);
        // Slides 3 pixels per frame and wraps at 600: frame 210 gives 630 % 600 = 30.
        DrawBox({(frame * 3) % 600, 400, 40, 40, 242, 217, 77});
        DrawBox({boxX, boxY, 80, 80, 242, 242, 242});
        PresentFrame();

        ++frame;
        if (IsHeadless() && frame >= HEADLESS_FRAMES) break;
        // Hold each frame to a 60 Hz tick.
        int64_t elapsed = GetMicrosecondTick() - frameStart;
        // Sleeps the rest of a 16667 µs frame in whole milliseconds: 5000 µs spent leaves 11667,
        // so it waits 11 ms. Headless runs never sleep.
        if (!IsHeadless() && elapsed < 16'667) WaitMilliseconds(static_cast<int>((16'667 - elapsed) / 1000));
        frameStart = GetMicrosecondTick();
    }
    // A windowed run counts as a success once its loop ends; only headless runs check pixels.
    bool ok = !IsHeadless() || ScreenShowsTheBoxes();
    LogLine("platform demo: " + std::to_string(frame) + " frames");
    ShutdownGraphics();
    ShutDown();
    return ok ? 0 : 1;
}

} // namespace platform
