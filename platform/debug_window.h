#pragma once
// The test-play debug window: a second, small window beside the game's
// with a read-only text view that scrolls both ways, a key hint and one
// button. It draws into a software surface with the default font. Its
// events (close box, button, wheel, scroll bars) arrive through the main
// window's PumpMessages, which hands them to the callbacks given here; the
// game window keeps the keyboard focus. Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace platform {

inline constexpr int DEBUG_WINDOW_WIDTH = 200;
inline constexpr int DEBUG_WINDOW_HEIGHT = 480;
// The text view fills the top; the hint and the button sit below it.
inline constexpr int DEBUG_VIEW_HEIGHT = 440;

struct DebugWindowCallbacks {
    // The close box: the window is already gone when this runs.
    std::function<void()> closed;
    // The button; may pump messages itself (it shows a notice).
    std::function<void()> buttonPressed;
};

// Makes the window hidden, captioned, with the hint and the button text;
// false when no window can be made (none is kept then). A window still
// open is destroyed first.
bool CreateDebugWindow(std::string_view caption, std::string_view hint, std::string_view buttonText,
                       DebugWindowCallbacks callbacks);
void DestroyDebugWindow();
bool DebugWindowExists();
// Shows the window where it stands and gives the focus back to the game.
void ShowDebugWindow();
void MoveDebugWindow(int x, int y);
ScreenRect GetDebugWindowRect();
// Replaces the view's text (UTF-8, lines end in LF or CR LF), keeping the
// horizontal scroll position and bringing the last line into view.
void SetDebugWindowText(std::string_view utf8);
std::string GetDebugWindowText();

// For tests: a click on the button and the close box, posted as the
// window system would post them (the next PumpMessages delivers them).
void PostDebugWindowButtonClick();
void PostDebugWindowClose();

} // namespace platform
