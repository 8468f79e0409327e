#include "platform/platform_demo.h"

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/window.h"

#include <GLES3/gl3.h>
#include <cstdio>

namespace platform {
namespace {

constexpr int HEADLESS_FRAMES = 120;
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_UP = 0xC8, KEY_DOWN = 0xD0, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD;

// Rectangles by scissored clears: plain GL with no shader, so the demo
// needs nothing but the window's context. Coordinates are screen pixels
// from the top left.
void FillRect(const ViewRect& view, int x, int y, int w, int h, float r, float g, float b)
{
    int sw = GetScreenWidth(), sh = GetScreenHeight();
    int x0 = view.x + x * view.width / sw;
    int x1 = view.x + (x + w) * view.width / sw;
    int y0 = view.y + (sh - y - h) * view.height / sh;
    int y1 = view.y + (sh - y) * view.height / sh;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

int RunPlatformDemo()
{
    ConfigureScreen(640, 480, 32, 60);
    SetWindowTitle("Zorv Player — プラットフォームデモ");
    ChooseWindowIcon(100);
    if (StartUp() != 0) {
        std::fprintf(stderr, "zorv-player: the window could not be opened\n");
        return 1;
    }
    int boxX = 280, boxY = 200;
    int frame = 0;
    int64_t frameStart = GetMicrosecondTick();
    uint8_t keys[KEY_CODE_COUNT];
    while (PumpMessages() == 0) {
        GetKeyboardState(keys);
        if (keys[KEY_ESCAPE]) break;
        boxX += (keys[KEY_RIGHT] - keys[KEY_LEFT]) * 4;
        boxY += (keys[KEY_DOWN] - keys[KEY_UP]) * 4;

        int dw = 0, dh = 0;
        GetDrawableSize(&dw, &dh);
        ViewRect view = GetScreenViewport();
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, dw, dh);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        FillRect(view, 0, 0, 640, 480, 0.10f, 0.14f, 0.30f);
        FillRect(view, 40, 40, 160, 100, 0.85f, 0.20f, 0.20f);
        FillRect(view, 240, 60, 160, 100, 0.20f, 0.75f, 0.30f);
        FillRect(view, 440, 80, 160, 100, 0.25f, 0.40f, 0.90f);
        FillRect(view, (frame * 3) % 600, 400, 40, 40, 0.95f, 0.85f, 0.30f);
        FillRect(view, boxX, boxY, 80, 80, 0.95f, 0.95f, 0.95f);
        glDisable(GL_SCISSOR_TEST);
        SwapWindow();

        ++frame;
        if (IsHeadless() && frame >= HEADLESS_FRAMES) break;
        // Hold each frame to a 60 Hz tick.
        int64_t elapsed = GetMicrosecondTick() - frameStart;
        if (!IsHeadless() && elapsed < 16'667) WaitMilliseconds(static_cast<int>((16'667 - elapsed) / 1000));
        frameStart = GetMicrosecondTick();
    }
    LogLine("platform demo: " + std::to_string(frame) + " frames");
    ShutDown();
    return 0;
}

} // namespace platform
