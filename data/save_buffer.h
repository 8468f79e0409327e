#pragma once
// The stream of the save-file writers and readers. Writing runs twice over
// the same state: a measuring pass that only advances Position, then the
// storing pass into an image of exactly that size. Reading never passes
// Size: the first read that would sets Overrun, returns false and leaves
// Position where it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SaveBuffer {
public:
    std::vector<uint8_t> Data;
    int32_t Position = 0;
    int32_t Size = 0;
    int32_t MeasureOnly = 0;
    uint8_t Overrun = 0;
    int16_t Version = 0;
    int32_t Utf8 = 1;

    // Pass one: nothing is stored.
    void BeginMeasure();
    // Pass two: a zero-filled image of the measured length plus margin.
    void BeginWrite(int32_t margin = 0);
    // A save image to read back.
    void LoadForRead(std::vector<uint8_t> bytes);
    // The bytes from `from` up to the read position as a stream of their
    // own, read from its start with this stream's rules (version, text
    // encoding): a block kept to be read once more.
    SaveBuffer ReadSince(int32_t from) const;

    void WriteInt8(int32_t value);
    void WriteInt16(int32_t value);
    void WriteInt32(int32_t value);
    void WriteBytes(const void* source, int32_t count);
    // Prefix (1, 2 or 4 bytes) = byte length + 1, then the text and a NUL.
    // A text too long for its prefix is cut at a UTF-8 character boundary so
    // that the prefix never wraps and writer and reader stay in step.
    void WriteString(std::string_view text, int prefixWidth);

    bool ReadInt8(int8_t& destination);
    bool ReadInt8(uint8_t& destination);
    bool ReadInt16(int16_t& destination);
    bool ReadInt32(int32_t& destination);
    bool ReadBytes(void* destination, int32_t count);
    // The text is the bytes before the first NUL; no code-page conversion
    // (the record that reads the field decides that).
    bool ReadString(int prefixWidth, std::string& text);
    // Whether `count` entries of at least `entryBytes` each can still be
    // read. A negative count, or one the bytes left cannot hold, sets
    // Overrun: a reader checks this before it sizes anything by a count.
    bool CountFits(int64_t count, int64_t entryBytes);

private:
    bool Fits(int64_t count);
    void Store(const void* source, int32_t count);
};

// The longest text a prefix of this width can describe.
int64_t MaxSaveStringLength(int prefixWidth);
// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string_view CutUtf8(std::string_view text, int64_t maxBytes);
