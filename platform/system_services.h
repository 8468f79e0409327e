#pragma once
// Desktop services other than the window: clipboard text and the user's
// language.
#include <string>
#include <string_view>

namespace platform {

// Clipboard text in UTF-8. Headless runs (and runs before the window
// opens) keep a clipboard of their own inside the process.
int SetClipboardText(std::string_view utf8);
std::string GetClipboardText();

// True when the user's locale is Japanese: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty starts with "ja".
bool IsJapaneseLocale();
// The locale's language by its English name: "Japanese" or "English".
std::string GetLocaleLanguageName();

} // namespace platform
