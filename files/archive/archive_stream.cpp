#include "files/archive/archive_stream.h"

#include "files/archive/archive_huffman.h"
#include "files/archive/archive_io.h"
#include "files/archive/archive_lz.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr uint64_t LZ_MAX_RATIO = 2049;

} // namespace

ArchiveStream::~ArchiveStream()
{
    Close();
}

int ArchiveStream::Fail(std::string reason)
{
    Close();
    lastReason_ = std::move(reason);
    return -1;
}

int ArchiveStream::Open(DataArchive& archive, std::string_view path, bool)
{
    Close();
    lastReason_.clear();
    if (!archive.IsOpen()) return Fail("archive not open");
    std::optional<ArchiveLookup> lookup = archive.FindFile(path);
    if (!lookup) return Fail("no such file");
    archive_ = &archive;
    entry_ = lookup->entry;
    if (!archive.IsMemory()) {
        fd_ = ::open(archive.Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return Fail("cannot open the archive file");
    }
    hasKey_ = archive.HasKey();
    if (hasKey_) key_ = DeriveArchiveKey(archive.BuildFileKeyString(lookup->folder, entry_));

    ArchiveStoredForm form = DescribeArchiveStoredForm(entry_, archive.Header().huffmanKb);
    bool compressed = entry_.lzSize != ARCHIVE_NONE || entry_.huffmanSize != ARCHIVE_NONE;
    if (entry_.size > 0 && compressed) {
        try {
            if (!Decode(form)) return -1;
        } catch (const std::bad_alloc&) {
            return Fail("out of memory");
        } catch (const std::length_error&) {
            return Fail("out of memory");
        }
        decoded_ = true;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    position_ = 0;
    end_ = false;
    return 0;
}

// Undoes the stored form: XOR back (a memory image is already plain),
// Huffman (whole, or head and tail with the middle bytes stored after the
// Huffman stream), then LZ. Each head must agree with the entry's sizes
// before its output is allocated.
bool ArchiveStream::Decode(const ArchiveStoredForm& form)
{
    // Large entries pass through here whole: buffers are left uninitialised
    // and a memory image is decoded in place of a copy.
    std::unique_ptr<uint8_t[]> readBuffer;
    std::span<const uint8_t> stored;
    if (archive_->IsMemory()) {
        stored = archive_->DataSpan(entry_.dataOffset, form.storedSize);
        if (stored.size() != form.storedSize) return Fail("read failed"), false;
    } else {
        readBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(form.storedSize));
        const uint64_t start = archive_->Header().dataStart + entry_.dataOffset;
        if (!PreadAll(fd_, start, readBuffer.get(), static_cast<size_t>(form.storedSize))) return Fail("read failed"), false;
        stored = std::span<const uint8_t>(readBuffer.get(), static_cast<size_t>(form.storedSize));
        if (hasKey_) XorWithArchiveKey(std::span<uint8_t>(readBuffer.get(), stored.size()), entry_.size, key_);
    }

    const uint64_t length = form.streamLength; // L
    std::unique_ptr<uint8_t[]> streamBuffer;
    std::span<const uint8_t> stream = stored;
    if (entry_.huffmanSize != ARCHIVE_NONE) {
        std::span<const uint8_t> huffman = stored.first(static_cast<size_t>(entry_.huffmanSize));
        int64_t decodedSize = DecodeArchiveHuffman(huffman);
        if (decodedSize < 0) return Fail(LastArchiveHuffmanDamage()), false;
        const size_t half = static_cast<size_t>(archive_->Header().huffmanKb) * 1024;
        const uint64_t expected = form.partialHuffman ? 2 * half : length;
        if (static_cast<uint64_t>(decodedSize) != expected) return Fail("Huffman size disagrees with the entry"), false;
        streamBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
        if (DecodeArchiveHuffman(huffman, std::span<uint8_t>(streamBuffer.get(), static_cast<size_t>(expected))) < 0) {
            return Fail(LastArchiveHuffmanDamage()), false;
        }
        if (form.partialHuffman) {
            const size_t middle = static_cast<size_t>(length) - 2 * half;
            std::memmove(streamBuffer.get() + half + middle, streamBuffer.get() + half, half);
            std::memcpy(streamBuffer.get() + half, stored.data() + huffman.size(), middle);
        }
        stream = std::span<const uint8_t>(streamBuffer.get(), static_cast<size_t>(length));
        readBuffer.reset();
    }

    if (entry_.lzSize == ARCHIVE_NONE) {
        if (stream.size() != entry_.size) return Fail("stream size disagrees with the entry"), false;
        contents_ = streamBuffer ? std::move(streamBuffer) : std::move(readBuffer);
        return true;
    }
    int64_t decodedSize = DecodeArchiveLz(stream);
    if (decodedSize < 0) return Fail(LastArchiveLzDamage()), false;
    if (static_cast<uint64_t>(decodedSize) != entry_.size) return Fail("LZ size disagrees with the entry"), false;
    if (entry_.size > static_cast<uint64_t>(stream.size()) * LZ_MAX_RATIO) return Fail("LZ size beyond its stream"), false;
    contents_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(entry_.size));
    if (DecodeArchiveLz(stream, std::span<uint8_t>(contents_.get(), static_cast<size_t>(entry_.size))) < 0) {
        return Fail(LastArchiveLzDamage()), false;
    }
    return true;
}

size_t ArchiveStream::Read(void* buffer, size_t length)
{
    if (archive_ == nullptr || end_) return 0;
    if (position_ >= entry_.size) {
        end_ = true;
        return 0;
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(length, entry_.size - position_));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (decoded_) {
        std::memcpy(out, contents_.get() + position_, n);
    } else if (archive_->IsMemory()) {
        if (!archive_->ReadData(entry_.dataOffset + position_, out, n)) return 0;
    } else {
        if (!PreadAll(fd_, archive_->Header().dataStart + entry_.dataOffset + position_, out, n)) return 0;
        if (hasKey_) XorWithArchiveKey(std::span<uint8_t>(out, n), entry_.size + position_, key_);
    }
    position_ += n;
    end_ = false;
    return n;
}

int ArchiveStream::Seek(int64_t offset, int origin)
{
    if (archive_ == nullptr) return -1;
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position_) : static_cast<int64_t>(entry_.size);
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
    if (target < 0) target = 0;
    position_ = std::min<uint64_t>(static_cast<uint64_t>(target), entry_.size);
    end_ = false;
    return 0;
}

void ArchiveStream::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    archive_ = nullptr;
    entry_ = {};
    contents_.reset();
    decoded_ = false;
    hasKey_ = false;
    key_ = {};
    position_ = 0;
    end_ = false;
}
