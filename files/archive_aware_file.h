#pragma once
// The file layer under every data read: a path names either an entry of a
// data archive or a plain file of the game folder, and the game's code
// never says which. An archive stands for the folder it is named after
// (the data folder "Data" as "Data.zorv", or one of its sub-folders), so
// the layer walks each path's folders looking for one.
//
// Paths are UTF-8; '\' and '/' both separate. Relative paths resolve
// against the layer's working directory (the game folder at first). The
// archive-aware set opens nothing outside the game folder, symbolic links
// included; the plain set of tools (archive use off) opens outside paths
// as written.
#include "files/archive/archive_stream.h"
#include "files/archive/data_archive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The information record of a file search.
struct FileFindInfo {
    std::string name;
    bool folder = false;
    uint64_t size = 0;
};

// The stream operations the data-file functions dispatch through.
struct FileStreamFunctions {
    int (*open)(std::string_view path, int flags, bool asynchronous);
    int (*close)(int handle);
    int64_t (*tell)(int handle);
    int (*seek)(int handle, int64_t offset, int origin);
    int64_t (*read)(void* buffer, int64_t elementSize, int64_t count, int handle);
    int (*endTest)(int handle);
    int (*idleTest)(int handle);
    int (*inArchiveTest)(int handle);
    int (*setCurrentDirectory)(std::string_view path);
    std::string (*getCurrentDirectory)();
    int (*getCurrentDirectoryInto)(char* buffer, size_t size);
    int (*findFirst)(std::string_view pattern, FileFindInfo& info);
    int (*findNext)(int search, FileFindInfo& info);
    int (*findClose)(int search);
};

// One open file: in an archive, or a plain file of the game folder.
struct ArchiveAwareFile {
    bool inArchive = false;
    int diskFile = -1;
    int archiveIndex = -1;
    std::unique_ptr<ArchiveStream> stream;
    std::string diskPath; // the plain file's path on disk

    ArchiveAwareFile() = default;
    ~ArchiveAwareFile();
    ArchiveAwareFile(const ArchiveAwareFile&) = delete;
    ArchiveAwareFile& operator=(const ArchiveAwareFile&) = delete;
};

// One opened archive.
struct ArchiveCacheSlot {
    int referenceCount = 0;
    std::unique_ptr<DataArchive> archive;
    std::string path; // on disk
};

inline constexpr int MAX_OPEN_DATA_FILES = 32768;
inline constexpr int ARCHIVE_CACHE_SLOTS = 4096;
inline constexpr size_t MAX_ARCHIVE_SETTING_LENGTH = 63;

// ---- Settings ----
void SetUseArchive(int flag);
// A caller's table, or none for the built-in set of the archive-use flag.
void SelectFileStreamFunctions(const FileStreamFunctions* table);
bool IsDefaultStreamFunctions();
const FileStreamFunctions& ActiveFileStreamFunctions();
const FileStreamFunctions& PlainFileStreamFunctions();
const FileStreamFunctions& ArchiveAwareFileStreamFunctions();
// Without the dot; empty or longer than 63 bytes clears it ("DXA").
void SetArchiveExtension(std::string_view extension);
std::string StoreArchiveExtension(std::string_view extension);
std::string CurrentArchiveExtension();
// None clears it (the archive reader's default key string is then used);
// a text is cut to its first 63 bytes.
void SetArchiveKeyString(std::optional<std::string_view> keyString);
std::optional<std::string> CurrentArchiveKeyString();
// 0: archives first, then the disk; 1: the disk first.
void SetArchivePriority(int priority);

// ---- Archive-aware operations ----
int OpenPathFile(std::string_view path, int flags = 0, bool asynchronous = false);
int CloseArchiveAwareFile(int handle);
int64_t ReadArchiveAwareFile(void* buffer, int64_t elementSize, int64_t count, int handle);
int SeekArchiveAwareFile(int handle, int64_t offset, int origin);
int64_t TellArchiveAwareFile(int handle);
int ArchiveAwareFileEnd(int handle);
int ArchiveAwareFileIdle(int handle);
int IsArchiveAwareFileInArchive(int handle);
// The size of an open file, or -1.
int64_t ArchiveAwareFileSize(int handle);
int FindFirstArchiveAwareFile(std::string_view pattern, FileFindInfo& info);
int FindNextArchiveAwareFile(int search, FileFindInfo& info);
int FindCloseArchiveAwareFile(int search);
int SetFileLayerDirectory(std::string_view path);
std::string GetFileLayerDirectory();

// ---- Preload (start-up and shutdown) ----
int PreloadArchive(std::string_view path, int deferred);
int IsArchivePreloadIdle(std::string_view path);
int ReleaseArchive(std::string_view path);

// ---- Inner operations ----
// The layer's path normalisation on POSIX paths: '\' and '/' separate,
// repeats collapse, "." drops, ".." stops at the root; relative paths
// start from `base` (the working directory when empty). The result is
// absolute, '/'-separated, without a trailing '/'. A drive or network
// prefix, or a path longer than the work buffers, gives nothing.
std::optional<std::string> ConvertToFullPath(std::string_view path, std::string_view base = {});
// 0 when an archive holds the path's folder: its cache index (holding a
// reference) and the path inside it; -1 otherwise.
int FindArchiveForPath(std::string_view path, int& archiveIndex, std::string& innerPath);
int OpenArchiveCached(const std::string& archivePath, int indexHint, bool toMemory, bool deferred);

// The disk file that reading `path` now would take its bytes from, or
// nothing when it comes from an archive or does not exist.
std::optional<std::string> DiskFileBehindDataPath(std::string_view path);

// Counts, for tests and tools.
int OpenDataFileCount();
int CachedArchiveCount();
// Closes every file, search and archive and restores the settings (tests).
void ResetFileLayer();
