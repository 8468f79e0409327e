#pragma once
// Writes files the player keeps (settings, text files, saved images, the
// CSV export, the error log) inside a game folder whose author may have
// planted links: nothing here ever writes through a link or into anything
// but a regular file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Creates a file that did not exist before, under a fresh name in the
// folder of `target` (the target's name, '.', 12 hex digits, ".tmp"), and
// sets `temporary` to its path. A link or any other file already under that
// name is never opened. The descriptor holds a lock on the file until it is
// closed. -1 when none could be made.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary);
// How many bytes that name adds to the target's.
inline constexpr size_t TEMPORARY_SUFFIX_BYTES = 17;

// Removes the temporaries that CreateTemporaryBeside made in `folder` and a
// killed writer left there: regular files whose names are a stem ending in
// `stemEnding` and its suffix, that no open descriptor still locks (a
// writer at work in another process). Neither the folder nor an entry is
// followed as a link. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder, std::string_view stemEnding = {});

// Replaces a whole file so that a failure never leaves it half written: the
// bytes go to a new temporary file beside it, are flushed, and the
// temporary file is renamed over the target (a link under the target's
// name is replaced, not followed). False (the old file untouched, the
// temporary removed) on any failed open, write, flush, close or rename,
// with errno telling why (ENOSPC for a full disk). The folder is flushed
// after the rename.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// The bytes an unprivileged writer may still put into the folder that holds
// `path`; nullopt when the file system cannot tell.
std::optional<uint64_t> FreeBytesBeside(const std::string& path);

// Appends the bytes to a regular file, creating it when missing. A link or
// a file that is not regular (a FIFO would block) is refused and reported
// once on stderr; false then and when the file cannot be opened.
bool AppendToRegularFile(const std::string& path, std::string_view bytes);

} // namespace platform
