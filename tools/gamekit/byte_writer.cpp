/*
 * Appends little-endian integers and data-file strings to a public byte vector, with PutI32At to
 * patch a length or offset written earlier once it is known; Str sends text through
 * EncodeForCodePage unless the writer is in UTF-8 mode.
 */
#include "tools/gamekit/byte_writer.h"

#include <cerrno>
#include <iconv.h>

namespace gamekit {

ByteWriter& ByteWriter::U8(int value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    return *this;
}

ByteWriter& ByteWriter::I16(int value)
{
    U8(value & 0xFF);
    return U8((value >> 8) & 0xFF);
}

ByteWriter& ByteWriter::I32(int64_t value)
{
    // Only the low 32 bits are kept, so -1 writes FF FF FF FF.
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) U8(static_cast<int>((v >> (8 * i)) & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::Raw(std::string_view data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(const std::vector<uint8_t>& data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

ByteWriter& ByteWriter::RawStr(std::string_view bytesText)
{
    // The length counts the NUL: "abc" gives 04 00 00 00, the three bytes, then 00.
    I32(static_cast<int64_t>(bytesText.size()) + 1);
    Raw(bytesText);
    return U8(0);
}

ByteWriter& ByteWriter::Str(std::string_view utf8Text)
{
    if (utf8_) return RawStr(utf8Text);
    return RawStr(EncodeForCodePage(utf8Text, codePage_));
}

void ByteWriter::PutI32At(size_t offset, int64_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    // at() throws std::out_of_range unless all four bytes already exist.
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

std::string EncodeForCodePage(std::string_view utf8Text, int codePage)
{
    if (codePage == 65001 || codePage == 0) return std::string(utf8Text);
    std::string target = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(target.c_str(), "UTF-8");
    // When iconv knows no such code page, the text comes back unchanged, with no '?'
    // substitutions.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8Text);
    std::string in(utf8Text), out;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer filled, so the loop goes on; any other failure
        // leaves inPtr on the character that failed.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';
            // Skip the whole UTF-8 character that would not convert.
            do {
                ++inPtr;
                --inLeft;
            } while (inLeft > 0 && (static_cast<uint8_t>(*inPtr) & 0xC0) == 0x80);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace gamekit
