/*
 * Checks the text-code layer. ExpandTextCodes turns backslash and angle codes into game values or
 * binary markers. ScanTextCodes lists where codes start, and the marker helpers read, step over,
 * upgrade and convert markers back to escape text. A marker is a 0x01 byte, then a length byte
 * counting the bytes after that 0x01, then a code byte, then optional number digits, each a
 * base-64 digit plus 14. Each test runs on a fresh in-memory game whose user database type 3 is
 * filled in SetUp. TakeReports drains the error reports, so a test that calls it counts only its
 * own.
 */
#include "text/text_codes.h"

#include "core/error_message.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "files/escaped_text.h"
#include "messages/system_message.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "tests/support/reports.h"
#include "tests/support/test_env.h"
#include "text/markers.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <string>
#include <utility>
#include <vector>

namespace {

// Lets expected markers be written as byte values; each int is cast to char, so a value such as
// 0xDC keeps its low eight bits.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// Renders bytes as upper-case two-digit hex joined by spaces, so a failed comparison shows every
// control byte; the cast to unsigned char keeps bytes above 0x7F from indexing outside the digit
// table.
std::string Hex(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

using testsupport::TakeReports;

// The user database type the fixture fills; typeData and typeDefs are resized to TYPE + 1 so that
// index 3 exists.
constexpr int32_t TYPE = 3;

struct TextCodesTest : ::testing::Test {
    void SetUp() override
    {
        gamekit::StartInMemoryGame();
        ExeFolder = folder.Str();
        MessageLanguage = 0;
        // User database type 3 "Hero": data 4 "Aya", item 5 a text cell and
        // item 6 a number cell.
        UserDatabase.typeData.resize(TYPE + 1);
        UserDatabase.typeDefs.resize(TYPE + 1);
        DatabaseTypeDef& def = UserDatabase.typeDefs[TYPE];
        def.name = "Hero";
        def.dataNames.assign(5, "");
        def.dataNames[1] = "One";
        def.dataNames[4] = "Aya";
        DatabaseTypeData& data = UserDatabase.typeData[TYPE];
        data.itemCodes = {2000, 2001, 2002, 2003, 2004, 2005, 1000};
        data.rows.assign(5, DatabaseRow());
        for (DatabaseRow& row : data.rows) {
            row.strings.assign(6, "");
            row.numbers.assign(1, 0);
        }
        // The cell holds a code so the tests can see that a database string is expanded a second
        // time.
        data.rows[4].strings[5] = "cell \\v[1]";
        data.rows[4].numbers[0] = 77;
        platform::ClearLog();
    }
    void TearDown() override
    {
        // Resets game state at program scope so values one test sets do not carry into the next.
        ResetGameState(ResetScope::Program);
        platform::ClearLog();
    }

    // Each test gets its own temporary folder, which SetUp uses as ExeFolder.
    testsupport::TempFolder folder{"textcodes"};

    // Expands with the fixed arguments 0, 0, 1 that most tests share; valuesOnly true keeps format
    // codes as text, as the \pic and \c cases show.
    static std::string Expand(const std::string& text, bool valuesOnly = false)
    {
        return ExpandTextCodes(text, 0, 0, 1, valuesOnly);
    }
};

// ---- markers ----

TEST_F(TextCodesTest, EachFormatCodeWritesItsMarker)
{
    // The width \m clamps to: 9999 becomes 640, which is written as the two digits 10 and 0, each
    // plus 14.
    DrawScreenWidth = 640;
    // Each pair is the source text and the exact bytes expected. \r, \img and \imgS write only
    // their marker and leave the argument text after it. A carriage return is dropped, \x becomes
    // a lone backslash marker before the x, and unknown codes such as \cat and \A? stay as
    // written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\c[3]", Bytes({1, 6, 2, 0x0E, 0x0E, 0x11, 1})},
        {"\\c[44]", Bytes({1, 6, 2, 0x0E, 0x0E, 0x3A, 1})},
        {"\\c[-5]", Bytes({1, 6, 2, 0x0E, 0x0E, 0x0E, 1})},
        {"\\font[2]", Bytes({1, 4, 0x11, 0x10, 1})},
        {"\\f[24]", Bytes({1, 5, 3, 0x0E, 0x26, 1})},
        {"\\f[1]", Bytes({1, 5, 3, 0x0E, 0x10, 1})},
        {"\\m[9999]", Bytes({1, 5, 4, 10 + 14, 0 + 14, 1})}, // 640 = 10 * 64
        {"\\m[0]", Bytes({1, 5, 4, 0x0E, 0x0F, 1})},
        {"\\E", Bytes({1, 2, 5})},
        {"\\N", Bytes({1, 2, 6})},
        {"\\-[150]", Bytes({1, 3, 7, 0xDC})},
        {"\\-[-7]", Bytes({1, 3, 7, 113})},
        {"\\>", Bytes({1, 2, 0x20})},
        {"\\<", Bytes({1, 2, 0x0B})},
        {"\\sp[0]", Bytes({1, 6, 0x0C, 0x1D, 0x4D, 0x4D, 1})},
        {"\\sp[70000]", Bytes({1, 6, 0x0C, 14 + 14, 14 + 41, 14 + 32, 1})}, // 60000
        {"\\.", Bytes({1, 2, 0x0E})},
        {"\\!", Bytes({1, 2, 0x0F})},
        {"\\^", Bytes({1, 2, 0x10})},
        {"\\space[10]", Bytes({1, 4, 0x12, 0x1D, 0x40})},
        {"\\space[-5000]", Bytes({1, 4, 0x12, 0x0E, 0x0E})},
        {"<L>", Bytes({1, 2, 0x13})},
        {"<C>", Bytes({1, 2, 0x14})},
        {"<R>", Bytes({1, 2, 0x15})},
        {"\\i[5]", Bytes({1, 5, 0x16, 0x0E, 0x0E, 0x13})},
        {"\\mx[60]", Bytes({1, 5, 0x18, 0x5D, 0x12, 1})},
        {"\\my[-60]", Bytes({1, 5, 0x19, 14 + 77, 14 + 12, 1})}, // 4940
        {"\\A+", Bytes({1, 2, 0x1A})},
        {"\\A-", Bytes({1, 2, 0x1B})},
        {"\\ax[0]", Bytes({1, 5, 0x1D, 14 + 78, 14 + 8, 1})},
        {"\\ay[99999]", Bytes({1, 5, 0x1E, 14 + 156, 14 + 16, 1})}, // 10000
        {"\\iS[12]", Bytes({1, 5, 0x1F, 0x0E, 0x0E, 0x1A})},
        {"\\cE[-1]", Bytes({1, 5, 0x21, 0x0E, 0x0E, 0x0E})},
        {"\\cE[-9]", Bytes({1, 5, 0x21, 0x0E, 0x0E, 0x0E})},
        {"\\wE[9]", Bytes({1, 5, 0x23, 0x0E, 0x13, 1})},
        {"\\cS[3]", Bytes({1, 5, 0x24, 0x0E, 0x0E, 0x12})},
        {"\\isize[2000]", Bytes({1, 5, 0x25, 14 + 0, 14 + 15, 14 + 39})}, // 999
        {"\\bx[1]", Bytes({1, 5, 0x26, 14 + 78, 14 + 9, 1})},
        {"\\f+[2]", Bytes({1, 5, 0x27, 14 + 78, 14 + 10, 1})},
        {"\\sh+", Bytes({1, 2, 0x28})},
        {"\\sh-", Bytes({1, 2, 0x29})},
        {"\\\\", Bytes({1, 2, 1})},
        {"\\x", Bytes({1, 2, 1}) + "x"},
        {"\\r[漢,かん]", Bytes({1, 2, 9}) + "漢,かん]"},
        {"\\img[a.png]", Bytes({1, 2, 0x17}) + "a.png]"},
        {"\\imgS[a.png]", Bytes({1, 2, 0x22}) + "a.png]"},
        {"a\rb\r", "ab"},
        {"\\cat", "\\cat"},
        {"\\A?", "\\A?"},
        {"<L", "<L"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Hex(Expand(text)), Hex(expected)) << text;
    }
    // Clamping alone raises no report: \c[-5], \m[9999], \sp[70000] and \cE[-9] are all silent
    // here.
    EXPECT_EQ(TakeReports().size(), 0u);
}

TEST_F(TextCodesTest, FontNumbersOutsideTheSlotsAreReportedAndKeptReadable)
{
    // An out-of-range font still gets a marker: -14 and -13 land on the same lowest byte and 999
    // on 0xFF, each with exactly one report.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\font[5]", Bytes({1, 4, 0x11, 0x13, 1})},
        // Clamped so the byte is never 0x00 or 0x01.
        {"\\font[-14]", Bytes({1, 4, 0x11, 0x02, 1})},
        {"\\font[-13]", Bytes({1, 4, 0x11, 0x02, 1})},
        {"\\font[999]", Bytes({1, 4, 0x11, 0xFF, 1})},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Hex(Expand(text)), Hex(expected)) << text;
        // Taking the reports inside the loop ties each count to that case's expansion alone.
        const auto reports = TakeReports();
        ASSERT_EQ(reports.size(), 1u) << text;
        EXPECT_EQ(reports[0], "エラー：\\fontの[ ]内の値が0～3の範囲を超えています||");
    }
}

TEST_F(TextCodesTest, MarkersReadBackTheirNumbers)
{
    // Pairs of marker id and value; MakeCodeMarker encodes the value and ReadMarkerNumber must
    // give it back unchanged, negatives included.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {101, 44}, {102, 2}, {103, 24}, {104, 300}, {107, -7}, {114, 123}, {122, -12}, {126, 9999},
        {130, -60}, {131, 4000}, {135, 0}, {136, 1}, {137, 7}, {141, -1}, {143, 3}, {144, 50},
        {145, 999}, {146, -5000}, {147, 5000},
    };
    for (const auto& [id, n] : cases) {
        EXPECT_EQ(ReadMarkerNumber(MakeCodeMarker(id, n)), n) << id;
    }
    // A value of 0 for id 114 reads back as 65535, the same number \sp[0]'s digits 15, 63, 63
    // hold: 15*4096 + 63*64 + 63.
    EXPECT_EQ(ReadMarkerNumber(MakeCodeMarker(114, 0)), 65535);
    // Damaged markers give 0, never a read past the end.
    EXPECT_EQ(ReadMarkerNumber(Bytes({1, 6, 2, 0x0E})), 0);
    EXPECT_EQ(ReadMarkerNumber(Bytes({1})), 0);
}

TEST_F(TextCodesTest, MarkerStepTakesTheLengthAsWrittenAndStaysInside)
{
    // MarkerStep returns the index just past the marker at the given index. That is the start plus
    // the length byte plus one, cut to the text's end and never less than start + 1. For example,
    // 1 + 2 + 1 = 4 for the marker at index 1.
    const std::string colour = Bytes({1, 6, 2, 0x0E, 0x0E, 0x11, 1});
    EXPECT_EQ(MarkerStep(colour + "x", 0), 7u);
    EXPECT_EQ(MarkerStep(Bytes({1, 200, 2}) + "xy", 0), 5u); // cut off by the end
    EXPECT_EQ(MarkerStep(Bytes({1, 0, 'a'}), 0), 1u);         // always one byte on
    EXPECT_EQ(MarkerStep(Bytes({1}), 0), 1u);
    EXPECT_EQ(MarkerStep("a" + Bytes({1, 2, 5}), 1), 4u);
}

// ---- scanner ----

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Zips the parallel positions and ids into pairs so a whole scan compares in one check. Positions
// are byte offsets, so a code after the three-byte UTF-8 漢 starts at 3.
Pairs Scan(std::string_view text, bool valuesOnly = false)
{
    const TextCodes codes = ScanTextCodes(text, valuesOnly);
    Pairs out;
    for (size_t k = 0; k < codes.positions.size(); ++k) out.emplace_back(codes.positions[k], codes.ids[k]);
    return out;
}

TEST_F(TextCodesTest, ScannerFindsCodesWhereTheyStart)
{
    struct Case {
        std::string text;
        bool valuesOnly;
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {"", false, {}},
        {"\\v[\\v[3]]", false, {{0, 10}, {3, 10}}},
        {"ab\\", false, {{2, 2}}},
        {"\\v[", false, {}},
        {"\\s[", false, {{0, 20}}},
        {"\\x", false, {{0, 2}}},
        {"\\cat \\A? \\-5", false, {}},
        {"\\\\v[1]", true, {}},
        {"\\\\v[1]", false, {{0, 1}}},
        {"\\v[1]\\c[2]", true, {{0, 10}}},
        {"\\v[1]\\c[2]", false, {{0, 10}, {5, 101}}},
        {"\r<L>\\pic[3]", true, {}},
        {"\r<L>\\pic[3]", false, {{0, 100}, {1, 123}, {4, 150}}},
        {"ab<L>", false, {{2, 123}}},
        {"ab<L", false, {}},
        {"\\v3[1]\\self[0]\\cself[1]\\sys[2]\\sysS[3]\\udb[1]\\cdb[1]\\sdb[1]", true,
         {{0, 13}, {6, 30}, {14, 31}, {23, 40}, {30, 41}, {38, 50}, {45, 51}, {52, 52}}},
        {"\\vx[1]", false, {}},
        {"漢\\E", false, {{3, 105}}},
        // A marker whose argument bytes are '\', '<' and 13 is one unit.
        {Bytes({1, 6, 2, '\\', '<', 13, 1}) + "\\N", false, {{7, 106}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scan(c.text, c.valuesOnly), c.expected) << Hex(c.text) << (c.valuesOnly ? " values only" : "");
    }
}

// Only the letters and signs that begin a code keep a backslash as text when
// nothing matches; the same letter in the other case is a lone backslash,
// which becomes the backslash marker and reads back as one backslash.
TEST_F(TextCodesTest, ALetterThatBeginsNoCodeMakesALoneBackslash)
{
    struct Case {
        std::string text;
        Pairs scanned;
        std::string expanded;
    };
    const std::string lone = Bytes({1, 2, 1});
    const std::vector<Case> cases = {
        {"\\W", {{0, 2}}, lone + "W"},
        {"\\WE[2]", {{0, 2}}, lone + "WE[2]"},
        {"a\\W\\w", {{1, 2}}, "a" + lone + "W\\w"},
        {"\\w", {}, "\\w"},
        {"\\wE[2]", {{0, 143}}, Bytes({1, 5, 0x23, 0x0E, 0x10, 1})},
        {"\\V", {{0, 2}}, lone + "V"},
        {"\\v", {}, "\\v"},
        {"\\B", {{0, 2}}, lone + "B"},
        {"\\b", {}, "\\b"},
        {"\\a", {}, "\\a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scan(c.text), c.scanned) << c.text;
        const std::string expanded = Expand(c.text);
        EXPECT_EQ(Hex(expanded), Hex(c.expanded)) << c.text;
        // A lone backslash reads back as the text that was written.
        if (c.scanned == Pairs{{static_cast<int32_t>(c.text.find('\\')), 2}}) {
            EXPECT_EQ(MarkersToEscapeText(expanded), c.text) << c.text;
        }
    }
    EXPECT_EQ(TakeReports().size(), 0u);
}

TEST_F(TextCodesTest, ScannerStopsAtTheEndOfADamagedMarker)
{
    // L = 200 near the end: the walk ends at the text's end.
    const std::string text = "\\E" + Bytes({1, 200, 2, '\\', 'N'});
    // The marker's length byte runs past the end, so the \N inside its claimed bytes is never
    // scanned and only \E at 0 is listed.
    EXPECT_EQ(Scan(text), (Pairs{{0, 105}}));
    EXPECT_EQ(Scan(Bytes({1})), Pairs{});
    // A zero length byte advances past the 0x01 alone, so the bytes after it are scanned normally
    // and \N is found at 2.
    EXPECT_EQ(Scan(Bytes({1, 0, '\\', 'N'})), (Pairs{{2, 106}}));
}

// ---- expansion ----

TEST_F(TextCodesTest, ValueCodesInsertTheRunningGamesValues)
{
    // Variable 1 holds 7 and variable 7 holds 42, so \v[\v[1]] expands from the inside out to 42.
    Variables.SetVariable(2000001, 7);
    Variables.SetVariable(2000007, 42);
    Variables.SetStringVariable(3000002, nullptr, "name");
    EXPECT_EQ(Expand("\\v[\\v[1]]"), "42");
    EXPECT_EQ(Expand("x\\v[1]y\\s[2]z"), "x7ynamez");
    // Spaces and a plus sign inside the brackets are accepted around the number.
    EXPECT_EQ(Expand("\\v[ +7]"), "42");
    EXPECT_EQ(Expand("\\sys[ 0 ]"), std::to_string(Variables.GetVariable(9000000)));
    // With no picture 7 shown the text is <<NotFound>>; in values-only mode \pic is left as
    // written.
    EXPECT_EQ(Expand("\\pic[7]"), "<<NotFound>>");
    EXPECT_EQ(Expand("\\pic[7]", true), "\\pic[7]");
    // Values-only mode still replaces \v but keeps \c[2] and the escaped backslash as source text.
    EXPECT_EQ(Expand("\\v[1]\\c[2]\\\\", true), "7\\c[2]\\\\");
    EXPECT_EQ(Expand("plain text"), "plain text");
    EXPECT_EQ(TakeReports().size(), 0u);
}

TEST_F(TextCodesTest, PictureCodeGivesAShownPicturesFileOrText)
{
    Game_ScreenPicture file, text;
    file.id = 7;
    file.fileName = "Picture/sun.png";
    text.id = 9;
    text.isStringPicture = true;
    text.fileName = "unused";
    text.textBox.sourceText = "hello";
    // RebuildIndex after replacing the list lets lookups by id find both pictures; the string
    // picture yields its source text, not its fileName.
    Pictures.pictures = {file, text};
    Pictures.RebuildIndex();
    EXPECT_EQ(Expand("\\pic[7]/\\pic[9]"), "Picture/sun.png/hello");
    // Ids 6, 8 and 10 lie below, between and above the shown ids; each gives <<NotFound>> and no
    // report.
    for (const char* missing : {"\\pic[6]", "\\pic[8]", "\\pic[10]"}) EXPECT_EQ(Expand(missing), "<<NotFound>>") << missing;
    EXPECT_EQ(TakeReports().size(), 0u);
}

TEST_F(TextCodesTest, ReferenceNumbersWrapInsteadOfOverflowing)
{
    Variables.SetVariable(2000001, 5);
    // 4294967297 wraps to 1.
    EXPECT_EQ(Expand("\\v[4294967297]"), "5");
    // 2000000 + 900000 + 2147483647 does not fit in int32, so the slot is summed in unsigned
    // arithmetic and cast back, and the expansion must read that same wrapped slot.
    EXPECT_EQ(Expand("\\v9[2147483647]"), std::to_string(Variables.GetVariable(
                                              static_cast<int32_t>(2000000u + 900000u + 2147483647u))));
    // Discards whatever these reads logged.
    platform::ClearLog();
}

TEST_F(TextCodesTest, SelfVariablesNeedAMapEvent)
{
    // With -1 as the first argument, \self gives 0.
    EXPECT_EQ(ExpandTextCodes("\\self[3]", -1, 0, 1), "0");
    // These slots hold what \cself[5] and \cself[1] read when the second argument is 2.
    Variables.SetStringVariable(15000205, nullptr, "common text");
    Variables.SetVariable(15000201, 12);
    EXPECT_EQ(ExpandTextCodes("\\cself[5]/\\cself[1]", 0, 2, 1), "common text/12");
}

TEST_F(TextCodesTest, DatabaseCodesReadNamesAndCells)
{
    // Variable 1 is 9, so the \v[1] stored in data 4's item 5 becomes 9 on the second pass.
    Variables.SetVariable(2000001, 9);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\udb[3]", "Hero"},
        {"\\udb[3:4]", "Aya"},
        // A string cell is expanded again in a second pass.
        {"\\udb[3:4:5]", "cell 9"},
        {"\\udb[3:4:6]", "77"},
        // A ':' past the first ']' still counts.
        {"\\udb[3] x:1]", "One"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Expand(text), expected) << text;
    }
    EXPECT_EQ(TakeReports().size(), 0u);
    // Without a database string the inserted text is not read again.
    Variables.SetStringVariable(3000001, nullptr, "\\v[1]");
    EXPECT_EQ(Expand("\\s[1]"), "\\v[1]");
    // With a database code present the whole result is expanded again, so the \v[1] that \s[1]
    // inserted now becomes 9.
    EXPECT_EQ(Expand("\\s[1]\\udb[3:4]"), "9Aya");
}

TEST_F(TextCodesTest, MarkerBytesAreNeverTakenForBracketsOrColons)
{
    // The colour marker of 44 holds ':' (0x3A); \mx[60]'s holds ']' (0x5D).
    EXPECT_EQ(Hex(Expand("\\udb[3]\\c[44]")), Hex("Hero" + Bytes({1, 6, 2, 0x0E, 0x0E, 0x3A, 1})));
    EXPECT_EQ(TakeReports().size(), 0u);
    Variables.SetVariable(2000001, 3);
    // \v[1 has no ']' before the marker, and the marker's 0x5D byte must not close it. \v gives 3,
    // the '[1 ' text stays, and one missing-bracket report is raised.
    EXPECT_EQ(Hex(Expand("\\v[1 \\mx[60]")), Hex("3[1 " + Bytes({1, 5, 0x18, 0x5D, 0x12, 1})));
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"エラー：\\v[の「]」が見つかりません|" + FormatProcessingPoint() + "|"});
}

TEST_F(TextCodesTest, MissingBracketsAreReportedOnce)
{
    Variables.SetStringVariable(3000005, nullptr, "five");
    // A missing ']' does not stop \s: it still inserts five and leaves '[5' as text.
    EXPECT_EQ(Expand("\\s[5"), "five[5");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"エラー：\\sの「]」が見つかりません|" + FormatProcessingPoint() + "|"});
    EXPECT_EQ(Expand("\\udb[3"), "\\udb[3");
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"エラー：\\?dbの「]」が見つかりません|" + FormatProcessingPoint() + "|"});

    // Each code followed by '1 x' lacks its ']'; the second item is the name its one report uses,
    // for example \v? for \v1[ and \v9[ and \i for \iS[.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\v[", "\\v["},   {"\\v1[", "\\v?"},     {"\\v9[", "\\v?"},     {"\\s[", "\\s"},
        {"\\self[", "\\self"}, {"\\cself[", "\\cself"}, {"\\sys[", "\\sys"}, {"\\sysS[", "\\sysS"},
        {"\\udb[", "\\?db"}, {"\\cdb[", "\\?db"},  {"\\sdb[", "\\?db"},   {"\\c[", "\\c"},
        {"\\font[", "\\font"}, {"\\f[", "\\f"},     {"\\m[", "\\m"},       {"\\-[", "\\-"},
        {"\\sp[", "\\sp"},   {"\\space[", "\\space"}, {"\\i[", "\\i"},     {"\\iS[", "\\i"},
        {"\\mx[", "\\mx"},   {"\\my[", "\\my"},    {"\\ax[", "\\ax"},     {"\\ay[", "\\ay"},
        {"\\wE[", "\\wE["},  {"\\cE[", "\\cE["},   {"\\cS[", "\\cS["},    {"\\isize[", "\\isize["},
        {"\\bx[", "\\bx["},  {"\\f+[", "\\f+["},   {"\\pic[", "\\pic["},
    };
    for (const auto& [code, name] : cases) {
        Expand(code + "1 x");
        const auto reports = TakeReports();
        const std::vector<std::string> expected{"エラー：" + name + "の「]」が見つかりません|" + FormatProcessingPoint() + "|"};
        EXPECT_EQ(reports, expected) << code;
    }
}

TEST_F(TextCodesTest, NumberChecksOfFormatCodes)
{
    // 12000 is clamped to 9999, whose digits 2, 28, 15 give 2*4096 + 28*64 + 15, and the report
    // shows the number asked for.
    EXPECT_EQ(Hex(Expand("\\c[12000]")), Hex(Bytes({1, 6, 2, 0x10, 0x2A, 0x1D, 1})));
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"エラー：\\cの[]内は9999以下までしか受け付けません|指定色 > 12000|" + FormatProcessingPoint()});
    // The same \-[150] marker is written either way; only TestPlay 1 adds the range report, and
    // TestPlay is set back to 0 afterwards.
    TestPlay = 0;
    EXPECT_EQ(Hex(Expand("\\-[150]")), Hex(Bytes({1, 3, 7, 0xDC})));
    EXPECT_EQ(TakeReports().size(), 0u);
    TestPlay = 1;
    EXPECT_EQ(Hex(Expand("\\-[150]")), Hex(Bytes({1, 3, 7, 0xDC})));
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"エラー：\\-の数値が-100～100の範囲を超えています|150|" + FormatProcessingPoint()});
    TestPlay = 0;
}

TEST_F(TextCodesTest, ValueLineAndPrefix)
{
    struct Case {
        std::string text;
        std::string expected;
        int32_t stored;
        size_t reports;
    };
    // A leading @ line is stored in the slot \sys[0] reads and is removed from the text. A number
    // too large for int32 stores 0 with one report. An @ line with no newline leaves empty text
    // and the slot untouched, and so does text without @.
    const std::vector<Case> cases = {
        {"@12\nHello", "Hello", 12, 0},
        {"@1234567890\nHi", "Hi", 0, 1},
        {"@5", "", -1, 0},
        {"Hi", "Hi", -1, 0},
    };
    for (const Case& c : cases) {
        // The slot starts each case at -1, so a -1 afterwards shows no value line was stored.
        Variables.SetVariable(9000000, -1);
        platform::ClearLog();
        // The final true enables the @ line; the two string arguments before it are placed before
        // and after the body, as the last check shows.
        EXPECT_EQ(ExpandTextCodes(c.text, 0, 0, 1, false, false, {}, {}, true), c.expected) << c.text;
        EXPECT_EQ(Variables.GetVariable(9000000), c.stored) << c.text;
        EXPECT_EQ(TakeReports().size(), c.reports) << c.text;
    }
    // The prefix is joined after the value line is taken.
    EXPECT_EQ(ExpandTextCodes("@3\nbody", 0, 0, 1, false, true, "@p", "s", true), "@pbodys");
    EXPECT_EQ(Variables.GetVariable(9000000), 3);
}

// ---- conversions ----

// The conversions as first written: each searches from the start again
// after every replacement. The one-pass forms must give the same text.
std::string LiteralMarkersToEscapeText(std::string text)
{
    for (size_t at; (at = text.find(std::string_view("\x01\x02", 2))) != std::string::npos;) {
        static const std::pair<int, const char*> TABLE[] = {
            {0x01, "\\"},   {0x05, "\\E"},     {0x06, "\\N"},   {0x09, "\\r["},   {0x0B, "\\<"},   {0x0E, "\\."},
            {0x0F, "\\!"},  {0x10, "\\^"},     {0x13, "<L>"},   {0x14, "<C>"},    {0x15, "<R>^"},  {0x17, "\\img["},
            {0x1A, "\\A+"}, {0x1B, "\\A-"},    {0x20, "\\>"},   {0x22, "\\imgS["}, {0x28, "\\sh+"}, {0x29, "\\sh-"},
        };
        // A pair at the very end has no code byte; -1 matches no row and ends the loop.
        const int code = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : -1;
        const auto* row = std::find_if(std::begin(TABLE), std::end(TABLE), [code](const auto& r) { return r.first == code; });
        if (row == std::end(TABLE)) break; // never written by the expansion
        // Three marker bytes become the code's text, and <R> comes back as <R>^, which
        // MarkersToEscapeText must match.
        text.replace(at, 3, row->second);
    }
    // Every 0x01 0x05 marker is six bytes long and is erased whole; markers of other lengths, such
    // as the colour's, stay.
    for (size_t at; (at = text.find(std::string_view("\x01\x05", 2))) != std::string::npos;) text.erase(at, 6);
    return text;
}

std::string LiteralRestoreBackslashes(std::string text)
{
    // Replaces each three-byte backslash marker with one backslash, searching from the start every
    // time.
    for (size_t at; (at = text.find(BACKSLASH_MARKER)) != std::string::npos;) text.replace(at, 3, "\\");
    return text;
}

TEST_F(TextCodesTest, OnePassConversionsMatchTheSearchingLoops)
{
    // Each number code gets a value in -10000..19999 so clamping, reports and multi-digit markers
    // all occur.
    const char* codes[] = {"\\c[", "\\font[", "\\f[", "\\m[", "\\-[", "\\sp[", "\\space[", "\\i[", "\\mx[",
                           "\\my[", "\\ax[", "\\ay[", "\\iS[", "\\cE[", "\\wE[", "\\cS[", "\\isize[", "\\bx[",
                           "\\f+[", "\\v[", "\\s["};
    // Stray ']', ':' and '@' pieces let random joins build odd text around the codes.
    const char* plain[] = {"\\E", "\\N", "\\>", "\\<", "\\.", "\\!", "\\^", "<L>", "<C>", "<R>", "\\A+",
                           "\\A-", "\\sh+", "\\sh-", "\\\\", "\\r[漢,かん]", "\\img[a.png]", "\\imgS[b]",
                           "\\x", "\r", "word ", "漢字", "]", ":", "@"};
    // A fixed seed makes the 10000 rounds identical on every run, so a failure can be replayed
    // from its printed text.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // Taking the bits above the lowest eight avoids the short cycles of the generator's low
        // bits.
        return (seed >> 8) % below;
    };
    ExeFolder = "/proc/zorv-test-no-folder/"; // the font and colour reports need no log file here
    for (int round = 0; round < 10000; ++round) {
        std::string text;
        const uint32_t pieces = 1 + next(12);
        for (uint32_t k = 0; k < pieces; ++k) {
            if (next(2) == 0) {
                text += codes[next(std::size(codes))];
                text += std::to_string(static_cast<int32_t>(next(30000)) - 10000) + "]";
            } else {
                text += plain[next(std::size(plain))];
            }
        }
        // About one round in four expands in values-only mode, so format codes also reach the
        // conversions as text.
        const std::string expanded = ExpandTextCodes(text, 0, 0, 1, next(4) == 0);
        ASSERT_EQ(Hex(MarkersToEscapeText(expanded)), Hex(LiteralMarkersToEscapeText(expanded))) << text;
        ASSERT_EQ(Hex(RestoreBackslashes(expanded)), Hex(LiteralRestoreBackslashes(expanded))) << text;
        platform::ClearLog();
    }
}

TEST_F(TextCodesTest, UpgradeOfOldMarkers)
{
    EXPECT_EQ(UpgradeTextMarkers("plain"), "plain");
    // An old marker without a length byte gains one: 0x01, code, digits becomes 0x01, 6, code,
    // digits, with the trailing 0x01 kept.
    EXPECT_EQ(Hex(UpgradeTextMarkers(Bytes({1, 2, 0x0E, 0x0E, 0x11, 1}))), Hex(Bytes({1, 6, 2, 0x0E, 0x0E, 0x11, 1})));
    // The old 0x1F code becomes the backslash marker, and the text after it is kept.
    EXPECT_EQ(Hex(UpgradeTextMarkers(Bytes({1, 0x1F}) + "abc")), Hex(Bytes({1, 2, 1}) + "abc"));
    // A 0x01 followed by 8, or a 0x01 at the very end, is left as it is.
    EXPECT_EQ(Hex(UpgradeTextMarkers(Bytes({1, 8}))), Hex(Bytes({1, 8})));
    EXPECT_EQ(Hex(UpgradeTextMarkers(Bytes({'a', 1}))), Hex(Bytes({'a', 1})));
    // Each old simple marker gets length 2, and the plain byte between them stays.
    EXPECT_EQ(Hex(UpgradeTextMarkers(Bytes({1, 5, 'x', 1, 0x15}))), Hex(Bytes({1, 2, 5, 'x', 1, 2, 0x15})));
}

TEST_F(TextCodesTest, MarkersBackToEscapeText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\E<R>", "\\E<R>^"},
        {"\\\\", "\\"},
        {"\\f[24]", ""},
        {"a\\N\\r[x,y]\\img[p]\\imgS[q]\\<\\>\\.\\!\\^<L><C>\\A+\\A-\\sh+\\sh-b",
         "a\\N\\r[x,y]\\img[p]\\imgS[q]\\<\\>\\.\\!\\^<L><C>\\A+\\A-\\sh+\\sh-b"},
        {"\\m[3]\\i[2]\\mx[1]\\my[1]\\ax[1]\\ay[1]\\iS[1]\\cE[1]\\wE[1]\\cS[1]\\isize[1]\\bx[1]\\f+[1]x", "x"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(MarkersToEscapeText(Expand(text)), expected) << text;
    }
    // Colour, font, \-, \space and \sp markers survive the conversion byte for byte.
    for (const char* kept : {"\\c[3]", "\\font[1]", "\\-[3]", "\\space[2]", "\\sp[5]"}) {
        EXPECT_EQ(Hex(MarkersToEscapeText(Expand(kept))), Hex(Expand(kept))) << kept;
    }
    // A simple marker of no known code stays; a cut marker is copied as is.
    EXPECT_EQ(Hex(MarkersToEscapeText(Bytes({1, 2, 0x30, 'a'}))), Hex(Bytes({1, 2, 0x30, 'a'})));
    EXPECT_EQ(Hex(MarkersToEscapeText(Bytes({'a', 1, 5, 3}))), Hex(Bytes({'a', 1, 5, 3})));
}

TEST_F(TextCodesTest, RestoreBackslashesTouchesOnlyBackslashMarkers)
{
    // The marker becomes one backslash, and the 'a' after it is not read as a code.
    EXPECT_EQ(RestoreBackslashes(Bytes({1, 2, 1}) + "a"), "\\a");
    EXPECT_EQ(Hex(RestoreBackslashes(Bytes({1, 2, 5}))), Hex(Bytes({1, 2, 5})));
    EXPECT_EQ(RestoreBackslashes("plain"), "plain");
    // The 0x01 that ends a colour marker is not the start of another.
    const std::string colour = Bytes({1, 6, 2, 0x0E, 0x0E, 0x11, 1});
    // Stepping over the colour marker by its length keeps its last byte from pairing with the
    // following 2, 1.
    EXPECT_EQ(Hex(RestoreBackslashes(colour + Bytes({2, 1}))), Hex(colour + Bytes({2, 1})));
}

} // namespace
