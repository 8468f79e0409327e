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

namespace fs = std::filesystem;

namespace {

std::mutex exeFolderMutex;
std::string exeFolder;

std::string FolderOfRunningExecutable()
{
    char buffer[PATH_MAX + 1];
    ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return "./";
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Deletes every "..", searching again from the start each time, so that
// four dots in a row vanish and three leave one, as stored games expect.
void DeleteDoubleDots(std::string& path)
{
    size_t position;
    while ((position = path.find("..")) != std::string::npos) path.erase(position, 2);
}

} // namespace

std::string GetExeFolderUtf8()
{
    std::lock_guard lock(exeFolderMutex);
    if (exeFolder.empty()) exeFolder = FolderOfRunningExecutable();
    return exeFolder;
}

std::string GetExeFolderAnsi() { return EncodeCodePage(GetExeFolderUtf8(), ANSI_CODE_PAGE); }

std::u16string GetExeFolderWide() { return Utf8ToUtf16(GetExeFolderUtf8()); }

void SetExeFolder(std::string folder)
{
    if (folder.empty()) folder = "./";
    if (folder.back() != '/') folder += '/';
    std::lock_guard lock(exeFolderMutex);
    exeFolder = std::move(folder);
}

std::string MakeDirectoriesForPath(std::string path, std::string base)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    DeleteDoubleDots(path);
    size_t doubled;
    while ((doubled = base.find("//")) != std::string::npos) base.erase(doubled, 1);

    size_t lastSlash = path.rfind('/');
    if (path.size() >= 2 && lastSlash != std::string::npos) {
        fs::path current = base;
        size_t start = 0;
        while (start <= lastSlash) {
            size_t end = path.find('/', start);
            std::string segment = path.substr(start, end - start);
            start = end + 1;
            // An empty segment or "." names the folder just made.
            if (segment.empty() || segment == ".") continue;
            std::string name = FindEntryCaseBlind(current, segment).value_or(segment);
            fs::path next = current / name;
            std::error_code error;
            fs::file_status status = fs::symlink_status(next, error);
            if (!fs::exists(status)) {
                if (::mkdir(next.c_str(), 0777) != 0) break;
            } else if (!fs::is_directory(fs::status(next, error)) || !IsInsideFolder(next, base)) {
                break;
            }
            current = std::move(next);
        }
    }
    if (path.size() < 2 || lastSlash == std::string::npos) return path;
    return path.substr(lastSlash + 1);
}

bool HasDotDotComponent(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

bool IsSafeAssetName(std::string_view name)
{
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
    return name.find(':') == std::string_view::npos && !HasDotDotComponent(name);
}

bool IsSafeRelativePath(std::string path)
{
    if (path.starts_with("//") || path.starts_with("\\\\")) return false;
    if (path.find("..", 1) != std::string::npos) return false;
    if (path.find(':') != std::string::npos || path.find('%') != std::string::npos) return false;
    if (path.find(".\\") != std::string::npos || path.find("./") != std::string::npos) return false;
    // Beyond the checks games were written against: an absolute path and
    // the parent folder itself would leave the game folder.
    if (path.starts_with("/") || path.starts_with("\\") || path == "..") return false;
    return true;
}

std::optional<std::string> ResolveInGameFolder(std::string_view relative)
{
    std::string path(relative);
    if (path.find('\0') != std::string::npos || !IsSafeRelativePath(path)) return std::nullopt;
    std::replace(path.begin(), path.end(), '\\', '/');
    fs::path folder = GetExeFolderUtf8();
    fs::path resolved = ResolveCaseBlind(folder, path);
    if (!IsInsideFolder(resolved, folder)) return std::nullopt;
    return resolved.string();
}

bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat info {};
    return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
