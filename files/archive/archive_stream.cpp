/*
 * Opens one entry of a DataArchive by path and serves its bytes through Read, Seek, TakeContents
 * or CopyTo. Open finds the entry and refuses it by its claimed size. For a file-backed archive it
 * takes a descriptor of its own, and for a keyed archive it derives the entry's key. A compressed
 * entry is undone by LzInput (XOR, then Huffman) and then by Decode (LZ) into contents_, after
 * which the descriptor is closed. A plain entry is read at the current position, either from the
 * file and XORed as it arrives, or from the memory image that the archive unscrambled at open. Any
 * failure closes the stream and keeps only lastReason_.
 */
#include "files/archive/archive_stream.h"

#include "files/archive/archive_huffman.h"
#include "files/archive/archive_io.h"
#include "files/archive/archive_lz.h"
#include "platform/plain_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace {

// A limit on how far one coded byte can expand. It lets a claimed size be refused before contents_
// is allocated.
constexpr uint64_t LZ_MAX_RATIO = 2049;

} // namespace

ArchiveStream::~ArchiveStream()
{
    Close();
}

int ArchiveStream::Fail(std::string reason)
{
    // Close runs first, so a failed call leaves the stream closed rather than half open. Callers
    // that return bool pair the -1 with false through the comma operator.
    Close();
    lastReason_ = std::move(reason);
    return -1;
}

bool ArchiveStream::Compressed() const
{
    // An empty entry counts as plain whatever its stage sizes say, so it is never decoded.
    return entry_.size > 0 && (entry_.lzSize != ARCHIVE_NONE || entry_.huffmanSize != ARCHIVE_NONE);
}

int ArchiveStream::Open(DataArchive& archive, std::string_view path, uint64_t maxBytes, bool decode)
{
    // Reopening drops the previous entry, its buffer and its descriptor before anything else
    // happens.
    Close();
    lastReason_.clear();
    if (!archive.IsOpen()) return Fail("archive not open");
    std::optional<ArchiveLookup> lookup = archive.FindFile(path);
    if (!lookup) return Fail("no such file");
    // Refused by the size its entry claims, before a byte is decoded: a
    // small archive may claim gigabytes.
    if (lookup->entry.size > maxBytes) return Fail("larger than its reader can use");
    archive_ = &archive;
    entry_ = lookup->entry;
    if (!archive.IsMemory()) {
        // This is a separate descriptor on the archive's path. Decode closes it once a compressed
        // entry sits whole in contents_.
        fd_ = platform::OpenRegularFile(archive.Path(), O_RDONLY, platform::LinkRule::Follow);
        if (fd_ < 0) return Fail("cannot open the archive file");
    }
    hasKey_ = archive.HasKey();
    // The key text is the archive key text followed by the entry's upper-case name and each
    // enclosing folder's name, so the key depends on both the name and the folder path.
    if (hasKey_) key_ = DeriveArchiveKey(archive.BuildFileKeyString(lookup->folder, entry_));
    // On failure, Decode has already called Fail, which closed the stream and set lastReason_.
    if (decode && Compressed() && !Decode()) return -1;
    position_ = 0;
    end_ = false;
    return 0;
}

bool ArchiveStream::Decode()
{
    try {
        std::vector<uint8_t> storage;
        std::span<const uint8_t> stream;
        if (!LzInput(storage, stream)) return false;
        if (entry_.lzSize == ARCHIVE_NONE) {
            // Huffman alone: its output is the file.
            if (stream.size() != entry_.size) return Fail("stream size disagrees with the entry"), false;
            contents_ = std::move(storage);
        } else {
            // This first pass only measures the output, so the claimed size is checked before
            // contents_ is sized.
            int64_t decodedSize = DecodeArchiveLz(stream);
            if (decodedSize < 0) return Fail(LastArchiveLzDamage()), false;
            if (static_cast<uint64_t>(decodedSize) != entry_.size) return Fail("LZ size disagrees with the entry"), false;
            // For example, a 10-byte stream may decode to at most 20490 bytes; a larger entry size
            // is refused without allocating.
            if (entry_.size > static_cast<uint64_t>(stream.size()) * LZ_MAX_RATIO) return Fail("LZ size beyond its stream"), false;
            contents_.resize(static_cast<size_t>(entry_.size));
            if (DecodeArchiveLz(stream, std::span<uint8_t>(contents_)) < 0) return Fail(LastArchiveLzDamage()), false;
        }
    } catch (const std::bad_alloc&) {
        return Fail("out of memory"), false;
    } catch (const std::length_error&) {
        return Fail("out of memory"), false;
    }
    decoded_ = true;
    // From here every Read copies from contents_, so the archive file is no longer needed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return true;
}

// Undoes the stored form up to the LZ stage: XOR back (a memory image is
// already plain), then Huffman (whole, or head and tail with the middle
// bytes stored after the Huffman stream). Each head must agree with the
// entry's sizes before its output is allocated. `stream` points into
// `storage` or into the memory image.
bool ArchiveStream::LzInput(std::vector<uint8_t>& storage, std::span<const uint8_t>& stream)
{
    // For a file-backed archive the whole stored region is read and XORed starting at key position
    // entry_.size. Read uses the same base, so both paths agree on the key position of every byte.
    const ArchiveStoredForm form = DescribeArchiveStoredForm(entry_, archive_->Header().huffmanKb);
    std::span<const uint8_t> stored;
    if (archive_->IsMemory()) {
        stored = archive_->DataSpan(entry_.dataOffset, form.storedSize);
        if (stored.size() != form.storedSize) return Fail("read failed"), false;
    } else {
        storage.resize(static_cast<size_t>(form.storedSize));
        const uint64_t start = archive_->Header().dataStart + entry_.dataOffset;
        if (!PreadAll(fd_, start, storage.data(), storage.size())) return Fail("read failed"), false;
        if (hasKey_) XorWithArchiveKey(std::span<uint8_t>(storage), entry_.size, key_);
        stored = storage;
    }
    stream = stored;
    // Without a Huffman stage, the stored bytes are the LZ input as they stand.
    if (entry_.huffmanSize == ARCHIVE_NONE) return true;

    const uint64_t length = form.streamLength; // L
    std::span<const uint8_t> huffman = stored.first(static_cast<size_t>(entry_.huffmanSize));
    int64_t decodedSize = DecodeArchiveHuffman(huffman);
    if (decodedSize < 0) return Fail(LastArchiveHuffmanDamage()), false;
    const size_t half = static_cast<size_t>(archive_->Header().huffmanKb) * 1024;
    // Partial Huffman codes only a head and a tail of half bytes each. For example, huffmanKb 1
    // gives half 1024, so 2048 decoded bytes are expected.
    const uint64_t expected = form.partialHuffman ? 2 * half : length;
    if (static_cast<uint64_t>(decodedSize) != expected) return Fail("Huffman size disagrees with the entry"), false;
    // The buffer is sized to the full length L, but Huffman fills only its first `expected` bytes.
    std::vector<uint8_t> decoded(static_cast<size_t>(length));
    if (DecodeArchiveHuffman(huffman, std::span<uint8_t>(decoded.data(), static_cast<size_t>(expected))) < 0) {
        return Fail(LastArchiveHuffmanDamage()), false;
    }
    if (form.partialHuffman) {
        const size_t middle = static_cast<size_t>(length) - 2 * half;
        // Worked example with L = 5000 and half = 1024: middle is 2952. The tail moves from
        // [1024,2048) to [3976,5000). The raw middle bytes then fill [1024,3976). The move must
        // come first because the copy overwrites the tail's old place. memmove is needed because
        // the two ranges overlap when middle is below half.
        std::memmove(decoded.data() + half + middle, decoded.data() + half, half);
        std::memcpy(decoded.data() + half, stored.data() + huffman.size(), middle);
    }
    storage = std::move(decoded);
    stream = storage;
    return true;
}

std::optional<std::vector<uint8_t>> ArchiveStream::TakeContents()
{
    // Only a compressed entry that no Read or Seek has moved can be handed over. Closing
    // afterwards leaves the caller holding the only buffer.
    if (archive_ == nullptr || !Compressed() || position_ != 0) return std::nullopt;
    if (!decoded_ && !Decode()) return std::nullopt;
    std::vector<uint8_t> contents = std::move(contents_);
    Close();
    return contents;
}

int ArchiveStream::CopyTo(const ArchiveLzSink& sink)
{
    if (archive_ == nullptr) return -1;
    // A plain or already decoded entry is fed from the current position in 64 KiB pieces. It
    // succeeds only when the reads reach the end.
    if (!Compressed() || decoded_) {
        std::vector<uint8_t> buffer(1 << 16);
        while (size_t n = Read(buffer.data(), buffer.size())) {
            if (!sink(std::span<const uint8_t>(buffer.data(), n))) return -1;
        }
        return position_ == entry_.size ? 0 : -1;
    }
    try {
        std::vector<uint8_t> storage;
        std::span<const uint8_t> stream;
        if (!LzInput(storage, stream)) return -1;
        if (entry_.lzSize == ARCHIVE_NONE) {
            if (stream.size() != entry_.size) return Fail("stream size disagrees with the entry");
            // Huffman alone yields the whole file, so it goes to the sink as one run.
            return sink(stream) ? 0 : -1;
        }
        int64_t decodedSize = DecodeArchiveLz(stream);
        if (decodedSize < 0) return Fail(LastArchiveLzDamage());
        if (static_cast<uint64_t>(decodedSize) != entry_.size) return Fail("LZ size disagrees with the entry");
        if (entry_.size > static_cast<uint64_t>(stream.size()) * LZ_MAX_RATIO) return Fail("LZ size beyond its stream");
        // DecodeArchiveLzTo feeds the sink as it decodes instead of filling contents_, so decoded_
        // stays false.
        if (DecodeArchiveLzTo(stream, sink) < 0) return Fail(LastArchiveLzDamage());
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::length_error&) {
        return Fail("out of memory");
    }
    return 0;
}

size_t ArchiveStream::Read(void* buffer, size_t length)
{
    if (archive_ == nullptr || end_) return 0;
    // This decodes lazily after an Open without decode. A failed decode closes the stream, so
    // later calls return 0.
    if (Compressed() && !decoded_ && !Decode()) return 0;
    // end_ is set only by a read that starts at the end, so IsEnd reports -1 one call after the
    // last byte was returned. A failed read returns 0 without setting it.
    if (position_ >= entry_.size) {
        end_ = true;
        return 0;
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(length, entry_.size - position_));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (decoded_) {
        std::memcpy(out, contents_.data() + position_, n);
    } else if (archive_->IsMemory()) {
        if (!archive_->ReadData(entry_.dataOffset + position_, out, n)) return 0;
    } else {
        if (!PreadAll(fd_, archive_->Header().dataStart + entry_.dataOffset + position_, out, n)) return 0;
        // The key position is entry_.size + position_. For example, bytes at offset 10 of a
        // 100-byte entry are XORed from position 110, just as if the whole region had been done at
        // once.
        if (hasKey_) XorWithArchiveKey(std::span<uint8_t>(out, n), entry_.size + position_, key_);
    }
    position_ += n;
    end_ = false;
    return n;
}

int ArchiveStream::Seek(int64_t offset, int origin)
{
    if (archive_ == nullptr) return -1;
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end.
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position_) : static_cast<int64_t>(entry_.size);
    int64_t target;
    // An overflowing sum saturates instead of wrapping.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
    if (target < 0) target = 0;
    // The target is clamped to [0, size]. For example, with size 100, Seek(-5, 2) gives 95, and
    // Seek(50, 1) at 80 gives 100.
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
    contents_ = {};
    decoded_ = false;
    hasKey_ = false;
    key_ = {};
    position_ = 0;
    end_ = false;
}
