#pragma once
// The main window: SDL start-up and shutdown, one SDL window with an
// OpenGL ES 3.0 context that the renderer draws into, window mode and
// scale, title, icon, display choice, focus and the message pump.
//
// Settings made before StartUp (ConfigureScreen, SwitchWindowMode,
// SetWindowScale, ChooseDisplay, SetWindowTitle...) are remembered and
// applied when the window is created; made afterwards they act at once.
// Every call is for the main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace platform {

// The size of the drawing screen in pixels, the colour depth the game asks
// for (16 or 32) and the refresh rate. Returns 0, or -1 for a bad size.
int ConfigureScreen(int width, int height, int colourDepth, int refreshRate);
int GetScreenWidth();
int GetScreenHeight();

// Creates the window and its GL context. 0 on success, -1 on failure (the
// reason is logged). Headless runs use SDL's offscreen video driver (a real
// GLES3 context through EGL, no display) and the dummy audio driver.
int StartUp();
// Destroys the window and ends SDL. Safe to call twice or without StartUp.
int ShutDown();
bool IsStartedUp();

SDL_Window* MainSdlWindow();
SDL_Window* GetMainWindow();
// The SDL_GLContext of the main window (current on the main thread).
void* MainGlContext();
// Shows the back buffer.
void SwapWindow();
// Swap interval: 0 (the frame loop paces itself; the default) or 1.
void SetWaitVSync(bool on);

// Handles pending window and input events. Returns 0, or -1 once the
// window has been closed or SIGTERM or SIGINT has arrived (and from then on). While the window is inactive
// and running in the background is off, it waits for the focus to return
// (never in headless runs).
int PumpMessages();
// Closes the window as if its close button had been pressed.
void RequestWindowClose();

// 1 for a window, 0 for desktop full screen.
int SwitchWindowMode(int windowed);
int GetWindowMode();
// 2 is a borderless window (used maximised for a full-screen look); any
// other style is a normal framed window.
int ChooseWindowStyle(int style);
int AllowWindowResize(int allow, int keepAspect);
// The window's client size is the drawing screen times the scale; a
// negative y scale takes the x scale.
int SetWindowScale(double x, double y = -1.0);
double GetWindowScale();

int SetWindowTitle(std::string_view utf8Title);
std::string GetWindowTitle();
// The built-in icon (resource 100 is the program's icon).
int ChooseWindowIcon(int resourceId);
// An icon from 32-bit ARGB pixels, rows top to bottom.
int SetWindowIconPixels(const uint32_t* argb, int width, int height);

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};
// The display the window opens on: 0-based index, or -1 for the display
// under the mouse cursor.
int ChooseDisplay(int index);
std::vector<ScreenRect> GetMonitorRects();
// The monitor under the mouse cursor (the first monitor when none is).
ScreenRect GetMonitorRectUnderCursor();
// The desktop colour depth in bits. An XRGB8888 desktop counts as 32.
int GetDesktopColourDepth();
int ColourDepthOfPixelFormat(uint32_t sdlPixelFormat);
// Only the Windows kit closes its window on a colour-depth switch.
bool WasClosedForColourDepth();

int IsWindowActive();
int SetRunInBackground(int run);
int ShowMouseCursor(int show);
int IsMouseCursorShown();
// Keeps the mouse inside a rectangle of window pixels; on = false frees it.
int ConfineMouse(bool on, const ScreenRect& windowRect = {});

// Both tell the window hook at once, as the Windows kit's window procedure
// hears its own maximise and restore commands.
void MaximiseWindow();
void RestoreWindow();
// The state last requested; window events correct it where a window
// manager sends them, so it holds in headless runs too.
bool IsWindowMaximised();

// Moves the window down to the desktop's top when its top edge lies above
// it (y < 0), as a larger scale can leave it.
void KeepWindowTopOnDesktop();

// The work area: the usable bounds (task bars left out) of the display the
// window is on, or of the display it would open on. A test's own area wins
// while it is set (nullopt gives the real one back).
ScreenRect GetWorkArea();
void SetTestWorkArea(std::optional<ScreenRect> area);
// For tests: the monitors (the first is under the cursor unless the cursor
// lies on another) and the game window's rectangle, until nullopt.
void SetTestMonitorRects(std::optional<std::vector<ScreenRect>> monitors);
void SetTestMainWindowRect(std::optional<ScreenRect> rect);
// The game window's rectangle on the desktop (client area, in screen
// coordinates); all zero before StartUp.
ScreenRect GetMainWindowRect();

// For tests: while recording, every request of the window's frame style,
// scale, maximise and restore is kept as a line ("style 7", "scale 2.001",
// "maximise", "restore"). Taking the lines empties the record.
void RecordWindowRequests(bool on);
std::vector<std::string> TakeWindowRequests();

// Told when the window is maximised or restored and when it gains or loses
// the focus; it may not call PumpMessages.
enum class WindowNotification { Maximised, Restored, FocusGained, FocusLost };
void SetWindowMessageHook(std::function<void(WindowNotification)> hook);

// Where the drawing screen appears in the window's drawable, in drawable
// pixels: scaled to fit, keeping its aspect ratio, centred. The renderer
// presents into this rectangle and the mouse position maps through it.
struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
};
ViewRect GetScreenViewport();
// A point of the drawing screen in window points (through the viewport,
// as the mouse maps the other way).
void MapScreenToWindow(int x, int y, int* windowX, int* windowY);
void GetDrawableSize(int* width, int* height);

} // namespace platform
