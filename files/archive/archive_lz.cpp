#include "files/archive/archive_lz.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

thread_local const char* lastDamage = "";

int64_t Damaged(const char* why)
{
    lastDamage = why;
    return -1;
}

uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

const char* LastArchiveLzDamage()
{
    return lastDamage;
}

namespace {

// The furthest a match reaches back (three distance bytes) and the longest
// it runs: a streamed decode keeps that much history in its window.
constexpr size_t LZ_MAX_DISTANCE = size_t{1} << 24;
constexpr size_t LZ_MAX_MATCH = 8195;
constexpr size_t LZ_STREAM_CHUNK = size_t{1} << 20;

// Where decoded bytes go: the whole output at once, or a window whose older
// bytes are handed to a sink whenever it fills.
struct LzOutput {
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;    // of the buffer
    uint64_t before = 0;       // bytes already slid out of the buffer
    uint64_t size = 0;         // the decoded size of the head
    const ArchiveLzSink* sink = nullptr;
    uint8_t* unsent = nullptr; // first byte not yet handed to the sink

    uint64_t Written(const uint8_t* out) const { return before + static_cast<uint64_t>(out - begin); }
    uint64_t Left(const uint8_t* out) const { return size - Written(out); }

    // Makes room for one more code; false when the sink refuses.
    bool Room(uint8_t*& out)
    {
        if (sink == nullptr || static_cast<size_t>(end - out) > LZ_MAX_MATCH) return true;
        if (out > unsent && !(*sink)(std::span<const uint8_t>(unsent, static_cast<size_t>(out - unsent)))) return false;
        const size_t keep = std::min<size_t>(static_cast<size_t>(out - begin), LZ_MAX_DISTANCE);
        std::memmove(begin, out - keep, keep);
        before += static_cast<uint64_t>(out - begin) - keep;
        out = begin + keep;
        unsent = out;
        return true;
    }
};

int64_t DecodeLz(std::span<const uint8_t> stream, uint32_t codedSize, LzOutput& output)
{
    const uint8_t escape = stream[8];
    const uint8_t* in = stream.data() + 9;
    const uint8_t* inEnd = stream.data() + codedSize;
    uint8_t* const outBegin = output.begin;
    uint8_t* out = outBegin;

    while (in < inEnd) {
        if (!output.Room(out)) return Damaged("LZ output not written");
        uint8_t b = *in++;
        if (b != escape) {
            if (output.Left(out) == 0) return Damaged("LZ output overrun");
            *out++ = b;
            continue;
        }
        if (in == inEnd) return Damaged("LZ code cut off");
        uint8_t c = *in++;
        if (c == escape) {
            if (output.Left(out) == 0) return Damaged("LZ output overrun");
            *out++ = escape;
            continue;
        }
        unsigned e = c > escape ? c - 1u : c;
        size_t length = e >> 3;
        if (e & 4) {
            if (in == inEnd) return Damaged("LZ code cut off");
            length |= static_cast<size_t>(*in++) << 5;
        }
        length += 4;
        size_t distanceBytes = (e & 3) + 1;
        if (distanceBytes == 4) return Damaged("LZ distance bits 3");
        if (static_cast<size_t>(inEnd - in) < distanceBytes) return Damaged("LZ code cut off");
        size_t distance = in[0];
        if (distanceBytes > 1) distance |= static_cast<size_t>(in[1]) << 8;
        if (distanceBytes > 2) distance |= static_cast<size_t>(in[2]) << 16;
        distance += 1;
        in += distanceBytes;
        if (distance > static_cast<size_t>(out - outBegin)) return Damaged("LZ distance before the output start");
        if (length > output.Left(out)) return Damaged("LZ output overrun");

        const uint8_t* from = out - distance;
        if (distance >= length) {
            std::memcpy(out, from, length);
            out += length;
        } else {
            // Overlapping match: the written bytes repeat with the distance
            // as period, so each copy may take twice as many as the last,
            // always from the match start and never from unwritten bytes.
            size_t done = 0;
            while (done < length) {
                size_t n = std::min(distance + done, length - done);
                std::memcpy(out + done, from, n);
                done += n;
            }
            out += length;
        }
    }
    if (output.Left(out) != 0) return Damaged("LZ output ends early");
    if (output.sink != nullptr && out > output.unsent &&
        !(*output.sink)(std::span<const uint8_t>(output.unsent, static_cast<size_t>(out - output.unsent))))
        return Damaged("LZ output not written");
    return static_cast<int64_t>(output.size);
}

} // namespace

int64_t DecodeArchiveLz(std::span<const uint8_t> stream, std::optional<std::span<uint8_t>> output)
{
    if (stream.size() < 9) return Damaged("LZ head truncated");
    uint32_t decodedSize = ReadLe32(stream.data());
    uint32_t codedSize = ReadLe32(stream.data() + 4);
    if (codedSize < 9 || codedSize > stream.size()) return Damaged("LZ coded size outside the stream");
    if (!output) return decodedSize;
    if (output->size() != decodedSize) return Damaged("LZ decoded size disagrees");
    LzOutput whole;
    whole.begin = output->data();
    whole.end = output->data() + output->size();
    whole.size = decodedSize;
    return DecodeLz(stream, codedSize, whole);
}

int64_t DecodeArchiveLzTo(std::span<const uint8_t> stream, const ArchiveLzSink& sink)
{
    int64_t decodedSize = DecodeArchiveLz(stream);
    if (decodedSize < 0) return -1;
    const size_t capacity =
        static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(decodedSize), LZ_MAX_DISTANCE + LZ_STREAM_CHUNK)) +
        LZ_MAX_MATCH + 1;
    auto window = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    LzOutput streamed;
    streamed.begin = streamed.unsent = window.get();
    streamed.end = window.get() + capacity;
    streamed.size = static_cast<uint64_t>(decodedSize);
    streamed.sink = &sink;
    return DecodeLz(stream, ReadLe32(stream.data() + 4), streamed);
}
