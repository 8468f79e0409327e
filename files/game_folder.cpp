#include "files/game_folder.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(const std::string& s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), FoldAscii);
    return r;
}
} // namespace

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

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    const std::string wanted = Folded(extension);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name.size() < wanted.size()) continue;
        if (Folded(name.substr(name.size() - wanted.size())) != wanted) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string fa = Folded(a), fb = Folded(b);
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}
