/*
 * Turns the archive's fixed-layout little-endian records into plain structs and works out how a
 * file entry's bytes are stored. Each parser reads its fields at fixed byte offsets through one
 * helper. DescribeArchiveStoredForm combines an entry's sizes with the header's Huffman count.
 */
#include "files/archive/archive_format.h"

namespace {

// Shifts in bytes from the highest down, so p[0] ends up as the low byte: the bytes 34 12 with a
// count of 2 give 0x1234.
uint64_t Le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace

ArchiveHeader ParseArchiveHeader(std::span<const uint8_t, ARCHIVE_HEADER_SIZE> bytes)
{
    const uint8_t* p = bytes.data();
    ArchiveHeader h;
    h.magic = static_cast<uint16_t>(Le(p, 2));
    h.version = static_cast<uint16_t>(Le(p + 2, 2));
    h.blockSize = static_cast<uint32_t>(Le(p + 4, 4));
    h.dataStart = Le(p + 8, 8);
    h.blockPosition = Le(p + 16, 8);
    h.fileTableOffset = Le(p + 24, 8);
    h.directoryTableOffset = Le(p + 32, 8);
    h.codePage = static_cast<uint32_t>(Le(p + 40, 4));
    h.flags = static_cast<uint32_t>(Le(p + 44, 4));
    h.huffmanKb = p[48];
    return h;
}

ArchiveFileEntry ParseArchiveFileEntry(const uint8_t* p)
{
    ArchiveFileEntry e;
    e.nameOffset = Le(p, 8);
    e.attributes = Le(p + 8, 8);
    e.creationTime = Le(p + 16, 8);
    e.lastAccessTime = Le(p + 24, 8);
    e.lastWriteTime = Le(p + 32, 8);
    e.dataOffset = Le(p + 40, 8);
    e.size = Le(p + 48, 8);
    e.lzSize = Le(p + 56, 8);
    e.huffmanSize = Le(p + 64, 8);
    return e;
}

ArchiveDirectoryEntry ParseArchiveDirectoryEntry(const uint8_t* p)
{
    ArchiveDirectoryEntry d;
    d.ownEntry = Le(p, 8);
    d.parent = Le(p + 8, 8);
    d.entryCount = Le(p + 16, 8);
    d.firstEntry = Le(p + 24, 8);
    return d;
}

ArchiveStoredForm DescribeArchiveStoredForm(const ArchiveFileEntry& entry, uint8_t huffmanKb)
{
    ArchiveStoredForm form;
    if (entry.size == 0) return form; // no data at all, whatever the sizes say
    // An lzSize of ARCHIVE_NONE means there is no LZ stage, so the stream is the raw data.
    form.streamLength = entry.lzSize != ARCHIVE_NONE ? entry.lzSize : entry.size;
    if (entry.huffmanSize == ARCHIVE_NONE) {
        form.storedSize = form.streamLength;
        return form;
    }
    // The Huffman-coded part spans huffmanKb * 2048 stream bytes, so 4 gives 8192. With 255, or a
    // stream no longer than that, the whole stream is coded and the stored size is huffmanSize
    // alone.
    uint64_t coded = static_cast<uint64_t>(huffmanKb) * 2048;
    if (huffmanKb == ARCHIVE_HUFFMAN_WHOLE || form.streamLength <= coded) {
        form.storedSize = entry.huffmanSize;
        return form;
    }
    form.partialHuffman = true;
    uint64_t middle = form.streamLength - coded;
    // Stream bytes past the coded part count toward the stored size unchanged. For example, L =
    // 10000 with huffmanKb 4 adds 1808 bytes. A sum that would wrap past 64 bits is marked
    // invalid.
    if (entry.huffmanSize > ARCHIVE_NONE - middle) {
        form.valid = false;
        return form;
    }
    form.storedSize = entry.huffmanSize + middle;
    return form;
}
