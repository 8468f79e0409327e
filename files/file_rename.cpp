/*
 * Renames without replacing an existing target. It tries renameat2 with the no-replace flag and,
 * where the call or flag is unsupported, falls back to a hard link followed by an unlink.
 * RenameAsidePreservingOlder uses this to move a regular file to path + suffix, adding an 'x'
 * while the name is taken. Backslashes become '/' before any disk call.
 */
#include "files/file_rename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace files {
namespace {

constexpr int MAX_RENAME_NAMES = 100;

std::string DiskPath(std::string_view path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

} // namespace

RenameResult RenameNoReplace(const std::string& from, const std::string& to)
{
    std::string source = DiskPath(from), target = DiskPath(to);
#if defined(SYS_renameat2)
    // RENAME_NOREPLACE is 1; the raw call avoids needing a new enough libc.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 1u) == 0)
        return RenameResult::Renamed;
    // EEXIST means the target is taken. EINVAL and ENOSYS mean no support, so those fall through
    // to the link; any other error fails.
    if (errno == EEXIST) return RenameResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS) return RenameResult::Failed;
#endif
    // The file system cannot rename without replacing: a hard link fails on
    // an existing target just the same.
    if (::link(source.c_str(), target.c_str()) != 0)
        return errno == EEXIST ? RenameResult::TargetExists : RenameResult::Failed;
    // When the source cannot be removed, the new link goes too, so the file keeps only its old
    // name.
    if (::unlink(source.c_str()) != 0) {
        ::unlink(target.c_str());
        return RenameResult::Failed;
    }
    return RenameResult::Renamed;
}

std::optional<std::string> RenameAsidePreservingOlder(const std::string& path, std::string_view suffix)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so only a regular file itself is moved.
    if (::lstat(DiskPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string target = path + std::string(suffix);
    for (int attempt = 0; attempt < MAX_RENAME_NAMES; ++attempt) {
        switch (RenameNoReplace(path, target)) {
        case RenameResult::Renamed: return target;
        // "a.broken" taken gives "a.brokenx", then "a.brokenxx".
        case RenameResult::TargetExists: target += 'x'; break;
        case RenameResult::Failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace files
