#pragma once
// Data-file access for the game: every data, image, sound and font read
// goes through these, so a path may name a plain file or an archive entry.
// Handles are positive; 0 means the open failed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest file a game data read takes. Every format the game reads is
// far below it, and an archive entry that claims more is refused before it
// is decoded.
inline constexpr uint64_t MAX_DATA_FILE_BYTES = uint64_t{256} << 20;

// A file larger than MAX_DATA_FILE_BYTES does not open.
int OpenDataFile(std::string_view path, int mode = 0);
// The size, or -1; nothing is decoded to learn it.
int64_t GetDataFileSize(std::string_view path);
int64_t ReadDataFile(void* buffer, int64_t size, int handle);
int CloseDataFile(int handle);

// Reads a whole data file, or nothing when it cannot be opened or is larger
// than maxBytes. An archive entry is decoded once, into the buffer returned.
std::optional<std::vector<uint8_t>> ReadWholeDataFile(std::string_view path,
                                                      uint64_t maxBytes = MAX_DATA_FILE_BYTES);
