#pragma once
// Plain files on disk, outside the data layer: the settings file and the
// error log live next to the executable and never inside an archive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// Whether an open may go through a symbolic link at the path's last
// component.
enum class LinkRule { Follow, Refuse };

// The one open of a file that a game folder names, for reading (flags
// O_RDONLY) or appending (O_WRONLY | O_APPEND | O_CREAT): a regular file
// only. The open is non-blocking, so a FIFO or a device under the name
// never holds the caller, and the kind and size are checked on the opened
// descriptor, so nothing can be swapped in between. The descriptor is
// close-on-exec and blocking again. -1 with errno set: ELOOP for a refused
// link, EINVAL for anything but a regular file, EFBIG for a file larger
// than maxBytes. The open goes through the file seam.
int OpenRegularFile(const std::string& path, int flags, LinkRule links, uint64_t maxBytes = UINT64_MAX,
                    mode_t mode = 0644);

// The first maxBytes bytes of a regular file (all of it when maxBytes < 0),
// or nothing when it cannot be opened or is not a regular file.
std::optional<std::vector<uint8_t>> ReadPlainFile(const std::string& path, int64_t maxBytes, LinkRule links);

// Replaces the file as ReplaceFileContents does (a new temporary file,
// flushed and renamed), keeping its mode, so a crash or a full disk leaves
// the old file whole. Fails without touching the target when the target exists and is
// not writable by us (a read-only settings file stays as the player set it).
bool WritePlainFileAtomic(const std::string& path, std::string_view bytes);

bool RemovePlainFile(const std::string& path);
bool PlainFileExists(const std::string& path);

} // namespace platform
