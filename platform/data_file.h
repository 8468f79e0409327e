#pragma once
// Data-file access for the game: every data, image, sound and font read
// goes through these, so a path may name a plain file or an archive entry.
// Handles are positive; 0 means the open failed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

int OpenDataFile(std::string_view path, int mode = 0);
int64_t GetDataFileSize(std::string_view path);
int64_t ReadDataFile(void* buffer, int64_t size, int handle);
int CloseDataFile(int handle);

// Reads a whole data file, or nothing when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadWholeDataFile(std::string_view path);

} // namespace platform
