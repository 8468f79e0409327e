// The CSV form of a database type: the export a script writes and the
// import (with its counting pass) that reads such a file back.
#include "data/database.h"

#include "core/error_message.h"
#include "data/database_index.h"
#include "files/data_file.h"
#include "files/encoding.h"
#include "platform/file_replace.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"

#include <algorithm>

using database_index::Has;
using database_index::Index;

namespace {

std::string Decimal(int32_t value) { return std::to_string(value); }



// Where the import stands in a line.
enum class FieldState {
    BetweenFields,
    Quoted,    // inside a field that opened with a double quote
    Unquoted,  // inside a field that opened with any other byte
    AfterQuote // the quoted field has closed; bytes up to the comma drop
};

} // namespace

// Wraps like the 32-bit conversion it stands for.
int32_t ParseDecimal(std::string_view field)
{
    // Skips leading spaces and the bytes tab to carriage return, then one optional sign. Digits
    // then build up in unsigned 32-bit arithmetic, so overflow wraps modulo 2^32, and reading
    // stops at the first non-digit. A field with no digits gives 0; "4294967295" gives -1.
    size_t k = 0;
    while (k < field.size() && (field[k] == ' ' || (field[k] >= '\t' && field[k] <= '\r'))) ++k;
    bool negative = false;
    if (k < field.size() && (field[k] == '+' || field[k] == '-')) negative = field[k++] == '-';
    uint32_t value = 0;
    for (; k < field.size() && field[k] >= '0' && field[k] <= '9'; ++k)
        value = value * 10u + static_cast<uint32_t>(field[k] - '0');
    // Negation is done in unsigned arithmetic, so "-2147483648" yields INT32_MIN without signed
    // overflow.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Export and import both call this first. A path that resolves inside the game folder passes; any
// other path shows an error naming it and the processing point, and returns false.
bool CheckScriptPath(const std::string& path)
{
    if (ResolveInGameFolder(path)) return true;
    ShowErrorMessage(GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), path,
                     FormatProcessingPoint());
    return false;
}

// Writes a header line of item names, then one line per row from first to first+n-1, with every
// value followed by a comma and every line ended by CRLF. An unknown type writes nothing, and an n
// of 0 or less writes only the header.
void Database::WriteText(std::string& out, int32_t t, int32_t first, int32_t n) const
{
    if (!Has(typeData, t)) return;
    const auto& codes = typeData[Index(t)].itemCodes;
    // ParseText reads this three-byte marker as "text is UTF-8" and skips it.
    out += "\xEF\xBB\xBF";
    // Each double quote in a string is doubled, so a"b becomes "a""b",
    auto quoted = [&out](const std::string& text) {
        out += '"';
        for (char ch : text) {
            if (ch == '"') out += '"';
            out += ch;
        }
        out += "\",";
    };
    for (size_t i = 0; i < codes.size(); ++i) quoted(GetItemName(t, static_cast<int32_t>(i)));
    out += "\r\n";
    for (int32_t d = first; d < first + n; ++d) {
        for (size_t i = 0; i < codes.size(); ++i) {
            if (IsNumberItemCode(codes[i])) out += Decimal(GetNumber(t, d, static_cast<int32_t>(i))) + ",";
            else if (IsStringItemCode(codes[i])) quoted(GetString(t, d, static_cast<int32_t>(i)));
        }
        out += "\r\n";
    }
}

// Builds the whole text in memory before replacing the file. Returns false on a rejected path, an
// unknown type or a failed write.
bool Database::ExportText(const std::string& path, int32_t t, int32_t first, int32_t n) const
{
    if (!CheckScriptPath(path)) return false;
    if (!Has(typeData, t)) return false;
    std::string text;
    WriteText(text, t, first, n);
    auto resolved = ResolveInGameFolder(path);
    return resolved && platform::ReplaceFileContents(*resolved, text);
}

// With store false nothing is written; the call only counts rows. A rejected path or a missing
// file returns 0, the missing file after an error box.
int32_t Database::ImportText(const std::string& path, int32_t t, int32_t first, int32_t n, bool store)
{
    if (!CheckScriptPath(path)) return 0;
    auto bytes = ReadWholeDataFile(path);
    if (!bytes) {
        ShowErrorMessage(GetSystemMessage("読み込みエラー"), FormatSystemMessage("データファイル %s がありません", path),
                         FormatProcessingPoint());
        return 0;
    }
    std::string text(bytes->begin(), bytes->end());
    return ParseText(text, t, first, n, store);
}

// Out-of-range type, row or item are ignored. A number item lands at index code - NUMBER_ITEM_BASE
// of the row's numbers. A string item is converted from the game code page unless the text is
// UTF-8.
void Database::StoreField(int32_t t, int32_t row, int32_t item, const std::string& field, bool utf8)
{
    if (!Has(typeData, t)) return;
    auto& type = typeData[Index(t)];
    if (!Has(type.itemCodes, item) || !Has(type.rows, row)) return;
    const int32_t code = type.itemCodes[Index(item)];
    if (IsNumberItemCode(code)) {
        auto& numbers = type.rows[Index(row)].numbers;
        if (Has(numbers, code - NUMBER_ITEM_BASE)) numbers[Index(code - NUMBER_ITEM_BASE)] = ParseDecimal(field);
    } else if (IsStringItemCode(code)) {
        SetString(t, row, item, utf8 ? field : DecodeCodePage(field, GameCodePage()));
    }
}

// Text after the first NUL is ignored, and the first line, the header, is skipped; text with no LF
// returns 0. From there a state machine splits fields and rows, storing each field as it closes.
int32_t Database::ParseText(std::string_view text, int32_t t, int32_t first, int32_t n, bool store)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const size_t len = text.size();
    size_t k = 0;
    bool utf8;
    if (len >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8 = true;
        k = 3;
    } else {
        // The NUL cut above lets this C-string check see the whole text.
        utf8 = IsValidUtf8(std::string(text).c_str());
    }
    const size_t lf = text.find('\n', k);
    if (lf == std::string_view::npos) return 0;
    k = lf + 1;

    // row is the database row being filled, and item is the column within the line.
    int32_t row = first, item = 0, rowsDone = 0;
    FieldState state = FieldState::BetweenFields;
    std::string field;
    // The reservation is capped at 1 MiB however large the text.
    field.reserve(std::min<size_t>(2 * len + 100, 1 << 20));
    // Writes the field only in the storing pass, but always clears it.
    auto store_ = [&]() {
        if (store) StoreField(t, row, item, field, utf8);
        field.clear();
    };
    while (k < len) {
        const uint8_t b = static_cast<uint8_t>(text[k]);
        // A 0x01 byte followed by a byte below 0x80 opens a marker text[k+1]+1 bytes long, clipped
        // at the end of text. Bytes 01 03 take 4 bytes, which are copied whole so none of them is
        // read as a quote, comma or newline.
        if (b == 0x01 && k + 1 < len && static_cast<uint8_t>(text[k + 1]) < 0x80) {
            const size_t markerLength = std::min<size_t>(static_cast<uint8_t>(text[k + 1]) + 1u, len - k);
            if (store && state == FieldState::BetweenFields) state = FieldState::Unquoted;
            if (state == FieldState::Quoted || state == FieldState::Unquoted) field.append(text.substr(k, markerLength));
            k += markerLength;
            continue;
        }
        ++k;
        if (b == '"') {
            if (state == FieldState::BetweenFields) {
                state = FieldState::Quoted;
            } else if (state == FieldState::Quoted) {
                // A doubled quote inside a quoted field yields one quote.
                if (k < len && text[k] == '"') {
                    field += '"';
                    ++k;
                } else {
                    // The closing quote stores the field at once; AfterQuote then drops everything
                    // up to the comma.
                    store_();
                    state = FieldState::AfterQuote;
                }
            }
        } else if (b == ',') {
            if (state == FieldState::BetweenFields) {
                // A comma with no field open stores an empty field for this item.
                field.clear();
                store_();
                ++item;
            } else if (state == FieldState::Quoted) {
                field += ',';
            } else if (state == FieldState::Unquoted) {
                store_();
                ++item;
                state = FieldState::BetweenFields;
            } else {
                // The quoted field was already stored at its closing quote.
                ++item;
                state = FieldState::BetweenFields;
            }
        } else if (b == '\n') {
            // A quoted LF becomes CRLF, since every CR byte is dropped.
            if (state == FieldState::Quoted) {
                field += "\r\n";
                continue;
            }
            if (state == FieldState::Unquoted) store_();
            ++row;
            ++rowsDone;
            // Returns as soon as n lines have ended; the remaining text is never read.
            if (rowsDone >= n) return rowsDone;
            item = 0;
            state = FieldState::BetweenFields;
            field.clear();
        } else if (b == '\r') {
            // Put back with the LF inside quotes; dropped elsewhere.
        } else if (store) {
            if (state == FieldState::BetweenFields) state = FieldState::Unquoted;
            if (state == FieldState::Quoted || state == FieldState::Unquoted) field += static_cast<char>(b);
        }
    }
    // A last line without an LF still counts unless nothing in it started a field. With first=5,
    // two full lines and a final "x,y" give row=7 and item=1, so 3.
    return state == FieldState::BetweenFields && item == 0 ? row - first : row - first + 1;
}
