#pragma once
// The text markers: byte sequences that the escape-code expansion leaves in a
// text in place of the codes it has read. They are a stored format (they end
// up in variables, database cells, pictures and saves).
#include <string_view>

// Every marker starts with this byte.
inline constexpr char TEXT_MARKER = '\x01';
// A literal backslash: typed text and expanded text carry it so, and no later
// pass reads it as the start of an escape code.
inline constexpr std::string_view BACKSLASH_MARKER{"\x01\x02\x01", 3};
