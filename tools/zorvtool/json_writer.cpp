/*
 * Holds the storage behind the dump registries and the JSON writer. The registries are
 * function-local statics, so registrars in other files can add to them during static start-up in
 * any initialisation order. The writer appends to one string. first_ holds one entry for each open
 * object or array, telling whether it is still empty, and afterKey_ makes the value after a key
 * skip its comma. Begin and End calls must balance.
 */
#include "tools/zorvtool/dump_kinds.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorvtool {
namespace {

// Rejects overlong forms (lead bytes C0 and C1, 3-byte values below 0x800, 4-byte values below
// 0x10000), values above 0x10FFFF and surrogates. Example: C3 A9 has n = 2 and lead bits 0xC3 &
// 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which passes.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            uint8_t d = static_cast<uint8_t>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

} // namespace

std::vector<DumpKind>& DumpKinds()
{
    static std::vector<DumpKind> kinds;
    return kinds;
}

std::string& DumpGameFolder()
{
    static std::string folder;
    return folder;
}

int& DumpSaveVersion()
{
    static int version = 138;
    return version;
}

void JsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void JsonWriter::BeginObject()
{
    BeforeValue();
    out_ += '{';
    first_.push_back(true);
}

void JsonWriter::EndObject()
{
    first_.pop_back();
    out_ += '}';
}

void JsonWriter::BeginArray()
{
    BeforeValue();
    out_ += '[';
    first_.push_back(true);
}

void JsonWriter::EndArray()
{
    first_.pop_back();
    out_ += ']';
}

void JsonWriter::Key(std::string_view key)
{
    BeforeValue();
    WriteQuoted(key);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::Int(int64_t value)
{
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, ec == std::errc() ? end : buffer);
}

// Invalid text prints as an object holding upper-case hex with two digits per byte, so byte 0x82
// becomes "82". The hex string is ASCII, so the inner Text call does not recurse a second time.
void JsonWriter::Text(std::string_view text)
{
    if (!IsValidUtf8(text)) {
        BeginObject();
        Key("bytes");
        std::string hex;
        char digits[3];
        for (unsigned char c : text) {
            std::snprintf(digits, sizeof digits, "%02X", c);
            hex += digits;
        }
        Text(hex);
        EndObject();
        return;
    }
    BeforeValue();
    WriteQuoted(text);
}

void JsonWriter::WriteQuoted(std::string_view text)
{
    out_ += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", c);
                out_ += esc;
            } else {
                out_ += static_cast<char>(c);
            }
        }
    }
    out_ += '"';
}

void JsonWriter::TextArray(const std::vector<std::string>& values)
{
    BeginArray();
    for (const auto& v : values) Text(v);
    EndArray();
}

} // namespace zorvtool
