#pragma once
// Replaces a whole file so that a failure never leaves it half written: the
// bytes go to a temporary file beside it, are flushed, and the temporary
// file is renamed over the target.
#include <string>
#include <string_view>

namespace files {

// False (the old file untouched, the temporary removed) on any failed
// open, write, flush, close or rename.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace files
