#pragma once
// The archive Huffman codec: a bit-packed head (decoded size, coded size,
// 256 byte frequencies as differences) and then the code bits, taken from
// each byte least significant bit first. The code tree is rebuilt from
// the frequencies for every stream.
#include <cstdint>
#include <optional>
#include <span>

// Reads the head most significant bit first; the position is a byte and a
// bit 0-7. Reading past the stream sets failed and yields zero bits.
struct HuffmanBitReader {
    std::span<const uint8_t> stream;
    uint64_t bytePosition = 0;
    int bitPosition = 0;
    bool failed = false;
};
uint64_t ReadHuffmanBits(HuffmanBitReader& reader, int count);

// Decodes the stream into output, which must be exactly the decoded size
// of the head. With no output it reads the head and returns the decoded
// size. Damage (a truncated head, a decoded size that the code bytes could
// not hold at 8 per byte, code bits running out, a size that disagrees with
// the output) returns -1.
int64_t DecodeArchiveHuffman(std::span<const uint8_t> stream,
                             std::optional<std::span<uint8_t>> output = std::nullopt);

// Why the last decode on this thread failed, for the tools.
const char* LastArchiveHuffmanDamage();
