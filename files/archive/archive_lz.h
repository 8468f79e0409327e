#pragma once
// The archive LZ codec with its escape byte. A stream is a 9-byte head
// (decoded size, coded size including the head, escape byte) and codes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// Decodes the stream into output, which must be exactly the decoded size
// of the head. With no output it checks the head and returns the decoded
// size. Damage (a head that disagrees with the input or the output, a code
// running past the coded size, a match before the output start or past its
// end, distance bits 3) returns -1; no byte outside either buffer is touched.
int64_t DecodeArchiveLz(std::span<const uint8_t> stream,
                        std::optional<std::span<uint8_t>> output = std::nullopt);

// Takes each run of decoded bytes in order; false stops the decode.
using ArchiveLzSink = std::function<bool(std::span<const uint8_t>)>;

// The same decode handed out in runs through a window of the longest match
// distance, so an entry of any size decodes in bounded memory (extraction to
// disk). Returns the decoded size, or -1 on damage or when the sink refuses;
// bytes handed out before damage is found stay handed out.
int64_t DecodeArchiveLzTo(std::span<const uint8_t> stream, const ArchiveLzSink& sink);

// Why the last decode on this thread failed, for the tools.
const char* LastArchiveLzDamage();
