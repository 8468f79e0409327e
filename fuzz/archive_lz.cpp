// The archive LZ decoder on any stream: it either decodes exactly the size
// of its head or reports damage, without touching bytes outside its buffers;
// decoded in runs it hands out the same bytes.
#include "files/archive/archive_lz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> stream(data, size);
    int64_t decoded = DecodeArchiveLz(stream);
    if (decoded < 0 || decoded > (int64_t{1} << 24)) return 0;
    std::vector<uint8_t> out(static_cast<size_t>(decoded));
    int64_t result = DecodeArchiveLz(stream, out);
    if (result != -1 && result != decoded) __builtin_trap();
    size_t at = 0;
    bool same = true;
    int64_t streamed = DecodeArchiveLzTo(stream, [&](std::span<const uint8_t> run) {
        if (at + run.size() > out.size()) __builtin_trap();
        same = same && std::equal(run.begin(), run.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        at += run.size();
        return true;
    });
    if (streamed != result || (result >= 0 && (!same || at != out.size()))) __builtin_trap();
    return 0;
}
