/*
 * Opens, sizes and reads game data through the active file streams, so one handle covers either a
 * plain file or an archive entry. ReadWholeDataFile takes contents the stream has already decoded,
 * and otherwise reads into a buffer of the reported size.
 */
#include "files/data_file.h"

#include "files/archive_aware_file.h"

#include <new>

int OpenDataFile(std::string_view path, int)
{
    int handle = ActiveFileStreams().Open(path, FileOpenRequest{MAX_DATA_FILE_BYTES, true});
    // The mode argument is ignored, and any handle of 0 or below is reported as 0.
    return handle > 0 ? handle : 0;
}

int64_t GetDataFileSize(std::string_view path)
{
    int handle = ActiveFileStreams().Open(path, FileOpenRequest{UINT64_MAX, false});
    if (handle <= 0) return -1;
    int64_t size = ArchiveAwareFileSize(handle);
    CloseDataFile(handle);
    return size;
}

int64_t ReadDataFile(void* buffer, int64_t size, int handle) { return ReadArchiveAwareFile(buffer, size, handle); }

int CloseDataFile(int handle) { return CloseArchiveAwareFile(handle); }

std::optional<std::vector<uint8_t>> ReadWholeDataFile(std::string_view path, uint64_t maxBytes)
{
    int handle = ActiveFileStreams().Open(path, FileOpenRequest{maxBytes, true});
    if (handle <= 0) return std::nullopt;
    const int64_t size = ArchiveAwareFileSize(handle);
    std::optional<std::vector<uint8_t>> bytes;
    try {
        if (size >= 0 && static_cast<uint64_t>(size) <= maxBytes) {
            bytes = TakeArchiveAwareFileContents(handle);
            if (!bytes) {
                bytes.emplace(static_cast<size_t>(size));
                int64_t got = size == 0 ? 0 : ReadDataFile(bytes->data(), size, handle);
                // A short read or a failed allocation yields nothing. The handle is closed on
                // every path after a successful open.
                if (got != size) bytes.reset();
            }
        }
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    CloseDataFile(handle);
    return bytes;
}
