/*
 * Lets one buffer measure, write and read a save body. BeginMeasure starts a pass that only
 * advances Position. BeginWrite then sizes a zeroed Data from that count, and the same writes are
 * run again to fill it. LoadForRead takes file bytes for reading. Integers are stored
 * little-endian, and each string gets a length prefix that counts its trailing zero. Every read is
 * checked by Fits or CountFits, which set Overrun on failure, so a caller can run many reads and
 * test Overrun once afterwards.
 */
#include "data/save_buffer.h"

#include <algorithm>
#include <cstring>

void SaveBuffer::BeginMeasure()
{
    MeasureOnly = 1;
    Position = 0;
    Overrun = 0;
}

void SaveBuffer::BeginWrite(int32_t margin)
{
    // The margin is added to the measured Position, and a negative margin counts as zero: Position
    // 500 with margin 100 gives 600 zeroed bytes.
    int64_t length = static_cast<int64_t>(Position) + (margin > 0 ? margin : 0);
    Data.assign(static_cast<size_t>(length), 0);
    Size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    MeasureOnly = 0;
    Position = 0;
    Overrun = 0;
}

void SaveBuffer::LoadForRead(std::vector<uint8_t> bytes)
{
    // Anything past INT32_MAX is dropped so that Size, an int32, can hold the length.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) bytes.resize(INT32_MAX);
    Data = std::move(bytes);
    Size = static_cast<int32_t>(Data.size());
    MeasureOnly = 0;
    Position = 0;
    Overrun = 0;
}

SaveBuffer SaveBuffer::ReadSince(int32_t from) const
{
    SaveBuffer kept;
    // Copies the bytes from `from` up to Position, carrying over Version and Utf8; a `from`
    // outside that range gives an empty buffer.
    const int32_t end = std::min(Position, static_cast<int32_t>(Data.size()));
    if (from >= 0 && from < end) kept.LoadForRead(std::vector<uint8_t>(Data.begin() + from, Data.begin() + end));
    kept.Version = Version;
    kept.Utf8 = Utf8;
    return kept;
}

void SaveBuffer::Store(const void* source, int32_t count)
{
    // A count of zero or less stores nothing and leaves Position where it was.
    if (count <= 0) return;
    if (!MeasureOnly) {
        // Both passes take the same branches, so the image always has room;
        // growing here only keeps a writer bug from writing past it.
        size_t end = static_cast<size_t>(Position) + static_cast<size_t>(count);
        if (end > Data.size()) Data.resize(end, 0);
        std::memcpy(Data.data() + Position, source, static_cast<size_t>(count));
    }
    Position += count;
}

void SaveBuffer::WriteInt8(int32_t value)
{
    uint8_t b = static_cast<uint8_t>(value);
    Store(&b, 1);
}

void SaveBuffer::WriteInt16(int32_t value)
{
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Store(b, 2);
}

void SaveBuffer::WriteInt32(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    Store(b, 4);
}

void SaveBuffer::WriteBytes(const void* source, int32_t count) { Store(source, count); }

int64_t MaxSaveStringLength(int prefixWidth)
{
    switch (prefixWidth) {
    // With a one-byte prefix, length + 1 must stay at or below 255.
    case 1: return 0xFF - 1;
    // Two-byte lengths are signed: the prefix (length + 1) stays at or
    // below 32,767.
    case 2: return 0x7FFF - 1;
    default: return INT32_MAX - 1;
    }
}

std::string_view CutUtf8(std::string_view text, int64_t maxBytes)
{
    if (maxBytes < 0) maxBytes = 0;
    if (static_cast<int64_t>(text.size()) <= maxBytes) return text;
    size_t cut = static_cast<size_t>(maxBytes);
    // Step back over continuation bytes so the last character stays whole.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

void SaveBuffer::WriteString(std::string_view text, int prefixWidth)
{
    std::string_view kept = CutUtf8(text, MaxSaveStringLength(prefixWidth));
    // The prefix counts the trailing zero: "abc" with a two-byte prefix writes 4, then a, b, c and
    // 0, which is six bytes in all.
    int32_t prefix = static_cast<int32_t>(kept.size()) + 1;
    if (prefixWidth == 1) WriteInt8(prefix);
    else if (prefixWidth == 2) WriteInt16(prefix);
    else WriteInt32(prefix);
    WriteBytes(kept.data(), static_cast<int32_t>(kept.size()));
    WriteInt8(0);
}

bool SaveBuffer::Fits(int64_t count)
{
    // The limit is the smaller of Size and Data.size(), so a Size larger than the data never lets
    // a read go past it.
    int32_t limit = std::min<int32_t>(Size, static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)));
    // Testing count > limit - Position, rather than Position + count > limit, avoids int32
    // overflow.
    if (count < 0 || Position < 0 || Position > limit || count > limit - Position) {
        Overrun = 1;
        return false;
    }
    return true;
}

bool SaveBuffer::ReadInt8(int8_t& destination)
{
    if (!Fits(1)) return false;
    destination = static_cast<int8_t>(Data[Position++]);
    return true;
}

bool SaveBuffer::ReadInt8(uint8_t& destination)
{
    if (!Fits(1)) return false;
    destination = Data[Position++];
    return true;
}

bool SaveBuffer::ReadInt16(int16_t& destination)
{
    if (!Fits(2)) return false;
    destination = static_cast<int16_t>(static_cast<uint16_t>(Data[Position] | (Data[Position + 1] << 8)));
    Position += 2;
    return true;
}

bool SaveBuffer::ReadInt32(int32_t& destination)
{
    if (!Fits(4)) return false;
    uint32_t v = 0;
    // Builds the value from the highest byte down, which reads the bytes as little-endian.
    for (int i = 3; i >= 0; --i) v = (v << 8) | Data[Position + i];
    destination = static_cast<int32_t>(v);
    Position += 4;
    return true;
}

bool SaveBuffer::ReadBytes(void* destination, int32_t count)
{
    if (!Fits(count)) return false;
    if (count > 0) std::memcpy(destination, Data.data() + Position, static_cast<size_t>(count));
    Position += count;
    return true;
}

bool SaveBuffer::ReadString(int prefixWidth, std::string& text)
{
    int32_t length = 0;
    int32_t start = Position;
    if (prefixWidth == 1) {
        uint8_t n = 0;
        if (!ReadInt8(n)) return false;
        length = n;
    } else if (prefixWidth == 2) {
        int16_t n = 0;
        if (!ReadInt16(n)) return false;
        // Signed: a negative length is damage, not a text of up to 65,534 bytes.
        length = n;
    } else {
        if (!ReadInt32(length)) return false;
    }
    // On failure Position goes back to before the prefix; Fits has already set Overrun.
    if (!Fits(length)) {
        Position = start;
        return false;
    }
    std::string_view bytes(reinterpret_cast<const char*>(Data.data() + Position), static_cast<size_t>(length));
    // The text ends at its first zero byte, yet Position still skips the full stored length.
    size_t nul = bytes.find('\0');
    text.assign(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
    Position += length;
    return true;
}

bool SaveBuffer::CountFits(int64_t count, int64_t entryBytes)
{
    const int64_t left = int64_t{Size} - Position;
    // entryBytes below 1 counts as 1, so a count can never exceed the bytes left: 10 entries of 4
    // bytes need 40.
    if (count < 0 || left < 0 || count * std::max<int64_t>(entryBytes, 1) > left) {
        Overrun = 1;
        return false;
    }
    return true;
}
