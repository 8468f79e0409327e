#pragma once
// What the save records of the map and the hero share with the
// character record.
#include <cstdint>
#include <string>

class SaveBuffer;

// The fewest bytes a character record takes (empty name, empty routes, no
// extra list, the oldest layout): what a stored count of records must at
// least leave in the stream.
inline constexpr int64_t MIN_CHARACTER_RECORD_BYTES = 72;

// A name of a character record: int16 length with its NUL, the text up to
// the first NUL, converted from the game's code page when the stream is
// not UTF-8.
bool ReadSaveName(SaveBuffer& in, std::string& name);
