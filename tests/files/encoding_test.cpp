/*
 * Tests the text-encoding layer. It covers decoding and encoding code pages to and from UTF-8,
 * replacement of invalid UTF-8 and UTF-16, and choosing a code page from a locale name or game
 * language. It also covers the ten-slot rings whose results come back as C strings,
 * byte-order-mark and escape-marker handling, a loose UTF-8 validity check, and character and
 * display-width counting. Most tests are tables that put the failing input in the message.
 */
#include "files/encoding.h"
#include "platform/log.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// One row of a conversion table. EncodeCodePageTable reads the columns the other way round: UTF-8
// in bytes and code-page bytes in utf8.
struct CodePageCase {
    int codePage;
    std::string bytes;
    std::string utf8;
};

TEST(Encoding, DecodeCodePageTable)
{
    // For 949 and 950 a bad lead byte becomes one '?' and the byte after it is kept, while 932 has
    // its own replacement for a bad pair.
    const std::vector<CodePageCase> cases = {
        {932, "\x82\xA0", "\xE3\x81\x82"},
        {932, "\x95\x5C", "\xE8\xA1\xA8"},               // trail byte 0x5C is not a backslash here
        {932, "\x81\x60", "\xEF\xBD\x9E"},               // wave dash as the system maps it
        {932, "\x81\x20", "\xE3\x83\xBB "},              // bad pair: only the lead byte goes
        {932, "\x81", "\xE3\x83\xBB"},                   // lead byte cut off by the end
        {932, "a\xB1z", "a\xEF\xBD\xB1z"},               // half-width katakana
        {1252, "\x80", "\xE2\x82\xAC"},
        {1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {1252, "caf\xE9", "caf\xC3\xA9"},
        {949, "\xB0\xA1", "\xEA\xB0\x80"},
        {949, "\x80", "?"},
        {949, "\xB0\"", "?\""},                          // a quote after a bad lead survives
        {949, "\xB0]", "?]"},
        {936, "\xC4\xE3", "\xE4\xBD\xA0"},
        {950, "\xA4\xA4", "\xE4\xB8\xAD"},
        {950, "\xFF\\", "?\\"},
        {0, "\xFF\xFE raw", "\xFF\xFE raw"},             // ANSI passes bytes through
        {65001, "ok\xC0\x80", "ok\xEF\xBF\xBD\xEF\xBF\xBD"},
        {932, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage), c.utf8) << c.codePage << " " << c.bytes;
    }
}

TEST(Encoding, EncodeCodePageTable)
{
    const std::vector<CodePageCase> cases = {
        {1252, "\xC4\x80", "?"},                         // U+0100 is not in 1252
        {1252, "\xC2\x81\xC2\x9D", "\x81\x9D"},          // the passthrough bytes come back
        {1252, "\xE2\x82\xAC", "\x80"},
        {932, "\xEF\xBD\x9E", "\x81\x60"},
        {932, "\xE3\x81\x82\\", "\x82\xA0\\"},
        {932, "\xF0\x9F\x98\x80x", "?x"},                // one '?' for a whole surrogate pair
        {949, "\xEA\xB0\x80", "\xB0\xA1"},
        {936, "\xE4\xBD\xA0", "\xC4\xE3"},
        {950, "\xE4\xB8\xAD", "\xA4\xA4"},
        {0, "\xFF raw", "\xFF raw"},
        {65001, "a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeCodePage(c.bytes, c.codePage), c.utf8) << c.codePage << " " << c.bytes;
    }
    EXPECT_EQ(EncodeWideCodePage(u"\xD800x", 932), "?x"); // unpaired surrogate
}

TEST(Encoding, CodePageThatCannotOpenGivesEmptyAndLogs)
{
    platform::ClearLog();
    // 31337 names no code page, so each conversion returns an empty string.
    EXPECT_EQ(DecodeCodePage("abc", 31337), "");
    EXPECT_EQ(EncodeCodePage("abc", 31337), "");
    // A repeated decode with the same code page adds no second log line.
    EXPECT_EQ(DecodeCodePage("abc", 31337), "");
    auto lines = platform::LogLines();
    ASSERT_EQ(lines.size(), 2u); // once per direction, not per call
    // The log line names the code page.
    EXPECT_NE(lines[0].find("31337"), std::string::npos);
}

TEST(Encoding, Utf8ToUtf16ReplacesEachMaximalInvalidSubpart)
{
    // Invalid input gives U+FFFD. An overlong pair, a surrogate or an out-of-range lead gives one
    // per byte, while a sequence cut short gives a single one before any following byte.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"a\xC3\xA9", u"a\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                   // overlong
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},         // surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE3\x81", u"\uFFFD"},                         // cut off
        {"\xE3\x81" "A", u"\uFFFD" "A"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\x80\xBF", u"\uFFFD\uFFFD"},
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToUtf16(in), out) << in;
}

TEST(Encoding, Utf16ToUtf8ReplacesUnpairedSurrogates)
{
    // A valid pair becomes one four-byte sequence. A lone high or low surrogate, whether alone or
    // before another unit, becomes U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'a'}), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

TEST(Encoding, CodePageOfLocale)
{
    // The digits after the first dot are read, or the whole name when there is no dot, and
    // trailing text is ignored. A non-digit after the dot, an empty name or a plain name gives 0,
    // and an overlong number stops at 999999999.
    const std::vector<std::pair<std::string, int>> cases = {
        {"ENU_USA.1252", 1252}, {"jpn_jpn.932", 932}, {"", 0},       {"C", 0},
        {"x.932y", 932},        {"123", 123},         {"a.b.936", 0}, {"a.99999999999999", 999999999},
    };
    for (const auto& [name, codePage] : cases) EXPECT_EQ(CodePageOfLocale(name), codePage) << name;
}

TEST(Encoding, GameLanguageOutsideTheTableUsesJapanese)
{
    // Languages 0 and 2 to 5 have code pages of their own, and 7 and 9 map to 0. Values outside
    // the table, negative or too large, fall back to 932.
    const std::vector<std::pair<int, int>> cases = {{0, 932}, {2, 949}, {3, 950}, {4, 936},  {5, 1252},
                                                    {7, 0},   {9, 0},   {10, 932}, {-1, 932}, {INT_MAX, 932}};
    for (const auto& [language, codePage] : cases) {
        GameLanguage = language;
        EXPECT_EQ(GameCodePage(), codePage) << language;
    }
    // GameLanguage is global, so the program-wide reset puts it back for other tests.
    ResetGameState(ResetScope::Program);
}

TEST(Encoding, RingKeepsTenResults)
{
    std::vector<const char16_t*> wide;
    std::vector<const char*> ints;
    // Ten calls fill each ring. Utf8ToWide and IntToText keep separate rings, since both are
    // called ten times and no result is overwritten.
    for (int i = 0; i < 10; ++i) {
        wide.push_back(Utf8ToWide(std::to_string(i).c_str()));
        ints.push_back(IntToText(i * 11));
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(std::u16string(wide[i]), std::u16string(1, static_cast<char16_t>(u'0' + i)));
        EXPECT_EQ(std::string(ints[i]), std::to_string(i * 11));
    }
    // The eleventh call reuses the slot of the first.
    const char16_t* eleventh = Utf8ToWide("new");
    EXPECT_EQ(eleventh, wide[0]);
    EXPECT_EQ(std::u16string(wide[0]), u"new");
    EXPECT_EQ(std::u16string(wide[1]), u"1");
    // The eleventh IntToText call likewise reuses its ring's first slot.
    EXPECT_EQ(IntToText(5), ints[0]);
}

TEST(Encoding, RingFunctionsTakeCStrings)
{
    // A null argument gives an empty string, and an empty locale leaves the UTF-8 unchanged. The
    // explicit length 5 keeps the NUL, and conversion stops there.
    EXPECT_EQ(std::u16string(Utf8ToWide(nullptr)), u"");
    EXPECT_EQ(std::string(WideToUtf8(u"\u3042")), "\xE3\x81\x82");
    EXPECT_EQ(std::string(WideToUtf8(nullptr)), "");
    EXPECT_EQ(std::string(Utf8ToCodePage("\xE3\x81\x82", "jpn_jpn.932")), "\x82\xA0");
    EXPECT_EQ(std::string(Utf8ToCodePage("\xE3\x81\x82", "")), "\xE3\x81\x82");
    std::string withNul("\x82\xA0\0\x82\xA0", 5);
    EXPECT_EQ(CodePageToUtf8KeepEscapes(withNul, "jpn_jpn.932"), "\xE3\x81\x82");
    // INT_MIN is printed in full.
    EXPECT_EQ(std::string(IntToText(INT_MIN)), "-2147483648");
    EXPECT_EQ(std::string(IntToText(0)), "0");
}

TEST(Encoding, CodePageToUtf8)
{
    int32_t length = -1;
    // length receives the UTF-8 byte count of the result: 0 for an empty string and 3 for one
    // converted character. A locale without a dot counts as ANSI.
    EXPECT_EQ(CodePageToUtf8("", &length, "jpn_jpn.932"), "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(CodePageToUtf8(nullptr, &length, "jpn_jpn.932"), "");
    EXPECT_EQ(CodePageToUtf8("\x82\xA0", &length, "jpn_jpn.932"), "\xE3\x81\x82");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(CodePageToUtf8("\xE9", nullptr, "ENU_USA.1252"), "\xC3\xA9");
    EXPECT_EQ(CodePageToUtf8("\xE9", nullptr, "nodot"), "\xE9"); // ANSI: unchanged
}

TEST(Encoding, WideToCodePageDropsALeadingByteOrderMark)
{
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"\uFEFF", "?"},          // a lone mark is kept (and 1252 lacks it)
        {u"\uFEFFA", "A"},
        {u"\uFFFEA", "A"},
        {u"A\uFEFF", "A?"},
        {u"", ""},
    };
    // Only a mark at the start of longer text is dropped, whether FEFF or FFFE. A mark further in
    // is converted, and 1252 has no byte for it.
    for (const auto& [wide, bytes] : cases) EXPECT_EQ(std::string(WideToCodePage(wide.c_str(), "ENU_USA.1252")), bytes);
    EXPECT_EQ(std::string(WideToCodePage(u"\uFEFF\u3042", "jpn_jpn.932")), "\x82\xA0");
}

TEST(Encoding, CodePageToUtf8KeepEscapesCopiesMarkers)
{
    // Byte 0x01 starts a marker whose following bytes are copied as they are, while the text
    // around markers is converted from 932.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("x\x01\x02\x01y"), std::string("x\x01\x02\x01y")},
        {"\x82\xA0\x01\x03\x09\x41\x82\xA0", "\xE3\x81\x82\x01\x03\x09\x41\xE3\x81\x82"},
        // A marker's argument bytes are not converted even when they look
        // like a lead byte.
        {"\x01\x03\x82\xA0\x82\xA0", "\x01\x03\x82\xA0\xE3\x81\x82"},
        {"x\x01\x41", "x\x01\x41"},                      // length 16+: converted whole
        {"\x82\xA0\x01\x41", "\xE3\x81\x82\x01\x41"},
        {"a\x01\x05\x09", "a\x01\x05\x09"},              // cut off: copied as far as it goes
        {"a\x01", "a\x01"},
        {"\x82\xA0", "\xE3\x81\x82"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CodePageToUtf8KeepEscapes(in, "jpn_jpn.932"), out) << in;
}

TEST(Encoding, IsValidUtf8)
{
    // A null pointer is invalid; the empty string is valid. Only a lead byte's length and its
    // continuation bytes are checked, so overlongs and surrogates pass while stray continuations,
    // cut sequences and 0xF8 fail.
    EXPECT_FALSE(IsValidUtf8(nullptr));
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},          {"abc", true},      {"\xC0\x80", true}, // overlong passes the loose test
        {"\xED\xA0\x80", true}, {"\x80", false}, {"\xE3\x81", false}, {"\xF8", false},
        {"\xF0\x9F\x98\x80", true}, {"\xF0\x9F\x98", false}, {"a\xC3", false}, {"\xC3(", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text.c_str()), valid) << text;
}

TEST(Encoding, CountTextWidth)
{
    // Full-width characters count 2 and half-width ones count 1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"abc", 3},
        {"\xE6\xBC\xA2\xE5\xAD\x97", 4},                // two kanji
        {"\xEF\xBD\xB1", 1},                            // half-width katakana
        {"\xEF\xBC\xA1", 1},                            // full-width Latin (U+FF21)
        {"\xEF\xBB\xBF", 2},                            // U+FEFF is below the narrow block
        {"\tA", 2},                                     // a stepped-over byte joins the next run
        {"", 0},
        {"a\t", 1},                                     // trailing length-0 bytes add nothing
        {"a\xE3\x81", 3},                               // cut-off final sequence is one run
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A" "a", 2}, // a long run counts once
        {"\xEF\xBC", 2},
        {"\xF0\x9F\x98\x80", 2},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(CountTextWidth(text.c_str()), width) << text;
    // A null pointer counts 0.
    EXPECT_EQ(CountTextWidth(nullptr), 0);
}

TEST(Encoding, CountUtf8Chars)
{
    // Characters are counted, not bytes, and only a byte-order mark at the very start is skipped.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},
        {"abc", 3},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "abc", 6}, // three kanji and three letters
        {"\xEF\xBD\xB1", 1},                          // half-width katakana
        {"\xF0\x9F\x98\x80", 1},
        {"\xEF\xBB\xBF" "a", 1},                      // a leading byte-order mark is not counted
        {"\xEF\xBB\xBF", 0},
        {"a\xEF\xBB\xBF", 2},                         // one further on is
        {"\tA", 2},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(CountUtf8Chars(text), count) << text;
}

} // namespace
