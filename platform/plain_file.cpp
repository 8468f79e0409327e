#include "platform/plain_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"

namespace platform {

std::optional<std::vector<uint8_t>> ReadPlainFile(const std::string& path, int64_t maxBytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    bool failed = false;
    for (;;) {
        size_t want = sizeof chunk;
        if (maxBytes >= 0) {
            int64_t left = maxBytes - static_cast<int64_t>(bytes.size());
            if (left <= 0) break;
            if (static_cast<int64_t>(want) > left) want = static_cast<size_t>(left);
        }
        ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true;
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return bytes;
}

bool WritePlainFileAtomic(const std::string& path, std::string_view bytes)
{
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) {
        // The mode bits count as well as access(): a file marked read-only
        // stays read-only even for a privileged user, as on the desktop.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    }
    return ReplaceFileContents(path, bytes, mode);
}

bool RemovePlainFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool PlainFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace platform
