#pragma once
// Whole text files that the player or author keeps (the saved debug log).
#include <string>
#include <string_view>

// Each line feed becomes carriage return + line feed; nothing else changes
// (an existing CR LF becomes CR CR LF: every line feed is converted alike,
// so these files keep the bytes that games and tools reading them expect).
std::string ToCrLf(std::string_view text);

// Writes `text` (up to its NUL) with CR LF line ends to `fileName`, taken
// relative to the game folder. The text goes to a temporary file that is
// flushed and renamed over the old one, so a failure leaves the old file
// as it was. Any failure shows "Writing Error" and returns false.
bool WriteTextFile(const char* text, const char* fileName);
