/*
 * Answers start-up disk questions through the std::filesystem overloads that take an error_code,
 * so none of them throws. A failure reads as false, or as "./" for the current directory.
 */
#include "files/game_folder.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string CurrentDirectoryPath()
{
    std::error_code ec;
    std::string path = fs::current_path(ec).string();
    if (ec) return "./";
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void RemoveFileIfPresent(const std::string& path)
{
    std::error_code ec;
    // Only a regular file is removed; a folder of that name stays.
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}
