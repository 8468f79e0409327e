/*
 * Routes clipboard text to SDL once the window system is up and the run is not headless; otherwise
 * it uses a string kept in the process, guarded by a mutex. The locale check reads environment
 * variables only.
 */
#include "platform/system_services.h"

#include "platform/headless.h"
#include "platform/window.h"

#include <SDL.h>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex clipboardMutex;
std::string ownClipboard;

bool UseSystemClipboard() { return !IsHeadless() && IsStartedUp(); }
} // namespace

int SetClipboardText(std::string_view utf8)
{
    std::string text(utf8);
    // SDL's 0 for success maps to 0, and any failure maps to -1.
    if (UseSystemClipboard()) return SDL_SetClipboardText(text.c_str()) == 0 ? 0 : -1;
    std::lock_guard lock(clipboardMutex);
    ownClipboard = std::move(text);
    return 0;
}

std::string GetClipboardText()
{
    if (UseSystemClipboard()) {
        char* text = SDL_GetClipboardText();
        std::string r = text ? text : "";
        SDL_free(text);
        return r;
    }
    std::lock_guard lock(clipboardMutex);
    return ownClipboard;
}

bool IsJapaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, even when it is not Japanese.
        // value[1] is read only after value[0] matched 'j', so it is at worst the terminator.
        if (value && *value) return value[0] == 'j' && value[1] == 'a';
    }
    return false;
}

std::string GetLocaleLanguageName() { return IsJapaneseLocale() ? "Japanese" : "English"; }

} // namespace platform
