#pragma once
// The few disk questions that start-up asks about the game folder.
#include <string>

// The process's current directory, with a trailing "/".
std::string CurrentDirectoryPath();
bool IsFolder(const std::string& path);
bool FileExists(const std::string& path);
// Removes a plain file; a missing file is fine.
void RemoveFileIfPresent(const std::string& path);
