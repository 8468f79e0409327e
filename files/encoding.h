#pragma once
// Text encodings: game text arrives in UTF-8 or in the game's code page and
// is held as UTF-8 inside; wide text is UTF-16.
//
// Two layers. The value-returning cores (Utf8ToUtf16, DecodeCodePage, ...)
// are for new code. The ring functions below them hand back a pointer into
// one of ten per-thread result slots, so a caller can pass a converted text
// straight into a call; a result stays valid until the same function has
// been called ten more times on the same thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/copyable_atomic.h"

// The locale name of each game language; the code page is the number after
// the first '.'. Entries 7-9 are empty: the system's "ANSI" code page.
inline constexpr std::array<std::string_view, 10> LanguageLocaleNames = {
    "jpn_jpn.932", "jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936",
    "ENU_USA.1252", "DEU_DEU.1252", "", "", "",
};

// The game's text language, an index into LanguageLocaleNames. A value
// outside 0-9 converts as Japanese (entry 1).
extern CopyableAtomic<int>& GameLanguage;

// Code page 0 is the system's "ANSI" code page. Ours is UTF-8 with bytes
// passed through untouched, so a file name that is not valid UTF-8 still
// names its file.
constexpr int ANSI_CODE_PAGE = 0;
constexpr int UTF8_CODE_PAGE = 65001;

// The decimal number after the first '.' of a locale name (from its start
// when it has no '.'): leading digits only, 0 when there are none.
int CodePageOfLocale(std::string_view localeName);
// The LanguageLocaleNames entry of GameLanguage, and its code page.
std::string_view GameLocaleName();
int GameCodePage();

// UTF-8 to UTF-16: each maximal invalid subpart (overlong form, surrogate,
// value above U+10FFFF, sequence cut off) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view wide);

// Code page to UTF-8. 0 copies the bytes, 65001 validates them as UTF-8.
// A byte or pair the code page rejects becomes one default character
// (U+30FB for 932, '?' otherwise) and consumes only its lead byte. A code
// page that cannot be opened gives "".
std::string DecodeCodePage(std::string_view bytes, int codePage);
// UTF-8 to a code page; a character it lacks becomes '?'.
std::string EncodeCodePage(std::string_view utf8, int codePage);
// UTF-16 to a code page, with the same rules.
std::string EncodeWideCodePage(std::u16string_view wide, int codePage);

// The ring functions. Text arguments are C strings: they end at their
// first NUL, and a null pointer reads as "".
const char16_t* Utf8ToWide(const char* utf8);
const char* WideToUtf8(const char16_t* wide);
// An empty text gives "" and leaves the ring alone. `length`, when given,
// receives the result's length in bytes.
std::string CodePageToUtf8(const char* text, int32_t* length, std::string localeName);
const char* Utf8ToCodePage(const char* utf8, std::string localeName);
// A leading byte-order mark unit is dropped when more text follows it.
const char* WideToCodePage(const char16_t* wide, std::string localeName);
// As CodePageToUtf8, but internal text markers (0x01, length L below 16,
// L - 1 more bytes) are copied unconverted. A length byte of 16 or more
// means the text holds no markers after all: it is converted whole.
std::string CodePageToUtf8KeepEscapes(std::string text, std::string localeName);
const char* IntToText(int32_t value);

// Whether a C string is well-formed by lead and continuation bytes (the
// loose test the data readers rely on: overlong forms and surrogates pass).
bool IsValidUtf8(const char* text);
// Display width in half-width units: 1 for a one-byte character and for
// U+FF00-U+FFFF, 2 for any other character.
int32_t CountTextWidth(const char* text);
// Characters of a UTF-8 text: every byte but continuation bytes counts, and
// a leading byte-order mark does not.
int32_t CountUtf8Chars(std::string_view text);
