/*
 * Sends raw file calls through a process-wide seam. ActiveFileSeam reads an atomic pointer that
 * starts at a default FileSeam passing each call to the system. ScopedFileSeam swaps in a
 * replacement and restores the previous seam when it is destroyed, so nested scopes must end in
 * reverse order of creation. WriteAll loops over whichever seam is active.
 */
#include "platform/file_seam.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {
FileSeam systemSeam;
std::atomic<FileSeam*> activeSeam{&systemSeam};
} // namespace

// O_CLOEXEC is added to every open here, so no descriptor is inherited across exec.
int FileSeam::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
ssize_t FileSeam::Read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t FileSeam::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSeam::Sync(int fd) { return ::fsync(fd); }
int FileSeam::Close(int fd) { return ::close(fd); }
int FileSeam::Rename(const char* from, const char* to) { return std::rename(from, to); }
int FileSeam::StatFs(const char* path, struct statvfs* info) { return ::statvfs(path, info); }

FileSeam& ActiveFileSeam() { return *activeSeam.load(); }

ScopedFileSeam::ScopedFileSeam(FileSeam& replacement) : previous_(activeSeam.exchange(&replacement)) {}
ScopedFileSeam::~ScopedFileSeam() { activeSeam.store(previous_); }

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ActiveFileSeam().Write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as failure, so the loop cannot spin forever on a
        // descriptor that accepts nothing.
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace platform
