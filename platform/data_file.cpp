// Data-file access through the archive-aware file layer: whatever stream
// set start-up installed decides whether a path is an archive entry or a
// plain file of the game folder.
#include "platform/data_file.h"

#include "files/archive_aware_file.h"

namespace platform {

int OpenDataFile(std::string_view path, int mode)
{
    int handle = ActiveFileStreamFunctions().open(path, mode, false);
    return handle > 0 ? handle : 0;
}

int64_t GetDataFileSize(std::string_view path)
{
    int handle = OpenDataFile(path);
    if (handle == 0) return -1;
    int64_t size = ArchiveAwareFileSize(handle);
    CloseDataFile(handle);
    return size;
}

int64_t ReadDataFile(void* buffer, int64_t size, int handle)
{
    if (size < 0) return -1;
    return ActiveFileStreamFunctions().read(buffer, 1, size, handle);
}

int CloseDataFile(int handle) { return ActiveFileStreamFunctions().close(handle); }

std::optional<std::vector<uint8_t>> ReadWholeDataFile(std::string_view path)
{
    int handle = OpenDataFile(path);
    if (handle == 0) return std::nullopt;
    int64_t size = ArchiveAwareFileSize(handle);
    std::optional<std::vector<uint8_t>> bytes;
    try {
        if (size >= 0) {
            bytes.emplace(static_cast<size_t>(size));
            int64_t got = size == 0 ? 0 : ReadDataFile(bytes->data(), size, handle);
            if (got != size) bytes.reset();
        }
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    CloseDataFile(handle);
    return bytes;
}

} // namespace platform
