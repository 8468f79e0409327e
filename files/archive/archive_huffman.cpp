/*
 * Decodes the archive Huffman format in three steps. ReadHead parses the bit-packed head,
 * BuildTree rebuilds the code tree from its 256 frequencies, and the decode loop walks the code
 * bits through a 12-bit lookup table built from that tree. Each failure stores a reason in a
 * thread-local pointer and returns -1, which LastArchiveHuffmanDamage then reports.
 */
#include "files/archive/archive_huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace {

thread_local const char* lastDamage = "";

int64_t Damaged(const char* why)
{
    lastDamage = why;
    return -1;
}

// A full binary tree over 256 leaves has 255 inner nodes, so 511 nodes in all. The last node
// built, 510, is the root.
constexpr int LEAVES = 256;
constexpr int NODES = 511;
constexpr int ROOT = 510;

struct HuffmanHead {
    uint64_t decodedSize = 0;
    std::array<uint16_t, LEAVES> frequency{};
    size_t codeStart = 0;
};

bool ReadHead(std::span<const uint8_t> stream, HuffmanHead& head)
{
    HuffmanBitReader reader{stream};
    // Each size field is preceded by its width minus one in 6 bits, so widths run from 1 to 64
    // bits. The coded size that follows is read only to skip past it.
    int sizeBits = static_cast<int>(ReadHuffmanBits(reader, 6)) + 1;
    head.decodedSize = ReadHuffmanBits(reader, sizeBits);
    int codedBits = static_cast<int>(ReadHuffmanBits(reader, 6)) + 1;
    ReadHuffmanBits(reader, codedBits);
    uint16_t previous = 0;
    for (int value = 0; value < LEAVES; ++value) {
        // Each frequency is a 3-bit width code (giving 2 to 16 bits), a sign bit and a field.
        // After the first value, the field is a difference from the previous frequency, wrapping
        // in 16 bits. For example, previous 100, minus set and field 30 give 70.
        int width = (static_cast<int>(ReadHuffmanBits(reader, 3)) + 1) * 2;
        bool minus = ReadHuffmanBits(reader, 1) != 0;
        uint16_t field = static_cast<uint16_t>(ReadHuffmanBits(reader, width));
        uint16_t frequency = value == 0 ? field
                             : minus    ? static_cast<uint16_t>(previous - field)
                                        : static_cast<uint16_t>(previous + field);
        head.frequency[value] = frequency;
        previous = frequency;
    }
    // A head cut short still yields values padded with zero bits, so the failure flag is checked
    // once after every read.
    if (reader.failed) return false;
    head.codeStart = reader.bytePosition + (reader.bitPosition != 0 ? 1 : 0);
    return true;
}

struct HuffmanTree {
    std::array<uint16_t, NODES> child0{};
    std::array<uint16_t, NODES> child1{};
};

// Each pass joins the two parentless nodes of lowest weight, and the lighter one takes the 0
// branch. Only a strictly smaller weight displaces a pick, so ties go to the lower index. Changing
// this order changes which byte every code decodes to.
void BuildTree(const HuffmanHead& head, HuffmanTree& tree)
{
    std::array<uint64_t, NODES> weight{};
    std::array<int16_t, NODES> parent;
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
    }
}

// Code bits are taken least significant bit first through a 64-bit
// buffer. Bytes past the end read as zero; the caller compares the bits
// consumed with the bits there after every byte it decodes.
class CodeBits {
public:
    CodeBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Loads eight bytes but advances only by the whole bytes that fit above the held bits, so the
    // count grows by a multiple of 8 to count | 56. For example, count 10 takes 6 bytes and
    // becomes 58. A partly fitting byte lies above the count and is ORed in again, unchanged, next
    // time.
    void Refill()
    {
        if (position_ + 8 <= size_) {
            uint64_t v;
            std::memcpy(&v, data_ + position_, 8);
            if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
            buffer_ |= v << count_;
            position_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        // Near the end, it reads zeros past the data while still advancing the position, which is
        // what Overrun measures.
        while (count_ <= 56) {
            buffer_ |= static_cast<uint64_t>(position_ < size_ ? data_[position_] : 0) << count_;
            ++position_;
            count_ += 8;
        }
    }
    uint64_t Buffer() const { return buffer_; }
    unsigned Count() const { return count_; }
    void Skip(unsigned n)
    {
        buffer_ >>= n;
        count_ -= n;
    }
    // Bits consumed equal bytes loaded times 8, minus the bits still held. Exceeding the data's
    // bits means a code used padding.
    bool Overrun() const { return static_cast<uint64_t>(position_) * 8 - count_ > static_cast<uint64_t>(size_) * 8; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// A wider table than the format's own 9-bit one: entry i holds the node
// reached from the root by the low FAST_BITS bits of i (stopping at a
// leaf) and the bits that took. Walking on from an inner node bit by bit
// gives the same bytes as the 9-bit table and the root walk.
constexpr int FAST_BITS = 12;
struct FastEntry {
    uint16_t node;
    uint8_t bits;
};

// Bit k of the index chooses the branch at depth k. A leaf reached early stores fewer bits, so its
// entry repeats for every index sharing those low bits.
void BuildFastTable(const HuffmanTree& tree, std::array<FastEntry, 1 << FAST_BITS>& table)
{
    for (int i = 0; i < (1 << FAST_BITS); ++i) {
        int node = ROOT;
        int bits = 0;
        while (node >= LEAVES && bits < FAST_BITS) {
            node = (i >> bits) & 1 ? tree.child1[node] : tree.child0[node];
            ++bits;
        }
        table[i] = {static_cast<uint16_t>(node), static_cast<uint8_t>(bits)};
    }
}

} // namespace

// Each bit goes below those already read, so the first bit read is the most significant.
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
    auto fast = std::make_unique<std::array<FastEntry, 1 << FAST_BITS>>();
    BuildFastTable(tree, *fast);
    CodeBits bits(stream.data() + head.codeStart, codeBytes);
    uint8_t* out = output->data();
    const size_t total = output->size();
    for (size_t i = 0; i < total; ++i) {
        // A refill always leaves at least 56 bits (zero-padded past the data), so the 12-bit
        // lookup has its bits.
        if (bits.Count() < 32) bits.Refill();
        FastEntry e = (*fast)[bits.Buffer() & ((1u << FAST_BITS) - 1)];
        bits.Skip(e.bits);
        int node = e.node;
        while (node >= LEAVES) {
            if (bits.Count() == 0) bits.Refill();
            node = bits.Buffer() & 1 ? tree.child1[node] : tree.child0[node];
            bits.Skip(1);
        }
        out[i] = static_cast<uint8_t>(node);
        // This is checked after each byte, so a last code that reaches into the padding counts as
        // damage.
        if (bits.Overrun()) return Damaged("Huffman code bits run out");
    }
    return static_cast<int64_t>(head.decodedSize);
}
