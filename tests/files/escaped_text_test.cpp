#include "files/escaped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(EscapedText, FindInEscapedText)
{
    struct Case {
        std::string text, pattern;
        int start, expected;
    };
    const std::vector<Case> cases = {
        {"\x01\x02\x01\x02"s, "\x02"s, 0, 3},            // the 0x02 inside the marker is passed over
        {"\x01\x02\x01\x02"s, "\x01"s, 0, 0},            // a pattern starting with 0x01 sees markers
        {"ab\x01\x02\x05" "cd"s, "cd", 0, 5},
        {"\x01\x03\x05" "abab"s, "ab", 0, 5},            // the first "a" is the marker's argument
        {"x\x01\x05" "abcdZ"s, "abcd", 0, 3},            // four bytes: plain search, overlaps the marker
        {"abcabc", "bc", 2, 4},
        {"abc", "", 0, -1},
        {"abc", "c", 3, -1},
        {"abc", "c", 9, -1},
        {"abc", "a", -1, -1},
        {"a\x01\xFF"s, "z", 0, -1},                      // a length past the end stops the walk
        {"a\x01\x00" "b"s, "b", 0, 3},                   // length 0 still advances
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindInEscapedText(c.text, c.pattern, c.start), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(EscapedText, StripEscapeCodes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"a\x01\x02\x01" "b"s, "ab"},                    // literal-backslash marker
        {"\x01\x03\x09\x00" "base,reading]after"s, "baseafter"}, // ruby keeps its base
        {"\x01\x03\x09\x00" "base"s, "base"},            // ruby cut off before ','
        {"\x01\x03\x09\x00" "base,reading"s, "base"},    // no ']': the rest is reading
        {"x\x01\x02\x17" "pic.png]y"s, "xy"},            // picture marker (code 23)
        {"x\x01\x02\x22" "name]y"s, "xy"},               // picture text marker (code 34)
        {"x\x01\x09\x05"s, "x"},                         // length past the end
        {"x\x01"s, "x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StripEscapeCodes(in), out) << in;
}

TEST(EscapedText, ReplaceAll)
{
    struct Case {
        std::string text, search, replacement, expected;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", "\r\n", "", "ab"},
        {"aXa", "a", "ab", "abXab"},                     // a replacement holding the search text does not loop
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"abc", "b", "x\0y"s, "axc"},                    // the replacement ends at its NUL
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text;
}

} // namespace
