/*
 * Keeps the game folder under a mutex and supplies the path rule that script paths pass.
 * GetExeFolderUtf8 fills the cached folder from /proc/self/exe on its first call unless
 * SetExeFolder chose it first; the ANSI and wide forms convert that string. NormalizePath is the
 * lexical check that IsSafeRelativePath, MakeDirectoriesForPath and ResolveInGameFolder apply
 * before they touch the disk.
 */
#include "files/path_utilities.h"

#include "files/case_blind_path.h"
#include "files/encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex exeFolderMutex;
std::string exeFolder;

std::string FolderOfRunningExecutable()
{
    char buffer[PATH_MAX + 1];
    // readlink adds no NUL, hence the explicit length. Failure, or a path without '/', gives "./";
    // "/opt/game/run" gives "/opt/game/".
    ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return "./";
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

} // namespace

std::string GetExeFolderUtf8()
{
    std::lock_guard lock(exeFolderMutex);
    // Empty means unset; SetExeFolder never stores an empty string, so a chosen folder is never
    // replaced by the lookup.
    if (exeFolder.empty()) exeFolder = FolderOfRunningExecutable();
    return exeFolder;
}

std::string GetExeFolderAnsi() { return EncodeCodePage(GetExeFolderUtf8(), ANSI_CODE_PAGE); }

std::u16string GetExeFolderWide() { return Utf8ToUtf16(GetExeFolderUtf8()); }

void SetExeFolder(std::string folder)
{
    // "" becomes "./" and "games" becomes "games/".
    if (folder.empty()) folder = "./";
    if (folder.back() != '/') folder += '/';
    std::lock_guard lock(exeFolderMutex);
    exeFolder = std::move(folder);
}

std::optional<std::string> NormalizePath(std::string_view path)
{
    // Example: "a\\.\\b/../c" gives the components a, b and c, with b taken back by "..", and the
    // result "a/c". "a/.." gives "", and "../x" is refused.
    if (path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos) return std::nullopt;
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::nullopt;
    std::vector<std::string_view> components;
    size_t start = 0;
    // The `<=` handles the text after the last separator, or the whole path when it has none; an
    // empty path yields one empty component and the result "".
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (components.empty()) return std::nullopt;
            components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    std::string result;
    for (std::string_view component : components) {
        if (!result.empty()) result += '/';
        result += component;
    }
    return result;
}

bool IsSafeRelativePath(std::string_view path) { return NormalizePath(path).has_value(); }

std::string MakeDirectoriesForPath(std::string path, std::string base)
{
    // Backslashes become '/' first, so the file name is split off after either separator. Doubled
    // slashes in `base` are collapsed.
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t doubled;
    while ((doubled = base.find("//")) != std::string::npos) base.erase(doubled, 1);

    const size_t lastSlash = path.rfind('/');
    // "" and "a" come back unchanged, as does any path without '/'; no folder is made for them.
    if (path.size() < 2 || lastSlash == std::string::npos) return path;
    const std::string fileName = path.substr(lastSlash + 1);
    const std::optional<std::string> normal = NormalizePath(path);
    // A refused path makes no folders but still returns its last component.
    if (!normal) return fileName;
    // The folders are every component but the file's own; a path ending in
    // '/' names folders only.
    std::string folders = *normal;
    // Example: "maps/../img/a.png" normalizes to "img/a.png", giving the folders "img"; "save/"
    // has the file name "", so "save" itself is made.
    if (!fileName.empty()) {
        const size_t cut = folders.rfind('/');
        folders = cut == std::string::npos ? std::string() : folders.substr(0, cut);
    }
    fs::path current = base;
    ForEachPathComponent(folders, [&](std::string_view segment) {
        std::string name = FindEntryCaseBlind(current, segment).value_or(std::string(segment));
        fs::path next = current / name;
        std::error_code error;
        // symlink_status sees even a dangling link as existing. An existing entry must be a folder
        // once links are followed and must lie inside `base`; otherwise returning false ends the
        // walk.
        fs::file_status status = fs::symlink_status(next, error);
        if (!fs::exists(status)) {
            if (::mkdir(next.c_str(), 0777) != 0) return false;
        } else if (!fs::is_directory(fs::status(next, error)) || !IsInsideFolder(next, base)) {
            return false;
        }
        current = std::move(next);
        return true;
    });
    return fileName;
}

std::optional<std::string> ResolveInGameFolder(std::string_view relative)
{
    const std::optional<std::string> path = NormalizePath(relative);
    if (!path) return std::nullopt;
    fs::path folder = GetExeFolderUtf8();
    fs::path resolved = ResolveCaseBlind(folder, *path);
    if (!IsInsideFolder(resolved, folder)) return std::nullopt;
    return resolved.string();
}

bool MakeFolder(const std::string& path)
{
    // EEXIST counts as success only when lstat shows a real folder; a file, or a link to a folder,
    // at that name gives false.
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat info {};
    return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
