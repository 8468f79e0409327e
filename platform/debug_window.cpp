/*
 * Keeps one debug window's state in a function-local static record, paints the whole window into
 * an off-screen ARGB canvas on every change, and copies that canvas to the window's own surface.
 * CreateDebugWindow has to run first. SetDebugWindowText splits the text into lines, measures the
 * widest one and scrolls to the end. Every scroll goes through ScrollTo, which clamps and then
 * redraws. HandleDebugWindowEvent drops any event not tagged with this window's id, and turns the
 * close box, exposure, left-button releases and wheel turns into callbacks, redraws or scrolls.
 * The Post functions push events that the next message pump hands to that same handler.
 */
#include "platform/debug_window.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/default_font.h"
#include "platform/input_events.h"
#include "platform/log.h"

namespace platform {
namespace {

// Both scroll bars are this thick. With the 200-pixel window and 440-pixel view from the header,
// the text area is 188 by 428 pixels.
constexpr int SCROLL_BAR = 12;
constexpr int VIEW_WIDTH = DEBUG_WINDOW_WIDTH - SCROLL_BAR;
constexpr int TEXT_AREA_HEIGHT = DEBUG_VIEW_HEIGHT - SCROLL_BAR;
// The button spans x 142 to 196 and y 446 to 472 in the strip below the view, and the hint box
// fills the strip to its left.
constexpr int BUTTON_LEFT = 142;
constexpr int BUTTON_TOP = DEBUG_VIEW_HEIGHT + 6;
constexpr int BUTTON_RIGHT = DEBUG_WINDOW_WIDTH - 4;
constexpr int BUTTON_BOTTOM = DEBUG_WINDOW_HEIGHT - 8;
constexpr int HINT_TOP = DEBUG_VIEW_HEIGHT + 10;
// One wheel notch moves the view 3 lines, or 24 pixels sideways.
constexpr int WHEEL_LINES = 3;
constexpr int HORIZONTAL_STEP = 24;
// Colours are 0xRRGGBB; Fill splits them into channels.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t FACE = 0xE0E0E0;
constexpr uint32_t SHADOW = 0x808080;
constexpr uint32_t THUMB = 0xA8A8A8;

// id is the SDL window id that events are matched against. text keeps the exact string for
// GetDebugWindowText, while lines holds it split. topLine is the first line in view, and widest,
// in pixels, bounds the horizontal scroll.
struct DebugWindowState {
    SDL_Window* window = nullptr;
    uint32_t id = 0;
    SDL_Surface* canvas = nullptr;
    DebugWindowCallbacks callbacks;
    std::string hint;
    std::string buttonText;
    std::string text;
    std::vector<std::string> lines;
    int topLine = 0;
    int left = 0;  // pixels scrolled to the right
    int widest = 0;
};

// A single static record, so at most one debug window exists at a time.
DebugWindowState& State()
{
    static DebugWindowState s;
    return s;
}

// Font size, at least 8, plus 3 pixels. At size 16 a line is 19 pixels, so 428 / 19 = 22 lines
// fit; VisibleLines never falls below 1.
int LineHeight() { return std::max(GetDefaultFontSize(), 8) + 3; }
int VisibleLines() { return std::max(1, TEXT_AREA_HEIGHT / LineHeight()); }
// The top line that puts the last line at the bottom of the view: 30 lines with 22 visible gives
// 8, and fewer lines than fit give 0. LastLeft works the same way, so a widest line of 300 pixels
// gives 300 - 188 = 112.
int LastTopLine() { return std::max(0, static_cast<int>(State().lines.size()) - VisibleLines()); }
int LastLeft() { return std::max(0, State().widest - VIEW_WIDTH); }

// Takes corners with the right and bottom edges excluded, and turns them into an SDL_Rect's width
// and height.
void Fill(int x1, int y1, int x2, int y2, uint32_t rgb)
{
    SDL_Surface* c = State().canvas;
    SDL_Rect r{x1, y1, x2 - x1, y2 - y1};
    SDL_FillRect(c, &r, SDL_MapRGB(c->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

// Black text blended by coverage, clipped to the box.
void Text(int x, int y, std::string_view utf8, const SDL_Rect& clip)
{
    if (utf8.empty()) return;
    const RasterText t = RasteriseDefaultFontText(utf8);
    SDL_Surface* c = State().canvas;
    auto* pixels = static_cast<uint32_t*>(c->pixels);
    const int pitch = c->pitch / 4;
    // (x, y) is the text origin, and originX/originY shift the raster to it. Each covered pixel's
    // channels are scaled by (255 - cover) / 255 toward black: cover 255 gives black, and cover
    // 128 turns white 255 into 127. The pixel math relies on the canvas being 32-bit ARGB, as
    // CreateDebugWindow makes it.
    for (int row = 0; row < t.height; ++row) {
        const int py = y - t.originY + row;
        if (py < clip.y || py >= clip.y + clip.h) continue;
        for (int col = 0; col < t.width; ++col) {
            const int px = x - t.originX + col;
            if (px < clip.x || px >= clip.x + clip.w) continue;
            const int cover = t.coverage[static_cast<size_t>(row) * t.width + col];
            if (cover == 0) continue;
            uint32_t& p = pixels[py * pitch + px];
            auto mix = [cover](uint32_t v) { return v * (255 - cover) / 255; };
            p = 0xFF000000u | (mix((p >> 16) & 0xFF) << 16) | (mix((p >> 8) & 0xFF) << 8) | mix(p & 0xFF);
        }
    }
}

// Rescans every line so that LastLeft matches the current text.
void MeasureLines()
{
    DebugWindowState& s = State();
    s.widest = 0;
    for (const std::string& line : s.lines) s.widest = std::max(s.widest, GetDefaultFontTextWidth(line));
}

// Repaints everything, in order: the face, the white text area, the visible lines, both scroll
// bars, the hint box and the button. With no window or canvas it does nothing, so text can be set
// while the window is absent.
void Redraw()
{
    DebugWindowState& s = State();
    if (!s.window || !s.canvas) return;
    Fill(0, 0, DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT, FACE);
    Fill(0, 0, VIEW_WIDTH, TEXT_AREA_HEIGHT, WHITE);
    const SDL_Rect view{0, 0, VIEW_WIDTH, TEXT_AREA_HEIGHT};
    const int height = LineHeight();
    // Stops at a full view or at the last line. Drawing at 2 - left slides the text leftward as
    // the view scrolls, and the view clip hides whatever falls outside it.
    for (int i = 0; i < VisibleLines() && s.topLine + i < static_cast<int>(s.lines.size()); ++i)
        Text(2 - s.left, i * height + 1, s.lines[static_cast<size_t>(s.topLine + i)], view);

    // Scroll bars: a track with a thumb sized by the part in view.
    const int total = std::max(static_cast<int>(s.lines.size()), 1);
    // The thumb is proportional, and total is at least 1 so that the empty line list right after
    // creation does not divide by zero. With topLine 8 of 30 lines the thumb runs from 428 * 8 /
    // 30 = 114 to 428.
    const int thumbTop = TEXT_AREA_HEIGHT * s.topLine / total;
    const int thumbBottom = TEXT_AREA_HEIGHT * std::min(total, s.topLine + VisibleLines()) / total;
    Fill(VIEW_WIDTH, 0, DEBUG_WINDOW_WIDTH, TEXT_AREA_HEIGHT, SHADOW);
    // The thumb is kept at least 4 pixels tall.
    Fill(VIEW_WIDTH + 1, thumbTop, DEBUG_WINDOW_WIDTH - 1, std::max(thumbBottom, thumbTop + 4), THUMB);
    // The horizontal track stands for at least the view's width, so the thumb fills it when
    // nothing is wider. A widest line of 300 at left 112 puts the thumb from 70 to 188.
    const int wide = std::max(s.widest, VIEW_WIDTH);
    Fill(0, TEXT_AREA_HEIGHT, VIEW_WIDTH, DEBUG_VIEW_HEIGHT, SHADOW);
    Fill(VIEW_WIDTH * s.left / wide, TEXT_AREA_HEIGHT + 1, VIEW_WIDTH * (s.left + VIEW_WIDTH) / wide,
         DEBUG_VIEW_HEIGHT - 1, THUMB);

    const SDL_Rect all{0, 0, DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT};
    // A one-pixel sunken frame around the hint.
    Fill(0, DEBUG_VIEW_HEIGHT + 4, BUTTON_LEFT - 2, DEBUG_WINDOW_HEIGHT - 6, SHADOW);
    Fill(1, DEBUG_VIEW_HEIGHT + 5, BUTTON_LEFT - 3, DEBUG_WINDOW_HEIGHT - 7, FACE);
    Text(2, HINT_TOP, s.hint, all);
    // Shadow, then white one pixel short at the right and bottom, then the face inset: the button
    // gets a white top-left edge and a grey bottom-right edge.
    Fill(BUTTON_LEFT, BUTTON_TOP, BUTTON_RIGHT, BUTTON_BOTTOM, SHADOW);
    Fill(BUTTON_LEFT, BUTTON_TOP, BUTTON_RIGHT - 1, BUTTON_BOTTOM - 1, WHITE);
    Fill(BUTTON_LEFT + 1, BUTTON_TOP + 1, BUTTON_RIGHT - 1, BUTTON_BOTTOM - 1, FACE);
    Text(BUTTON_LEFT + 6, BUTTON_TOP + 8, s.buttonText, all);

    // Where a driver has no framebuffer of its own, SDL backs a window
    // surface with a renderer of its own GL context and leaves that
    // context current: the game's drawing must go on in the game's.
    SDL_Window* gameWindow = SDL_GL_GetCurrentWindow();
    // The current window and context are saved before the window-surface calls, which may switch
    // the current context.
    SDL_GLContext gameContext = SDL_GL_GetCurrentContext();
    SDL_Surface* target = SDL_GetWindowSurface(s.window);
    // With no surface nothing is shown, but the canvas keeps the frame until the next redraw.
    if (target) {
        SDL_BlitSurface(s.canvas, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(s.window);
    }
    // Restores the game's context only when one existed and it changed.
    if (gameContext && SDL_GL_GetCurrentContext() != gameContext) SDL_GL_MakeCurrent(gameWindow, gameContext);
}

// Clamps both offsets, so paging or wheeling past either end stops at the edge. It redraws even
// when nothing moved.
void ScrollTo(int topLine, int left)
{
    DebugWindowState& s = State();
    s.topLine = std::clamp(topLine, 0, LastTopLine());
    s.left = std::clamp(left, 0, LastLeft());
    Redraw();
}

void Click(int x, int y)
{
    DebugWindowState& s = State();
    if (x >= BUTTON_LEFT && x < BUTTON_RIGHT && y >= BUTTON_TOP && y < BUTTON_BOTTOM) {
        // The callback may pump messages and even close this window.
        const auto pressed = s.callbacks.buttonPressed;
        if (pressed) pressed();
        return;
    }
    // A click on a scroll bar's track pages toward the click.
    if (x >= VIEW_WIDTH && y < TEXT_AREA_HEIGHT) {
        // A click above the thumb pages up by one view. A click anywhere lower on the track, the
        // thumb included, pages down. The corner square between the two bars does nothing.
        const int total = std::max(static_cast<int>(s.lines.size()), 1);
        const int thumbTop = TEXT_AREA_HEIGHT * s.topLine / total;
        ScrollTo(s.topLine + (y < thumbTop ? -VisibleLines() : VisibleLines()), s.left);
    } else if (y >= TEXT_AREA_HEIGHT && y < DEBUG_VIEW_HEIGHT && x < VIEW_WIDTH) {
        // The same for the horizontal bar, paging by one view width left or right.
        const int wide = std::max(s.widest, VIEW_WIDTH);
        const int thumbLeft = VIEW_WIDTH * s.left / wide;
        ScrollTo(s.topLine, s.left + (x < thumbLeft ? -VIEW_WIDTH : VIEW_WIDTH));
    }
}

// Event types that carry no window id give 0, which the handler compares with the stored id.
uint32_t EventWindowId(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

} // namespace

namespace detail {

// True means the event belonged to the debug window and was used here; false leaves it to the
// game.
bool HandleDebugWindowEvent(const SDL_Event& e)
{
    DebugWindowState& s = State();
    if (!s.window || EventWindowId(e) != s.id) return false;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            // The callback is copied before the fields are cleared and called afterwards, so it
            // runs with the window already gone.
            const auto closed = s.callbacks.closed;
            DestroyDebugWindow();
            if (closed) closed();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Redraw();
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // Only the release of the left button acts; a press alone does nothing.
        if (e.button.button == SDL_BUTTON_LEFT) Click(e.button.x, e.button.y);
        break;
    case SDL_MOUSEWHEEL: {
        // Flipped wheels are turned back, so a positive y always means the wheel rolled up.
        // Rolling up moves to earlier lines: y = -1 moves topLine down the text by 3. With Shift
        // held, the vertical wheel scrolls sideways instead, up moving left by 24 pixels.
        const int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        const int dx = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.x : e.wheel.x;
        if (SDL_GetModState() & KMOD_SHIFT) ScrollTo(s.topLine, s.left - dy * HORIZONTAL_STEP);
        else ScrollTo(s.topLine - dy * WHEEL_LINES, s.left + dx * HORIZONTAL_STEP);
        break;
    }
    default: break;
    }
    return true;
}

} // namespace detail

bool CreateDebugWindow(std::string_view caption, std::string_view hint, std::string_view buttonText,
                       DebugWindowCallbacks callbacks)
{
    // Any earlier window is destroyed first. Without the game's main window, no debug window is
    // made.
    DestroyDebugWindow();
    if (!MainSdlWindow()) return false;
    DebugWindowState& s = State();
    const std::string title(caption);
    // A plain software framebuffer: no second GL context beside the game's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Made hidden: ShowDebugWindow paints and shows it later.
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, DEBUG_WINDOW_WIDTH,
                                DEBUG_WINDOW_HEIGHT, SDL_WINDOW_HIDDEN | SDL_WINDOW_UTILITY);
    if (!s.window) {
        LogLine(std::string("platform: debug window failed: ") + SDL_GetError());
        return false;
    }
    // The 32-bit ARGB format here is what Text's pixel arithmetic expects.
    s.canvas = SDL_CreateRGBSurfaceWithFormat(0, DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s.canvas) {
        LogLine(std::string("platform: debug window surface failed: ") + SDL_GetError());
        // On failure the window is destroyed as well, so no half-made window remains.
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        return false;
    }
    s.id = SDL_GetWindowID(s.window);
    s.callbacks = std::move(callbacks);
    s.hint = hint;
    s.buttonText = buttonText;
    // The view starts empty, and at the top left, until SetDebugWindowText.
    s.text.clear();
    s.lines.clear();
    s.topLine = s.left = s.widest = 0;
    return true;
}

// Frees the canvas and window and drops the callbacks. text and lines are kept, so
// GetDebugWindowText still returns the last text afterwards.
void DestroyDebugWindow()
{
    DebugWindowState& s = State();
    if (s.canvas) SDL_FreeSurface(s.canvas);
    if (s.window) SDL_DestroyWindow(s.window);
    s.canvas = nullptr;
    s.window = nullptr;
    s.id = 0;
    s.callbacks = {};
}

bool DebugWindowExists() { return State().window != nullptr; }

// The window is painted right after showing because nothing has been copied to its surface yet.
// The main window is then raised so the keyboard stays with the game.
void ShowDebugWindow()
{
    DebugWindowState& s = State();
    if (!s.window) return;
    SDL_ShowWindow(s.window);
    Redraw();
    // The keyboard stays with the game.
    if (SDL_Window* main = MainSdlWindow()) SDL_RaiseWindow(main);
}

void MoveDebugWindow(int x, int y)
{
    if (State().window) SDL_SetWindowPosition(State().window, x, y);
}

// Right and bottom are position plus size. With no window, an empty rectangle is returned.
ScreenRect GetDebugWindowRect()
{
    SDL_Window* w = State().window;
    if (!w) return {};
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &width, &height);
    return {x, y, x + width, y + height};
}

void SetDebugWindowText(std::string_view utf8)
{
    DebugWindowState& s = State();
    s.text = utf8;
    s.lines.clear();
    size_t start = 0;
    // Using <= adds a final empty line after a trailing LF and gives empty text one empty line:
    // "a\r\nb\n" becomes "a", "b", "".
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string line(utf8.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s.lines.push_back(std::move(line));
        start = end + 1;
    }
    MeasureLines();
    // Keeps the horizontal offset but clamps it to the new widest line, and brings the last line
    // into view.
    ScrollTo(LastTopLine(), s.left);
}

std::string GetDebugWindowText() { return State().text; }

void PostDebugWindowButtonClick()
{
    DebugWindowState& s = State();
    if (!s.window) return;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = s.id;
    e.button.button = SDL_BUTTON_LEFT;
    // The release is posted at the button's centre, (169, 459), because the handler acts only on a
    // release.
    e.button.x = (BUTTON_LEFT + BUTTON_RIGHT) / 2;
    e.button.y = (BUTTON_TOP + BUTTON_BOTTOM) / 2;
    SDL_PushEvent(&e);
}

void PostDebugWindowClose()
{
    DebugWindowState& s = State();
    if (!s.window) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = s.id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}


} // namespace platform
