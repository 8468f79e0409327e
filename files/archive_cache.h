#pragma once
// The archives a game's paths lead into: the layer's archive settings, the
// cache of opened archives, and the walk that finds the archive standing
// for a path's folder (the data folder "Data" as "Data.zorv", or one of its
// sub-folders). Only archives inside the game folder are ever opened.
//
// One lock guards the cache and the open-file table above it.
#include "files/archive/data_archive.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// One opened archive.
struct ArchiveCacheSlot {
    int referenceCount = 0;
    std::unique_ptr<DataArchive> archive;
    std::string path; // on disk
};

inline constexpr int ARCHIVE_CACHE_SLOTS = 4096;
inline constexpr size_t MAX_ARCHIVE_SETTING_LENGTH = 63;

std::recursive_mutex& FileLayerMutex();

// ---- Settings ----
// Without the dot; empty or longer than 63 bytes clears it ("DXA").
void SetArchiveExtension(std::string_view extension);
std::string CurrentArchiveExtension();
// None clears it (the archive reader's default key string is then used);
// a text is cut to its first 63 bytes.
void SetArchiveKeyString(std::optional<std::string_view> keyString);
std::optional<std::string> CurrentArchiveKeyString();
// 0: archives first, then the disk; 1: the disk first.
void SetArchivePriority(int priority);
int ArchivePriority();

// ---- The cache ----
// The slot of the archive at `archivePath`, opened now or found open, with
// one more reference; -1 when it cannot be opened or the cache is full. A
// copy in memory is preferred, and required with toMemory.
int OpenArchiveCached(const std::string& archivePath, int indexHint, bool toMemory, bool deferred);
// 0 when an archive holds the path's folder: its cache index (holding a
// reference) and the path inside it; -1 otherwise.
int FindArchiveForPath(std::string_view path, int& archiveIndex, std::string& innerPath);
DataArchive& CachedArchive(int index);
void DropArchiveReference(int index);
// The slot of the memory copy opened from `diskPath`, or -1.
int FindMemoryArchive(std::string_view diskPath, bool caseBlind);
// Closes every archive nobody holds.
void CloseUnusedArchives();
// After a preload: later walks that find this archive take its memory copy.
void RememberArchiveSlot(const std::string& path, int index);

int CachedArchiveCount();
// Closes every archive and restores the settings (tests).
void ResetArchiveCache();
