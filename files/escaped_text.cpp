/*
 * Walks text that may hold internal markers, and gives every walker the same step rule:
 * MarkerStep. CharacterEnd steps over one UTF-8 sequence or one whole marker, and
 * LastCharacterStart and the short-pattern search in FindInEscapedText build on it.
 * StripEscapeCodes also steps with MarkerStep, then drops ruby readings and picture names up to
 * ']'. ReplaceAll is a plain left-to-right replacement.
 */
#include "files/escaped_text.h"

#include <algorithm>

namespace {
constexpr char MARKER = '\x01';
constexpr unsigned RUBY_CODE = 9;
constexpr unsigned PICTURE_CODE = 23;
constexpr unsigned PICTURE_TEXT_CODE = 34;

// Past the end this reads 0, so a marker cut off at the end of the text counts as length 0 and
// code 0.
unsigned ByteAt(std::string_view text, size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }

size_t PastClosingBracket(std::string_view text, size_t from)
{
    size_t bracket = text.find(']', from);
    return bracket == std::string_view::npos ? text.size() : bracket + 1;
}
} // namespace

size_t MarkerStep(std::string_view text, size_t at)
{
    size_t length = ByteAt(text, at + 1);
    // A marker at 5 with L = 3 ends at 9: 0x01, L, the code byte and one argument. With L = 0 only
    // the 0x01 byte is stepped over.
    return std::min(text.size(), at + std::max<size_t>(length + 1, 1));
}

size_t CharacterEnd(std::string_view text, size_t at)
{
    if (at >= text.size()) return text.size();
    const unsigned lead = ByteAt(text, at);
    if (lead == static_cast<unsigned char>(MARKER)) return std::max(at + 1, MarkerStep(text, at));
    size_t length = 1;
    // F0–F7 gives 4 bytes, E0–EF gives 3, F8–FF gives 1, C0–DF gives 2, and ASCII or a stray
    // continuation byte gives 1. So C3 A9 is one 2-byte character.
    if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return std::min(text.size(), at + length);
}

size_t LastCharacterStart(std::string_view text)
{
    size_t last = 0;
    // For "a" followed by C3 A9, p takes the values 0 and 1 and then ends at 3, so the result is
    // 1.
    for (size_t p = 0; p < text.size(); p = CharacterEnd(text, p)) last = p;
    return last;
}

int FindInEscapedText(std::string_view text, std::string_view pattern, int start)
{
    if (pattern.empty() || start < 0 || static_cast<size_t>(start) > text.size()) return -1;
    if (pattern.size() > 3) {
        size_t found = text.find(pattern, static_cast<size_t>(start));
        return found == std::string_view::npos ? -1 : static_cast<int>(found);
    }
    // A pattern that starts with 0x01 must be able to match a marker, so markers are only stepped
    // over for other patterns.
    const bool stepOverMarkers = pattern[0] != MARKER;
    size_t p = static_cast<size_t>(start);
    while (p + pattern.size() <= text.size()) {
        if (stepOverMarkers && text[p] == MARKER) {
            p = MarkerStep(text, p);
            continue;
        }
        if (text.compare(p, pattern.size(), pattern) == 0) return static_cast<int>(p);
        ++p;
    }
    return -1;
}

std::string StripEscapeCodes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != MARKER) {
            out += text[i++];
            continue;
        }
        // The code is the third byte of a marker, after 0x01 and L.
        unsigned code = ByteAt(text, i + 2);
        size_t after = MarkerStep(text, i);
        if (code == RUBY_CODE) {
            size_t comma = text.find(',', after);
            // With no ',' the rest of the text is kept as it is, and the walk ends.
            if (comma == std::string_view::npos) {
                out.append(text.substr(after));
                break;
            }
            out.append(text.substr(after, comma - after));
            // Without a ']' this gives the text's size, so the rest of the text is dropped.
            i = PastClosingBracket(text, comma);
        } else if (code == PICTURE_CODE || code == PICTURE_TEXT_CODE) {
            i = PastClosingBracket(text, after);
        } else {
            i = after;
        }
    }
    return out;
}

std::string ReplaceAll(std::string text, std::string_view search, std::string_view replacement)
{
    if (search.empty()) return text;
    // When there is no NUL, find gives npos and the min keeps the whole replacement.
    replacement = replacement.substr(0, std::min(replacement.size(), replacement.find('\0')));
    size_t position = 0;
    while ((position = text.find(search, position)) != std::string::npos) {
        text.replace(position, search.size(), replacement);
        // Moving past the inserted text means replacing "a" with "aa" still ends.
        position += replacement.size();
    }
    return text;
}
