/*
 * Tests pin the behaviour of FormatText, FormatTextArgs and FormatSystemMessage: printf-style
 * conversions for int, 64-bit, string and double arguments; a single "?" in place of each
 * conversion whose argument is missing or of a refused kind; and percent signs that begin no
 * recognised conversion, copied as they stand. The last test walks every entry of CatalogueEntries
 * with argument lists built from the entry's kinds string, so a catalogue text whose conversions
 * disagree with its key fails there. Tests that change MessageLanguage end with ResetGameState at
 * program scope.
 */
#include "messages/catalogue.h"
#include "messages/system_message.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

TEST(catalogue_format, IntegerConversions)
{
    struct Case {
        const char* fmt;
        int value;
        const char* expected;
    };
    // As in printf, a precision is a minimum digit count and never truncates (123 under "%.2i"
    // stays whole), it turns off the 0 flag ("[%05.3d]" pads with spaces), and zero under
    // precision 0 prints no digits at all.
    const Case cases[] = {
        {"%d", 42, "42"},
        {"%i", -7, "-7"},
        {"[%5d]", 42, "[   42]"},
        {"[%-5d]", 42, "[42   ]"},
        {"[%05d]", -42, "[-0042]"},
        {"%.2i", 5, "05"},
        {"%.2i", 123, "123"},
        {"[%5.3d]", 7, "[  007]"},
        {"[%05.3d]", 7, "[  007]"},
        {"%+d", 5, "+5"},
        {"% d", 5, " 5"},
        {"%2d", 123, "123"},
        {"[%.0d]", 0, "[]"},
        {"%d", INT_MIN, "-2147483648"},
        {"pictures% d is", 12, "pictures 12 is"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatText(c.fmt, c.value), c.expected) << c.fmt;
}

TEST(catalogue_format, SixtyFourBitStringAndDoubleConversions)
{
    EXPECT_EQ(FormatText("%lld", 3LL), "3");
    EXPECT_EQ(FormatText("%I64d", 1099511627776LL), "1099511627776");
    EXPECT_EQ(FormatText("%lld", LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(FormatText("%lld", 7), "7");  // an int widens safely
    EXPECT_EQ(FormatText("[%s]", "abc"), "[abc]");
    EXPECT_EQ(FormatText("[% s]", std::string("x")), "[x]");
    EXPECT_EQ(FormatText("[%-4s]", "ab"), "[ab  ]");
    // Precision counts bytes of UTF-8: each of these characters takes 3 bytes, so ".3" fits
    // exactly one and ".4" stops at 3 rather than splitting the second.
    EXPECT_EQ(FormatText("[%.3s]", "日本"), "[日]");
    EXPECT_EQ(FormatText("[%.4s]", "日本"), "[日]");  // never half a character
    EXPECT_EQ(FormatText("%.2f", 3.14159), "3.14");
    EXPECT_EQ(FormatText("%.2f", -0.5), "-0.50");
    EXPECT_EQ(FormatText("[%8.2f]", 2.5), "[    2.50]");
    EXPECT_EQ(FormatText("%f", 1.0), "1.000000");
    // 1e300 prints as 301 integer digits, then ".00": 301 + 3 = 304 characters, far past the 64
    // digits some fixed buffers allow.
    EXPECT_EQ(FormatText("%.2f", 1e300).size(), 304u);
}

// An int conversion refuses a long long even though "%lld" accepts an int, and "%f" refuses an
// int.
TEST(catalogue_format, WrongMissingAndSurplusArguments)
{
    EXPECT_EQ(FormatText("%d", 3LL), "?");
    EXPECT_EQ(FormatText("%d", "text"), "?");
    EXPECT_EQ(FormatText("%s", 5), "?");
    EXPECT_EQ(FormatText("%.2f", 5), "?");
    EXPECT_EQ(FormatText("%lld", 2.0), "?");
    EXPECT_EQ(FormatText("%d and %d", 1), "1 and ?");
    EXPECT_EQ(FormatText("%s-%d", 5, 6), "?-6");  // a mismatch still uses up its argument
    // Arguments left over after the last conversion are ignored.
    EXPECT_EQ(FormatText("only %d", 1, 2, "three"), "only 1");
    EXPECT_EQ(FormatText("no conversions", 1), "no conversions");
}

TEST(catalogue_format, PercentSignsThatStartNoConversion)
{
    struct Case {
        const char* fmt;
        const char* expected;
    };
    // Each '%' that starts no known conversion is copied together with the characters read after
    // it and takes no argument, so the following "%d" still receives the 1; in "%%%d" the "%%"
    // gives one '%' and "%d" gives "1".
    const Case cases[] = {
        {"BGM音量補正[%]", "BGM音量補正[%]"},
        {"100%", "100%"},
        {"%%d", "%d"},
        {"%x%d", "%x1"},  // the stray '%' takes no argument
        {"%lls%d", "%lls1"},
        {"%lf%d", "%lf1"},
        {"%-", "%-"},
        {"%5", "%5"},
        {"%%%d", "%1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatText(c.fmt, 1), c.expected) << c.fmt;
}

// The digits exceed the range of int, yet width and precision both clamp so that the result is
// 1024 characters long.
TEST(catalogue_format, HugeFieldsAreClamped)
{
    EXPECT_EQ(FormatText("%999999999999d", 1).size(), 1024u);
    EXPECT_EQ(FormatText("%.999999999999d", 1).size(), 1024u);
}

TEST(catalogue_format, StatusLineTitleInBothLanguages)
{
    const char* key = "FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s";
    MessageLanguage = 0;
    // "%I64d" reads the two long long arguments, so 3LL and 4LL give "3.4ms"; in language 0 the
    // key itself is the text formatted.
    EXPECT_EQ(FormatSystemMessage(key, 60, 3LL, 4LL, "NoSkip", 60, 10, 20, 5, 12, 3, "3.4ms|||"),
              "FPS[描画60=3.4ms<NoSkip>/内部60]ﾏｳｽX10 Y20/ｽﾌﾟﾗｲﾄ5枚 [(12.3k)Ev処理]=3.4ms|||");
    MessageLanguage = 1;
    EXPECT_EQ(FormatSystemMessage(key, 60, 3LL, 4LL, "NoSkip", 60, 10, 20, 5, 12, 3, "3.4ms|||"),
              "FPS[Screen60=3.4ms<NoSkip>/Inner60]MouseX10 Y20/Sprite5 [(12.3k)Ev time]=3.4ms|||");
    EXPECT_EQ(FormatSystemMessage("行 %d 】", 12), "Live 12] ");
    ResetGameState(ResetScope::Program);
}

namespace {

// Builds one argument per kind letter: 'f' gets 1.25, 's' gets "<S>", 'l' gets 123456789012LL and
// any other letter -77. With wrong set, 's' gets 2.5 and each other letter gets a string, so kinds
// "sd" give {2.5, "<S>"}.
std::vector<FormatArg> ArgumentsOfKinds(std::string_view kinds, bool wrong)
{
    std::vector<FormatArg> args;
    for (char k : kinds) {
        bool text = (k == 's') != wrong;
        if (k == 'f') args.emplace_back(wrong ? FormatArg("x") : FormatArg(1.25));
        else if (text) args.emplace_back("<S>");
        else if (k == 'l') args.emplace_back(wrong ? FormatArg(0.5) : FormatArg(123456789012LL));
        else args.emplace_back(wrong ? FormatArg(2.5) : FormatArg(-77));
    }
    return args;
}

// Each refused conversion writes one '?', so the count in the result minus the count already in
// the text is the number of conversions that took a wrong argument.
size_t Questions(std::string_view text) { return std::count(text.begin(), text.end(), '?'); }

} // namespace

// Every entry of both sets, formatted as its callers will: the right kinds
// insert no "?", the wrong kinds give one "?" per conversion the text uses.
TEST(catalogue_format, EveryEntryFormatsWithItsKeysArguments)
{
    for (const auto& e : CatalogueEntries()) {
        auto right = ArgumentsOfKinds(e.kinds, false);
        auto wrong = ArgumentsOfKinds(e.kinds, true);
        for (std::string_view text : {e.japanese, e.english}) {
            std::string good = FormatTextArgs(text, right);
            std::string bad = FormatTextArgs(text, wrong);
            EXPECT_EQ(Questions(good), Questions(text)) << e.key << " / " << text;
            size_t inserted = Questions(bad) - Questions(text);
            // The Japanese text must use every conversion the kinds list; an English text may use
            // fewer.
            if (text == e.japanese) {
                EXPECT_EQ(inserted, e.kinds.size()) << e.key;
            } else {
                EXPECT_LE(inserted, e.kinds.size()) << e.key;
            }
            // An entry that is not a format must come out exactly as written even when arguments
            // are passed.
            if (!e.isFormat) {
                EXPECT_EQ(good, text) << e.key;
            }
        }
        // An entry with no kinds whose key holds a '%' must be marked as not a format.
        EXPECT_EQ(e.isFormat, e.kinds.size() > 0 || e.key.find('%') == std::string_view::npos)
            << e.key;
    }
}
