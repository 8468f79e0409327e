#pragma once
// Helpers for texts that have been through escape-code expansion and so
// may hold internal text markers: the byte 0x01, a length byte L and L - 1
// more bytes (a code byte and its arguments). Positions are byte offsets.
#include <cstddef>
#include <string>
#include <string_view>

// Where the marker that starts at `at` ends: L is taken as written (0 to
// 255), the end never lies past the text, and it is always at least one byte
// on, so every walk over marked-up text moves forward even over a damaged
// marker. The one rule by which every walker steps over a marker.
size_t MarkerStep(std::string_view text, size_t at);

// Where the character that starts at byte `at` ends: one UTF-8 sequence
// (its length by the lead byte) or one whole marker. Never past the end of
// the text, and always at least one byte on, so any walk ends.
size_t CharacterEnd(std::string_view text, size_t at);
// Where the text's last character starts (0 for an empty text). Markers can
// only be told from the front, so this walks the whole text.
size_t LastCharacterStart(std::string_view text);

// The first match of `pattern` at or after `start`, or -1. A pattern of one
// to three bytes never matches inside a marker (unless it itself starts
// with 0x01); a longer one is a plain byte search. An empty pattern finds
// nothing.
int FindInEscapedText(std::string_view text, std::string_view pattern, int start);

// The text without markers. A ruby marker keeps its base text (up to the
// next ',') and drops the reading up to ']'; a picture marker drops the
// picture's name up to ']'.
std::string StripEscapeCodes(std::string_view text);

// Every occurrence of `search` replaced, left to right; an inserted
// replacement is never searched again. The replacement ends at its first
// NUL; an empty search changes nothing.
std::string ReplaceAll(std::string text, std::string_view search, std::string_view replacement);
