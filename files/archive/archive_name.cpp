/*
 * Handles archive names in the header's code page. ReadArchiveChar reads one character at a time:
 * a single byte, a double-byte lead plus trail, a UTF-8 sequence, or a fixed 2- or 4-byte unit.
 * Upper-casing, path splitting, pattern matching and UTF-8 conversion all step through names with
 * it, so a trail byte is never taken for a separator or wildcard. Only ASCII letters change case;
 * every other character is copied as its raw bytes.
 */
#include "files/archive/archive_name.h"

#include "files/encoding.h"

#include <algorithm>

namespace {

// Gives the lead-byte ranges for 932, 936, 949 and 950; any other code page has no double-byte
// characters here.
bool IsDbcsLead(int codePage, uint8_t b)
{
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

// 1200 and 1201 are 16-bit units, little- and big-endian, and 32766 and 32767 are their 32-bit
// counterparts. The caller makes sure the unit's bytes are present.
uint32_t UnitValue(std::string_view text, size_t position, int codePage)
{
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[position + i])); };
    switch (codePage) {
    case 1200: return at(0) | at(1) << 8;
    case 1201: return at(0) << 8 | at(1);
    case 32766: return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
    case 32767: return at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3);
    default: return at(0);
    }
}

void AppendUnit(std::string& out, uint32_t value, int codePage)
{
    auto put = [&](uint32_t b) { out.push_back(static_cast<char>(b & 0xFF)); };
    switch (codePage) {
    case 1200: put(value); put(value >> 8); break;
    case 1201: put(value >> 8); put(value); break;
    case 32766: put(value); put(value >> 8); put(value >> 16); put(value >> 24); break;
    case 32767: put(value >> 24); put(value >> 16); put(value >> 8); put(value); break;
    default: put(value); break;
    }
}

bool IsSeparator(const ArchiveChar& c, bool colonSeparates)
{
    return c.ascii == '\\' || c.ascii == '/' || (colonSeparates && c.ascii == ':');
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    // Values beyond U+10FFFF and surrogates become U+FFFD, so the output is always well-formed
    // UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u32string Utf8ToCodePoints(std::string_view utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A lone continuation byte or a sequence cut off at the end becomes U+FFFD and advances
        // one byte. Continuation bytes are not otherwise checked.
        if (i + n > utf8.size() || (n == 1 && c >= 0x80)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

} // namespace

// Any header value not listed falls back to 932.
int ArchiveCodePageInUse(uint32_t headerCodePage)
{
    switch (headerCodePage) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
    case 32764: case 32766: case 32767: case 65001:
        return static_cast<int>(headerCodePage);
    default:
        return 932;
    }
}

int ArchiveCodeUnitSize(int codePage)
{
    if (codePage == 1200 || codePage == 1201) return 2;
    if (codePage == 32766 || codePage == 32767) return 4;
    return 1;
}

ArchiveChar ReadArchiveChar(std::string_view text, size_t position, int codePage)
{
    ArchiveChar c;
    size_t left = text.size() - position;
    size_t unit = static_cast<size_t>(ArchiveCodeUnitSize(codePage));
    // A unit cut off by the end takes the remaining bytes, so every scan still advances and
    // finishes.
    if (left < unit) {
        c.length = left;
        return c;
    }
    if (unit > 1) {
        c.length = unit;
        uint32_t v = UnitValue(text, position, codePage);
        // A wide unit counts as ASCII only below 0x80, so separators and wildcards are still found
        // in UTF-16 and UTF-32 names.
        if (v < 0x80) c.ascii = static_cast<int>(v);
        return c;
    }
    uint8_t b = static_cast<uint8_t>(text[position]);
    if (b < 0x80) {
        c.ascii = b;
        return c;
    }
    if (codePage == 65001) {
        // The length comes from the lead byte alone and is clipped to the bytes left.
        size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        c.length = std::min(n, left);
        return c;
    }
    // A lead byte at the end, or followed by a NUL, is taken alone, so a terminator is never
    // swallowed.
    if (IsDbcsLead(codePage, b) && left >= 2 && text[position + 1] != '\0') c.length = 2;
    return c;
}

std::string ArchiveAsciiChar(char c, int codePage)
{
    std::string out;
    AppendUnit(out, static_cast<uint8_t>(c), codePage);
    return out;
}

std::string UpperCaseArchiveName(std::string_view name, int codePage)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        ArchiveChar c = ReadArchiveChar(name, i, codePage);
        if (c.ascii >= 'a' && c.ascii <= 'z') AppendUnit(out, static_cast<uint32_t>(c.ascii - 'a' + 'A'), codePage);
        else out.append(name.substr(i, c.length));
        i += c.length;
    }
    return out;
}

// The check sum is the sum of the upper-cased bytes cut to 16 bits. The length counts 4-byte units
// with at least one zero byte of padding: 5 bytes give (5+4)/4 = 2 units padded to 8, and 8 bytes
// give 3 units padded to 12.
ArchiveSearchName MakeArchiveSearchName(std::string_view name, int codePage)
{
    ArchiveSearchName search;
    search.upper = UpperCaseArchiveName(name, codePage);
    uint32_t sum = 0;
    for (char b : search.upper) sum += static_cast<uint8_t>(b);
    search.checkSum = static_cast<uint16_t>(sum);
    size_t units = (search.upper.size() + 4) / 4;
    search.length = static_cast<uint16_t>(units);
    search.upper.resize(units * 4, '\0');
    return search;
}

std::string_view TrimArchiveName(std::string_view padded, int codePage)
{
    size_t unit = static_cast<size_t>(ArchiveCodeUnitSize(codePage));
    // Stops at the first all-zero unit on a unit boundary. When there is none, a trailing partial
    // unit is dropped.
    for (size_t i = 0; i + unit <= padded.size(); i += unit) {
        bool zero = true;
        for (size_t k = 0; k < unit; ++k) zero = zero && padded[i + k] == '\0';
        if (zero) return padded.substr(0, i);
    }
    return padded.substr(0, padded.size() - padded.size() % unit);
}

// Empty parts are kept, so "a//b" gives "a", "" and "b", and a leading separator gives an empty
// first part. A colon does not split here.
std::vector<std::string_view> SplitArchivePath(std::string_view path, int codePage)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        ArchiveChar c = ReadArchiveChar(path, i, codePage);
        if (IsSeparator(c, false)) {
            parts.push_back(path.substr(start, i - start));
            start = i + c.length;
        }
        i += c.length;
    }
    parts.push_back(path.substr(start));
    return parts;
}

// Returns the offset just past the last separator, or 0 if there is none. With colonSeparates,
// "C:name" gives 2.
size_t ArchivePathNameStart(std::string_view path, int codePage, bool colonSeparates)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        ArchiveChar c = ReadArchiveChar(path, i, codePage);
        i += c.length;
        if (IsSeparator(c, colonSeparates)) start = i;
    }
    return start;
}

std::string ArchiveNameToUtf8(std::string_view name, int codePage)
{
    std::string out;
    switch (codePage) {
    case 0:
    case 65001: return std::string(name);
    case 32764:
        for (char b : name) AppendUtf8(out, static_cast<uint8_t>(b));
        return out;
    case 1200:
    case 1201: {
        std::u16string wide;
        // An odd trailing byte is ignored.
        for (size_t i = 0; i + 2 <= name.size(); i += 2) wide.push_back(static_cast<char16_t>(UnitValue(name, i, codePage)));
        return Utf16ToUtf8(wide);
    }
    case 32766:
    case 32767:
        for (size_t i = 0; i + 4 <= name.size(); i += 4) AppendUtf8(out, UnitValue(name, i, codePage));
        return out;
    default: return DecodeCodePage(name, codePage);
    }
}

std::string Utf8ToArchiveName(std::string_view utf8, int codePage)
{
    std::string out;
    switch (codePage) {
    case 0:
    case 65001: return std::string(utf8);
    case 32764:
        // 32764 maps each byte straight to the code point of the same value; code points of 256
        // and above become '?'.
        for (char32_t cp : Utf8ToCodePoints(utf8)) out.push_back(static_cast<char>(cp < 0x100 ? cp : '?'));
        return out;
    case 1200:
    case 1201:
        for (char16_t u : Utf8ToUtf16(utf8)) AppendUnit(out, u, codePage);
        return out;
    case 32766:
    case 32767:
        for (char32_t cp : Utf8ToCodePoints(utf8)) AppendUnit(out, cp, codePage);
        return out;
    default: return EncodeCodePage(utf8, codePage);
    }
}

bool MatchArchivePattern(std::string_view pattern, std::string_view name, int codePage)
{
    size_t p = 0, n = 0;
    while (p < pattern.size()) {
        ArchiveChar pc = ReadArchiveChar(pattern, p, codePage);
        if (pc.ascii == '*') {
            while (p < pattern.size()) {
                ArchiveChar star = ReadArchiveChar(pattern, p, codePage);
                if (star.ascii != '*') break;
                p += star.length;
            }
            // A trailing run of '*' matches whatever is left of the name.
            if (p >= pattern.size()) return true;
            // No backtracking: the run stops at the first occurrence of the
            // character after it, which is then compared literally (so a
            // '?' there is looked for as a '?').
            ArchiveChar next = ReadArchiveChar(pattern, p, codePage);
            std::string_view wanted = pattern.substr(p, next.length);
            bool found = false;
            while (n < name.size()) {
                ArchiveChar nc = ReadArchiveChar(name, n, codePage);
                if (name.substr(n, nc.length) == wanted) {
                    found = true;
                    break;
                }
                n += nc.length;
            }
            if (!found) return false;
            p += next.length;
            // Advances by the pattern character's byte length, which equals the name character's
            // because their bytes were equal.
            n += wanted.size();
            continue;
        }
        if (n >= name.size()) return false;
        ArchiveChar nc = ReadArchiveChar(name, n, codePage);
        // A '?' takes one whole name character of any byte length. Anything else must match byte
        // for byte, so case matters.
        if (pc.ascii != '?' && name.substr(n, nc.length) != pattern.substr(p, pc.length)) return false;
        p += pc.length;
        n += nc.length;
    }
    // The whole name must be used up, so "ab?" does not match "abcd".
    return n >= name.size();
}
