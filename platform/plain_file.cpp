/*
 * Opens, reads, writes, removes and tests for plain files. Every open checks, on the opened
 * descriptor itself, that the file is regular and within a size limit. Writes replace the whole
 * file through ReplaceFileContents and keep an existing file's mode.
 */
#include "platform/plain_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "platform/file_seam.h"

namespace platform {

int OpenRegularFile(const std::string& path, int flags, LinkRule links, uint64_t maxBytes, mode_t mode)
{
    FileSeam& seam = ActiveFileSeam();
    // O_NONBLOCK keeps the open of a FIFO or a device from waiting; it is cleared again once the
    // file proves regular. With LinkRule::Refuse, O_NOFOLLOW fails when the last part of the path
    // is a symbolic link.
    const int extra = O_NONBLOCK | O_CLOEXEC | (links == LinkRule::Refuse ? O_NOFOLLOW : 0);
    const int fd = seam.Open(path.c_str(), flags | extra, mode);
    if (fd < 0) return -1;
    struct stat info {};
    int refusal = 0;
    // fstat checks the file that was actually opened, not whatever the path names later.
    if (::fstat(fd, &info) != 0) refusal = errno;
    else if (!S_ISREG(info.st_mode)) refusal = EINVAL;
    else if (static_cast<uint64_t>(info.st_size) > maxBytes) refusal = EFBIG;
    if (refusal == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) refusal = errno;
    }
    if (refusal != 0) {
        seam.Close(fd);
        // errno is set after Close so that the close cannot overwrite the reason for the refusal.
        errno = refusal;
        return -1;
    }
    return fd;
}

std::optional<std::vector<uint8_t>> ReadPlainFile(const std::string& path, int64_t maxBytes, LinkRule links)
{
    const int fd = OpenRegularFile(path, O_RDONLY, links);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    bool failed = false;
    for (;;) {
        size_t want = sizeof chunk;
        // A negative maxBytes reads to the end. Otherwise, reading stops at maxBytes without an
        // error; with 5000, the reads ask for 4096 and then 904 bytes. A read cut short by a
        // signal is retried.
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
    // A missing file is created with mode 0644.
    if (::stat(path.c_str(), &st) == 0) {
        // The mode bits count as well as access(): a file marked read-only
        // stays read-only even for a privileged user, as on the desktop.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
        // All permission bits are kept, including the setuid, setgid and sticky bits.
        mode = st.st_mode & 07777;
    }
    return ReplaceFileContents(path, bytes, mode);
}

bool RemovePlainFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool PlainFileExists(const std::string& path)
{
    // stat follows symbolic links, so a link to nothing counts as absent, while a directory counts
    // as present.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace platform
