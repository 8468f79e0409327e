#pragma once
// Text encodings: game text arrives in UTF-8 or in the game's code page and
// is held as UTF-8 inside; wide text is UTF-16.
#include <atomic>
#include <string>
#include <string_view>

// The game's text language, an index into the locale table.
extern std::atomic<int> GameLanguage;

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view wide);
// Code page 0 and 65001 are UTF-8 (bytes copied unchanged).
std::string DecodeCodePage(std::string_view bytes, int codePage);
std::string EncodeCodePage(std::string_view utf8, int codePage);
// The code page of the current GameLanguage's locale.
int GameCodePage();
