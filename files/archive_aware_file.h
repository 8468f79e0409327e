#pragma once
// The open files under every data read: a path names either an entry of a
// data archive or a plain file of the game folder, and the game's code
// never says which (see files/archive_cache.h for how archives stand for
// folders).
//
// Two stream sets open paths. The plain set, used while archive use is off
// (tools, and before start-up has chosen the game), opens disk files only,
// outside paths as written. The archive-aware set looks in the archives
// and on disk in the order the priority setting gives, and opens nothing
// outside the game folder, symbolic links included. Either set's handles
// are read, sized and closed by the same operations.
#include "files/archive/archive_stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

inline constexpr int MAX_OPEN_DATA_FILES = 32768;

// What an open asks for: a file larger than maxBytes is refused before any
// of it is decoded; without decode a compressed entry waits for its first
// read (an open for the size alone).
struct FileOpenRequest {
    uint64_t maxBytes = UINT64_MAX;
    bool decode = true;
};

class FileStreamSet {
public:
    virtual ~FileStreamSet() = default;
    // A positive handle, or 0.
    virtual int Open(std::string_view path, const FileOpenRequest& request) const = 0;
};

const FileStreamSet& PlainFileStreams();
const FileStreamSet& ArchiveAwareFileStreams();
// The set for the archive-use flag.
const FileStreamSet& ActiveFileStreams();
void SetUseArchive(int flag);

// 0, or -1 for an unknown handle.
int CloseArchiveAwareFile(int handle);
// The bytes read, or -1 for an unknown handle.
int64_t ReadArchiveAwareFile(void* buffer, int64_t size, int handle);
// The size of an open file, or -1.
int64_t ArchiveAwareFileSize(int handle);
// The whole decoded archive entry, handed over without a copy, when the
// file is a compressed entry not yet read; nothing otherwise.
std::optional<std::vector<uint8_t>> TakeArchiveAwareFileContents(int handle);

// The disk file that reading `path` now would take its bytes from, or
// nothing when it comes from an archive or does not exist.
std::optional<std::string> DiskFileBehindDataPath(std::string_view path);

// Counts, for tests and tools.
int OpenDataFileCount();
// Closes every file and archive and restores the settings (tests).
void ResetFileLayer();
