/*
 * Turns a format code id and its number into marker bytes, and reads the number back out of such
 * bytes; one table of rows drives both. MakeCodeMarker finds the row by code id and lets ValueOf
 * clamp and offset the number. It then writes the head, the argument digits and an optional
 * closing 0x01, and sets the length byte last. ReadMarkerNumber finds the row by marker code
 * instead, decodes the same digits and undoes the offset.
 */
#include "text/markers.h"

#include "core/startup.h"

#include <algorithm>

namespace {

// How many argument bytes follow the code: one raw byte, or two or three base-64 digits.
enum class Argument { NONE, ONE_BYTE, TWO_DIGITS, THREE_DIGITS };

struct MarkerRow {
    int32_t codeId;
    uint8_t code;
    Argument argument;
    int32_t low, high; // clamp of the number after the offset
    int32_t offset;    // added to the number before clamping (one byte: after)
    bool trailingOne;  // a final argument byte 0x01
};

// A high of -1 makes ValueOf use DrawScreenWidth instead; no other row has -1 as its high.
constexpr int32_t SCREEN_WIDTH = -1; // \m['s upper bound is read at run time

// Ids 1 and 2 share code 0x01; ReadMarkerNumber skips them by asking for an id above 100, so every
// other code maps back to exactly one row.
constexpr MarkerRow ROWS[] = {
    {1, 0x01, Argument::NONE, 0, 0, 0, false},
    {2, 0x01, Argument::NONE, 0, 0, 0, false},
    {101, 0x02, Argument::THREE_DIGITS, 0, 9999, 0, true},
    // n + 14 as one byte. n is kept to -12 ... 241 so that the byte is never
    // 0x00 (which would cut the text when it is stored or copied) nor a stray
    // 0x01; the layout reads any slot outside 0-3 as 0-3 anyway.
    {102, 0x11, Argument::ONE_BYTE, -12, 241, 14, true},
    {103, 0x03, Argument::TWO_DIGITS, 2, 999, 0, true},
    {104, 0x04, Argument::TWO_DIGITS, 1, SCREEN_WIDTH, 0, true},
    {105, 0x05, Argument::NONE, 0, 0, 0, false},
    {106, 0x06, Argument::NONE, 0, 0, 0, false},
    {107, 0x07, Argument::ONE_BYTE, -100, 100, 120, false},
    {108, 0x09, Argument::NONE, 0, 0, 0, false},
    {112, 0x20, Argument::NONE, 0, 0, 0, false},
    {113, 0x0B, Argument::NONE, 0, 0, 0, false},
    {114, 0x0C, Argument::THREE_DIGITS, 0, 65535, 0, true}, // see SpeedValue
    {116, 0x0E, Argument::NONE, 0, 0, 0, false},
    {117, 0x0F, Argument::NONE, 0, 0, 0, false},
    {120, 0x10, Argument::NONE, 0, 0, 0, false},
    {122, 0x12, Argument::TWO_DIGITS, 0, 2000, 1000, false},
    {123, 0x13, Argument::NONE, 0, 0, 0, false},
    {124, 0x14, Argument::NONE, 0, 0, 0, false},
    {125, 0x15, Argument::NONE, 0, 0, 0, false},
    {126, 0x16, Argument::THREE_DIGITS, 0, 9999, 0, false},
    {127, 0x17, Argument::NONE, 0, 0, 0, false},
    {130, 0x18, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {131, 0x19, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {132, 0x1A, Argument::NONE, 0, 0, 0, false},
    {133, 0x1B, Argument::NONE, 0, 0, 0, false},
    {135, 0x1D, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {136, 0x1E, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {137, 0x1F, Argument::THREE_DIGITS, 0, 9999, 0, false},
    {141, 0x21, Argument::THREE_DIGITS, 0, 10000, 1, false}, // (n clamped to -1 ... 9999) + 1
    {142, 0x22, Argument::NONE, 0, 0, 0, false},
    {143, 0x23, Argument::TWO_DIGITS, 1, 5, 0, true},
    {144, 0x24, Argument::THREE_DIGITS, 0, 10000, 1, false},
    {145, 0x25, Argument::THREE_DIGITS, 0, 999, 0, false},
    {146, 0x26, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {147, 0x27, Argument::TWO_DIGITS, 0, 10000, 5000, true},
    {148, 0x28, Argument::NONE, 0, 0, 0, false},
    {149, 0x29, Argument::NONE, 0, 0, 0, false},
};

const MarkerRow* RowOf(int32_t codeId)
{
    for (const MarkerRow& row : ROWS) {
        if (row.codeId == codeId) return &row;
    }
    return nullptr;
}

constexpr int DIGIT_OFFSET = 14;

// A digit 0-63 becomes byte 14-77, never 0x00 or 0x01.
char Digit(int64_t v) { return static_cast<char>(v + DIGIT_OFFSET); }

// The offset is added in 64 bits: the number may be any int32.
int64_t Clamp(int64_t v, int64_t low, int64_t high) { return std::clamp(v, low, std::max(low, high)); }

// One-byte rows clamp then add the offset, digit rows add the offset then clamp. For example, code
// 122 with n = -3 gives -3 + 1000 = 997.
int64_t ValueOf(const MarkerRow& row, int32_t n)
{
    // Speed: zero or less means 65535, anything else is capped at 60000.
    if (row.codeId == 114) return n <= 0 ? 65535 : std::min<int64_t>(n, 60000);
    if (row.codeId == 141 || row.codeId == 144) return Clamp(n, -1, 9999) + 1;
    // When DrawScreenWidth is below the row's low of 1, the std::max in Clamp still gives a margin
    // of 1.
    const int64_t high = row.high == SCREEN_WIDTH ? DrawScreenWidth : row.high;
    if (row.argument == Argument::ONE_BYTE) return Clamp(n, row.low, high) + row.offset;
    return Clamp(int64_t{n} + row.offset, row.low, high);
}

} // namespace

int32_t MarkerCodeOf(int32_t codeId)
{
    const MarkerRow* row = RowOf(codeId);
    return row ? row->code : -1;
}

std::string MakeCodeMarker(int32_t codeId, int32_t n)
{
    const MarkerRow* row = RowOf(codeId);
    if (!row) return {};
    // The length byte is 0 for now and is set once all bytes are in.
    std::string out{TEXT_MARKER, '\0', static_cast<char>(row->code)};
    const int64_t v = ValueOf(*row, n);
    switch (row->argument) {
    case Argument::NONE: break;
    case Argument::ONE_BYTE: out += static_cast<char>(v); break;
    // Font size 24 gives digits 0 and 24, so bytes 14 and 38.
    case Argument::TWO_DIGITS:
        out += Digit(v / 64);
        out += Digit(v % 64);
        break;
    case Argument::THREE_DIGITS:
        out += Digit(v / 4096);
        out += Digit(v % 4096 / 64);
        out += Digit(v % 64);
        break;
    }
    if (row->trailingOne) out += TEXT_MARKER;
    // Counts every byte after the first, the trailing 0x01 included: font size 24 gives six bytes
    // and length 5.
    out[1] = static_cast<char>(out.size() - 1);
    return out;
}

int32_t ReadMarkerNumber(std::string_view marker)
{
    if (marker.size() < 3) return 0;
    const unsigned length = static_cast<unsigned char>(marker[1]);
    const unsigned code = static_cast<unsigned char>(marker[2]);
    const MarkerRow* row = nullptr;
    for (const MarkerRow& r : ROWS) {
        if (r.code == code && r.codeId > 100) {
            row = &r;
            break;
        }
    }
    if (!row || row->argument == Argument::NONE) return 0;
    const size_t digits = row->argument == Argument::ONE_BYTE ? 1 : row->argument == Argument::TWO_DIGITS ? 2 : 3;
    // A two-digit marker needs length 4 or more and at least five bytes, so a cut-off marker reads
    // as 0 instead of reading past its end.
    if (length < 2 + digits || marker.size() < 3 + digits) return 0;
    int64_t v = 0;
    for (size_t k = 0; k < digits; ++k) {
        const int64_t byte = static_cast<unsigned char>(marker[3 + k]);
        // A one-byte argument is taken raw, since its offset is removed below; digits are base 64
        // less 14. A font byte of 16 reads back as 16 - 14 = 2.
        v = row->argument == Argument::ONE_BYTE ? byte : v * 64 + (byte - DIGIT_OFFSET);
    }
    if (row->codeId == 114) return static_cast<int32_t>(v);
    return static_cast<int32_t>(v - row->offset);
}
