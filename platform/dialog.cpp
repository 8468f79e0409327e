#include "platform/dialog.h"

#include "platform/headless.h"
#include "platform/log.h"

#include <SDL.h>
#include <cstdio>
#include <string>

namespace platform {

MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons, MessageBoxAnswer defaultAnswer)
{
    std::string line = "[";
    line.append(caption);
    line += "] ";
    line.append(text);
    LogLine(line);
    if (IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (!IsHeadless()) std::fprintf(stderr, "%s\n", line.c_str());
        return defaultAnswer;
    }
    std::string textZ(text), captionZ(caption);
    SDL_MessageBoxButtonData choices[2] = {};
    choices[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    choices[0].buttonid = 0;
    choices[0].text = "OK";
    int count = 1;
    if (buttons == MessageBoxButtons::OkCancel) {
        choices[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        choices[1].buttonid = 1;
        choices[1].text = "Cancel";
        count = 2;
    }
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = captionZ.c_str();
    data.message = textZ.c_str();
    data.numbuttons = count;
    data.buttons = choices;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return defaultAnswer;
    return pressed == 1 ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
}

} // namespace platform
