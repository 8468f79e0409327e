/*
 * Shows SDL message boxes and waits for input. ShowMessageBox always records its text in the log
 * first, and falls back to stderr and the default answer when no display is available or SDL fails
 * to show the box. WaitForAnyKey polls the keyboard, pad and mouse state every 16 ms between
 * message pumps, first for a release and then for a press.
 */
#include "platform/dialog.h"

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/window.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

bool CanShowDialogs()
{
    // A display counts only when its variable is set and non-empty.
    if (IsHeadless()) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons, MessageBoxAnswer defaultAnswer)
{
    std::string line = "[";
    line.append(caption);
    line += "] ";
    line.append(text);
    // Logged before the display check, so headless runs keep the text too.
    RecordLogLine(line);
    if (!CanShowDialogs()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return defaultAnswer;
    }
    std::string textZ(text), captionZ(caption);
    SDL_MessageBoxButtonData choices[2] = {};
    choices[0].buttonid = 0;
    choices[0].text = "OK";
    int count = 1;
    if (buttons == MessageBoxButtons::OkCancel) {
        choices[1].buttonid = 1;
        choices[1].text = "Cancel";
        count = 2;
    }
    // Enter takes the default answer; Escape cancels when there is a Cancel.
    choices[defaultAnswer == MessageBoxAnswer::Cancel && count == 2 ? 1 : 0].flags |=
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Enter picks Cancel only when Cancel is the default and exists. Escape maps to the last
    // button: Cancel when there are two, OK when OK stands alone.
    choices[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = MainSdlWindow();
    data.title = captionZ.c_str();
    data.message = textZ.c_str();
    data.numbuttons = count;
    data.buttons = choices;
    int pressed = -1;
    // If SDL cannot show the box, it falls back as if there were no display.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return defaultAnswer;
    }
    // A negative id means the box was closed without a button, which counts as Cancel when Cancel
    // is offered and as OK otherwise.
    if (pressed < 0) return buttons == MessageBoxButtons::OkCancel ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
    return pressed == 1 ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
}

namespace {

// The first held key's code, 0 for a held pad or mouse button, -1 for none.
int FirstHeld()
{
    uint8_t keys[KEY_CODE_COUNT];
    GetKeyboardState(keys);
    // The scan starts at 1, so a returned key code is never 0, which is kept for pad and mouse
    // buttons.
    for (int k = 1; k < KEY_CODE_COUNT; ++k)
        if (keys[k]) return k;
    // Only pad 1 is checked.
    if (GetPadButtons(1) != 0 || GetMouseButtons() != 0) return 0;
    return -1;
}

} // namespace

int WaitForAnyKey()
{
    if (IsHeadless()) return 0;
    // The first loop waits out anything still held, so a key pressed before the call does not
    // count.
    while (FirstHeld() >= 0) {
        if (PumpMessages() != 0) return -1;
        WaitMilliseconds(16);
    }
    for (;;) {
        // A nonzero PumpMessages means the window is closing, which gives -1.
        if (PumpMessages() != 0) return -1;
        int held = FirstHeld();
        if (held >= 0) return held;
        WaitMilliseconds(16);
    }
}

} // namespace platform
