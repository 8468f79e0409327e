#include "files/archive/archive_huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

thread_local const char* lastDamage = "";

int64_t Damaged(const char* why)
{
    lastDamage = why;
    return -1;
}

constexpr int LEAVES = 256;
constexpr int NODES = 511;
constexpr int ROOT = 510;
constexpr int TABLE_BITS = 9;

struct HuffmanHead {
    uint64_t decodedSize = 0;
    std::array<uint16_t, LEAVES> frequency{};
    size_t codeStart = 0;
};

bool ReadHead(std::span<const uint8_t> stream, HuffmanHead& head)
{
    HuffmanBitReader reader{stream};
    int sizeBits = static_cast<int>(ReadHuffmanBits(reader, 6)) + 1;
    head.decodedSize = ReadHuffmanBits(reader, sizeBits);
    int codedBits = static_cast<int>(ReadHuffmanBits(reader, 6)) + 1;
    ReadHuffmanBits(reader, codedBits);
    uint16_t previous = 0;
    for (int value = 0; value < LEAVES; ++value) {
        int width = (static_cast<int>(ReadHuffmanBits(reader, 3)) + 1) * 2;
        bool minus = ReadHuffmanBits(reader, 1) != 0;
        uint16_t field = static_cast<uint16_t>(ReadHuffmanBits(reader, width));
        uint16_t frequency = value == 0 ? field
                             : minus    ? static_cast<uint16_t>(previous - field)
                                        : static_cast<uint16_t>(previous + field);
        head.frequency[value] = frequency;
        previous = frequency;
    }
    if (reader.failed) return false;
    head.codeStart = reader.bytePosition + (reader.bitPosition != 0 ? 1 : 0);
    return true;
}

struct HuffmanTree {
    std::array<uint16_t, NODES> child0{};
    std::array<uint16_t, NODES> child1{};
    std::array<uint8_t, NODES> codeLength{};
    std::array<uint16_t, 1 << TABLE_BITS> table{};
};

void BuildTree(const HuffmanHead& head, HuffmanTree& tree)
{
    std::array<uint64_t, NODES> weight{};
    std::array<int16_t, NODES> parent;
    std::array<uint8_t, NODES> bit{};
    parent.fill(-1);
    for (int i = 0; i < LEAVES; ++i) weight[i] = head.frequency[i];

    for (int node = LEAVES; node < NODES; ++node) {
        int smallest = -1, second = -1;
        for (int i = 0; i < node; ++i) {
            if (parent[i] != -1) continue;
            if (smallest == -1 || weight[i] < weight[smallest]) {
                second = smallest;
                smallest = i;
            } else if (second == -1 || weight[i] < weight[second]) {
                second = i;
            }
        }
        weight[node] = weight[smallest] + weight[second];
        tree.child0[node] = static_cast<uint16_t>(smallest);
        tree.child1[node] = static_cast<uint16_t>(second);
        parent[smallest] = static_cast<int16_t>(node);
        parent[second] = static_cast<int16_t>(node);
        bit[smallest] = 0;
        bit[second] = 1;
    }

    // Parents always carry higher numbers than their children, so walking
    // down the numbers fills every node after its parent. Only the first
    // TABLE_BITS code bits are kept: deeper codes are walked bit by bit.
    std::array<uint16_t, NODES> lowBits{};
    tree.codeLength[ROOT] = 0;
    for (int node = ROOT - 1; node >= 0; --node) {
        int up = parent[node];
        int depth = tree.codeLength[up];
        tree.codeLength[node] = static_cast<uint8_t>(depth + 1);
        lowBits[node] = lowBits[up];
        if (depth < TABLE_BITS) lowBits[node] |= static_cast<uint16_t>(bit[node] << depth);
    }

    // Entry i names the first node whose code (of at most TABLE_BITS bits)
    // equals the low bits of i.
    std::array<bool, 1 << TABLE_BITS> set{};
    for (int node = 0; node < ROOT; ++node) {
        int length = tree.codeLength[node];
        if (length > TABLE_BITS) continue;
        for (int high = 0; high < (1 << (TABLE_BITS - length)); ++high) {
            int index = lowBits[node] | (high << length);
            if (!set[index]) {
                set[index] = true;
                tree.table[index] = static_cast<uint16_t>(node);
            }
        }
    }
}

// Code bits, least significant first, with the bound checked by the caller
// after each symbol: peeking past the end yields zero bits.
class CodeBits {
public:
    CodeBits(const uint8_t* data, size_t size) : data_(data), size_(size), totalBits_(static_cast<uint64_t>(size) * 8) {}

    uint64_t Peek() const
    {
        size_t byte = static_cast<size_t>(position_ >> 3);
        uint64_t v = 0;
        if (byte + 8 <= size_) {
            std::memcpy(&v, data_ + byte, 8);
            if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        } else {
            for (size_t i = 0; byte + i < size_ && i < 8; ++i) v |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
        }
        return v >> (position_ & 7);
    }
    void Skip(unsigned n) { position_ += n; }
    bool Overrun() const { return position_ > totalBits_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t totalBits_;
    uint64_t position_ = 0;
};

// From an inner node, one bit at a time down to a leaf.
inline int WalkToLeaf(const HuffmanTree& tree, int node, CodeBits& bits)
{
    while (node >= LEAVES) {
        uint64_t window = bits.Peek();
        int used = 0;
        // Up to 57 bits of a window are valid; take them before refilling.
        while (node >= LEAVES && used < 57) {
            node = (window >> used) & 1 ? tree.child1[node] : tree.child0[node];
            ++used;
        }
        bits.Skip(static_cast<unsigned>(used));
    }
    return node;
}

} // namespace


uint64_t ReadHuffmanBits(HuffmanBitReader& reader, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (reader.bytePosition >= reader.stream.size()) {
            reader.failed = true;
            value <<= 1;
            continue;
        }
        int b = (reader.stream[static_cast<size_t>(reader.bytePosition)] >> (7 - reader.bitPosition)) & 1;
        value = (value << 1) | static_cast<uint64_t>(b);
        if (++reader.bitPosition == 8) {
            reader.bitPosition = 0;
            ++reader.bytePosition;
        }
    }
    return value;
}

const char* LastArchiveHuffmanDamage()
{
    return lastDamage;
}

int64_t DecodeArchiveHuffman(std::span<const uint8_t> stream, std::optional<std::span<uint8_t>> output)
{
    HuffmanHead head;
    if (!ReadHead(stream, head)) return Damaged("Huffman head truncated");
    size_t codeBytes = stream.size() - std::min(stream.size(), head.codeStart);
    // Every code is at least one bit long: no stream holds more than eight
    // bytes per code byte, which bounds what a caller allocates.
    if (head.decodedSize > static_cast<uint64_t>(codeBytes) * 8) return Damaged("Huffman decoded size beyond the code bytes");
    if (!output) return static_cast<int64_t>(head.decodedSize);
    if (output->size() != head.decodedSize) return Damaged("Huffman decoded size disagrees");

    HuffmanTree tree;
    BuildTree(head, tree);
    CodeBits bits(stream.data() + head.codeStart, codeBytes);
    uint8_t* out = output->data();
    size_t total = output->size();
    // All but the last 17 bytes go through the table; the last ones walk
    // from the root, which gives the same bytes.
    size_t tableCount = total > 17 ? total - 17 : 0;
    for (size_t i = 0; i < tableCount; ++i) {
        int node = tree.table[bits.Peek() & ((1u << TABLE_BITS) - 1)];
        bits.Skip(tree.codeLength[node]);
        if (node >= LEAVES) node = WalkToLeaf(tree, node, bits);
        out[i] = static_cast<uint8_t>(node);
        if (bits.Overrun()) return Damaged("Huffman code bits run out");
    }
    for (size_t i = tableCount; i < total; ++i) {
        out[i] = static_cast<uint8_t>(WalkToLeaf(tree, ROOT, bits));
        if (bits.Overrun()) return Damaged("Huffman code bits run out");
    }
    return static_cast<int64_t>(head.decodedSize);
}
