/*
 * Turns the escape codes of script text into what the game shows. ScanTextCodes walks the text
 * once, stepping over existing markers whole and over other bytes a UTF-8 character at a time, and
 * lists the position and id of each code it meets. ExpandTextCodes may first consume a leading
 * "@number" line, then runs passes of scan followed by Expansion::Handle, taking the codes last to
 * first. Handle swaps format codes for markers and value codes for text read from Variables, the
 * databases or the shown pictures. A database name or string read raises Expansion::passLimit to
 * 2, so codes inside the inserted text are expanded by one more pass.
 */
#include "text/text_codes.h"

#include "core/error_message.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "files/escaped_text.h"
#include "messages/system_message.h"
#include "picture/picture_list.h"
#include "platform/code_page.h"
#include "text/markers.h"

#include <algorithm>

namespace {

constexpr int UTF8_CODE_PAGE = 65001;
constexpr char CARRIAGE_RETURN = '\r';

// A named code. `name` is compared byte for byte at a backslash, and `id` is what the scan
// reports. `missingBracket` is the message key reported when no ']' follows; a null key marks the
// codes whose name alone becomes a marker.
struct CodeRow {
    std::string_view name; // up to its '[' or its last character
    int32_t id;
    const char* missingBracket; // catalogue key, null for codes without ']'
};

// Every code that starts with a backslash and a letter or sign. No name is a
// prefix of another, so at most one matches at a position.
constexpr CodeRow CODES[] = {
    {"\\v[", 10, MSGKEY("エラー：\\v[の「]」が見つかりません")},
    {"\\v1[", 11, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v2[", 12, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v3[", 13, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v4[", 14, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v5[", 15, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v6[", 16, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v7[", 17, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v8[", 18, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\v9[", 19, MSGKEY("エラー：\\v?の「]」が見つかりません")},
    {"\\s[", 20, MSGKEY("エラー：\\sの「]」が見つかりません")},
    {"\\self[", 30, MSGKEY("エラー：\\selfの「]」が見つかりません")},
    {"\\cself[", 31, MSGKEY("エラー：\\cselfの「]」が見つかりません")},
    {"\\sys[", 40, MSGKEY("エラー：\\sysの「]」が見つかりません")},
    {"\\sysS[", 41, MSGKEY("エラー：\\sysSの「]」が見つかりません")},
    {"\\udb[", 50, MSGKEY("エラー：\\?dbの「]」が見つかりません")},
    {"\\cdb[", 51, MSGKEY("エラー：\\?dbの「]」が見つかりません")},
    {"\\sdb[", 52, MSGKEY("エラー：\\?dbの「]」が見つかりません")},
    {"\\c[", 101, MSGKEY("エラー：\\cの「]」が見つかりません")},
    {"\\font[", 102, MSGKEY("エラー：\\fontの「]」が見つかりません")},
    {"\\f[", 103, MSGKEY("エラー：\\fの「]」が見つかりません")},
    {"\\m[", 104, MSGKEY("エラー：\\mの「]」が見つかりません")},
    {"\\-[", 107, MSGKEY("エラー：\\-の「]」が見つかりません")},
    {"\\r[", 108, nullptr},
    {"\\sp[", 114, MSGKEY("エラー：\\spの「]」が見つかりません")},
    {"\\space[", 122, MSGKEY("エラー：\\spaceの「]」が見つかりません")},
    {"\\i[", 126, MSGKEY("エラー：\\iの「]」が見つかりません")},
    {"\\img[", 127, nullptr},
    {"\\mx[", 130, MSGKEY("エラー：\\mxの「]」が見つかりません")},
    {"\\my[", 131, MSGKEY("エラー：\\myの「]」が見つかりません")},
    {"\\A+", 132, nullptr},
    {"\\A-", 133, nullptr},
    {"\\ax[", 135, MSGKEY("エラー：\\axの「]」が見つかりません")},
    {"\\ay[", 136, MSGKEY("エラー：\\ayの「]」が見つかりません")},
    {"\\iS[", 137, MSGKEY("エラー：\\iの「]」が見つかりません")},
    {"\\cE[", 141, MSGKEY("エラー：\\cE[の「]」が見つかりません")},
    {"\\imgS[", 142, nullptr},
    {"\\wE[", 143, MSGKEY("エラー：\\wE[の「]」が見つかりません")},
    {"\\cS[", 144, MSGKEY("エラー：\\cS[の「]」が見つかりません")},
    {"\\isize[", 145, MSGKEY("エラー：\\isize[の「]」が見つかりません")},
    {"\\bx[", 146, MSGKEY("エラー：\\bx[の「]」が見つかりません")},
    {"\\f+[", 147, MSGKEY("エラー：\\f+[の「]」が見つかりません")},
    {"\\sh+", 148, nullptr},
    {"\\sh-", 149, nullptr},
    {"\\pic[", 150, MSGKEY("エラー：\\pic[の「]」が見つかりません")},
};

// The one-character format codes, by the character after the backslash.
int32_t OneCharacterCode(char c)
{
    // Returns 0 for every other character. No code id is 0, so callers read 0 as "not a
    // one-character code".
    switch (c) {
    case 'E': return 105;
    case 'N': return 106;
    case '>': return 112;
    case '<': return 113;
    case '.': return 116;
    case '!': return 117;
    case '^': return 120;
    default: return 0;
    }
}

// Codes 10 to 52 are replaced by values. \pic[ (150) is also replaced by a value in Handle but
// lies outside this range, so a valuesOnly scan does not report it.
bool IsValueCode(int32_t id) { return id >= 10 && id <= 52; }

const CodeRow* RowOf(int32_t id)
{
    // Linear search; each id appears once in CODES. Ids that are not in the table, such as the
    // carriage-return and backslash codes, give null.
    for (const CodeRow& row : CODES) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

const CodeRow* MatchAt(std::string_view text, size_t at)
{
    for (const CodeRow& row : CODES) {
        // string_view::compare cuts the compared range at the end of the text, so a name running
        // past the end never compares equal. The size test rules out the same case again.
        if (text.compare(at, row.name.size(), row.name) != 0 || text.size() - at < row.name.size()) continue;
        // \v[ and \pic[ need a byte after their '['.
        if ((row.id == 10 || row.id == 150) && text.size() - at <= row.name.size()) return nullptr;
        return &row;
    }
    return nullptr;
}

// Holds the first character after the backslash of every name in CODES. A backslash followed by
// any other character is reported as a lone backslash.
bool StartsCodeFamily(char d) { return std::string_view("-Aabcfimprsuvw").find(d) != std::string_view::npos; }

// The same six bytes that isspace accepts in the C locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal number from `at`: blanks, a sign, digits up to the first other
// byte. Digits accumulate in 32 bits and wrap, as does the platform whose
// scripts rely on it, rather than overflow.
int32_t ReadNumber(std::string_view text, size_t at)
{
    while (at < text.size() && IsBlank(text[at])) ++at;
    // Example: " -12]" skips the blank, takes the sign and 12, and stops at ']', giving -12. A
    // field with no digits gives 0, and "4294967297" wraps to 1.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    uint32_t v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') v = v * 10u + static_cast<uint32_t>(text[at++] - '0');
    // 0u - v negates modulo 2^32, so "-2147483648" comes out as the int32 minimum without a signed
    // overflow.
    return static_cast<int32_t>(negative ? 0u - v : v);
}

// Two's-complement arithmetic for the reference numbers, which scripts may
// push past the int32 range.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The first `wanted` byte at or after `from` that is not inside a marker:
// the argument bytes of markers already in the text may equal ']' or ':'.
size_t FindOutsideMarkers(std::string_view text, size_t from, char wanted)
{
    // The scan may start on a marker byte. MarkerStep jumps over each marker whole, so bytes
    // inside a marker never match; the result is npos when `wanted` does not occur outside
    // markers.
    size_t i = from;
    while (i < text.size()) {
        if (text[i] == TEXT_MARKER) {
            i = MarkerStep(text, i);
            continue;
        }
        if (text[i] == wanted) return i;
        ++i;
    }
    return std::string_view::npos;
}

void ReportMissingBracket(const CodeRow& row)
{
    ShowErrorMessage(GetSystemMessage(row.missingBracket), FormatProcessingPoint(), "");
}

Database& DatabaseOf(int32_t id)
{
    // Id 52 (\sdb[) and any other id fall to the system database.
    if (id == 50) return UserDatabase;
    if (id == 51) return ChangeableDatabase;
    return SystemDatabase;
}

int32_t DatabaseBase(int32_t id)
{
    if (id == 50) return 1000000000;
    if (id == 51) return 1100000000;
    return 1300000000;
}

// One expansion run over `text`, which it edits in place. ExpandTextCodes rereads passLimit after
// every pass, so raising it during the first pass adds a second pass, and there are never more
// than two.
struct Expansion {
    std::string& text;
    int32_t mapEventId, commonEventId, mapId;
    int passLimit = 1;

    void Replace(size_t at, size_t count, std::string_view with) { text.replace(at, count, with); }

    // A database code: returns after replacing it, or leaves it as written.
    void ExpandDatabase(size_t at, const CodeRow& row)
    {
        const size_t open = at + row.name.size();
        const size_t colon1 = FindOutsideMarkers(text, at, ':');
        const size_t colon2 = colon1 == std::string::npos ? colon1 : FindOutsideMarkers(text, colon1 + 1, ':');
        const size_t last = colon2 != std::string::npos ? colon2 + 1 : colon1 != std::string::npos ? colon1 + 1 : open;
        const size_t close = FindOutsideMarkers(text, last, ']');
        // Without a ']', the error is reported and the code stays in the text as written.
        if (close == std::string::npos) {
            ShowErrorMessage(GetSystemMessage(row.missingBracket), FormatProcessingPoint(), "");
            return;
        }
        // ReadNumber stops at the first non-digit, so t is read up to its ':' or ']'. Each later
        // field is read the same way, starting after its colon.
        const int32_t t = ReadNumber(text, open);
        std::string value;
        if (colon1 == std::string::npos) {
            value = DatabaseOf(row.id).GetTypeName(t);
        } else if (colon2 == std::string::npos) {
            value = DatabaseOf(row.id).GetDataName(t, ReadNumber(text, colon1 + 1));
            // A data name may itself contain codes; the second pass expands them.
            passLimit = 2;
        } else {
            const int32_t d = ReadNumber(text, colon1 + 1);
            const int32_t item = ReadNumber(text, colon2 + 1);
            // For \cdb[2:3:4] this is Wrap(1100000000 + 2000000 + 300 + 4) = 1102000304.
            const int32_t reference = Wrap(int64_t{DatabaseBase(row.id)} + int64_t{t} * 1000000 + int64_t{d} * 100 + item);
            value = Variables.GetStringVariable(reference);
            // When the string read gives "<<ERROR>>", the same reference is read as a number. Only
            // a string result triggers the second pass.
            if (value != "<<ERROR>>") {
                passLimit = 2;
            } else {
                value = std::to_string(Variables.GetVariable(reference));
            }
        }
        // The whole code, from the backslash through its ']', is replaced.
        Replace(at, close + 1 - at, value);
    }

    std::string ValueOf(int32_t id, int32_t n, size_t at)
    {
        // Each value code maps to a variable reference by a fixed base. \v[7] reads 2000007, \s[7]
        // reads string 3000007, \sys[7] reads 9000007 and \sysS[7] reads string 9900007; sums past
        // the int32 range wrap.
        switch (id) {
        case 10: return std::to_string(Variables.GetVariable(Wrap(int64_t{2000000} + n)));
        case 20: return Variables.GetStringVariable(Wrap(int64_t{3000000} + n));
        case 30:
            // A common event started on its own has no map event: the read
            // would name a plain number below the self variables.
            if (mapEventId < 0 && n >= 0 && n <= 9) return "0";
            Variables.mapOverride = mapId;
            // Map event 5 with n = 3 reads 1000000 + 50 + 3 = 1000053.
            return std::to_string(Variables.GetVariable(Wrap(int64_t{1000000} + int64_t{mapEventId} * 10 + n)));
        case 31: {
            // Common event 12 with n = 6 gives 15000000 + 1200 + 6 = 15001206, read as a string
            // because 6 lies in 5 to 9.
            const int32_t reference = Wrap(int64_t{15000000} + int64_t{commonEventId} * 100 + n);
            if (n >= 5 && n <= 9) return Variables.GetStringVariable(reference);
            return std::to_string(Variables.GetVariable(reference));
        }
        case 40: return std::to_string(Variables.GetVariable(Wrap(int64_t{9000000} + n)));
        case 41: return Variables.GetStringVariable(Wrap(int64_t{9900000} + n));
        case 150: {
            const Game_ScreenPicture* picture = FindShownPicture(n);
            // "<<NotFound>>" is inserted when no shown picture has that number. A string picture
            // gives its marked-up source text; any other picture gives its file name.
            if (!picture) return "<<NotFound>>";
            return picture->isStringPicture ? picture->textBox.sourceText : picture->fileName;
        }
        default:
            if (id >= 11 && id <= 19) {
                // The digit after "\v" chooses the block: \v3[7] reads 2000000 + 3 * 100000 + 7 =
                // 2300007.
                const int32_t d = static_cast<unsigned char>(text[at + 2]) - '0';
                return std::to_string(Variables.GetVariable(Wrap(int64_t{2000000} + int64_t{d} * 100000 + n)));
            }
            return {};
        }
    }

    void CheckFormatNumber(int32_t id, int32_t n)
    {
        // Each check only reports. The number still goes into the marker unchanged, and the range
        // of \- is checked only during test play.
        if (id == 101 && n > 9999) {
            ShowErrorMessage(GetSystemMessage("エラー：\\cの[]内は9999以下までしか受け付けません"),
                             FormatSystemMessage("指定色 > %d", n), FormatProcessingPoint());
        } else if (id == 102 && (n < 0 || n > 3)) {
            ShowErrorMessage(GetSystemMessage("エラー：\\fontの[ ]内の値が0～3の範囲を超えています"), "", "");
        } else if (id == 107 && TestPlay && (n > 100 || n < -100)) {
            ShowErrorMessage(GetSystemMessage("エラー：\\-の数値が-100～100の範囲を超えています"), std::to_string(n),
                             FormatProcessingPoint());
        }
    }

    void Handle(size_t at, int32_t id)
    {
        // Each branch replaces only the bytes the scan matched at `at`: a carriage return, one or
        // two backslashes, the three bytes of "<L>", "<C>" or "<R>", or a code name with its
        // argument.
        if (id == CODE_CARRIAGE_RETURN) {
            text.erase(at, 1);
            return;
        }
        if (id == CODE_DOUBLE_BACKSLASH || id == CODE_LONE_BACKSLASH) {
            Replace(at, id == CODE_DOUBLE_BACKSLASH ? 2 : 1, BACKSLASH_MARKER);
            return;
        }
        if (id >= 123 && id <= 125) {
            Replace(at, 3, MakeCodeMarker(id, 0));
            return;
        }
        // The byte after the backslash picks the one-character code. When it gives the reported
        // id, those two bytes become the marker.
        const int32_t single = at + 1 < text.size() ? OneCharacterCode(text[at + 1]) : 0;
        if (single == id) {
            Replace(at, 2, MakeCodeMarker(id, 0));
            return;
        }
        const CodeRow* row = RowOf(id);
        if (!row) return;
        // For these names the argument and any ']' after the name stay in the text behind the
        // marker.
        if (!row->missingBracket) {
            // \r[, \img[, \imgS[, \A+, \A-, \sh+, \sh-: only the name becomes
            // the marker.
            Replace(at, row->name.size(), MakeCodeMarker(id, 0));
            return;
        }
        if (id >= 50 && id <= 52) {
            ExpandDatabase(at, *row);
            return;
        }
        // The search starts at the backslash. With no ']', the error is reported and `close` is
        // set so that only the backslash and the next byte are replaced: "\c[5" becomes the colour
        // marker for 5 followed by "[5".
        size_t close = FindOutsideMarkers(text, at, ']');
        if (close == std::string::npos) {
            ReportMissingBracket(*row);
            close = at + 1;
        }
        const int32_t n = ReadNumber(text, at + row->name.size());
        std::string with;
        // Value codes and \pic[ become their value text; every other code becomes a marker
        // carrying its number.
        if (IsValueCode(id) || id == CODE_PICTURE) {
            with = ValueOf(id, n, at);
        } else {
            CheckFormatNumber(id, n);
            with = MakeCodeMarker(id, n);
        }
        Replace(at, close + 1 - at, with);
    }
};

} // namespace

TextCodes ScanTextCodes(std::string_view text, bool valuesOnly)
{
    TextCodes found;
    auto report = [&](size_t at, int32_t id) {
        found.positions.push_back(static_cast<int32_t>(at));
        found.ids.push_back(id);
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Markers already in the text, including those made by an earlier pass, are stepped over
        // whole, so their bytes are never read as codes again.
        if (c == TEXT_MARKER) {
            i = MarkerStep(text, i);
            continue;
        }
        // Reported so that Handle removes it; a valuesOnly scan leaves carriage returns alone.
        if (c == CARRIAGE_RETURN) {
            if (!valuesOnly) report(i, CODE_CARRIAGE_RETURN);
            ++i;
            continue;
        }
        if (c == '<') {
            // "<L>", "<C>" and "<R>" are reported as 123, 124 and 125; any other '<' is a plain
            // byte.
            if (i + 2 < text.size() && text[i + 2] == '>' &&
                (text[i + 1] == 'L' || text[i + 1] == 'C' || text[i + 1] == 'R')) {
                if (!valuesOnly) report(i, text[i + 1] == 'L' ? 123 : text[i + 1] == 'C' ? 124 : 125);
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        if (c == '\\') {
            const char d = i + 1 < text.size() ? text[i + 1] : '\0';
            // A doubled backslash is consumed whole. Two backslashes followed by v[1] therefore
            // give one backslash code and leave "v[1]" as plain text.
            if (d == '\\') {
                if (!valuesOnly) report(i, CODE_DOUBLE_BACKSLASH);
                i += 2;
                continue;
            }
            if (const int32_t single = OneCharacterCode(d)) {
                if (!valuesOnly) report(i, single);
            } else if (StartsCodeFamily(d)) {
                // A family letter with no matching name, as in "\abc", reports nothing, and the
                // backslash stays as it is.
                if (const CodeRow* row = MatchAt(text, i)) {
                    if (IsValueCode(row->id) || !valuesOnly) report(i, row->id);
                }
            } else if (!valuesOnly) {
                report(i, CODE_LONE_BACKSLASH);
            }
            // Only one byte is passed after a code, so a code nested in another's brackets is
            // found too. In \v[\v[1]] both codes are reported; the inner one is handled first, and
            // its value becomes the outer one's number.
            ++i;
            continue;
        }
        // Other bytes are passed a whole character at a time, read as UTF-8.
        i += static_cast<size_t>(platform::GetCharByteCount(text.data() + i, text.size() - i, UTF8_CODE_PAGE));
    }
    return found;
}

std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId,
                            bool valuesOnly, bool addPrefixSuffix, const std::string& prefix,
                            const std::string& suffix, bool readValueLine)
{
    // A first line "@12" ending in a line feed stores 12 in reference 9000000, the one \sys[0]
    // reads, and is removed along with its line feed. An "@" with no line feed clears the whole
    // text.
    if (readValueLine && !text.empty() && text[0] == '@') {
        const size_t lineFeed = text.find('\n');
        if (lineFeed == std::string::npos) {
            text.clear();
        } else {
            int32_t value = 0;
            // More than nine characters between '@' and the line feed are reported, and 0 is
            // stored.
            if (lineFeed - 1 > 9) {
                ShowErrorMessage(GetSystemMessage("＠後に数字だけでなく、文字が入っている可能性があります"), "", "");
            } else {
                value = ReadNumber(std::string_view(text).substr(1, lineFeed - 1), 0);
            }
            Variables.SetVariable(9000000, value);
            text.erase(0, lineFeed + 1);
        }
    }
    // Prefix and suffix are joined before the scan, so codes inside them are expanded too.
    if (addPrefixSuffix) text = prefix + text + suffix;

    Expansion expansion{text, mapEventId, commonEventId, mapId};
    for (int pass = 0; pass < expansion.passLimit; ++pass) {
        const TextCodes codes = ScanTextCodes(text, valuesOnly);
        // Last to first: a replacement changes only bytes at and after its own position, so the
        // positions still to handle stay valid.
        for (size_t k = codes.positions.size(); k-- > 0;) {
            expansion.Handle(static_cast<size_t>(codes.positions[k]), codes.ids[k]);
        }
    }
    return text;
}
