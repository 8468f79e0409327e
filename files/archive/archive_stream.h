#pragma once
// One file opened inside an archive. A compressed file is decoded whole
// when it opens; a plain one is read straight from the archive file (with
// a read handle of its own) or from the memory image.
#include "files/archive/data_archive.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ArchiveStream {
public:
    ArchiveStream() = default;
    ~ArchiveStream();
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // The archive must stay open while the stream is. Asynchronous reads
    // are not offered: the flag is accepted and ignored.
    int Open(DataArchive& archive, std::string_view path, bool asynchronous = false);
    size_t Read(void* buffer, size_t length);
    int Seek(int64_t offset, int origin);
    uint64_t Tell() const { return position_; }
    int IsEnd() const { return end_ ? -1 : 0; }
    uint64_t Size() const { return entry_.size; }
    void Close();

    // Why the last open failed, for the tools.
    const std::string& LastReason() const { return lastReason_; }

private:
    int Fail(std::string reason);
    bool Decode(const ArchiveStoredForm& form);

    DataArchive* archive_ = nullptr;
    ArchiveFileEntry entry_;
    std::unique_ptr<uint8_t[]> contents_;
    bool decoded_ = false;
    int fd_ = -1;
    bool hasKey_ = false;
    ArchiveKey key_{};
    uint64_t position_ = 0;
    bool end_ = false;
    std::string lastReason_;
};
