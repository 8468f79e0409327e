/*
 * Checks the archive name helpers: search forms, splitting and trimming paths by whole characters
 * of a code page, and wildcard matching. Only ASCII a-z fold to upper case. CP932 double-byte
 * characters and wide code units are never cut apart, and matching scans forward without
 * backtracking.
 */
#include "files/archive/archive_name.h"

#include <gtest/gtest.h>

TEST(ArchiveName, SearchFormLengthsAndSums)
{
    // units counts four-byte blocks of the upper-cased name, one more than its whole blocks: "abc"
    // (3 bytes) gives 1, and "abcd" (4 bytes) gives 2. The padded form is therefore always longer
    // than the name. sum adds the upper-cased bytes, so zero bytes of wide units add nothing.
    struct Case { std::string_view name; int codePage; uint16_t units; uint16_t sum; };
    const Case cases[] = {
        {"abc", 932, 1, 'A' + 'B' + 'C'},
        {"abcd", 932, 2, 'A' + 'B' + 'C' + 'D'},
        {"", 932, 1, 0},
        {std::string_view("a\0b\0", 4), 1200, 2, 'A' + 'B'},   // UTF-16LE "ab"
        {std::string_view("\0a\0b\0c", 6), 1201, 2, 'A' + 'B' + 'C'},
        {std::string_view("a\0\0\0", 4), 32766, 2, 'A'},
        {"\x83\x65", 932, 1, 0x83 + 0x65},                       // trail byte 'e' stays
        {"\xE9", 1252, 1, 0xE9},                                  // é is not upper-cased
    };
    for (const Case& c : cases) {
        ArchiveSearchName s = MakeArchiveSearchName(c.name, c.codePage);
        EXPECT_EQ(s.length, c.units) << c.codePage;
        EXPECT_EQ(s.checkSum, c.sum) << c.codePage;
        EXPECT_EQ(s.upper.size(), c.units * 4u);
    }
    // Only a-z fold: full-width and accented letters keep their case.
    EXPECT_EQ(MakeArchiveSearchName("game.dat", 932).upper, MakeArchiveSearchName("GAME.DAT", 932).upper);
    EXPECT_NE(MakeArchiveSearchName("\xE9", 1252).upper, MakeArchiveSearchName("\xC9", 1252).upper);
    EXPECT_NE(MakeArchiveSearchName("\x82\x81", 932).upper, MakeArchiveSearchName("\x82\x60", 932).upper);
}

TEST(ArchiveName, SplittingRespectsCharacters)
{
    // 表 (95 5C) holds a '\\' trail byte; in UTF-16 '\\' is only a whole unit.
    auto parts = SplitArchivePath("\x83\x5C/\x95\x5C\x8E\xA6.png", 932);
    ASSERT_EQ(parts.size(), 2u);
    // The first component keeps its 0x5C trail byte; only the lone '/' splits the path.
    EXPECT_EQ(parts[0], "\x83\x5C");
    EXPECT_EQ(parts[1], "\x95\x5C\x8E\xA6.png");
    // The 0x5C byte inside the first unit does not split, so the first component is that unit's
    // two bytes.
    auto wide = SplitArchivePath(std::string_view("\x5C\x4E\\\0a\0", 6), 1200); // U+4E5C, '\\', 'a'
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size(), 2u);
    // With true, ':' also separates and the name starts at byte 4; with false, only '/' counts and
    // it starts at byte 2.
    EXPECT_EQ(ArchivePathNameStart("a/b:c", 932, true), 4u);
    EXPECT_EQ(ArchivePathNameStart("a/b:c", 932, false), 2u);
    // Zero units are dropped from the end two bytes at a time, leaving four bytes.
    EXPECT_EQ(TrimArchiveName(std::string_view("a\0b\0\0\0\0\0", 8), 1200), std::string_view("a\0b\0", 4));
}

TEST(ArchiveName, PatternMatching)
{
    struct Case { const char* pattern; const char* name; bool match; };
    // A star stops at the first character equal to the next pattern character and never retries.
    // Runs of stars act as one, and '?' takes one whole character.
    const Case cases[] = {
        {"*", "ANYTHING", true},
        {"*.DAT", "MAP001.DAT", true},
        {"*.DAT", "A.B.DAT", false},     // no backtracking
        {"?.DAT", "A.DAT", true},
        {"?.DAT", "AB.DAT", false},
        {"A*", "A", true},
        {"A**", "ABC", true},
        {"*?", "AB?", true},              // '?' after a star is literal
        {"*?", "ABC", false},
        {"ABC", "ABCD", false},
        {"ABCD", "ABC", false},
        {"\x83\x65*", "\x83\x65\x83\x45", true},
        {"?", "\x83\x65", true},         // one character, two bytes
    };
    for (const Case& c : cases) EXPECT_EQ(MatchArchivePattern(c.pattern, c.name, 932), c.match) << c.pattern << " " << c.name;
}
