/*
 * Derives the 7-byte archive key from a key text and applies it by XOR. The derivation takes
 * zlib's CRC-32 of the even-indexed bytes and of the odd-indexed bytes, giving four key bytes from
 * the first and three from the second.
 */
#include "files/archive/archive_key.h"

#include "files/archive/archive_key_settings.h"

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

uint32_t ComputeArchiveCrc32(std::span<const uint8_t> bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // zlib's crc32 takes a uInt length, so long inputs go in 1 GiB pieces. The running value
        // gives the same result as a single call.
        uInt chunk = left > 0x40000000u ? 0x40000000u : static_cast<uInt>(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

ArchiveKey DeriveArchiveKey(std::string_view text)
{
    std::string extended;
    if (text.size() < 4) {
        extended.assign(text);
        extended.append(ArchiveKeySettings::DEFAULT_KEY_STRING);
        text = extended;
    }
    std::vector<uint8_t> even, odd;
    even.reserve(text.size() / 2 + 1);
    odd.reserve(text.size() / 2 + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        (i % 2 == 0 ? even : odd).push_back(static_cast<uint8_t>(text[i]));
    }
    uint32_t a = ComputeArchiveCrc32(even);
    uint32_t b = ComputeArchiveCrc32(odd);
    // Bytes are taken low byte first, and the top byte of the odd CRC is not used.
    return ArchiveKey{static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                      static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24),
                      static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8),
                      static_cast<uint8_t>(b >> 16)};
}

void XorWithArchiveKey(std::span<uint8_t> buffer, uint64_t keyPosition, const ArchiveKey& key)
{
    size_t index = static_cast<size_t>(keyPosition % 7);
    uint8_t* p = buffer.data();
    size_t left = buffer.size();
    // Whole archives pass through here when preloaded: XOR 56 bytes (eight
    // rounds of the key) at a time as 64-bit words.
    if (left >= 112) {
        // The pattern is the key rotated to the start index and repeated eight times, so after
        // each block the index is back where it started and the tail loop continues from it. For
        // example, keyPosition 10 starts at key byte 3.
        std::array<uint8_t, 56> pattern;
        for (size_t i = 0; i < 56; ++i) pattern[i] = key[(index + i) % 7];
        std::array<uint64_t, 7> words;
        std::memcpy(words.data(), pattern.data(), 56);
        while (left >= 56) {
            for (size_t w = 0; w < 7; ++w) {
                uint64_t v;
                std::memcpy(&v, p + w * 8, 8);
                v ^= words[w];
                std::memcpy(p + w * 8, &v, 8);
            }
            p += 56;
            left -= 56;
        }
    }
    for (size_t i = 0; i < left; ++i) {
        p[i] ^= key[index];
        index = index == 6 ? 0 : index + 1;
    }
}
