#pragma once
// One file opened inside an archive. A compressed file is decoded whole,
// once, into the buffer its reader keeps; a plain one is read straight from
// the archive file (with a read handle of its own) or from the memory image.
#include "files/archive/data_archive.h"

#include "files/archive/archive_lz.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class ArchiveStream {
public:
    ArchiveStream() = default;
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // The archive must stay open while the stream is. An entry larger than
    // maxBytes is refused before anything is decoded. Without decode, a
    // compressed entry is decoded by its first read (size-only opens and
    // CopyTo). Asynchronous reads are not offered.
    int Open(DataArchive& archive, std::string_view path, uint64_t maxBytes = UINT64_MAX, bool decode = true);
    size_t Read(void* buffer, size_t length);
    // The whole decoded entry, handed over without a copy, when it was
    // compressed and nothing has been read yet; nothing otherwise.
    std::optional<std::vector<uint8_t>> TakeContents();
    // Hands the whole entry to the sink in runs, never holding more than a
    // window of it decoded; for a stream opened without decode. 0 or -1.
    int CopyTo(const ArchiveLzSink& sink);
    int Seek(int64_t offset, int origin);
    uint64_t Tell() const { return position_; }
    int IsEnd() const { return end_ ? -1 : 0; }
    uint64_t Size() const { return entry_.size; }
    void Close();

    // Why the last open failed, for the tools.
    const std::string& LastReason() const { return lastReason_; }

private:
    int Fail(std::string reason);
    bool Compressed() const;
    bool Decode();
    bool LzInput(std::vector<uint8_t>& storage, std::span<const uint8_t>& stream);

    DataArchive* archive_ = nullptr;
    ArchiveFileEntry entry_;
    std::vector<uint8_t> contents_;
    bool decoded_ = false;
    int fd_ = -1;
    bool hasKey_ = false;
    ArchiveKey key_{};
    uint64_t position_ = 0;
    bool end_ = false;
    std::string lastReason_;
};
