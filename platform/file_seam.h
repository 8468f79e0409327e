#pragma once
// The raw file calls under the writers that must not lose data (settings,
// text files, saved images, saves, the CSV export, the staging merge), and
// the open of a disk file under every data-file read. Tests install a
// replacement to make a chosen open, write, flush, close or rename fail, or
// a disk look full, and check that nothing was lost.
#include <sys/statvfs.h>
#include <sys/types.h>

namespace platform {

class FileSeam {
public:
    virtual ~FileSeam() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* data, size_t size);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int StatFs(const char* path, struct statvfs* info);
};

FileSeam& ActiveFileSeam();

// Routes the calls through `replacement` while the object lives.
class ScopedFileSeam {
public:
    explicit ScopedFileSeam(FileSeam& replacement);
    ~ScopedFileSeam();
    ScopedFileSeam(const ScopedFileSeam&) = delete;
    ScopedFileSeam& operator=(const ScopedFileSeam&) = delete;

private:
    FileSeam* previous_;
};

// Writes all of `size` bytes, going on after short writes and EINTR.
bool WriteAll(int fd, const void* data, size_t size);

} // namespace platform
