#pragma once
// Renames that never replace an existing file, for the damaged-file and
// foreign-save suffixes: an older ".broken" copy must survive a second one.
#include <optional>
#include <string>
#include <string_view>

namespace files {

enum class RenameResult { Renamed, TargetExists, Failed };

// Renames from -> to unless `to` exists (renameat2 RENAME_NOREPLACE, or a
// hard link and an unlink where the file system lacks it).
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// Renames a disk file to path + suffix, adding one "x" while that name is
// taken (at most 100 names). Gives the new name, or nothing when the file
// has no disk file of its own or the folder refuses the rename.
std::optional<std::string> RenameAsidePreservingOlder(const std::string& path, std::string_view suffix);

} // namespace files
