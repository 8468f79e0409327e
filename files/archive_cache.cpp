/*
 * Maps data paths onto archive files that stand in for folders and keeps opened archives in a
 * fixed set of reference-counted slots. FindArchiveForPath walks a path's folders below the game
 * folder, looking beside each one for a file named like it plus the archive extension, and returns
 * a slot with its reference taken plus the rest of the path in the archive's code page.
 * OpenArchiveCached reuses a slot for the same path, preferring memory copies, or opens a new
 * DataArchive into a free slot, evicting unreferenced ones when all are taken. The last archive
 * found is remembered by its folded prefix so later paths under it skip the walk. Failures are
 * remembered by file size and modification time so an unchanged bad file is not retried.
 */
#include "files/archive_cache.h"

#include "files/archive/archive_name.h"
#include "files/case_blind_path.h"
#include "files/file_layer_path.h"
#include "files/folder_listing_cache.h"
#include "platform/log.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

// The longest inner path in bytes after code-page conversion; a longer one is refused and its
// reference dropped.
constexpr size_t INNER_PATH_BYTES = 1536;
constexpr std::string_view DEFAULT_EXTENSION = "DXA";

// An archive that failed to open, and the file as it was then: it is not
// decoded (nor reported) again until the file changes.
struct FailedArchive {
    int64_t size = 0;
    struct timespec modified {};
};

// foldedPrefix holds the upper-cased components up to the archive's folder name, e.g. {DATA} for
// data.dxa in the game folder. index may be -1 after eviction, and OpenArchiveCached then searches
// by path.
struct RememberedArchive {
    std::vector<std::string> foldedPrefix; // components below the game folder
    std::string path;
    int index = -1;
};

// usedSlots counts slots holding an archive; failed is keyed by the exact path string, so a
// differently cased path is opened afresh.
struct Cache {
    std::string extension; // empty: "DXA"
    std::optional<std::string> keyString;
    int priority = 0;
    std::vector<ArchiveCacheSlot> slots = std::vector<ArchiveCacheSlot>(ARCHIVE_CACHE_SLOTS);
    int usedSlots = 0;
    std::optional<RememberedArchive> remembered;
    std::map<std::string, FailedArchive> failed;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

ArchiveCacheSlot& Slot(int index) { return TheCache().slots[static_cast<size_t>(index)]; }

// Only ASCII a to z are folded; every other byte, multi-byte names included, compares as stored.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), FoldAscii);
    return r;
}

// Both the size and the nanosecond modification time must match for a recorded failure to still
// apply.
bool SameFile(const FailedArchive& a, const struct stat& info)
{
    return a.size == info.st_size && a.modified.tv_sec == info.st_mtim.tv_sec &&
           a.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// An empty or overlong extension is stored as empty, which every reader treats as the default.
std::string StoreArchiveExtension(std::string_view extension)
{
    if (extension.empty() || extension.size() > MAX_ARCHIVE_SETTING_LENGTH) return {};
    return std::string(extension);
}

} // namespace

// Recursive because functions here call each other while holding it, e.g. FindArchiveForPath calls
// OpenArchiveCached.
std::recursive_mutex& FileLayerMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// ---- Settings ----

void SetArchiveExtension(std::string_view extension)
{
    std::lock_guard lock(FileLayerMutex());
    // The remembered archive was matched with the old extension, so it is forgotten.
    TheCache().extension = StoreArchiveExtension(extension);
    TheCache().remembered.reset();
}

std::string CurrentArchiveExtension()
{
    std::lock_guard lock(FileLayerMutex());
    const std::string& extension = TheCache().extension;
    return extension.empty() ? std::string(DEFAULT_EXTENSION) : extension;
}

void SetArchiveKeyString(std::optional<std::string_view> keyString)
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    if (!keyString) {
        cache.keyString.reset();
    } else {
        // Longer key strings are cut to MAX_ARCHIVE_SETTING_LENGTH bytes; none leaves each archive
        // to its default key.
        cache.keyString = std::string(keyString->substr(0, MAX_ARCHIVE_SETTING_LENGTH));
    }
    // Archives that failed with the old key may open with the new one.
    cache.failed.clear();
}

std::optional<std::string> CurrentArchiveKeyString()
{
    std::lock_guard lock(FileLayerMutex());
    return TheCache().keyString;
}

void SetArchivePriority(int priority)
{
    std::lock_guard lock(FileLayerMutex());
    // Any value other than 1 is stored as 0, archive first.
    TheCache().priority = priority == 1 ? 1 : 0;
}

int ArchivePriority()
{
    std::lock_guard lock(FileLayerMutex());
    return TheCache().priority;
}

// ---- The cache ----

DataArchive& CachedArchive(int index) { return *Slot(index).archive; }

// Ignores bad indexes and never takes the count below zero; the archive stays open until
// CloseUnusedArchives or a reset frees it.
void DropArchiveReference(int index)
{
    std::lock_guard lock(FileLayerMutex());
    if (index < 0 || index >= ARCHIVE_CACHE_SLOTS) return;
    ArchiveCacheSlot& slot = Slot(index);
    if (slot.archive && slot.referenceCount > 0) --slot.referenceCount;
}

// Frees every slot whose count is zero and unlinks the remembered archive from a freed slot, so
// its next use searches by path.
void CloseUnusedArchives()
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        ArchiveCacheSlot& slot = Slot(i);
        if (slot.archive && slot.referenceCount <= 0) {
            slot.archive.reset();
            slot.path.clear();
            slot.referenceCount = 0;
            --cache.usedSlots;
            if (cache.remembered && cache.remembered->index == i) cache.remembered->index = -1;
        }
    }
}

// Returns a slot with one more reference, or -1. The hint is checked first with an exact path
// comparison, then every slot case-blind. A toMemory request fits only memory slots, while a file
// request also takes a memory copy.
int OpenArchiveCached(const std::string& archivePath, int indexHint, bool toMemory, bool deferred)
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    auto fits = [&](const ArchiveCacheSlot& slot) {
        return slot.archive && (!toMemory || slot.archive->IsMemory());
    };
    if (indexHint >= 0 && indexHint < ARCHIVE_CACHE_SLOTS) {
        ArchiveCacheSlot& slot = Slot(indexHint);
        if (fits(slot) && slot.path == archivePath) {
            ++slot.referenceCount;
            return indexHint;
        }
    }
    // A copy in memory is preferred to one read from the file.
    int found = -1;
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        const ArchiveCacheSlot& slot = Slot(i);
        if (!fits(slot) || !EqualIgnoringAsciiCase(slot.path, archivePath)) continue;
        // Example: if slots 2 (file) and 5 (memory) both match, found becomes 2, then 5, and the
        // search stops.
        if (found < 0 || slot.archive->IsMemory()) found = i;
        if (slot.archive->IsMemory()) break;
    }
    if (found >= 0) {
        ++Slot(found).referenceCount;
        return found;
    }
    // Eviction runs only when every slot is used; if all of them are still referenced, the open is
    // refused.
    if (cache.usedSlots >= ARCHIVE_CACHE_SLOTS) CloseUnusedArchives();
    if (cache.usedSlots >= ARCHIVE_CACHE_SLOTS) return -1;

    struct stat info {};
    // Only an existing regular file is tried, and this stat is what a failure is recorded with, so
    // a file changed since then is tried again.
    if (::stat(archivePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    auto failed = cache.failed.find(archivePath);
    if (failed != cache.failed.end() && SameFile(failed->second, info)) return -1;

    auto archive = std::make_unique<DataArchive>();
    int status = toMemory ? archive->OpenFromFileToMemory(archivePath, cache.keyString, deferred)
                          : archive->OpenFromFile(archivePath, cache.keyString);
    if (status != 0) {
        // The reason names the fault, never the key.
        platform::LogLine("archive cannot be opened: " + archivePath + " (" + archive->LastReason() + ")");
        cache.failed[archivePath] = {static_cast<int64_t>(info.st_size), info.st_mtim};
        return -1;
    }
    // A success clears any earlier failure recorded for this path.
    cache.failed.erase(archivePath);
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        ArchiveCacheSlot& slot = Slot(i);
        if (slot.archive) continue;
        slot.archive = std::move(archive);
        slot.referenceCount = 1;
        slot.path = archivePath;
        ++cache.usedSlots;
        return i;
    }
    return -1;
}

// Returns 0 with archiveIndex holding a reference and innerPath set, or -1 with nothing held;
// paths outside the game folder or naming the folder itself map to no archive.
int FindArchiveForPath(std::string_view path, int& archiveIndex, std::string& innerPath)
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    auto full = ConvertToFullPath(path);
    if (!full) return -1;
    auto components = ComponentsInGameFolder(*full);
    if (!components || components->empty()) return -1;
    std::vector<std::string> folded;
    for (const std::string& c : *components) folded.push_back(Upper(c));

    // Joins the components after the prefix with '/' in the archive's code page, e.g. {data, img,
    // a.png} with prefix 1 gives img/a.png.
    auto finish = [&](int index, size_t prefixCount) {
        std::string inner;
        for (size_t i = prefixCount; i < components->size(); ++i) inner += (inner.empty() ? "" : "/") + (*components)[i];
        innerPath = Utf8ToArchiveName(inner, CachedArchive(index).CodePage());
        if (innerPath.size() > INNER_PATH_BYTES) {
            DropArchiveReference(index);
            return -1;
        }
        archiveIndex = index;
        return 0;
    };

    if (cache.remembered) {
        const auto& prefix = cache.remembered->foldedPrefix;
        // Applies only when the prefix is strictly shorter than the path, so a path naming the
        // archive's folder itself takes the walk below.
        if (prefix.size() < folded.size() && std::equal(prefix.begin(), prefix.end(), folded.begin())) {
            int index = OpenArchiveCached(cache.remembered->path, cache.remembered->index, false, false);
            if (index >= 0) {
                // Refreshed because eviction may have put the archive into another slot.
                cache.remembered->index = index;
                return finish(index, prefix.size());
            }
        }
    }

    // Candidates lie inside the game folder only: an archive named like
    // the game folder itself, or like any folder above it, is never read.
    // Appended, not `"." + ...`: gcc 12 -O3 warns falsely of an overlap (-Wrestrict).
    std::string extension(1, '.');
    extension += cache.extension.empty() ? std::string_view(DEFAULT_EXTENSION) : std::string_view(cache.extension);
    const std::string game = LayerGameFolder();
    std::string folder = game;
    // The last component is the file itself, so only the folders before it are tried; at each
    // level an archive that opens wins over a real folder of the same name.
    for (size_t i = 0; i + 1 < components->size(); ++i) {
        const std::string& component = (*components)[i];
        if (auto name = FindCachedEntryCaseBlind(folder, component + extension)) {
            // Built from the spelling found on disk; the root folder gets no extra separator.
            std::string candidate = folder + (folder == "/" ? "" : "/") + *name;
            if (IsInsideFolder(candidate, game)) {
                int index = OpenArchiveCached(candidate, -1, false, false);
                if (index >= 0) {
                    // Later paths that start with these folded components reuse this archive
                    // without walking.
                    cache.remembered = RememberedArchive{
                        std::vector<std::string>(folded.begin(), folded.begin() + static_cast<ptrdiff_t>(i + 1)),
                        candidate, index};
                    return finish(index, i + 1);
                }
            }
        }
        auto next = FindCachedEntryCaseBlind(folder, component);
        // A missing real folder ends the walk, since no archive can lie below it.
        if (!next) return -1;
        folder += (folder == "/" ? "" : "/") + *next;
    }
    return -1;
}

// Finds the slot of an open memory archive at this disk path without taking a reference.
int FindMemoryArchive(std::string_view diskPath, bool caseBlind)
{
    std::lock_guard lock(FileLayerMutex());
    for (int i = 0; i < ARCHIVE_CACHE_SLOTS; ++i) {
        const ArchiveCacheSlot& slot = Slot(i);
        if (!slot.archive || !slot.archive->IsMemory()) continue;
        if (caseBlind ? EqualIgnoringAsciiCase(slot.path, diskPath) : slot.path == diskPath) return i;
    }
    return -1;
}

void RememberArchiveSlot(const std::string& path, int index)
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    // Only an exact path match updates the remembered slot.
    if (cache.remembered && cache.remembered->path == path) cache.remembered->index = index;
}

int CachedArchiveCount()
{
    std::lock_guard lock(FileLayerMutex());
    return TheCache().usedSlots;
}

void ResetArchiveCache()
{
    std::lock_guard lock(FileLayerMutex());
    Cache& cache = TheCache();
    // Resetting a slot destroys its archive whatever its count; ResetFileLayer releases its files
    // before calling this.
    for (ArchiveCacheSlot& slot : cache.slots) slot = ArchiveCacheSlot{};
    cache.usedSlots = 0;
    cache.remembered.reset();
    cache.failed.clear();
    cache.extension.clear();
    cache.keyString.reset();
    cache.priority = 0;
}
