#pragma once
#include <string_view>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxAnswer { Ok, Cancel };

// A modal message box with a caption, owned by the main window when it is
// open. Headless (or with no display) the text goes to stderr and the log,
// and the default answer returns at once, so nothing ever blocks a test.
MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxAnswer defaultAnswer = MessageBoxAnswer::Ok);

// Whether message boxes can be shown to a person: not headless, and an X11
// or Wayland display is named in the environment.
bool CanShowDialogs();

// Waits until no key, pad button or mouse button is held, then until one
// is pressed. Returns the key code pressed (0 for a pad or mouse button),
// or -1 when the window closes first. Headless it returns 0 at once.
int WaitForAnyKey();

} // namespace platform
