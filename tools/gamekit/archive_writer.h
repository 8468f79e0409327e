#pragma once
// Writes archive files from the format tables, with encoders, key
// derivation and table layout of its own (none of the runtime's reader
// code), so tests can build archives of every stored form in code.
// Same tree and options, same bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gamekit {

enum class ArchiveForm { Plain, Lz, Huffman, LzHuffman };

// One file or folder. Names are bytes in the archive's code page.
struct ArchiveItem {
    std::string name;
    bool folder = false;
    std::vector<uint8_t> contents;
    std::vector<ArchiveItem> children;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;

    // A file stored as the LZ stream given, whatever the archive's form,
    // its entry claiming the stream's decoded size: archives whose entries
    // decode to far more than a test should hold.
    std::optional<std::vector<uint8_t>> lzStream;
    uint64_t lzDecodedSize = 0;

    static ArchiveItem File(std::string name, std::vector<uint8_t> contents, uint64_t lastWriteTime = 0);
    static ArchiveItem LzCoded(std::string name, std::vector<uint8_t> stream, uint64_t decodedSize);
    static ArchiveItem Folder(std::string name, std::vector<ArchiveItem> children);
};

struct ArchiveWriteOptions {
    int kind = 0;                          // 0 or 300
    std::optional<std::string> keyString;  // none: the default key string
    bool noKey = false;
    uint32_t codePage = 932;
    ArchiveForm form = ArchiveForm::Plain;
    uint8_t huffmanKb = 255;               // N; 255 codes whole streams
    bool plainBlock = false;
    uint16_t version = 8;
};

// The plain files and folders of `folder` as archive items, in byte order
// of their names, each named in the code page and dated by its
// modification time; other kinds of entry are skipped. False when a folder
// or file cannot be read.
bool ReadArchiveItems(const std::filesystem::path& folder, uint32_t codePage, std::vector<ArchiveItem>& out);

// The root's children become the archive's root folder.
std::vector<uint8_t> WriteArchive(const std::vector<ArchiveItem>& root, const ArchiveWriteOptions& options);

// The writer's own codecs, exposed for the byte vectors.
std::vector<uint8_t> EncodeArchiveLzStream(std::span<const uint8_t> data);
// An LZ stream of `size` zero bytes (one literal, then the longest matches
// at distance 1), written without holding the bytes: about 2,000 to one.
std::vector<uint8_t> EncodeArchiveLzZeros(uint32_t size);
std::vector<uint8_t> EncodeArchiveHuffmanStream(std::span<const uint8_t> data);
std::vector<uint8_t> ArchiveKeyOf(std::string_view text);

} // namespace gamekit
