#pragma once
// The editor's data-file scramble, written from the format description on
// its own (it shares nothing with the runtime's descrambler, so a fault in
// one shows up against the other).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gamekit {

// The C runtime rand sequence: state = state * 214013 + 2531011, value
// (state >> 16) & 0x7FFF.
std::vector<int> RandSequence(unsigned seed, int count);

// XOR passes over bytes[start, end): seed 1 every byte, seed 2 every second,
// seed 3 every fifth, each drawing (rand >> 12). All-zero seeds do nothing.
void ScrambleBody(std::vector<uint8_t>& bytes, size_t start, size_t end, const uint8_t seeds[3]);

// Sum modulo 256 of bytes[start, end).
uint8_t BodySum(const std::vector<uint8_t>& bytes, size_t start, size_t end);

// Finishes a data file whose header is already in place: stores the
// checksum byte (body sum when a seed is non-zero, else 0) when
// checksumOffset >= 0, then scrambles the body unless it is marked plain.
void SealDataFile(std::vector<uint8_t>& bytes, size_t headerSize, int checksumOffset, const uint8_t seeds[3],
                  bool plainMarker);

} // namespace gamekit
