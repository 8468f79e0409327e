#include "platform/file_replace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_seam.h"
#include "platform/plain_file.h"

namespace platform {
namespace {

// Enough fresh names to step past any set of files an author could have
// left under the likely ones.
constexpr int TEMPORARY_NAME_TRIES = 64;
// A temporary name is the target's name, '.', this many lowercase hex
// digits and ".tmp".
constexpr size_t SUFFIX_HEX_DIGITS = 12;
constexpr std::string_view SUFFIX_END = ".tmp";
static_assert(1 + SUFFIX_HEX_DIGITS + SUFFIX_END.size() == TEMPORARY_SUFFIX_BYTES);

std::string FreshSuffix()
{
    static std::atomic<unsigned> counter{0};
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = static_cast<unsigned long long>(::getpid()) << 32;
    random ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    char text[24];
    std::snprintf(text, sizeof text, ".%012llx%s", random & 0xFFFFFFFFFFFFull, SUFFIX_END.data());
    return text;
}

bool IsTemporaryName(std::string_view name, std::string_view stemEnding)
{
    const size_t suffix = TEMPORARY_SUFFIX_BYTES;
    if (name.size() <= suffix + stemEnding.size()) return false;
    const std::string_view stem = name.substr(0, name.size() - suffix);
    const std::string_view tail = name.substr(stem.size());
    if (tail.front() != '.' || !tail.ends_with(SUFFIX_END) || !stem.ends_with(stemEnding)) return false;
    const std::string_view digits = tail.substr(1, SUFFIX_HEX_DIGITS);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A refused append target is named on stderr once per run, not at every
// line the log would have taken.
void ReportRefusedOnce(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (!reported.insert(path).second) return;
    std::fprintf(stderr, "%s is a link or not a regular file; nothing is written to it.\n", path.c_str());
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable. A failure here changes nothing for the
// caller: the new contents are already in place.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    FileSeam& seam = ActiveFileSeam();
    const int fd = seam.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    seam.Sync(fd);
    seam.Close(fd);
}

} // namespace

int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary)
{
    FileSeam& seam = ActiveFileSeam();
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::string name = target + FreshSuffix();
        int fd = seam.Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held until the descriptor closes, so that another process's
            // sweep of stale temporaries leaves a live one alone.
            ::flock(fd, LOCK_EX | LOCK_NB);
            temporary = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int RemoveStaleTemporaries(const std::string& folder, std::string_view stemEnding)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return 0;
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing))
            if (IsTemporaryName(entry->d_name, stemEnding)) names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    int removed = 0;
    for (const std::string& name : names) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // The name must still be the file whose lock we hold: a writer that
        // renamed it away meanwhile may have left a new one under it.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && ::unlinkat(dir, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(dir);
    return removed;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t mode)
{
    FileSeam& seam = ActiveFileSeam();
    std::string temporary;
    int fd = CreateTemporaryBeside(path, mode, temporary);
    if (fd < 0) return false;
    bool written = WriteAll(fd, bytes.data(), bytes.size()) && seam.Sync(fd) == 0;
    int error = errno;
    bool closed = seam.Close(fd) == 0;
    if (written && !closed) error = errno;
    if (written && closed) {
        if (seam.Rename(temporary.c_str(), path.c_str()) == 0) {
            SyncFolderOf(path);
            return true;
        }
        error = errno;
    }
    ::unlink(temporary.c_str());
    // The caller tells a full disk from a refused file by this.
    errno = error;
    return false;
}

std::optional<uint64_t> FreeBytesBeside(const std::string& path)
{
    struct statvfs info {};
    if (ActiveFileSeam().StatFs(FolderOf(path).c_str(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

bool AppendToRegularFile(const std::string& path, std::string_view bytes)
{
    int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, LinkRule::Refuse);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EINVAL) ReportRefusedOnce(path);
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace platform
