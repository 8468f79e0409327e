/*
 * Converts text between UTF-8, UTF-16 and code pages. The Unicode conversions are done here by
 * hand. Other code pages pass through UTF-16 into the platform's decode and encode calls, with the
 * code page number read from a locale name. Each C-string wrapper writes its result into its own
 * thread_local ResultRing and returns a pointer into that slot. Checks for well-formed UTF-8, a
 * character count and a display-width count round out the text helpers.
 */
#include "files/encoding.h"

#include "platform/code_page.h"

#include <charconv>

namespace {

// Ten result slots per function and thread. The first call fills slot 1;
// a slot is overwritten by the tenth call after the one that filled it.
template <class T>
class ResultRing {
public:
    // Advancing before returning means calls 1-9 fill slots 1-9, and the tenth wraps round to slot
    // 0.
    T& Next()
    {
        index_ = (index_ + 1) % static_cast<int>(slots_.size());
        return slots_[index_];
    }

private:
    std::array<T, 10> slots_{};
    int index_ = 0;
};

std::string_view CString(const char* text) { return text ? std::string_view(text) : std::string_view(); }
std::u16string_view CString(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }
// Going through c_str() ends the view at the first embedded NUL, the same as for a C string.
std::string_view CString(const std::string& text) { return std::string_view(text.c_str()); }

char16_t DefaultCharacter(int codePage) { return codePage == 932 ? u'\u30FB' : u'?'; }

// Expects a value up to U+10FFFF. Utf16ToUtf8 feeds it nothing larger: for example, U+3042 becomes
// E3 81 82.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

int CodePageOfLocale(std::string_view localeName)
{
    // For example, "KOR_KOR.949" gives 949, "" gives 0 (the ANSI code page), and "jpn", which has
    // no dot, gives 0 at its first letter.
    size_t dot = localeName.find('.');
    std::string_view digits = dot == std::string_view::npos ? localeName : localeName.substr(dot + 1);
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        if (value > 100000000) break; // no code page is that long; stop before overflow
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view GameLocaleName()
{
    // A relaxed load takes a snapshot of the language; a language change on another thread applies
    // from the next call.
    int language = GameLanguage.load(std::memory_order_relaxed);
    if (language < 0 || language >= static_cast<int>(LanguageLocaleNames.size())) language = 1;
    return LanguageLocaleNames[language];
}

int GameCodePage() { return CodePageOfLocale(GameLocaleName()); }

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit, since a four-byte sequence gives two, so
    // this reserve is enough.
    out.reserve(utf8.size());
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The well-formed ranges: the lead byte fixes the length and the
        // range of the first continuation byte, which rules out overlong
        // forms, surrogates and values past U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) { length = 3; low = 0xA0; }
        else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
        else if (lead == 0xED) { length = 3; high = 0x9F; }
        else if (lead >= 0xEE && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) { length = 4; low = 0x90; }
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) { length = 4; high = 0x8F; }
        // A byte that cannot start a sequence (a continuation byte, C0, C1 or F5-FF) becomes one
        // U+FFFD and consumes only that byte.
        if (length == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        size_t taken = 1;
        // Stops at the end of the input or at the first byte outside the allowed range. That byte
        // is not consumed, so it starts the next sequence: E3 81 41 gives one U+FFFD and then 'A'.
        while (taken < length && i + taken < size) {
            unsigned char c = static_cast<unsigned char>(utf8[i + taken]);
            unsigned char lo = taken == 1 ? low : 0x80;
            unsigned char hi = taken == 1 ? high : 0xBF;
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            ++taken;
        }
        i += taken;
        if (taken < length) {
            out.push_back(0xFFFD);
        } else if (cp >= 0x10000) {
            // A surrogate pair: U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        // A high surrogate followed by a low one is combined, and ++i consumes the low unit. A
        // high surrogate alone, or a low surrogate on its own, becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string DecodeCodePage(std::string_view bytes, int codePage)
{
    if (codePage == ANSI_CODE_PAGE) return std::string(bytes);
    // UTF-8 is checked by a round trip through UTF-16, so each invalid subpart comes out as EF BF
    // BD.
    if (codePage == UTF8_CODE_PAGE) return Utf16ToUtf8(Utf8ToUtf16(bytes));
    std::u16string wide;
    if (!platform::DecodeCodePageToUtf16(bytes, codePage, DefaultCharacter(codePage), wide)) return {};
    return Utf16ToUtf8(wide);
}

std::string EncodeWideCodePage(std::u16string_view wide, int codePage)
{
    // Wide text has no raw bytes to pass through, so the ANSI code page and UTF-8 both produce
    // UTF-8.
    if (codePage == ANSI_CODE_PAGE || codePage == UTF8_CODE_PAGE) return Utf16ToUtf8(wide);
    std::string out;
    if (!platform::EncodeUtf16ToCodePage(wide, codePage, '?', out)) return {};
    return out;
}

std::string EncodeCodePage(std::string_view utf8, int codePage)
{
    // Under the ANSI code page, bytes that are not valid UTF-8 survive untouched; every other code
    // page goes through UTF-16.
    if (codePage == ANSI_CODE_PAGE) return std::string(utf8);
    return EncodeWideCodePage(Utf8ToUtf16(utf8), codePage);
}

const char16_t* Utf8ToWide(const char* utf8)
{
    thread_local ResultRing<std::u16string> ring;
    std::u16string& slot = ring.Next();
    slot = Utf8ToUtf16(CString(utf8));
    return slot.c_str();
}

const char* WideToUtf8(const char16_t* wide)
{
    thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = Utf16ToUtf8(CString(wide));
    return slot.c_str();
}

std::string CodePageToUtf8(const char* text, int32_t* length, std::string localeName)
{
    std::string_view bytes = CString(text);
    if (bytes.empty()) {
        if (length) *length = 0;
        return {};
    }
    thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = DecodeCodePage(bytes, CodePageOfLocale(localeName));
    if (length) *length = static_cast<int32_t>(slot.size());
    // The returned std::string belongs to the caller and does not depend on the ring slot.
    return slot;
}

const char* Utf8ToCodePage(const char* utf8, std::string localeName)
{
    thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = EncodeCodePage(CString(utf8), CodePageOfLocale(localeName));
    return slot.c_str();
}

const char* WideToCodePage(const char16_t* wide, std::string localeName)
{
    std::u16string_view text = CString(wide);
    // A byte-order mark in either byte order is dropped only when more text follows it; a text
    // that is only a mark keeps it.
    if (text.size() >= 2 && (text[0] == 0xFEFF || text[0] == 0xFFFE)) text.remove_prefix(1);
    thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = EncodeWideCodePage(text, CodePageOfLocale(localeName));
    return slot.c_str();
}

std::string CodePageToUtf8KeepEscapes(std::string text, std::string localeName)
{
    std::string_view bytes = CString(text);
    // Segments between markers are converted one by one, so a marker's raw bytes never pass
    // through the decoder.
    if (bytes.find('\x01') == std::string_view::npos) return CodePageToUtf8(text.c_str(), nullptr, localeName);
    std::string output;
    output.reserve(bytes.size() * 4 + 2);
    std::string pending;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x01') {
            pending += bytes[i++];
            continue;
        }
        if (!pending.empty()) {
            output += CodePageToUtf8(pending.c_str(), nullptr, localeName);
            pending.clear();
        }
        unsigned markerLength = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // A length byte of 16 or more throws away the output built so far and converts the whole
        // text.
        if (markerLength >= 16) return CodePageToUtf8(text.c_str(), nullptr, localeName);
        // A marker cut off by the end is copied only as far as it exists.
        size_t copy = std::min<size_t>(markerLength + 1, bytes.size() - i);
        // A marker occupies L + 1 bytes. In "ab\x01\x03XYcd", "ab" is converted, "\x01\x03XY" is
        // copied as it is, and "cd" is converted. A lone 0x01 at the very end is copied as one
        // byte.
        output.append(bytes.substr(i, copy));
        i += copy;
    }
    if (!pending.empty()) output += CodePageToUtf8(pending.c_str(), nullptr, localeName);
    thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = std::move(output);
    return slot;
}

const char* IntToText(int32_t value)
{
    thread_local ResultRing<std::array<char, 256>> ring;
    std::array<char, 256>& slot = ring.Next();
    // An int32_t needs at most 11 characters ("-2147483648"), so 255 bytes always leave room for
    // the NUL.
    auto result = std::to_chars(slot.data(), slot.data() + slot.size() - 1, value);
    *result.ptr = '\0';
    return slot.data();
}

bool IsValidUtf8(const char* text)
{
    if (!text) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int following;
        // A bare continuation byte (80-BF) or a lead byte of F8 or above fails at once.
        if (*p < 0x80) following = 0;
        else if ((*p & 0xE0) == 0xC0) following = 1;
        else if ((*p & 0xF0) == 0xE0) following = 2;
        else if ((*p & 0xF8) == 0xF0) following = 3;
        else return false;
        for (int k = 1; k <= following; ++k) {
            // A NUL fails the pattern test, so the walk never passes the end.
            if ((p[k] & 0xC0) != 0x80) return false;
        }
        p += following + 1;
    }
    return true;
}

int32_t CountUtf8Chars(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int32_t count = 0;
    for (const char c : text) {
        // Each byte that is not a continuation byte counts, including stray lead bytes: "aあ",
        // which is 61 E3 81 82, counts 2.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

int32_t CountTextWidth(const char* text)
{
    if (!text) return 0;
    std::string_view bytes(text);
    // Control bytes, 0x7F, continuation bytes, C0, C1 and F5-FF get length 0 and start no
    // character of their own.
    auto sequenceLength = [](unsigned char c) -> size_t {
        if (c >= 0x20 && c <= 0x7E) return 1;
        if (c >= 0xC2 && c <= 0xDF) return 2;
        if (c >= 0xE0 && c <= 0xEF) return 3;
        if (c >= 0xF0 && c <= 0xF4) return 4;
        return 0;
    };
    auto byteAt = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    int32_t width = 0;
    size_t runStart = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t length = sequenceLength(static_cast<unsigned char>(bytes[i]));
        if (length == 0) {
            ++i; // stepped over: belongs to the next character's run
            continue;
        }
        // A sequence cut off by the end is one run up to the end.
        size_t runEnd = std::min(i + length, bytes.size());
        // The run is measured from `runStart`, so skipped bytes widen the next character: "A\tB"
        // gives 1 + 2 = 3. "ｱ" (EF BD B1) is narrow and counts 1, while "あ" (E3 81 82) counts 2.
        bool narrow = runEnd - runStart == 1 ||
                      (byteAt(runStart) == 0xEF && byteAt(runStart + 1) >= 0xBC && runEnd - runStart >= 3 &&
                       byteAt(runStart + 2) >= 0x80);
        width += narrow ? 1 : 2;
        runStart = runEnd;
        i = runEnd;
    }
    return width;
}
