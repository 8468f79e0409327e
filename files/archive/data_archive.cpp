/*
 * Opens an archive from a file, from a file read whole into memory, or from a memory image. It
 * checks the magic and version, parses the header, and loads the header block, either plain and
 * XORed or XORed, Huffman- and then LZ-coded. ValidateTables then checks every table offset, name
 * record, folder link and data region once. Lookups, listings, key strings and UnscrambleImage
 * index the block without further bounds checks. ChangeDirectory and FindSubdirectory move the
 * shared current_ folder. FindFile and FindFirst save current_ and restore it before returning. A
 * keyed memory image is XORed back in place at open, so ArchiveStream reads it as plain bytes.
 */
#include "files/archive/data_archive.h"

#include "files/archive/archive_huffman.h"
#include "files/archive/archive_io.h"
#include "files/archive/archive_key_settings.h"
#include "files/archive/archive_lz.h"
#include "platform/plain_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A match code of four bytes yields at most 8195 bytes: no LZ stream can
// decode to more than this many bytes per coded byte.
constexpr uint64_t LZ_MAX_RATIO = 2049;

// Reads a little-endian 16-bit value.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

DataArchive::~DataArchive()
{
    Close();
}

int DataArchive::Fail(ArchiveError error, std::string reason)
{
    // Close clears memory_, image_ and the block as well, so a failed open can be retried from
    // scratch.
    Close();
    lastError_ = error;
    lastReason_ = std::move(reason);
    return -1;
}

int DataArchive::OpenFromFile(const std::string& path, std::optional<std::string_view> keyString)
{
    // An open archive must be closed first. This refusal leaves lastError_ as it was.
    if (open_) return -1;
    return Open(path, nullptr, keyString);
}

int DataArchive::OpenFromFileToMemory(const std::string& path, std::optional<std::string_view> keyString, bool)
{
    if (open_) return -1;
    std::vector<uint8_t> image;
    // The pointer only tells Open to read the whole file into image_ once the header checks pass;
    // the local vector itself stays empty.
    return Open(path, &image, keyString);
}

int DataArchive::OpenFromMemory(std::vector<uint8_t> image, std::optional<std::string_view> keyString)
{
    if (open_) return -1;
    image_ = std::move(image);
    // memory_ is set before Open so that Open takes its size from image_ and opens no file.
    memory_ = true;
    return Open({}, nullptr, keyString);
}

int DataArchive::Open(const std::string& path, std::vector<uint8_t>* image, std::optional<std::string_view> keyString)
{
    lastError_ = ArchiveError::None;
    lastReason_.clear();
    path_ = path;
    try {
        if (!memory_) {
            fd_ = platform::OpenRegularFile(path, O_RDONLY, platform::LinkRule::Follow);
            struct stat st{};
            if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Fail(ArchiveError::CannotOpen, "cannot open the file");
            fileSize_ = static_cast<uint64_t>(st.st_size);
        } else {
            fileSize_ = image_.size();
        }

        // A missing key string falls back to the default, and either one is cut to the maximum
        // length before the key is derived.
        std::string_view key = keyString ? *keyString : ArchiveKeySettings::DEFAULT_KEY_STRING;
        keyString_.assign(key.substr(0, ArchiveKeySettings::MAX_KEY_STRING_LENGTH));
        key_ = DeriveArchiveKey(keyString_);

        uint8_t head[ARCHIVE_HEADER_SIZE] = {};
        // The first four bytes are read on their own, so a non-archive and an unsupported version
        // report distinct errors before a full header is required.
        if (fileSize_ < 4 || !ReadAt(0, head, 4)) return Fail(ArchiveError::NotArchive, "shorter than a header");
        if (Le16(head) != ARCHIVE_MAGIC) return Fail(ArchiveError::NotArchive, "no archive magic");
        if (Le16(head + 2) != ARCHIVE_VERSION) {
            Fail(ArchiveError::UnsupportedVersion, "version " + std::to_string(Le16(head + 2)));
            return -1;
        }
        if (fileSize_ < ARCHIVE_HEADER_SIZE || !ReadAt(4, head + 4, ARCHIVE_HEADER_SIZE - 4)) {
            return Fail(ArchiveError::Damaged, "header cut off");
        }
        // A memory archive is the whole file read in at once; the magic and
        // version were still tested on the file above.
        if (image != nullptr) {
            // The whole file, header included, becomes the image, and the descriptor is closed.
            // From here every ReadAt copies from memory.
            image_.resize(static_cast<size_t>(fileSize_));
            if (!PreadAll(fd_, 0, image_.data(), image_.size())) return Fail(ArchiveError::CannotOpen, "read failed");
            ::close(fd_);
            fd_ = -1;
            memory_ = true;
        }
        header_ = ParseArchiveHeader(std::span<const uint8_t, ARCHIVE_HEADER_SIZE>(head, ARCHIVE_HEADER_SIZE));
        // With this flag set, the block and data are never XORed.
        noKey_ = (header_.flags & ARCHIVE_FLAG_NO_KEY) != 0;
        codePage_ = ArchiveCodePageInUse(header_.codePage);
        // LoadBlock and ValidateTables call Fail themselves, which has already closed the archive.
        if (!LoadBlock() || !ValidateTables()) return -1;
        // This runs only after validation, because UnscrambleImage writes through offsets that
        // ValidateTables checked.
        if (memory_ && !noKey_) UnscrambleImage();
    } catch (const std::bad_alloc&) {
        return Fail(ArchiveError::Damaged, "out of memory");
    } catch (const std::length_error&) {
        return Fail(ArchiveError::Damaged, "out of memory");
    }
    // Every successful open starts in the root folder, whose record is at offset 0.
    current_ = 0;
    open_ = true;
    return 0;
}

int DataArchive::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_ = false;
    memory_ = false;
    noKey_ = false;
    image_.clear();
    image_.shrink_to_fit();
    block_.clear();
    block_.shrink_to_fit();
    keyString_.clear();
    key_ = {};
    header_ = {};
    fileSize_ = 0;
    directoryCount_ = 0;
    current_ = 0;
    return 0;
}

bool DataArchive::ReadAt(uint64_t position, uint8_t* buffer, size_t length) const
{
    // The check is written so that it cannot overflow. For example, with a 100-byte file, position
    // 90 and length 20 fail because 20 > 10.
    if (position > fileSize_ || length > fileSize_ - position) return false;
    if (memory_) {
        if (length > 0) std::memcpy(buffer, image_.data() + position, length);
        return true;
    }
    return PreadAll(fd_, position, buffer, length);
}

bool DataArchive::ReadData(uint64_t offset, uint8_t* buffer, size_t length) const
{
    // Offsets are relative to the header's dataStart, and ReadAt checks the rest of the range.
    if (header_.dataStart > fileSize_ || offset > fileSize_ - header_.dataStart) return false;
    return ReadAt(header_.dataStart + offset, buffer, length);
}

std::span<const uint8_t> DataArchive::DataSpan(uint64_t offset, uint64_t length) const
{
    // An empty span means the archive is not in memory or the range runs past the file end.
    // Callers detect it by comparing sizes.
    if (!memory_ || header_.dataStart > fileSize_ || offset > fileSize_ - header_.dataStart ||
        length > fileSize_ - header_.dataStart - offset) {
        return {};
    }
    return std::span<const uint8_t>(image_.data() + header_.dataStart + offset, static_cast<size_t>(length));
}

bool DataArchive::LoadBlock()
{
    uint64_t blockSize = header_.blockSize;
    uint64_t position = header_.blockPosition;
    if (position > fileSize_) return Fail(ArchiveError::Damaged, "header block past the end"), false;
    if (header_.flags & ARCHIVE_FLAG_PLAIN_BLOCK) {
        // A plain block is exactly blockSize bytes, XORed from key position 0.
        if (blockSize > fileSize_ - position) return Fail(ArchiveError::Damaged, "header block past the end"), false;
        block_.resize(static_cast<size_t>(blockSize));
        if (!ReadAt(position, block_.data(), block_.size())) return Fail(ArchiveError::CannotOpen, "read failed"), false;
        if (!noKey_) XorWithArchiveKey(block_, 0, key_);
        return true;
    }
    // A coded block runs from blockPosition to the end of the file. Huffman then LZ undo it, each
    // first measured and then decoded.
    std::vector<uint8_t> stored(static_cast<size_t>(fileSize_ - position));
    if (!ReadAt(position, stored.data(), stored.size())) return Fail(ArchiveError::CannotOpen, "read failed"), false;
    if (!noKey_) XorWithArchiveKey(stored, 0, key_);
    int64_t lzLength = DecodeArchiveHuffman(stored);
    if (lzLength < 0) return Fail(ArchiveError::Damaged, std::string("header block: ") + LastArchiveHuffmanDamage()), false;
    std::vector<uint8_t> lz(static_cast<size_t>(lzLength));
    if (DecodeArchiveHuffman(stored, lz) < 0) {
        return Fail(ArchiveError::Damaged, std::string("header block: ") + LastArchiveHuffmanDamage()), false;
    }
    // The Huffman input is released before the LZ output is allocated.
    stored = {};
    int64_t decoded = DecodeArchiveLz(lz);
    if (decoded < 0) return Fail(ArchiveError::Damaged, std::string("header block: ") + LastArchiveLzDamage()), false;
    if (static_cast<uint64_t>(decoded) != blockSize) return Fail(ArchiveError::Damaged, "header block size disagrees"), false;
    // The decoded size must also fit what the coded length can produce, for example at most 20490
    // bytes from 10 coded bytes.
    if (blockSize > static_cast<uint64_t>(lz.size()) * LZ_MAX_RATIO) {
        return Fail(ArchiveError::Damaged, "header block size beyond its stream"), false;
    }
    block_.resize(static_cast<size_t>(blockSize));
    if (DecodeArchiveLz(lz, block_) < 0) return Fail(ArchiveError::Damaged, std::string("header block: ") + LastArchiveLzDamage()), false;
    return true;
}

ArchiveDirectoryEntry DataArchive::Directory(uint64_t offset) const
{
    // Nothing is bounds-checked here; ValidateTables must have accepted the offset first.
    return ParseArchiveDirectoryEntry(block_.data() + header_.directoryTableOffset + offset);
}

ArchiveFileEntry DataArchive::FileEntryAt(uint64_t offset) const
{
    return ParseArchiveFileEntry(block_.data() + header_.fileTableOffset + offset);
}

// Checks every table against the block and every stored region against
// the file once, so that lookups, walks and streams can rely on them. The
// tree reached from the root must be a tree: a folder record met twice,
// a parent outside it or a parent chain that loops is damage.
bool DataArchive::ValidateTables()
{
    const uint64_t blockSize = block_.size();
    if (header_.fileTableOffset > blockSize || header_.directoryTableOffset > blockSize) {
        return Fail(ArchiveError::Damaged, "table offsets past the header block"), false;
    }
    // Only whole records at the block's tail count. Having at least one means the root record at
    // offset 0 fits.
    directoryCount_ = (blockSize - header_.directoryTableOffset) / ARCHIVE_DIRECTORY_ENTRY_SIZE;
    if (directoryCount_ == 0) return Fail(ArchiveError::Damaged, "no root folder"), false;
    const uint64_t fileBytes = blockSize - header_.fileTableOffset;
    // A name record is a 4-byte head followed by an upper-case copy and an original copy of
    // units×4 bytes each. For example, units 3 needs 4 + 24 = 28 bytes.
    auto nameOk = [&](uint64_t offset) {
        if (offset > blockSize || blockSize - offset < 4) return false;
        uint64_t units = Le16(block_.data() + offset);
        return units > 0 && 8 * units <= blockSize - offset - 4;
    };
    auto entryOk = [&](uint64_t offset) {
        return offset <= fileBytes && fileBytes - offset >= ARCHIVE_FILE_ENTRY_SIZE;
    };
    auto directoryOk = [&](uint64_t offset) {
        // A folder offset must land exactly on a record inside the directory table.
        return offset % ARCHIVE_DIRECTORY_ENTRY_SIZE == 0 && offset / ARCHIVE_DIRECTORY_ENTRY_SIZE < directoryCount_;
    };
    auto damaged = [&](const char* why) { return Fail(ArchiveError::Damaged, why), false; };

    if (Directory(0).parent != ARCHIVE_NONE) return damaged("root folder has a parent");
    // Folders are walked depth-first from the root. A folder entry pointing at a record that is
    // already marked means two links to one folder.
    std::vector<uint8_t> state(static_cast<size_t>(directoryCount_), 0); // 1 reached from the root
    std::vector<uint64_t> pending{0};
    std::vector<uint64_t> reached;
    state[0] = 1;
    while (!pending.empty()) {
        uint64_t folder = pending.back();
        pending.pop_back();
        reached.push_back(folder);
        ArchiveDirectoryEntry record = Directory(folder);
        if (!entryOk(record.ownEntry) || !nameOk(FileEntryAt(record.ownEntry).nameOffset)) {
            return damaged("folder record names no entry");
        }
        // Both checks are written so that they cannot overflow: the start must be inside the file
        // table, and the count must fit the bytes after it.
        if (record.firstEntry > fileBytes || record.entryCount > (fileBytes - record.firstEntry) / ARCHIVE_FILE_ENTRY_SIZE) {
            return damaged("folder entries past the file table");
        }
        for (uint64_t i = 0; i < record.entryCount; ++i) {
            ArchiveFileEntry entry = FileEntryAt(record.firstEntry + i * ARCHIVE_FILE_ENTRY_SIZE);
            if (!nameOk(entry.nameOffset)) return damaged("name entry past the header block");
            if (entry.IsFolder()) {
                if (!directoryOk(entry.dataOffset)) return damaged("folder names no folder record");
                uint8_t& seen = state[static_cast<size_t>(entry.dataOffset / ARCHIVE_DIRECTORY_ENTRY_SIZE)];
                if (seen != 0) return damaged("folder reached twice");
                seen = 1;
                pending.push_back(entry.dataOffset);
                continue;
            }
            ArchiveStoredForm form = DescribeArchiveStoredForm(entry, header_.huffmanKb);
            if (!form.valid) return damaged("file sizes disagree");
            // A file with no stored bytes has no data region to check.
            if (form.storedSize == 0) continue;
            // The stored region must lie inside the file after dataStart. UnscrambleImage and
            // streams rely on this.
            if (header_.dataStart > fileSize_ || entry.dataOffset > fileSize_ - header_.dataStart ||
                form.storedSize > fileSize_ - header_.dataStart - entry.dataOffset) {
                return damaged("file data past the end");
            }
        }
    }
    // Parents must lie in the tree, and no parent chain may loop: every
    // later walk up the folders then ends at the root.
    std::vector<uint8_t> done(state.size(), 0);
    // done holds 0 for a folder not yet checked, 2 for one on the chain being walked and 1 for one
    // whose chain is known to end at a parentless folder. Each walk stops at the first folder
    // already marked 1.
    for (uint64_t folder : reached) {
        std::vector<uint64_t> chain;
        uint64_t at = folder;
        while (at != ARCHIVE_NONE && done[static_cast<size_t>(at / ARCHIVE_DIRECTORY_ENTRY_SIZE)] == 0) {
            size_t index = static_cast<size_t>(at / ARCHIVE_DIRECTORY_ENTRY_SIZE);
            if (chain.size() > directoryCount_ || done[index] == 2) return damaged("folder parents form a cycle");
            done[index] = 2; // on the current chain
            chain.push_back(at);
            uint64_t parent = Directory(at).parent;
            // A parent must be a valid record that was itself reached from the root.
            if (parent != ARCHIVE_NONE && (!directoryOk(parent) || state[static_cast<size_t>(parent / ARCHIVE_DIRECTORY_ENTRY_SIZE)] == 0)) {
                return damaged("folder parent outside the tree");
            }
            at = parent;
        }
        // If the walk stopped on a folder marked 2, the chain has come back to itself.
        if (at != ARCHIVE_NONE && done[static_cast<size_t>(at / ARCHIVE_DIRECTORY_ENTRY_SIZE)] == 2) {
            return damaged("folder parents form a cycle");
        }
        // The chain just walked ends cleanly, so later walks can stop as soon as they meet it.
        for (uint64_t c : chain) done[static_cast<size_t>(c / ARCHIVE_DIRECTORY_ENTRY_SIZE)] = 1;
    }
    return true;
}

std::string_view DataArchive::EntryUpperName(const ArchiveFileEntry& entry) const
{
    const uint8_t* p = block_.data() + entry.nameOffset;
    size_t units = Le16(p);
    // The upper-case copy follows the 4-byte head and is cut at its first zero code unit.
    std::string_view padded(reinterpret_cast<const char*>(p + 4), units * 4);
    return TrimArchiveName(padded, codePage_);
}

std::string_view DataArchive::EntryName(const ArchiveFileEntry& entry) const
{
    const uint8_t* p = block_.data() + entry.nameOffset;
    size_t units = Le16(p);
    // The original-case copy follows the upper-case one.
    std::string_view padded(reinterpret_cast<const char*>(p + 4 + units * 4), units * 4);
    return TrimArchiveName(padded, codePage_);
}

std::string DataArchive::BuildFileKeyString(uint64_t folder, const ArchiveFileEntry& entry) const
{
    // The text and its terminator stay within 2040 bytes; appended names
    // are cut at whole code units.
    const size_t unit = static_cast<size_t>(ArchiveCodeUnitSize(codePage_));
    // 2039 leaves room for a terminator within 2040 bytes.
    const size_t limit = 2039;
    std::string text = keyString_;
    auto append = [&](std::string_view name) {
        size_t room = text.size() < limit ? limit - text.size() : 0;
        size_t n = std::min(name.size(), room);
        // The cut keeps whole code units. For UTF-16 with 5 bytes of room, 4 bytes of a name are
        // appended.
        n -= n % unit;
        text.append(name.substr(0, n));
    };
    // The entry's name comes first, then each folder's name from the innermost outward. The root
    // has no parent, so its name is never added.
    append(EntryUpperName(entry));
    uint64_t at = folder;
    // This walk is bounded by the folder count. ValidateTables already ruled out cycles, so it
    // reaches the root first.
    for (uint64_t steps = 0; steps < directoryCount_; ++steps) {
        ArchiveDirectoryEntry record = Directory(at);
        if (record.parent == ARCHIVE_NONE) break;
        append(EntryUpperName(FileEntryAt(record.ownEntry)));
        at = record.parent;
    }
    return text;
}

void DataArchive::UnscrambleImage()
{
    for (const ArchiveListing& item : ListAll()) {
        // Folders and empty files have no stored bytes to unscramble.
        if (item.entry.IsFolder() || item.entry.size == 0) continue;
        ArchiveStoredForm form = DescribeArchiveStoredForm(item.entry, header_.huffmanKb);
        ArchiveKey fileKey = DeriveArchiveKey(BuildFileKeyString(item.folder, item.entry));
        std::span<uint8_t> region(image_.data() + header_.dataStart + item.entry.dataOffset,
                                  static_cast<size_t>(form.storedSize));
        // Each region is XORed in place with its own file key from position entry.size, the same
        // base a file-backed stream uses.
        XorWithArchiveKey(region, item.entry.size, fileKey);
    }
}

std::vector<ArchiveListing> DataArchive::ListAll() const
{
    std::vector<ArchiveListing> items;
    if (block_.empty() || directoryCount_ == 0) return items;
    struct Frame {
        uint64_t folder;
        uint64_t index;
        std::string path;
        std::vector<std::string> utf8;
    };
    const std::string separator = ArchiveAsciiChar('\\', codePage_);
    // Each frame holds a folder, the next index to visit and the path prefix, both as joined
    // archive bytes and as UTF-8 components. A folder's contents follow its own listing.
    std::vector<Frame> stack{{0, 0, {}, {}}};
    // The tables were checked to form a tree, so each folder is entered once.
    while (!stack.empty()) {
        Frame& frame = stack.back();
        ArchiveDirectoryEntry record = Directory(frame.folder);
        if (frame.index >= record.entryCount) {
            stack.pop_back();
            continue;
        }
        ArchiveFileEntry entry = FileEntryAt(record.firstEntry + frame.index * ARCHIVE_FILE_ENTRY_SIZE);
        // The index is advanced before any push_back, because pushing may reallocate the stack and
        // leave `frame` dangling.
        ++frame.index;
        ArchiveListing item;
        std::string_view name = EntryName(entry);
        // Components are joined with a backslash written in the archive's code page.
        item.path = frame.path.empty() ? std::string(name) : frame.path + separator + std::string(name);
        item.utf8Components = frame.utf8;
        item.utf8Components.push_back(ArchiveNameToUtf8(name, codePage_));
        item.entry = entry;
        item.folder = frame.folder;
        items.push_back(item);
        // The depth bound keeps the walk finite even though the tables were already checked.
        if (entry.IsFolder() && stack.size() <= directoryCount_) {
            stack.push_back({entry.dataOffset, 0, item.path, item.utf8Components});
        }
    }
    return items;
}

bool DataArchive::FindInFolder(uint64_t folder, const ArchiveSearchName& name, bool wantFolder, ArchiveFileEntry& found) const
{
    ArchiveDirectoryEntry record = Directory(folder);
    for (uint64_t i = 0; i < record.entryCount; ++i) {
        ArchiveFileEntry entry = FileEntryAt(record.firstEntry + i * ARCHIVE_FILE_ENTRY_SIZE);
        if (entry.IsFolder() != wantFolder) continue;
        const uint8_t* p = block_.data() + entry.nameOffset;
        // Unit count and checksum are compared first as a cheap filter before the byte compare.
        if (Le16(p) != name.length || Le16(p + 2) != name.checkSum) continue;
        // The compare covers the zero padding too, so names of equal unit count must match to the
        // last byte. Files and folders are matched separately, and the first match in table order
        // wins.
        if (std::memcmp(p + 4, name.upper.data(), name.upper.size()) != 0) continue;
        found = entry;
        return true;
    }
    return false;
}

int DataArchive::FindSubdirectory(const ArchiveSearchName& name)
{
    if (!open_) return -1;
    ArchiveFileEntry found;
    if (!FindInFolder(current_, name, true, found)) return -1;
    // current_ moves only on success.
    current_ = found.dataOffset;
    return 0;
}

int DataArchive::ChangeDirectory(std::string_view path, bool restoreOnFailure, ArchiveSearchName* searchName)
{
    if (!open_) return -1;
    // A whole path of ".", "\\", "/" or ".." is handled here; ".." fails at the root.
    if (path == ArchiveAsciiChar('.', codePage_)) return 0;
    if (path == ArchiveAsciiChar('\\', codePage_) || path == ArchiveAsciiChar('/', codePage_)) {
        current_ = 0;
        return 0;
    }
    if (path == ArchiveAsciiChar('.', codePage_) + ArchiveAsciiChar('.', codePage_)) {
        uint64_t parent = Directory(current_).parent;
        if (current_ == 0 || parent == ARCHIVE_NONE) return -1;
        current_ = parent;
        return 0;
    }
    const uint64_t saved = current_;
    std::vector<std::string_view> parts = SplitArchivePath(path, codePage_);
    ArchiveSearchName last;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A leading separator gives an empty first component, which restarts from the root.
        if (parts[i].empty() && i == 0) {
            current_ = 0;
            continue;
        }
        // A trailing separator gives an empty last component, which is skipped.
        if (parts[i].empty() && i + 1 == parts.size()) break;
        last = MakeArchiveSearchName(parts[i], codePage_);
        if (FindSubdirectory(last) != 0) {
            // Without restore, current_ stays at the last folder found. searchName receives the
            // component that failed.
            if (restoreOnFailure) current_ = saved;
            if (searchName != nullptr) *searchName = last;
            return -1;
        }
    }
    if (searchName != nullptr) *searchName = last;
    return 0;
}

std::optional<ArchiveLookup> DataArchive::FindFile(std::string_view path)
{
    if (!open_) return std::nullopt;
    const uint64_t saved = current_;
    // A colon is not a separator here. For "data\\img\\a.png", nameStart is 9 and ChangeDirectory
    // gets "data\\img\\", whose trailing empty component is skipped.
    size_t nameStart = ArchivePathNameStart(path, codePage_, false);
    if (nameStart > 0 && ChangeDirectory(path.substr(0, nameStart), true) != 0) {
        current_ = saved;
        return std::nullopt;
    }
    ArchiveLookup lookup;
    lookup.folder = current_;
    // Only non-folder entries match, so a path naming a folder is not found.
    bool found = FindInFolder(current_, MakeArchiveSearchName(path.substr(nameStart), codePage_), false, lookup.entry);
    // current_ is restored whatever happens. lookup.folder keeps the folder for building the file
    // key.
    current_ = saved;
    if (!found) return std::nullopt;
    return lookup;
}

std::optional<ArchiveSearch> DataArchive::FindFirst(std::string_view patternPath, ArchiveFindInfo& info)
{
    if (!open_) return std::nullopt;
    // Here a colon does separate, as it does for patterns.
    size_t nameStart = ArchivePathNameStart(patternPath, codePage_, true);
    std::string folderPart;
    if (nameStart > 0) {
        // The folder part ends before the separator that was found.
        size_t separatorStart = 0;
        // This finds where the separator character begins, which matters when it takes more than
        // one byte. For example, in "img\\*.png", nameStart 4 gives separatorStart 3, folderPart
        // "IMG" and pattern "*.PNG".
        for (size_t i = 0; i < nameStart;) {
            ArchiveChar c = ReadArchiveChar(patternPath, i, codePage_);
            if (i + c.length == nameStart) separatorStart = i;
            i += c.length;
        }
        folderPart = UpperCaseArchiveName(patternPath.substr(0, separatorStart), codePage_);
    }
    ArchiveSearch search;
    search.pattern = UpperCaseArchiveName(patternPath.substr(nameStart), codePage_);
    const uint64_t saved = current_;
    // current_ is restored even on success; the search keeps its own folder.
    if (!folderPart.empty() && ChangeDirectory(folderPart, false) != 0) {
        current_ = saved;
        return std::nullopt;
    }
    search.folder = current_;
    current_ = saved;
    if (FindNext(search, info) != 0) return std::nullopt;
    return search;
}

int DataArchive::FindNext(ArchiveSearch& search, ArchiveFindInfo& info)
{
    if (!open_) return -1;
    ArchiveDirectoryEntry record = Directory(search.folder);
    // After the entries come "." and, outside the root, "..", so patterns can match them too.
    const uint64_t candidates = record.entryCount + (search.folder != 0 ? 2 : 1);
    const std::string dot = ArchiveAsciiChar('.', codePage_);
    for (uint64_t index = search.nextIndex; index < candidates; ++index) {
        std::string upper;
        if (index < record.entryCount) {
            upper = EntryUpperName(FileEntryAt(record.firstEntry + index * ARCHIVE_FILE_ENTRY_SIZE));
        } else {
            upper = index == record.entryCount ? dot : dot + dot;
        }
        // The upper-case pattern is matched against upper-case names, which makes the search
        // case-blind for a-z.
        if (!MatchArchivePattern(search.pattern, upper, codePage_)) continue;
        info = {};
        if (index < record.entryCount) {
            ArchiveFileEntry entry = FileEntryAt(record.firstEntry + index * ARCHIVE_FILE_ENTRY_SIZE);
            info.name = ArchiveNameToUtf8(EntryName(entry), codePage_);
            info.folder = entry.IsFolder();
            info.size = entry.size;
            info.creationFileTime = entry.creationTime;
            info.lastWriteFileTime = entry.lastWriteTime;
            info.creationTime = platform::FileTimeToLocalDateTime(entry.creationTime);
            info.lastWriteTime = platform::FileTimeToLocalDateTime(entry.lastWriteTime);
        } else {
            info.name = index == record.entryCount ? "." : "..";
            info.folder = true;
        }
        // The next call resumes after this match.
        search.nextIndex = index + 1;
        return 0;
    }
    // Once exhausted, the search stays at its end, so further calls return -1 at once.
    search.nextIndex = candidates;
    return -1;
}
