#include "files/archive_preload.h"

#include "files/archive_cache.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"

#include <optional>
#include <string>

namespace {

std::optional<std::string> PreloadDiskPath(std::string_view path)
{
    auto full = ConvertToFullPath(path);
    if (!full) return std::nullopt;
    return ResolveGamePathOnDisk(*full);
}

} // namespace

int PreloadArchive(std::string_view path, int deferred)
{
    std::lock_guard lock(FileLayerMutex());
    auto disk = PreloadDiskPath(path);
    if (!disk) return -1;
    int index = OpenArchiveCached(*disk, -1, true, deferred != 0);
    if (index < 0) return -1;
    // Later opens walk to this copy rather than to one read from the file.
    RememberArchiveSlot(*disk, index);
    return 0;
}

int IsArchivePreloadIdle(std::string_view path)
{
    std::lock_guard lock(FileLayerMutex());
    auto disk = PreloadDiskPath(path);
    if (!disk) return 0;
    int index = FindMemoryArchive(*disk, false);
    return index >= 0 && CachedArchive(index).IsIdle() ? 1 : 0;
}

int ReleaseArchive(std::string_view path)
{
    std::lock_guard lock(FileLayerMutex());
    // The file may be gone by now: the memory copy is found by its path.
    int index = -1;
    if (auto disk = PreloadDiskPath(path)) index = FindMemoryArchive(*disk, false);
    if (index < 0) {
        if (auto full = ConvertToFullPath(path)) index = FindMemoryArchive(*full, true);
    }
    DropArchiveReference(index);
    CloseUnusedArchives();
    return 0;
}
