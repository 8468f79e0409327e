#pragma once
// Case-blind lookups of game paths on a case-sensitive disk. Games name
// their files in any letter case, and the file layer asks about the same
// few folders on every open, so each folder's listing is kept and read
// again only when the folder's modification time changes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The entry of `folder` (absolute, no trailing '/') that `name` means: the
// exact name when it exists, else the entry equal to it with ASCII letters
// folded, the byte-wise smallest of several. Nothing when none matches.
std::optional<std::string> FindCachedEntryCaseBlind(const std::string& folder, std::string_view name);

// The names of `folder` (not "." and "..") that `keep` accepts, in byte
// order; nothing when it is no folder or cannot be listed.
std::optional<std::vector<std::string>> ListCachedFolder(const std::string& folder,
                                                         const std::function<bool(std::string_view)>& keep);

// The names of `folder` matching "*" + `extension` (ASCII letters folded)
// that are plain files, in case-blind name order.
std::vector<std::string> ListCachedFilesWithExtension(const std::string& folder, std::string_view extension);

// The path below the game folder that `fullPath` (absolute, '/'-separated,
// no "." or ".." components) names on disk: every component in its disk
// spelling, the result inside the game folder once links are followed.
// Nothing when a component is missing or the path leads out.
std::optional<std::string> ResolveGamePathOnDisk(const std::string& fullPath);

// Forgets every kept listing (tests).
void ClearFolderListingCache();
