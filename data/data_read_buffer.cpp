/*
 * Reads one data-file image held in Data field by field. The load methods replace the image and
 * reset Position. Each read checks its byte count through Need or a range check before it touches
 * Data. Any failure throws DataFileDamaged through Damaged, for the caller's reader to catch.
 * Multi-byte integers are little-endian.
 */
#include "data/data_read_buffer.h"

#include "files/data_file.h"
#include "files/encoding.h"

#include <cstring>

bool DataReadBuffer::LoadImage(std::string_view path)
{
    auto bytes = ReadWholeDataFile(path);
    if (!bytes) return false;
    // Offsets and positions of the formats are int32; a larger file cannot
    // be one of them.
    if (bytes->size() > static_cast<size_t>(INT32_MAX)) return false;
    LoadBytes(std::move(*bytes));
    return true;
}

void DataReadBuffer::LoadBytes(std::vector<uint8_t> bytes)
{
    Data = std::move(bytes);
    // Size() and BytesLeft() are int32, so an image handed in here is cut to INT32_MAX bytes
    // instead of being rejected as LoadImage does.
    if (Data.size() > static_cast<size_t>(INT32_MAX)) Data.resize(INT32_MAX);
    Position = 0;
}

void DataReadBuffer::ReleaseImage()
{
    Data.clear();
    Data.shrink_to_fit();
}

void DataReadBuffer::Damaged(const char* what) { throw DataFileDamaged(what); }

void DataReadBuffer::Need(int64_t count) const
{
    // Position is a public field, so it is checked as well; with 10 bytes and Position 8, a count
    // of 2 passes and 3 throws.
    if (count < 0 || Position < 0 || Position > Size() || count > BytesLeft())
        Damaged("read past the end of the data file");
}

int8_t DataReadBuffer::ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }

uint8_t DataReadBuffer::ReadUInt8()
{
    Need(1);
    return Data[Position++];
}

int16_t DataReadBuffer::ReadInt16()
{
    Need(2);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    uint16_t v = static_cast<uint16_t>(Data[Position] | (Data[Position + 1] << 8));
    Position += 2;
    return static_cast<int16_t>(v);
}

int32_t DataReadBuffer::PeekInt32() const
{
    Need(4);
    uint32_t v = static_cast<uint32_t>(Data[Position]) | (static_cast<uint32_t>(Data[Position + 1]) << 8) |
                 (static_cast<uint32_t>(Data[Position + 2]) << 16) |
                 (static_cast<uint32_t>(Data[Position + 3]) << 24);
    return static_cast<int32_t>(v);
}

int32_t DataReadBuffer::ReadInt32()
{
    int32_t v = PeekInt32();
    Position += 4;
    return v;
}

void DataReadBuffer::ReadBlock(void* destination, int32_t count)
{
    Need(count);
    // A count of 0 copies nothing, so neither pointer is used when there is nothing to copy.
    if (count > 0) std::memcpy(destination, Data.data() + Position, static_cast<size_t>(count));
    Position += count;
}

void DataReadBuffer::Skip(int32_t count)
{
    Need(count);
    Position += count;
}

std::string DataReadBuffer::ReadRawString()
{
    int32_t length = PeekInt32();
    // The length field is still ahead of Position here, so the text may take at most BytesLeft() -
    // 4 bytes: with 10 bytes left, a length of 6 fits and 7 throws.
    if (length < 0 || length > BytesLeft() - 4) Damaged("string past the end of the data file");
    Position += 4;
    const char* start = reinterpret_cast<const char*>(Data.data() + Position);
    Position += length;
    std::string_view bytes(start, static_cast<size_t>(length));
    size_t nul = bytes.find('\0');
    // Position has already moved past every stored byte, so bytes after the first NUL are dropped
    // and not read again.
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    return std::string(bytes);
}

std::string DataReadBuffer::ReadString()
{
    std::string text = ReadRawString();
    if (Utf8 == 1 || text.empty()) return text;
    return DecodeCodePage(text, GameCodePage());
}

uint8_t DataReadBuffer::ByteAt(int64_t offset) const
{
    if (offset < 0 || offset >= Size()) Damaged("offset outside the data file");
    return Data[static_cast<size_t>(offset)];
}

void DataReadBuffer::Seek(int64_t offset)
{
    if (offset < 0 || offset > Size()) Damaged("offset outside the data file");
    Position = static_cast<int32_t>(offset);
}

void DataReadBuffer::CheckCount(int64_t count, int64_t minBytesEach) const
{
    if (count < 0) Damaged("negative count in the data file");
    if (Position < 0 || Position > Size()) Damaged("position outside the data file");
    // Dividing instead of multiplying keeps count * minBytesEach from overflowing; with 100 bytes
    // left and 4 bytes each, counts up to 25 pass.
    if (minBytesEach > 0 && count > BytesLeft() / minBytesEach) Damaged("count larger than the data file");
}
