/*
 * Builds an archive image in memory from a tree of ArchiveItem. WriteArchive visits the folders
 * breadth first. It writes each item's name into a name table and a 72-byte entry into a file
 * table, and puts each file's stored bytes into the data area: LZ-coded, Huffman-coded, both or
 * plain, then XOR-scrambled unless noKey is set. Each folder also gets a 32-byte directory record.
 * The three tables form one block, coded unless plainBlock is set and scrambled unless noKey is
 * set, which follows the data after a 64-byte header. ReadArchiveItems builds the item tree from a
 * folder on disk.
 */
#include "tools/gamekit/archive_writer.h"

#include "files/archive/archive_key_settings.h"
#include "files/archive/archive_name.h"
#include "platform/file_time.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <zlib.h>

namespace gamekit {

namespace fs = std::filesystem;

namespace {

// Marks an absent value: the sizes of a form that is not used, and the root folder's parent.
constexpr uint64_t NONE = ~uint64_t{0};

// Little-endian, low byte first; only the low `bytes` bytes of the value are kept.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Same byte order as PutLe, but over bytes already present; used to fill the stream header once
// the body length is known.
void SetLe(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- LZ: escape byte = least frequent value (lowest on ties), greedy
// longest match of at least 4 bytes among the candidates kept (nearest on
// ties), fewest distance bytes.
//
// Candidates are kept in rows: the last LZ_WAYS positions whose first four
// bytes hash alike, each with the two bytes after those four. A search
// reads one row and compares only the candidates whose next two bytes
// agree, so its cost does not grow with how often four bytes repeat. (A
// chain walk over a 16 MiB window touched a cold line for every candidate
// and took minutes for 50 MiB of binary data, whose short values repeat
// every few bytes.) A candidate that differs there gives at most five
// bytes, which are worth a code only close by: the newest few are looked
// at within one distance byte.

constexpr size_t LZ_MIN = 4;
constexpr size_t LZ_MAX = 8195;          // (255 << 5 | 31) + 4
constexpr size_t LZ_WINDOW = size_t{1} << 24; // distances below it fit three bytes
constexpr size_t LZ_NEAR = 0x100;        // distances of one distance byte
constexpr int LZ_WAYS = 64;              // candidates kept per row, one bit each in a mask
constexpr int LZ_NEAR_WAYS = 8;          // the newest, looked at for short matches
constexpr int LZ_MAX_ROW_BITS = 16;

// A ring of LZ_WAYS slots. `newest` moves forward one slot per insert and overwrites the oldest
// slot; unfilled slots keep the all-ones position that marks them empty.
struct LzRow {
    LzRow()
    {
        next.fill(0);
        position.fill(~uint32_t{0});
    }
    std::array<uint16_t, LZ_WAYS> next; // the two bytes after the four hashed
    std::array<uint32_t, LZ_WAYS> position;
    uint8_t newest = 0;                 // slot written last
};

uint32_t Hash4(const uint8_t* p, int bits)
{
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    // Multiplicative hash of the four bytes read as a little-endian word; the top `bits` bits pick
    // the row.
    return (v * 2654435761u) >> (32 - bits);
}

uint16_t Next2(const uint8_t* p)
{
    // Reads the two bytes just after the four hashed ones, so callers need at least six bytes
    // left.
    return static_cast<uint16_t>(p[LZ_MIN] | p[LZ_MIN + 1] << 8);
}

// Slots of `row` in `slots`, newest first, until `visit` says stop.
template <class Visit>
void VisitNewestFirst(const LzRow& row, uint64_t slots, Visit visit)
{
    // Slots newest..0 are the newest; then LZ_WAYS - 1 down to newest + 1.
    const uint64_t recent = row.newest == LZ_WAYS - 1 ? ~uint64_t{0} : (uint64_t{2} << row.newest) - 1;
    for (uint64_t part : {slots & recent, slots & ~recent}) {
        while (part != 0) {
            // The highest set bit is taken first, which is the newest slot within each part.
            const int slot = 63 - std::countl_zero(part);
            part &= ~(uint64_t{1} << slot);
            if (!visit(slot)) return;
        }
    }
}

// ---- Huffman: the tree as the format builds it, codes root first.

struct Tree {
    std::array<int, 511> parent;
    std::array<int, 511> bit{};
};

// All 256 leaves take part, zero weights included, so every byte value gets a code. Each of the
// 255 merges joins the two lightest nodes that have no parent, with the lower index winning ties
// and the lightest node taking bit 0; node 510 ends as the root.
Tree BuildTree(const std::array<uint64_t, 256>& weights)
{
    Tree tree;
    tree.parent.fill(-1);
    std::array<uint64_t, 511> weight{};
    std::copy(weights.begin(), weights.end(), weight.begin());
    for (int node = 256; node < 511; ++node) {
        int a = -1, b = -1;
        for (int i = 0; i < node; ++i) {
            if (tree.parent[i] != -1) continue;
            if (a == -1 || weight[i] < weight[a]) {
                b = a;
                a = i;
            } else if (b == -1 || weight[i] < weight[b]) {
                b = i;
            }
        }
        weight[node] = weight[a] + weight[b];
        tree.parent[a] = node;
        tree.bit[a] = 0;
        tree.parent[b] = node;
        tree.bit[b] = 1;
    }
    return tree;
}

class MsbWriter {
public:
    void Put(uint64_t value, int bits)
    {
        // Bits fill each byte from its high end. A fresh zero byte is started when the previous
        // one is full, so a final partial byte is padded with zero bits.
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used_);
            used_ = (used_ + 1) & 7;
        }
    }
    std::vector<uint8_t> bytes;

private:
    int used_ = 0;
};

int BitLength(uint64_t value)
{
    // The number of bits needed, at least 1: 0 and 1 give 1, and 5 gives 3.
    int n = 1;
    while (n < 64 && (value >> n) != 0) ++n;
    return n;
}

int WidthCode(uint64_t value)
{
    // The smallest w with value below 4^(w+1), capped at 7. For example, 3 gives 0, 5 gives 1 and
    // 65535 gives 7, so a value takes (w + 1) * 2 bits, at most 16.
    int w = 0;
    while (w < 7 && value >= (uint64_t{1} << ((w + 1) * 2))) ++w;
    return w;
}

// ---- Names, read character by character in the code page.

size_t UnitOf(uint32_t codePage)
{
    // Bytes per character unit: 2 for code pages 1200 and 1201, 4 for 32766 and 32767, and 1 for
    // all others.
    if (codePage == 1200 || codePage == 1201) return 2;
    if (codePage == 32766 || codePage == 32767) return 4;
    return 1;
}

bool Lead(uint32_t codePage, uint8_t b)
{
    // Lead bytes of the double-byte code pages; the byte after a lead byte is a trail byte.
    if (codePage == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (codePage == 936 || codePage == 949 || codePage == 950) return b >= 0x81 && b <= 0xFE;
    return false;
}

std::string Upper(const std::string& name, uint32_t codePage)
{
    // Only ASCII a to z become upper case. In wide code pages a unit changes only when every byte
    // but its ASCII byte is zero. In double-byte code pages the trail byte after a lead byte is
    // skipped, so a trail byte in the a-to-z range is left alone. A partial unit at the end stays
    // unchanged.
    std::string out = name;
    size_t unit = UnitOf(codePage);
    for (size_t i = 0; i < out.size();) {
        if (unit > 1) {
            if (i + unit > out.size()) break;
            // The ASCII byte of a unit sits first (little-endian) or last.
            bool little = codePage == 1200 || codePage == 32766;
            size_t low = little ? i : i + unit - 1;
            bool othersZero = true;
            for (size_t k = 0; k < unit; ++k) if (i + k != low && out[i + k] != 0) othersZero = false;
            if (othersZero && out[low] >= 'a' && out[low] <= 'z') out[low] = static_cast<char>(out[low] - 32);
            i += unit;
            continue;
        }
        uint8_t b = static_cast<uint8_t>(out[i]);
        if (b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 32);
        if (Lead(codePage, b) && i + 1 < out.size()) i += 2;
        else ++i;
    }
    return out;
}

struct Layout {
    std::vector<uint8_t> names;
    std::vector<uint8_t> files;
    std::vector<uint8_t> directories;
    std::vector<uint8_t> data;
};

struct Placed {
    const ArchiveItem* item;
    std::string keyTail; // upper-case names of the item and its folders
};

} // namespace

ArchiveItem ArchiveItem::File(std::string name, std::vector<uint8_t> contents, uint64_t lastWriteTime)
{
    // All three times take lastWriteTime.
    ArchiveItem item;
    item.name = std::move(name);
    item.contents = std::move(contents);
    item.creationTime = lastWriteTime;
    item.lastAccessTime = lastWriteTime;
    item.lastWriteTime = lastWriteTime;
    return item;
}

ArchiveItem ArchiveItem::LzCoded(std::string name, std::vector<uint8_t> stream, uint64_t decodedSize)
{
    // The stream is taken as already LZ-coded. WriteArchive stores it as given, writes
    // lzDecodedSize as the entry's size and the stream length as its LZ size.
    ArchiveItem item;
    item.name = std::move(name);
    item.lzStream = std::move(stream);
    item.lzDecodedSize = decodedSize;
    return item;
}

ArchiveItem ArchiveItem::Folder(std::string name, std::vector<ArchiveItem> children)
{
    ArchiveItem item;
    item.name = std::move(name);
    item.folder = true;
    item.children = std::move(children);
    return item;
}

std::vector<uint8_t> EncodeArchiveLzStream(std::span<const uint8_t> data)
{
    // The stream is a 9-byte header followed by a body of literal bytes and escape-led matches.
    // The header holds the decoded size and the stream size including the header, both 4 bytes
    // little-endian, then the escape byte. A literal equal to the escape is written twice.
    const size_t n = data.size();
    std::array<uint64_t, 256> counts{};
    for (uint8_t b : data) ++counts[b];
    int escape = 0;
    // When some byte value never occurs, it becomes the escape, and no literal is ever doubled.
    for (int v = 1; v < 256; ++v) if (counts[v] < counts[escape]) escape = v;
    const uint8_t e8 = static_cast<uint8_t>(escape);

    std::vector<uint8_t> out(9, 0);
    out.reserve(n + n / 64 + 16);
    out[8] = e8;
    constexpr uint32_t EMPTY = ~uint32_t{0};
    // About one row per 64 input bytes: small inputs stay cheap to set up.
    const int rowBits = std::clamp(static_cast<int>(std::bit_width(n)) - 6, 6, LZ_MAX_ROW_BITS);
    std::vector<LzRow> rows(size_t{1} << rowBits);
    auto insert = [&](size_t at) {
        // Positions with fewer than four bytes left are not hashed; a position with fewer than six
        // bytes left gets next = 0.
        if (at + LZ_MIN > n) return;
        LzRow& row = rows[Hash4(data.data() + at, rowBits)];
        row.newest = static_cast<uint8_t>((row.newest + 1) % LZ_WAYS);
        row.position[row.newest] = static_cast<uint32_t>(at);
        row.next[row.newest] = at + LZ_MIN + 1 < n ? Next2(data.data() + at) : 0;
    };

    size_t i = 0;
    while (i < n) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + LZ_MIN <= n) {
            const size_t limit = std::min(LZ_MAX, n - i);
            const LzRow& row = rows[Hash4(data.data() + i, rowBits)];
            uint64_t agree = ~uint64_t{0};
            // With at most five bytes left, there are no two following bytes to compare, so every
            // slot counts as agreeing.
            if (limit > LZ_MIN + 1) {
                const uint16_t next = Next2(data.data() + i);
                agree = 0;
                for (int k = 0; k < LZ_WAYS; ++k) agree |= uint64_t{row.next[k] == next} << k;
            }
            uint64_t newest = 0;
            // The LZ_NEAR_WAYS newest slots, counted back from `newest` with wraparound, are added
            // so that short matches close by are still looked at.
            for (int k = 0; k < LZ_NEAR_WAYS; ++k) newest |= uint64_t{1} << ((row.newest - k) & (LZ_WAYS - 1));
            VisitNewestFirst(row, agree | newest, [&](int slot) {
                const uint32_t candidate = row.position[slot];
                if (candidate == EMPTY) return false; // older slots are empty too
                const size_t c = candidate;
                if (i - c >= LZ_WINDOW) return false; // older ones lie further
                // A slot that is only in the newest mask is compared only while nothing longer
                // than LZ_MIN has been found and it lies within LZ_NEAR.
                if (!(agree >> slot & 1) && (bestLength > LZ_MIN || i - c > LZ_NEAR)) return true;
                size_t length = 0;
                while (length < limit && data[c + length] == data[i + length]) ++length;
                // Only a strictly longer match replaces the best, so with newest-first order the
                // nearest candidate wins ties.
                if (length >= LZ_MIN && length > bestLength) {
                    bestLength = length;
                    bestDistance = i - c;
                    if (length == limit) return false;
                }
                return true;
            });
        }
        if (bestLength >= LZ_MIN) {
            size_t extra = bestLength - LZ_MIN;
            size_t value = bestDistance - 1;
            int distanceBytes = value < 0x100 ? 1 : value < 0x10000 ? 2 : 3;
            // Example: length 10 at distance 300 gives extra 6 and value 299 in two bytes, so code
            // = 6 << 3 | 1 = 49. With escape 20, that byte is written as 50, and 299 follows as
            // 0x2B, 0x01.
            unsigned code = static_cast<unsigned>((extra & 31) << 3 | (extra > 31 ? 4 : 0) | (distanceBytes - 1));
            out.push_back(e8);
            // Codes at or above the escape move up one, so the byte after an escape equals the
            // escape only for a doubled literal. The largest code, 254, still fits a byte after
            // the move.
            out.push_back(static_cast<uint8_t>(code >= e8 ? code + 1 : code));
            // The high bits of extra go into one more byte; LZ_MAX keeps them within 255.
            if (extra > 31) out.push_back(static_cast<uint8_t>(extra >> 5));
            PutLe(out, value, distanceBytes);
            // Every position a match covers is entered into the rows, so later searches can reach
            // back into it.
            for (size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            out.push_back(data[i]);
            if (data[i] == e8) out.push_back(e8);
            insert(i);
            ++i;
        }
    }
    SetLe(out, 0, n, 4);
    SetLe(out, 4, out.size(), 4);
    return out;
}

std::vector<uint8_t> EncodeArchiveLzZeros(uint32_t size)
{
    // Codes `size` zero bytes without searching: one literal zero, then distance-1 matches of up
    // to LZ_MAX bytes, then up to three literal zeros. Example: size 10 gives the literal and one
    // match of 9 (0xFF, 40, 0), for a 13-byte stream. No literal here is 0xFF, so none is doubled.
    constexpr uint8_t ESCAPE = 0xFF;
    std::vector<uint8_t> out(9, 0);
    out[8] = ESCAPE;
    uint64_t left = size;
    if (left > 0) {
        out.push_back(0);
        --left;
    }
    while (left >= LZ_MIN) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(left, LZ_MAX));
        const size_t extra = length - LZ_MIN;
        // One distance byte (distance 1); the code stays below the escape.
        const unsigned code = static_cast<unsigned>((extra & 31) << 3 | (extra > 31 ? 4 : 0));
        out.push_back(ESCAPE);
        out.push_back(static_cast<uint8_t>(code));
        if (extra > 31) out.push_back(static_cast<uint8_t>(extra >> 5));
        out.push_back(0);
        left -= length;
    }
    out.insert(out.end(), static_cast<size_t>(left), uint8_t{0});
    SetLe(out, 0, size, 4);
    SetLe(out, 4, out.size(), 4);
    return out;
}

std::vector<uint8_t> EncodeArchiveHuffmanStream(std::span<const uint8_t> data)
{
    std::array<uint64_t, 256> counts{};
    for (uint8_t b : data) ++counts[b];
    uint64_t most = *std::max_element(counts.begin(), counts.end());
    std::array<uint64_t, 256> weights = counts;
    // Weights are scaled so the largest is 65535, which fits the 16 bits a width code allows, and
    // a used byte keeps at least weight 1. Example: with most = 131070, a count of 3 becomes 3 *
    // 65535 / 131070 = 1.
    if (most > 65535) {
        for (auto& w : weights) {
            if (w == 0) continue;
            w = std::max<uint64_t>(1, w * 65535 / most);
        }
    }
    Tree tree = BuildTree(weights);
    // Codes, first bit nearest the root.
    std::array<std::vector<uint8_t>, 256> codes;
    uint64_t codeBits = 0;
    for (int leaf = 0; leaf < 256; ++leaf) {
        std::vector<uint8_t> path;
        for (int node = leaf; tree.parent[node] != -1; node = tree.parent[node]) path.push_back(static_cast<uint8_t>(tree.bit[node]));
        std::reverse(path.begin(), path.end());
        codes[leaf] = std::move(path);
        // Summed with the real counts and the code lengths, so codeBytes is the exact length of
        // the coded data.
        codeBits += counts[leaf] * codes[leaf].size();
    }
    uint64_t codeBytes = (codeBits + 7) / 8;

    MsbWriter head;
    // The header holds 6 bits of (bit length - 1), then the size in that many bits, and the same
    // again for the coded byte count. Then comes each byte value's weight as a 3-bit width code, a
    // sign bit, and the value in (w + 1) * 2 bits.
    int sizeBits = BitLength(data.size());
    head.Put(static_cast<uint64_t>(sizeBits - 1), 6);
    head.Put(data.size(), sizeBits);
    int codedBits = BitLength(codeBytes);
    head.Put(static_cast<uint64_t>(codedBits - 1), 6);
    head.Put(codeBytes, codedBits);
    for (int v = 0; v < 256; ++v) {
        uint64_t value;
        int sign = 0;
        // Weight 0 is written as it is; each later weight is written as its difference from the
        // one before, with sign 1 when it is smaller.
        if (v == 0) {
            value = weights[0];
        } else if (weights[v] >= weights[v - 1]) {
            value = weights[v] - weights[v - 1];
        } else {
            value = weights[v - 1] - weights[v];
            sign = 1;
        }
        int w = WidthCode(value);
        head.Put(static_cast<uint64_t>(w), 3);
        head.Put(static_cast<uint64_t>(sign), 1);
        head.Put(value, (w + 1) * 2);
    }
    // The header ends on a byte boundary, padded with zero bits, and the codes start there.
    std::vector<uint8_t> out = std::move(head.bytes);
    size_t start = out.size();
    out.resize(start + codeBytes, 0);
    uint64_t bitAt = 0;
    for (uint8_t b : data) {
        for (uint8_t bit : codes[b]) {
            // Codes fill each byte from its low bit, the opposite order to the header.
            if (bit) out[start + bitAt / 8] |= static_cast<uint8_t>(1u << (bitAt % 8));
            ++bitAt;
        }
    }
    return out;
}

std::vector<uint8_t> ArchiveKeyOf(std::string_view text)
{
    // The key is 7 bytes: the CRC-32 of the characters at even positions, all four bytes low
    // first, then the low three bytes of the CRC-32 of the odd positions. A text under four
    // characters first has the default key string appended.
    std::string t(text);
    if (t.size() < 4) t += std::string(ArchiveKeySettings::DEFAULT_KEY_STRING);
    std::string even, odd;
    for (size_t i = 0; i < t.size(); ++i) (i % 2 ? odd : even).push_back(t[i]);
    auto crc = [](const std::string& s) {
        return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    };
    uint32_t a = crc(even), b = crc(odd);
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
            static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8),
            static_cast<uint8_t>(b >> 16)};
}

namespace {

void Scramble(std::vector<uint8_t>& bytes, size_t from, size_t count, uint64_t position, const std::vector<uint8_t>& key)
{
    // Example: position 100 starts at key byte 100 % 7 = 2, then cycles through 3, 4, 5, 6, 0 and
    // on.
    size_t index = static_cast<size_t>(position % 7);
    for (size_t i = 0; i < count; ++i) {
        bytes[from + i] ^= key[index];
        index = index == 6 ? 0 : index + 1;
    }
}

std::vector<uint8_t> StoreFile(const std::vector<uint8_t>& contents, const ArchiveWriteOptions& options,
                               uint64_t& lzSize, uint64_t& huffmanSize)
{
    // Empty contents and the plain form are returned as they are, and sizes that are not produced
    // stay NONE.
    lzSize = NONE;
    huffmanSize = NONE;
    if (contents.empty() || options.form == ArchiveForm::Plain) return contents;
    std::vector<uint8_t> stream = contents;
    if (options.form == ArchiveForm::Lz || options.form == ArchiveForm::LzHuffman) {
        stream = EncodeArchiveLzStream(contents);
        lzSize = stream.size();
    }
    if (options.form == ArchiveForm::Lz) return stream;
    const uint64_t n = options.huffmanKb;
    // When huffmanKb is 255 or the stream is no longer than both ends together (n * 2048 bytes),
    // the whole stream is Huffman-coded. Otherwise only the first and last n KiB are coded, as one
    // stream, and the middle follows uncoded. Example: with n = 10, a 100000-byte stream codes
    // 10240 bytes from each end and appends the 79520 bytes between them.
    if (n == 255 || stream.size() <= n * 2048) {
        std::vector<uint8_t> coded = EncodeArchiveHuffmanStream(stream);
        huffmanSize = coded.size();
        return coded;
    }
    const size_t half = static_cast<size_t>(n * 1024);
    std::vector<uint8_t> ends(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(half));
    ends.insert(ends.end(), stream.end() - static_cast<std::ptrdiff_t>(half), stream.end());
    std::vector<uint8_t> stored = EncodeArchiveHuffmanStream(ends);
    // huffmanSize counts only the coded part, not the raw middle that follows it.
    huffmanSize = stored.size();
    stored.insert(stored.end(), stream.begin() + static_cast<std::ptrdiff_t>(half), stream.end() - static_cast<std::ptrdiff_t>(half));
    return stored;
}

void PutName(std::vector<uint8_t>& names, const std::string& name, uint32_t codePage)
{
    // Each name takes a 4-byte header (unit count, then the low 16 bits of the byte sum of the
    // upper-case name), followed by the upper-case name and the name as written, each padded with
    // zeros to units * 4 bytes. (size + 4) / 4 leaves at least one zero byte: "abc" takes 1 unit
    // and "abcd" takes 2.
    std::string upper = Upper(name, codePage);
    size_t units = (upper.size() + 4) / 4;
    uint32_t sum = 0;
    for (char c : upper) sum += static_cast<uint8_t>(c);
    PutLe(names, units, 2);
    PutLe(names, sum & 0xFFFF, 2);
    upper.resize(units * 4, '\0');
    std::string written = name;
    written.resize(units * 4, '\0');
    names.insert(names.end(), upper.begin(), upper.end());
    names.insert(names.end(), written.begin(), written.end());
}

void PutFileEntry(std::vector<uint8_t>& files, uint64_t nameOffset, uint64_t attributes, const ArchiveItem& item,
                  uint64_t dataOffset, uint64_t size, uint64_t lz, uint64_t huffman)
{
    // Nine 8-byte fields, so each entry is 72 bytes and file table offsets step by 72.
    PutLe(files, nameOffset, 8);
    PutLe(files, attributes, 8);
    PutLe(files, item.creationTime, 8);
    PutLe(files, item.lastAccessTime, 8);
    PutLe(files, item.lastWriteTime, 8);
    PutLe(files, dataOffset, 8);
    PutLe(files, size, 8);
    PutLe(files, lz, 8);
    PutLe(files, huffman, 8);
}

} // namespace

std::vector<uint8_t> WriteArchive(const std::vector<ArchiveItem>& root, const ArchiveWriteOptions& options)
{
    const std::string keyString = options.keyString ? *options.keyString : std::string(ArchiveKeySettings::DEFAULT_KEY_STRING);
    const size_t unit = UnitOf(options.codePage);

    // Folders in breadth-first order; each folder's entries lie together.
    struct Folder {
        const std::vector<ArchiveItem>* children;
        uint64_t ownEntry;
        uint64_t parent;
        std::string keyTail;
    };
    // The root has no item of its own. A folder entry with an empty name is written first, at file
    // offset 0, and points at directory record 0.
    ArchiveItem rootItem = ArchiveItem::Folder("", {});
    std::vector<Folder> folders{{&root, 0, NONE, ""}};
    Layout layout;
    PutName(layout.names, rootItem.name, options.codePage);
    PutFileEntry(layout.files, 0, 0x10, rootItem, 0, 0, NONE, NONE);
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // first entry, count

    for (size_t f = 0; f < folders.size(); ++f) {
        // Copied, not referenced: push_back below may move the vector's elements.
        const Folder folder = folders[f];
        uint64_t first = layout.files.size();
        ranges.push_back({first, folder.children->size()});
        for (const ArchiveItem& item : *folder.children) {
            uint64_t entryOffset = layout.files.size();
            uint64_t nameOffset = layout.names.size();
            PutName(layout.names, item.name, options.codePage);
            // The key tail is the item's upper-case name followed by those of its folders,
            // innermost first: "a.txt" in folder "sub" gives "A.TXTSUB".
            std::string tail = Upper(item.name, options.codePage) + folder.keyTail;
            if (item.folder) {
                // A folder's entry points at its directory record: records are 32 bytes each, in
                // the order the folders are queued.
                uint64_t directory = folders.size() * 32;
                // The children pointer refers into `root` or an item inside it, which is not
                // modified while writing.
                folders.push_back({&item.children, entryOffset, f * 32, tail});
                PutFileEntry(layout.files, nameOffset, 0x10, item, directory, 0, NONE, NONE);
                continue;
            }
            uint64_t lz = NONE, huffman = NONE;
            std::vector<uint8_t> stored;
            uint64_t size = item.contents.size();
            if (item.lzStream) {
                // A pre-coded stream is stored as given. Its entry records the decoded size, the
                // stream length as LZ size, and no Huffman size.
                stored = *item.lzStream;
                lz = stored.size();
                size = item.lzDecodedSize;
            } else {
                stored = StoreFile(item.contents, options, lz, huffman);
            }
            if (!options.noKey && !stored.empty()) {
                std::string text = keyString;
                // The key text is the key string followed by as much of the tail as fits under the
                // limit, in whole units. Example: with unit 1, a 10-character key string and a
                // 3000-byte tail, 2029 tail bytes are used.
                size_t limit = 2039 - 2039 % unit;
                // Names are appended whole units at a time, cut at the limit.
                size_t room = limit > text.size() ? limit - text.size() : 0;
                size_t take = std::min(room, tail.size());
                take -= take % unit;
                text += tail.substr(0, take);
                // The entry's size, which is the decoded size, picks where the key cycle starts.
                Scramble(stored, 0, stored.size(), size, ArchiveKeyOf(text));
            }
            // Data offsets count from the start of the data area, which begins at byte 64 of the
            // archive.
            uint64_t dataOffset = layout.data.size();
            layout.data.insert(layout.data.end(), stored.begin(), stored.end());
            PutFileEntry(layout.files, nameOffset, 0x20, item, dataOffset, size, lz, huffman);
        }
    }
    for (size_t f = 0; f < folders.size(); ++f) {
        // Each record holds the folder's own entry offset, its parent's record offset (NONE for
        // the root), the entry count, and the first entry's offset.
        PutLe(layout.directories, folders[f].ownEntry, 8);
        PutLe(layout.directories, folders[f].parent, 8);
        PutLe(layout.directories, ranges[f].second, 8);
        PutLe(layout.directories, ranges[f].first, 8);
    }

    // Offsets in the block count from its start: names first, then the file table, then the
    // directory table.
    std::vector<uint8_t> block = layout.names;
    const uint64_t fileTableOffset = block.size();
    block.insert(block.end(), layout.files.begin(), layout.files.end());
    const uint64_t directoryTableOffset = block.size();
    block.insert(block.end(), layout.directories.begin(), layout.directories.end());
    std::vector<uint8_t> storedBlock = options.plainBlock ? block : EncodeArchiveHuffmanStream(EncodeArchiveLzStream(block));
    // The block's key uses the key string alone, starting at key byte 0.
    if (!options.noKey) Scramble(storedBlock, 0, storedBlock.size(), 0, ArchiveKeyOf(keyString));

    std::vector<uint8_t> out;
    // Header fields: a 2-byte mark and the version, the 4-byte size of the uncoded block, 8-byte
    // offsets of the data (64) and of the block, and the file and directory table offsets within
    // the block. These are followed by the 4-byte code page, the 4-byte flags and one byte of
    // huffmanKb: 49 bytes, padded with zeros to 64.
    PutLe(out, 0x5844, 2);
    PutLe(out, options.version, 2);
    PutLe(out, block.size(), 4);
    PutLe(out, 64, 8);
    PutLe(out, 64 + layout.data.size(), 8);
    PutLe(out, fileTableOffset, 8);
    PutLe(out, directoryTableOffset, 8);
    PutLe(out, options.codePage, 4);
    // Bit 0 is noKey, bit 1 is plainBlock, and the kind starts at bit 16.
    uint32_t flags = (options.noKey ? 1u : 0u) | (options.plainBlock ? 2u : 0u) | static_cast<uint32_t>(options.kind) << 16;
    PutLe(out, flags, 4);
    out.push_back(options.huffmanKb);
    out.resize(64, 0);
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    out.insert(out.end(), storedBlock.begin(), storedBlock.end());
    return out;
}

namespace {

uint64_t FileTimeOf(const fs::path& path)
{
    struct stat st{};
    // For a symbolic link, lstat reads the link itself. A failed call gives time 0, and the
    // nanoseconds are added in 100 ns steps.
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return platform::UnixSecondsToFileTime(st.st_mtim.tv_sec) + static_cast<uint64_t>(st.st_mtim.tv_nsec / 100);
}

} // namespace

bool ReadArchiveItems(const fs::path& folder, uint32_t codePage, std::vector<ArchiveItem>& out)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) entries.push_back(e);
    if (ec) return false;
    // Sorted by file name, so the archive does not depend on the order the directory listing
    // returns.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& e : entries) {
        // The UTF-8 file name is converted to the archive code page in use.
        std::string name = Utf8ToArchiveName(e.path().filename().string(), static_cast<int>(ArchiveCodePageInUse(codePage)));
        ArchiveItem item;
        item.name = name;
        item.creationTime = item.lastAccessTime = item.lastWriteTime = FileTimeOf(e.path());
        if (e.is_directory()) {
            item.folder = true;
            // A failed subfolder fails the whole read; items added before the failure stay in
            // `out`.
            if (!ReadArchiveItems(e.path(), codePage, item.children)) return false;
        } else if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            item.contents.assign(std::istreambuf_iterator<char>(in), {});
            // Reading to the end of a file sets eof, which is accepted. Failing without eof, as
            // for a file that cannot be opened, returns false.
            if (!in.good() && !in.eof()) return false;
        } else {
            // Entries that are neither a folder nor a regular file are skipped.
            continue;
        }
        out.push_back(std::move(item));
    }
    return true;
}

} // namespace gamekit
