#pragma once
// One opened archive file: its header, its decoded header block and either
// the archive file left on disk or the whole file in memory. It walks the
// archive's folders, finds files by path and lists folders against a
// pattern. Every table is checked when the archive opens, so the walks
// after that stay inside the block.
#include "files/archive/archive_format.h"
#include "files/archive/archive_key.h"
#include "files/archive/archive_name.h"
#include "platform/file_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ArchiveError {
    None,
    CannotOpen,         // the file cannot be opened or read
    NotArchive,         // magic other than "DX", or shorter than a header
    UnsupportedVersion, // a version other than 8
    Damaged,            // tables, sizes or streams that do not hold together
};

// A file found by path: its entry and the directory record of its folder.
struct ArchiveLookup {
    ArchiveFileEntry entry;
    uint64_t folder = 0;
};

// The information record of a folder search.
struct ArchiveFindInfo {
    std::string name; // UTF-8
    bool folder = false;
    uint64_t size = 0;
    uint64_t creationFileTime = 0;
    uint64_t lastWriteFileTime = 0;
    platform::LocalDateTime creationTime;
    platform::LocalDateTime lastWriteTime;
};

// One running folder search.
struct ArchiveSearch {
    uint64_t folder = 0;
    std::string pattern; // upper-case, archive code page
    uint64_t nextIndex = 0;
};

// One entry of the whole tree, for tools.
struct ArchiveListing {
    std::string path;              // archive code page, '\\' between components
    std::vector<std::string> utf8Components;
    ArchiveFileEntry entry;
    uint64_t folder = 0;
};

class DataArchive {
public:
    DataArchive() = default;
    ~DataArchive();
    DataArchive(const DataArchive&) = delete;
    DataArchive& operator=(const DataArchive&) = delete;

    // keyString: none uses the default key string (which then also
    // prefixes every per-file key text); it is cut to 63 bytes.
    int OpenFromFile(const std::string& path, std::optional<std::string_view> keyString);
    // Loads the whole file and unscrambles it in place. There is no
    // background read: a deferred open finishes at once as well.
    int OpenFromFileToMemory(const std::string& path, std::optional<std::string_view> keyString, bool deferred);
    // An archive image already in memory (tests, fuzzing).
    int OpenFromMemory(std::vector<uint8_t> image, std::optional<std::string_view> keyString);
    int IsIdle() const { return 1; }
    int Close();

    int ChangeDirectory(std::string_view path, bool restoreOnFailure, ArchiveSearchName* searchName = nullptr);
    int FindSubdirectory(const ArchiveSearchName& name);
    std::optional<ArchiveLookup> FindFile(std::string_view path);

    // -1 (none) when nothing matches.
    std::optional<ArchiveSearch> FindFirst(std::string_view patternPath, ArchiveFindInfo& info);
    int FindNext(ArchiveSearch& search, ArchiveFindInfo& info);

    // The per-file key text: key string, then the upper-case names of the
    // file and of its folders up to (not including) the root.
    std::string BuildFileKeyString(uint64_t folder, const ArchiveFileEntry& entry) const;

    // Every entry in walk order (each folder's entries in table order, a
    // sub-folder's entries right after it).
    std::vector<ArchiveListing> ListAll() const;

    bool IsOpen() const { return open_; }
    bool IsMemory() const { return memory_; }
    bool HasKey() const { return !noKey_; }
    int CodePage() const { return codePage_; }
    const ArchiveHeader& Header() const { return header_; }
    const std::string& Path() const { return path_; }
    const ArchiveKey& Key() const { return key_; }
    uint64_t CurrentFolder() const { return current_; }

    // Why the last open failed, for the tools; never holds a key.
    ArchiveError LastError() const { return lastError_; }
    const std::string& LastReason() const { return lastReason_; }

    // For streams: the upper-case name of an entry, without padding.
    std::string_view EntryUpperName(const ArchiveFileEntry& entry) const;
    std::string_view EntryName(const ArchiveFileEntry& entry) const;
    // Reads stored bytes at data start + offset: from the image (already
    // plain), or from the archive file as stored.
    bool ReadData(uint64_t offset, uint8_t* buffer, size_t length) const;
    // The plain stored bytes of a memory archive at data start + offset,
    // or an empty span when they lie outside the image.
    std::span<const uint8_t> DataSpan(uint64_t offset, uint64_t length) const;
    uint64_t FileSize() const { return fileSize_; }

private:
    int Open(const std::string& path, std::vector<uint8_t>* image, std::optional<std::string_view> keyString);
    int Fail(ArchiveError error, std::string reason);
    bool ReadAt(uint64_t position, uint8_t* buffer, size_t length) const;
    bool LoadBlock();
    bool ValidateTables();
    void UnscrambleImage();
    ArchiveDirectoryEntry Directory(uint64_t offset) const;
    ArchiveFileEntry FileEntryAt(uint64_t offset) const;
    bool FindInFolder(uint64_t folder, const ArchiveSearchName& name, bool wantFolder, ArchiveFileEntry& found) const;
    bool FillInfo(const ArchiveSearch& search, uint64_t index, ArchiveFindInfo& info) const;

    bool open_ = false;
    bool memory_ = false;
    bool noKey_ = false;
    int fd_ = -1;
    std::vector<uint8_t> image_;
    uint64_t fileSize_ = 0;
    std::string path_;
    ArchiveHeader header_;
    int codePage_ = 932;
    std::string keyString_;
    ArchiveKey key_{};
    std::vector<uint8_t> block_;
    uint64_t directoryCount_ = 0;
    uint64_t current_ = 0;
    ArchiveError lastError_ = ArchiveError::None;
    std::string lastReason_;
};
