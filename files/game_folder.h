#pragma once
// The few disk questions that start-up asks about the game folder.
#include <string>
#include <vector>

// The process's current directory, with a trailing "/".
std::string CurrentDirectoryPath();
bool IsFolder(const std::string& path);
bool FileExists(const std::string& path);
// Removes a plain file; a missing file is fine.
void RemoveFileIfPresent(const std::string& path);
// Plain files of `folder` whose names end in `extension` (ASCII letters
// compared case-blind), in case-blind name order; bare names.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);
// Every entry of `folder` (files, folders, links; not "." and ".."), in
// case-blind name order; bare names. Empty when it cannot be read.
std::vector<std::string> ListFolderEntries(const std::string& folder);
