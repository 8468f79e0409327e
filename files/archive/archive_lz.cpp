#include "files/archive/archive_lz.h"

#include <algorithm>
#include <cstring>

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

int64_t DecodeArchiveLz(std::span<const uint8_t> stream, std::optional<std::span<uint8_t>> output)
{
    if (stream.size() < 9) return Damaged("LZ head truncated");
    uint32_t decodedSize = ReadLe32(stream.data());
    uint32_t codedSize = ReadLe32(stream.data() + 4);
    if (codedSize < 9 || codedSize > stream.size()) return Damaged("LZ coded size outside the stream");
    if (!output) return decodedSize;
    if (output->size() != decodedSize) return Damaged("LZ decoded size disagrees");

    const uint8_t escape = stream[8];
    const uint8_t* in = stream.data() + 9;
    const uint8_t* inEnd = stream.data() + codedSize;
    uint8_t* const outBegin = output->data();
    uint8_t* out = outBegin;
    uint8_t* const outEnd = outBegin + decodedSize;

    while (in < inEnd) {
        uint8_t b = *in++;
        if (b != escape) {
            if (out == outEnd) return Damaged("LZ output overrun");
            *out++ = b;
            continue;
        }
        if (in == inEnd) return Damaged("LZ code cut off");
        uint8_t c = *in++;
        if (c == escape) {
            if (out == outEnd) return Damaged("LZ output overrun");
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
        if (length > static_cast<size_t>(outEnd - out)) return Damaged("LZ output overrun");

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
    if (out != outEnd) return Damaged("LZ output ends early");
    return decodedSize;
}
