#pragma once
// Archive keys: the 7-byte XOR key derived from a key text, the XOR step
// itself and the CRC-32 the derivation is built on.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

using ArchiveKey = std::array<uint8_t, 7>;

// The ISO-HDLC CRC-32 (zlib's crc32).
uint32_t ComputeArchiveCrc32(std::span<const uint8_t> bytes);

// Texts shorter than 4 bytes are extended with the default key string
// first, so an empty text derives the default key.
ArchiveKey DeriveArchiveKey(std::string_view text);

// XORs the buffer with the key, its first byte at keyPosition. Key position p
// always uses key byte p mod 7, so a range may be processed in pieces.
void XorWithArchiveKey(std::span<uint8_t> buffer, uint64_t keyPosition, const ArchiveKey& key);
