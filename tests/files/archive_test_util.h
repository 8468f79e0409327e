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

} // namespace archivetest
