#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_seam.h"
#include "platform/plain_file.h"

namespace platform {
namespace {

// Enough fresh names to step past any set of files an author could have
// left under the likely ones.
constexpr int TEMPORARY_NAME_TRIES = 64;

std::string FreshSuffix()
{
    static std::atomic<unsigned> counter{0};
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = static_cast<unsigned long long>(::getpid()) << 32;
    random ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    char text[24];
    std::snprintf(text, sizeof text, ".%012llx.tmp", random & 0xFFFFFFFFFFFFull);
    return text;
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
            temporary = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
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
