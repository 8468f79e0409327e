#pragma once
// Plain files on disk, outside the data layer: the settings file and the
// error log live next to the executable and never inside an archive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The first maxBytes bytes of a regular file (all of it when maxBytes < 0),
// or nothing when it cannot be opened or is not a regular file (a FIFO
// under the name must not block the reader).
std::optional<std::vector<uint8_t>> ReadPlainFile(const std::string& path, int64_t maxBytes = -1);

// Replaces the file as ReplaceFileContents does (a new temporary file,
// flushed and renamed), keeping its mode, so a crash or a full disk leaves
// the old file whole. Fails without touching the target when the target exists and is
// not writable by us (a read-only settings file stays as the player set it).
bool WritePlainFileAtomic(const std::string& path, std::string_view bytes);

bool RemovePlainFile(const std::string& path);
bool PlainFileExists(const std::string& path);

} // namespace platform
