// The archive Huffman decoder on any stream: a decoded size it accepts is
// at most eight bytes per code byte, and decoding stays inside its buffers.
#include "files/archive/archive_huffman.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> stream(data, size);
    int64_t decoded = DecodeArchiveHuffman(stream);
    if (decoded < 0) return 0;
    if (static_cast<uint64_t>(decoded) > static_cast<uint64_t>(size) * 8) __builtin_trap();
    std::vector<uint8_t> out(static_cast<size_t>(decoded));
    int64_t result = DecodeArchiveHuffman(stream, out);
    if (result != -1 && result != decoded) __builtin_trap();
    return 0;
}
