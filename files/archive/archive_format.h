#pragma once
// The records of an archive file: the 64-byte header at its start and the
// name, file and directory records of its header block. All numbers are
// little-endian.
#include <cstdint>
#include <span>

constexpr uint16_t ARCHIVE_MAGIC = 0x5844; // "DX"
constexpr uint16_t ARCHIVE_VERSION = 8;
constexpr size_t ARCHIVE_HEADER_SIZE = 64;
constexpr size_t ARCHIVE_FILE_ENTRY_SIZE = 72;
constexpr size_t ARCHIVE_DIRECTORY_ENTRY_SIZE = 32;
constexpr uint64_t ARCHIVE_NONE = ~uint64_t{0};
constexpr uint64_t ARCHIVE_FOLDER_ATTRIBUTE = 0x10;
constexpr uint32_t ARCHIVE_FLAG_NO_KEY = 1;
constexpr uint32_t ARCHIVE_FLAG_PLAIN_BLOCK = 2;
constexpr uint8_t ARCHIVE_HUFFMAN_WHOLE = 255;

struct ArchiveHeader {
    uint16_t magic = 0;
    uint16_t version = 0;
    uint32_t blockSize = 0;
    uint64_t dataStart = 0;
    uint64_t blockPosition = 0;
    uint64_t fileTableOffset = 0;
    uint64_t directoryTableOffset = 0;
    uint32_t codePage = 0;
    uint32_t flags = 0;
    uint8_t huffmanKb = 0;

    int Kind() const { return static_cast<int>(flags >> 16); }
};

struct ArchiveFileEntry {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t dataOffset = 0;
    uint64_t size = 0;
    uint64_t lzSize = ARCHIVE_NONE;
    uint64_t huffmanSize = ARCHIVE_NONE;

    bool IsFolder() const { return (attributes & ARCHIVE_FOLDER_ATTRIBUTE) != 0; }
};

struct ArchiveDirectoryEntry {
    uint64_t ownEntry = 0;
    uint64_t parent = ARCHIVE_NONE;
    uint64_t entryCount = 0;
    uint64_t firstEntry = 0;
};

// The callers check that the bytes are there.
ArchiveHeader ParseArchiveHeader(std::span<const uint8_t, ARCHIVE_HEADER_SIZE> bytes);
ArchiveFileEntry ParseArchiveFileEntry(const uint8_t* bytes);
ArchiveDirectoryEntry ParseArchiveDirectoryEntry(const uint8_t* bytes);

// How a file's data is stored, from its sizes and the header's N: the
// stream length L before Huffman coding, and the stored byte count.
struct ArchiveStoredForm {
    uint64_t streamLength = 0; // L
    uint64_t storedSize = 0;
    bool partialHuffman = false;
    bool valid = true; // false when the sizes cannot describe a stored form
};
ArchiveStoredForm DescribeArchiveStoredForm(const ArchiveFileEntry& entry, uint8_t huffmanKb);
