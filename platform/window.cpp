/*
 * Owns the main window and SDL's video for the platform: one WindowState keeps the settings the
 * game makes before start-up (screen size, scale, mode, style, title, display, icon, vsync) and
 * StartUp applies them when it creates the OpenGL ES 3.0 window, while each setter also applies
 * its change at once if the window already exists. PumpMessages runs once a frame: it drains SDL's
 * events, updates the focus, maximised and closed flags, tells the message hook, and passes each
 * event on to the input and text-entry handlers; it answers -1 once the window is closed by the
 * user, by RequestWindowClose or by a stop signal. Queries made before the window exists bring the
 * video up only for their own length through VideoHold. Test overrides can stand in for the
 * monitor, work-area and window rectangles, and style, scale, maximise and restore requests can be
 * recorded as text lines. ShutDown closes MIDI, audio, input devices, text fields and the debug
 * window before the GL context and window.
 */
#include "platform/window.h"

#include "platform/audio_device.h"
#include "platform/debug_window.h"
#include "platform/headless.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/midi_synth.h"
#include "platform/text_input.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace platform {
namespace {

// Written by the signal handler, read by PumpMessages, which then marks the window closed; atomic
// because the handler runs between any two instructions of the main thread.
std::atomic<bool> stopSignalled{false};

// SIGTERM and SIGINT close the window: every wait and the frame loop pump
// messages and end on a closed window. A second signal, should something
// not pump in time, ends the process at once.
extern "C" void OnStopSignal(int number)
{
    // exchange hands back the old value: the first signal only sets the flag, and a second finds
    // it already set, restores the default action and raises the signal again, ending the process
    // the way that signal normally would.
    if (stopSignalled.exchange(true)) {
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

void InstallStopSignals()
{
    // An empty mask blocks no further signals while the handler runs.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
}

// Settings that may be made before the window exists, the live window's state, and the test
// overrides; defaults are a windowed, resizable 640x480 screen at scale 1.
struct WindowState {
    int screenWidth = 640;
    int screenHeight = 480;
    int colourDepth = 32;
    int refreshRate = 60;
    int windowed = 1;
    // Only 2 is ever tested for: it means borderless, and any other value gives a bordered window.
    int style = 7;
    bool resizable = true;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // -1 means the display under the mouse when the window is made (see ResolveDisplay).
    int displayIndex = -1;
    std::string title = "Zorv Player";
    // Any positive value puts the built-in icon on the window; the number chooses nothing else.
    int iconResource = 0;
    bool runInBackground = false;
    bool cursorShown = true;
    bool vsync = false;

    bool started = false;
    bool closed = false;
    // Starts true so the game runs until a focus-lost event arrives.
    bool active = true;
    bool maximised = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::function<void(WindowNotification)> hook;

    // When set, GetWorkArea, GetMonitorRects and GetMainWindowRect give these instead of asking
    // SDL.
    std::optional<ScreenRect> testWorkArea;
    std::optional<std::vector<ScreenRect>> testMonitors;
    std::optional<ScreenRect> testWindowRect;
    // While on, style, scale, maximise and restore requests are kept as text lines for
    // TakeWindowRequests.
    bool recordRequests = false;
    std::vector<std::string> requests;
};

// A function-local static, built on first use, so every function shares one state.
WindowState& State()
{
    static WindowState state;
    return state;
}

void Notify(WindowNotification n)
{
    if (State().hook) State().hook(n);
}

void RecordRequest(std::string line)
{
    if (State().recordRequests) State().requests.push_back(std::move(line));
}

// Three decimals with trailing zeros and a bare point dropped: 1.5 gives "1.500" and then "1.5";
// 2.0 gives "2.000", "2." and then "2".
std::string ScaleText(double scale)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", scale);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

// Screen size times scale, rounded, never below 1: 640 at scale 1.5 gives 960, and a tiny scale
// still gives 1.
int ClientWidth() { return std::max(1, static_cast<int>(std::lround(State().screenWidth * State().scaleX))); }
int ClientHeight() { return std::max(1, static_cast<int>(std::lround(State().screenHeight * State().scaleY))); }

// A chosen index is used when a display with that index exists, and 0 otherwise; with none chosen,
// the first display whose bounds hold the global mouse wins, and 0 when none does or no display is
// counted.
int ResolveDisplay()
{
    int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return 0;
    int index = State().displayIndex;
    if (index >= 0) return index < count ? index : 0;
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my);
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && mx >= r.x && mx < r.x + r.w && my >= r.y && my < r.y + r.h)
            return i;
    }
    return 0;
}

// The program's icon: a small framed "Z" so the window is recognisable in
// task bars without shipping an image file.
std::vector<uint32_t> BuiltInIcon(int size)
{
    // For size 32, m is 6: the outer 2 px form the frame, rows 6-8 and 23-25 between columns 6 and
    // 25 form the bars, and cells within 2 of the anti-diagonal x = 31 - y between rows 6 and 25
    // form the stroke; the frame colour wins where they overlap.
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), 0xFF203060u);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            int m = size / 5;
            bool bar = (y >= m && y < m + 3) || (y >= size - m - 3 && y < size - m);
            bool diagonal = std::abs((size - 1 - y) - x) <= 2 && y >= m && y < size - m;
            if (x < m || x >= size - m) bar = false;
            if (frame) pixels[static_cast<size_t>(y * size + x)] = 0xFF90A0C0u;
            else if (bar || diagonal) pixels[static_cast<size_t>(y * size + x)] = 0xFFF0E060u;
        }
    }
    return pixels;
}

void ApplyIcon()
{
    // With no window yet nothing happens; StartUp calls this again once the window exists, so a
    // choice made earlier still shows.
    if (!State().window || State().iconResource <= 0) return;
    auto pixels = BuiltInIcon(32);
    SetWindowIconPixels(pixels.data(), 32, 32);
}

void ApplyWindowSize()
{
    WindowState& s = State();
    // A full-screen or maximised window keeps its size; the stored size takes effect only on a
    // plain window.
    if (!s.window || !s.windowed || s.maximised) return;
    SDL_SetWindowSize(s.window, ClientWidth(), ClientHeight());
}

// SDL 2.26 on X11 drops a title that the C locale's multibyte converter
// cannot express (an em dash is enough), so the UTF-8 title is also written
// straight into the window's name properties.
void SetX11Title(SDL_Window* window, const std::string& title)
{
    // SDL_GetWindowWMInfo checks the version that SDL_VERSION fills in; any window system other
    // than X11 returns here untouched.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window xwindow = info.info.x11.window;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    // The length is capped at 1 MiB so the cast to int cannot overflow.
    int length = static_cast<int>(std::min<size_t>(title.size(), 1 << 20));
    XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace, bytes,
                    length);
    // The title goes into both the EWMH name and the older WM_NAME, and XFlush sends the change
    // now rather than with the next request.
    XChangeProperty(display, xwindow, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, length);
    XFlush(display);
}

void PreferHeadlessDrivers()
{
    if (!IsHeadless()) return;
    // An explicit driver in the environment wins; hints only fill gaps.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
}

// Start-up asks for the monitors, the mouse and the desktop's colour depth
// before the window exists. Each such query holds SDL's video up for as
// long as it uses it: SDL counts the holds, so with the window open a hold
// costs nothing, and before it the video closes only when the last hold
// ends, never between a query's calls.
class VideoHold {
public:
    VideoHold()
    {
        PreferHeadlessDrivers();
        // up_ records whether this hold was counted, so the destructor releases only a start that
        // succeeded.
        up_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoHold()
    {
        if (up_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoHold(const VideoHold&) = delete;
    VideoHold& operator=(const VideoHold&) = delete;
    bool Up() const { return up_; }

private:
    bool up_ = false;
};

// True when SDL runs its offscreen driver, which IsWindowActive treats as always focused.
bool VideoDriverIsOffscreen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "offscreen";
}

} // namespace

int ConfigureScreen(int width, int height, int colourDepth, int refreshRate)
{
    // Each side must be 1 to 16384; any depth but 16 becomes 32, and a refresh rate of 0 or less
    // becomes 60. An open window is resized at once.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
    WindowState& s = State();
    s.screenWidth = width;
    s.screenHeight = height;
    s.colourDepth = colourDepth == 16 ? 16 : 32;
    s.refreshRate = refreshRate > 0 ? refreshRate : 60;
    ApplyWindowSize();
    return 0;
}

int GetScreenWidth() { return State().screenWidth; }
int GetScreenHeight() { return State().screenHeight; }

int StartUp()
{
    WindowState& s = State();
    // A second call does nothing and reports success.
    if (s.started) return 0;
    PreferHeadlessDrivers();
    // Our own handlers, not SDL's: SDL's only queue a quit event, and a
    // repeated signal would never end a process that has stopped pumping.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallStopSignals();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Long compositions arrive whole instead of cut at SDL's event size.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogLine(std::string("platform: video start failed: ") + SDL_GetError());
        return -1;
    }
    // SDL starts its text input with the video; ours runs only while a
    // text-entry field is active, so the IME never opens during play.
    SDL_StopTextInput();
    // Pads are optional: a machine without joystick support still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0)
        LogLine(std::string("platform: no pad support: ") + SDL_GetError());

    // Attributes must be set before the window and context are made; resetting first keeps earlier
    // settings from carrying over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // The display is chosen once so that both centring coordinates name the same display.
    int display = ResolveDisplay();
    Uint32 flags = SDL_WINDOW_OPENGL;
    // Full screen takes the desktop's own mode; the stored colour depth and refresh rate are not
    // used here.
    if (!s.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (s.style == 2) flags |= SDL_WINDOW_BORDERLESS;
    s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(display), ClientWidth(), ClientHeight(), flags);
    if (!s.window) {
        LogLine(std::string("platform: window creation failed: ") + SDL_GetError());
        // Every subsystem started above is released again, and started stays false, so StartUp can
        // be tried again.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return -1;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context || SDL_GL_MakeCurrent(s.window, s.context) != 0) {
        LogLine(std::string("platform: OpenGL ES 3.0 context failed: ") + SDL_GetError());
        if (s.context) SDL_GL_DeleteContext(s.context);
        s.context = nullptr;
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return -1;
    }
    // A vsync choice made before start-up takes effect now.
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    // Runs after SDL_CreateWindow set its own title, so the UTF-8 properties win.
    SetX11Title(s.window, s.title);
    s.started = true;
    s.closed = false;
    s.maximised = false;
    s.active = true;
    ApplyIcon();
    SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    // Input devices and audio open only once the window and context are ready and started is true.
    detail::OpenInputDevices();
    detail::OpenAudio();
    return 0;
}

// Whatever uses the platform goes first (MIDI before the audio it plays through, text fields,
// whose deletion stops SDL's text input, and the debug window), then the context before its
// window, then SDL itself. WindowState's settings survive, so a later StartUp rebuilds the same
// window.
int ShutDown()
{
    WindowState& s = State();
    if (!s.started) return 0;
    // Nothing renders MIDI after the platform's end.
    detail::CloseMidiDevice();
    detail::CloseAudio();
    detail::CloseInputDevices();
    DeleteAllTextInputs();
    DestroyDebugWindow();
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    s.started = false;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
    return 0;
}

bool IsStartedUp() { return State().started; }

// Example: screen 640x480, drawable 1920x1080 gives viewport 1440x1080 at (240, 0); point (320,
// 240) becomes drawable (960, 540), and in a 960x540 window of points that is (480, 270).
void MapScreenToWindow(int x, int y, int* windowX, int* windowY)
{
    // Drawing-screen pixels -> drawable pixels -> window points.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (SDL_Window* w = State().window) SDL_GetWindowSize(w, &ww, &wh);
    GetDrawableSize(&dw, &dh);
    const ViewRect v = GetScreenViewport();
    const double px = GetScreenWidth() > 0 ? v.x + static_cast<double>(x) * v.width / GetScreenWidth() : x;
    const double py = GetScreenHeight() > 0 ? v.y + static_cast<double>(y) * v.height / GetScreenHeight() : y;
    if (windowX) *windowX = dw > 0 ? static_cast<int>(px * ww / dw) : static_cast<int>(px);
    if (windowY) *windowY = dh > 0 ? static_cast<int>(py * wh / dh) : static_cast<int>(py);
}
// Both names return the same window pointer.
SDL_Window* MainSdlWindow() { return State().window; }
SDL_Window* GetMainWindow() { return State().window; }
void* MainGlContext() { return State().context; }

void SwapWindow()
{
    if (State().window) SDL_GL_SwapWindow(State().window);
}

void SetWaitVSync(bool on)
{
    State().vsync = on;
    if (State().context) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// The stop flag is checked and the audio sink pumped even before start-up; until the window exists
// the result is only whether a close was asked for.
int PumpMessages()
{
    WindowState& s = State();
    if (stopSignalled.load()) s.closed = true;
    detail::PumpAudioSink();
    if (!s.started) return s.closed ? -1 : 0;
    // Events the debug window takes go no further; all others, after the window's own state is
    // updated, reach both the input and the text-entry handlers.
    auto handle = [&s](const SDL_Event& e) {
        if (detail::HandleDebugWindowEvent(e)) return;
        switch (e.type) {
        case SDL_QUIT:
            s.closed = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: s.closed = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                s.active = true;
                Notify(WindowNotification::FocusGained);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                s.active = false;
                Notify(WindowNotification::FocusLost);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                s.maximised = true;
                Notify(WindowNotification::Maximised);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // A restore not coming from the maximised state (such as leaving minimised)
                // notifies nothing.
                if (s.maximised) {
                    s.maximised = false;
                    Notify(WindowNotification::Restored);
                }
                break;
            default: break;
            }
            break;
        default: break;
        }
        detail::HandleInputEvent(e);
        detail::HandleTextInputEvent(e);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // A game that should pause in the background waits here for the focus,
    // as its frame loop would otherwise run on unseen.
    while (!s.closed && !s.active && !s.runInBackground && !IsHeadless()) {
        if (SDL_WaitEventTimeout(&e, 100)) handle(e);
        if (stopSignalled.load()) s.closed = true;
    }
    return s.closed ? -1 : 0;
}

void RequestWindowClose()
{
    State().closed = true;
}

int SwitchWindowMode(int windowed)
{
    WindowState& s = State();
    // The mode is stored even when the switch fails; without a window it is only stored for
    // StartUp.
    s.windowed = windowed ? 1 : 0;
    if (s.window) {
        if (SDL_SetWindowFullscreen(s.window, s.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            LogLine(std::string("platform: window mode switch failed: ") + SDL_GetError());
            return -1;
        }
        // Back in a window, the stored size and scale are put back.
        if (s.windowed) ApplyWindowSize();
    }
    return 0;
}

int GetWindowMode() { return State().windowed; }

int ChooseWindowStyle(int style)
{
    // Recorded as "style N"; only 2 makes the window borderless.
    RecordRequest("style " + std::to_string(style));
    State().style = style;
    if (State().window) SDL_SetWindowBordered(State().window, style == 2 ? SDL_FALSE : SDL_TRUE);
    return 0;
}

// The second argument is ignored.
int AllowWindowResize(int allow, int)
{
    State().resizable = allow != 0;
    if (State().window) SDL_SetWindowResizable(State().window, allow ? SDL_TRUE : SDL_FALSE);
    return 0;
}

int SetWindowScale(double x, double y)
{
    // x must be above 0 and at most 64; a negative y copies x, and y of 0 or above 64 is refused.
    // SetWindowScale(2, -1) records "scale 2" and SetWindowScale(1.5, 2) records "scale 1.5 2".
    if (!(x > 0.0) || x > 64.0) return -1;
    if (y < 0.0) y = x;
    if (y == 0.0 || y > 64.0) return -1;
    RecordRequest("scale " + ScaleText(x) + (y == x ? "" : " " + ScaleText(y)));
    State().scaleX = x;
    State().scaleY = y;
    ApplyWindowSize();
    return 0;
}

double GetWindowScale() { return State().scaleX; }

int SetWindowTitle(std::string_view utf8Title)
{
    State().title.assign(utf8Title);
    if (State().window) {
        SDL_SetWindowTitle(State().window, State().title.c_str());
        SetX11Title(State().window, State().title);
    }
    return 0;
}

std::string GetWindowTitle()
{
    // With a window, the title is read back from SDL; before it, the stored one is given.
    if (State().window) {
        const char* t = SDL_GetWindowTitle(State().window);
        return t ? std::string(t) : std::string();
    }
    return State().title;
}

int ChooseWindowIcon(int resourceId)
{
    State().iconResource = resourceId;
    ApplyIcon();
    return 0;
}

int SetWindowIconPixels(const uint32_t* argb, int width, int height)
{
    // Sides of 1 to 1024 only, rows of width * 4 bytes in ARGB8888; without a window this fails,
    // so before start-up only ChooseWindowIcon's path works.
    if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return -1;
    if (!State().window) return -1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return -1;
    SDL_SetWindowIcon(State().window, surface);
    SDL_FreeSurface(surface);
    return 0;
}

int ChooseDisplay(int index)
{
    // Every negative value becomes -1 (follow the mouse); the choice is read at StartUp and by
    // GetWorkArea before the window exists, and does not move an open window.
    State().displayIndex = index < 0 ? -1 : index;
    return 0;
}

std::vector<ScreenRect> GetMonitorRects()
{
    // Rectangles are left, top, right, bottom with right and bottom one past the edge; a display
    // whose bounds cannot be read is left out.
    if (State().testMonitors) return *State().testMonitors;
    std::vector<ScreenRect> rects;
    VideoHold video;
    if (!video.Up()) return rects;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) rects.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
    }
    return rects;
}

ScreenRect GetMonitorRectUnderCursor()
{
    // This hold keeps the video up across GetMonitorRects' own hold and the mouse query; with no
    // monitors the result is empty, and with the mouse over none it is the first monitor.
    VideoHold video;
    auto rects = GetMonitorRects();
    if (rects.empty()) return {};
    int mx = 0, my = 0;
    if (video.Up()) SDL_GetGlobalMouseState(&mx, &my);
    for (const auto& r : rects)
        if (mx >= r.left && mx < r.right && my >= r.top && my < r.bottom) return r;
    return rects.front();
}

int ColourDepthOfPixelFormat(uint32_t format)
{
    // SDL counts the padding byte of XRGB8888 out and says 24; the game's
    // start-up would then force full screen on every such desktop. Only a
    // packed three-byte format is really 24-bit.
    if (format == SDL_PIXELFORMAT_RGB24 || format == SDL_PIXELFORMAT_BGR24) return 24;
    // Examples: XRGB8888 has 4 bytes and gives 32; RGB565 gives 16; RGB555 counts 15 bits and
    // gives 16; a format with no bit count gives 32.
    int bits = SDL_BITSPERPIXEL(format);
    if (SDL_BYTESPERPIXEL(format) == 4 || bits == 24) return 32;
    if (bits == 15) return 16;
    return bits > 0 ? bits : 32;
}

int GetDesktopColourDepth()
{
    // Only display 0 is asked; a headless run or a failed query gives 32.
    if (IsHeadless()) return 32;
    VideoHold video;
    SDL_DisplayMode mode;
    if (!video.Up() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
    return ColourDepthOfPixelFormat(mode.format);
}

bool WasClosedForColourDepth() { return false; }

int IsWindowActive()
{
    WindowState& s = State();
    // A scripted answer of 0 or more overrides everything else; without a window the answer is 0.
    int scripted = detail::ScriptedWindowActive();
    if (scripted >= 0) return scripted;
    if (!s.window) return 0;
    // The offscreen driver never hands out keyboard focus; a headless window
    // counts as active so that scripted input reaches the game.
    if (IsHeadless() || VideoDriverIsOffscreen()) return 1;
    return s.active ? 1 : 0;
}

int SetRunInBackground(int run)
{
    State().runInBackground = run != 0;
    return 0;
}

int ShowMouseCursor(int show)
{
    State().cursorShown = show != 0;
    if (State().started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return 0;
}

int IsMouseCursorShown() { return State().cursorShown ? 1 : 0; }

int ConfineMouse(bool on, const ScreenRect& windowRect)
{
    if (!State().window) return -1;
    // Turning it off drops any confinement; the rectangle, in window coordinates, becomes x, y,
    // width, height and must not be empty.
    if (!on) return SDL_SetWindowMouseRect(State().window, nullptr) == 0 ? 0 : -1;
    SDL_Rect r{windowRect.left, windowRect.top, windowRect.right - windowRect.left,
               windowRect.bottom - windowRect.top};
    if (r.w <= 0 || r.h <= 0) return -1;
    return SDL_SetWindowMouseRect(State().window, &r) == 0 ? 0 : -1;
}

void MaximiseWindow()
{
    WindowState& s = State();
    // The flag and the notification change even with no window, and only when not already
    // maximised.
    RecordRequest("maximise");
    if (s.window) SDL_MaximizeWindow(s.window);
    if (!s.maximised) {
        s.maximised = true;
        Notify(WindowNotification::Maximised);
    }
}

void RestoreWindow()
{
    WindowState& s = State();
    // Notifies only when leaving the maximised state; the window's stored size is not reapplied
    // here.
    RecordRequest("restore");
    if (s.window) SDL_RestoreWindow(s.window);
    if (s.maximised) {
        s.maximised = false;
        Notify(WindowNotification::Restored);
    }
}

bool IsWindowMaximised() { return State().maximised; }

void KeepWindowTopOnDesktop()
{
    WindowState& s = State();
    // Only a window whose top is above the desktop's top is moved, straight down to 0 with x kept.
    if (!s.window) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(s.window, &x, &y);
    if (y < 0) SDL_SetWindowPosition(s.window, x, 0);
}

ScreenRect GetWorkArea()
{
    WindowState& s = State();
    if (s.testWorkArea) return *s.testWorkArea;
    VideoHold video;
    if (!video.Up()) return {};
    // The window's display once it exists, else the one StartUp would choose; an empty rectangle
    // when either query fails.
    int display = s.window ? SDL_GetWindowDisplayIndex(s.window) : ResolveDisplay();
    SDL_Rect r{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0) return {};
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

void SetTestWorkArea(std::optional<ScreenRect> area) { State().testWorkArea = area; }
void SetTestMonitorRects(std::optional<std::vector<ScreenRect>> monitors) { State().testMonitors = std::move(monitors); }
void SetTestMainWindowRect(std::optional<ScreenRect> rect) { State().testWindowRect = rect; }

ScreenRect GetMainWindowRect()
{
    WindowState& s = State();
    if (s.testWindowRect) return *s.testWindowRect;
    if (!s.window) return {};
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(s.window, &x, &y);
    SDL_GetWindowSize(s.window, &width, &height);
    return {x, y, x + width, y + height};
}

void RecordWindowRequests(bool on)
{
    // The list is cleared whether recording turns on or off.
    State().recordRequests = on;
    State().requests.clear();
}

// exchange leaves the list empty for the next round.
std::vector<std::string> TakeWindowRequests() { return std::exchange(State().requests, {}); }

void SetWindowMessageHook(std::function<void(WindowNotification)> hook) { State().hook = std::move(hook); }

void GetDrawableSize(int* width, int* height)
{
    // Before the window exists the drawable size is the screen size.
    int w = State().screenWidth, h = State().screenHeight;
    if (State().window) SDL_GL_GetDrawableSize(State().window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

// Example: drawable 1000x600 and screen 640x480: 1000*480 = 480000 exceeds 600*640 = 384000, so
// the height is 600 and the width 640*600/480 = 800, centred at (100, 0); integer division
// truncates any fraction.
ViewRect GetScreenViewport()
{
    int dw = 0, dh = 0;
    GetDrawableSize(&dw, &dh);
    int sw = State().screenWidth, sh = State().screenHeight;
    ViewRect v;
    if (dw <= 0 || dh <= 0) return {0, 0, sw, sh};
    // Fit by the smaller ratio without floating point, so a window at an
    // exact multiple of the screen gets the exact multiple.
    if (int64_t{dw} * sh <= int64_t{dh} * sw) {
        v.width = dw;
        v.height = static_cast<int>(int64_t{sh} * dw / sw);
    } else {
        v.height = dh;
        v.width = static_cast<int>(int64_t{sw} * dh / sh);
    }
    v.x = (dw - v.width) / 2;
    v.y = (dh - v.height) / 2;
    return v;
}

} // namespace platform
