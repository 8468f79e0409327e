#include "files/game_folder.h"

#include "files/case_blind_path.h"

#include <algorithm>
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
    if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

namespace {
void SortCaseBlind(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string fa = FoldedAscii(a), fb = FoldedAscii(b);
        return fa != fb ? fa < fb : a < b;
    });
}
} // namespace

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    const std::string wanted = FoldedAscii(extension);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name.size() < wanted.size()) continue;
        if (FoldedAscii(name.substr(name.size() - wanted.size())) != wanted) continue;
        names.push_back(std::move(name));
    }
    SortCaseBlind(names);
    return names;
}

std::vector<std::string> ListFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    SortCaseBlind(names);
    return names;
}
