#pragma once
// Small helpers shared by the archive tests.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace archivetest {

// "0C000000 0F 00" → bytes; spaces are ignored.
inline std::vector<uint8_t> Hex(std::string_view text)
{
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> Random(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Text-like bytes: words from a small vocabulary, so both codecs have
// something to find.
inline std::vector<uint8_t> TextLike(size_t n, uint32_t seed)
{
    static const char* words[] = {"the ", "hero ", "walks ", "into ", "a ", "dark ", "cave ", "and ", "finds ",
                                  "gold\n", "Map001 ", "event ", "switch ", "variable ", "= ", "42; "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(n + 16);
    while (out.size() < n) {
        const char* w = words[rng() % 16];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(n);
    return out;
}

// Binary-like bytes: 64-byte records of mostly small values, each written
// one to four times with one byte changed between copies. Four bytes
// repeat all over; five rarely do.
inline std::vector<uint8_t> RecordLike(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(n + 256);
    std::vector<uint8_t> record(64);
    while (out.size() < n) {
        for (auto& b : record) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 16);
        const int copies = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < copies; ++c) {
            out.insert(out.end(), record.begin(), record.end());
            record[rng() % 64] = static_cast<uint8_t>(rng());
        }
    }
    out.resize(n);
    return out;
}

} // namespace archivetest
