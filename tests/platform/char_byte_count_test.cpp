/*
 * Checks that GetCharByteCount gives the byte length of the character at a pointer for a code
 * page, never more than the bytes left and never less than 1. The cases cover multibyte leads
 * under 65001, two-byte leads under 932, and one byte for everything under 1252.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharByteCount, LeadBytesAndTheBytesLeft)
{
    struct Case {
        std::string bytes;
        size_t left;
        int codePage;
        int expected;
    };
    const Case cases[] = {
        {"a", 1, 65001, 1},
        {"\xC3\xA9", 2, 65001, 2},
        {"\xE6\xBC\xA2", 3, 65001, 3},
        {"\xF0\x9F\x98\x80", 4, 65001, 4},
        // A continuation or invalid lead byte stands alone.
        {"\x80", 1, 65001, 1},
        {"\xBF", 1, 65001, 1},
        {"\xF8\x80\x80\x80\x80", 5, 65001, 1},
        {"\xFF", 1, 65001, 1},
        // Never past the bytes left, never below 1.
        {"\xE6\xBC", 2, 65001, 2},
        {"\xF0", 1, 65001, 1},
        {"", 0, 65001, 1},
        {"\x82\xA0", 2, 932, 2},
        {"\x82", 1, 932, 1},
        {"\xA0", 1, 932, 1},
        {"\xE6\xBC\xA2", 3, 1252, 1},
    };
    // The failure message names the code page and the bytes left for the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::GetCharByteCount(c.bytes.data(), c.left, c.codePage), c.expected)
            << c.codePage << " " << c.left;
    }
}

} // namespace
