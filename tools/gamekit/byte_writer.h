#pragma once
// Little-endian byte output for the file writers, with the data-file
// string form (int32 length counting the NUL, then the bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gamekit {

// How a data file is written: scramble seeds (all 0 = plain body), the plain
// marker, and whether texts are UTF-8 or in a code page.
struct DataFileOptions {
    uint8_t seeds[3] = {0, 0, 0};
    bool plainMarker = true;
    bool utf8 = true;
    int codePage = 932;
};

class ByteWriter {
public:
    explicit ByteWriter(bool utf8 = true, int codePage = 932) : utf8_(utf8), codePage_(codePage) {}
    std::vector<uint8_t> bytes;

    size_t Size() const { return bytes.size(); }
    ByteWriter& U8(int value);
    ByteWriter& I16(int value);
    ByteWriter& I32(int64_t value);
    ByteWriter& Raw(std::string_view data);
    ByteWriter& Raw(const std::vector<uint8_t>& data);
    // A data-file string; converted to the code page unless UTF-8.
    ByteWriter& Str(std::string_view utf8Text);
    // A data-file string of exactly these bytes.
    ByteWriter& RawStr(std::string_view bytesText);
    void PutI32At(size_t offset, int64_t value);

    bool Utf8() const { return utf8_; }

private:
    bool utf8_;
    int codePage_;
};

// UTF-8 to a Windows code page through iconv; unconvertible characters
// become '?'.
std::string EncodeForCodePage(std::string_view utf8Text, int codePage);

} // namespace gamekit
