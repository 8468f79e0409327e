#pragma once
// The read cursor of the game's data files. It holds one file image while a
// reader walks it field by field. Every primitive checks the bytes left and
// throws DataFileDamaged instead of reading past the image, so a truncated
// or hostile file can never crash a reader; each reader turns the exception
// into its own damaged-file result.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class DataFileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataReadBuffer {
public:
    std::vector<uint8_t> Data;
    int32_t Position = 0;
    // 1 when the file's texts are UTF-8, 0 when they are in the game's code page.
    int32_t Utf8 = 0;

    // Reads the whole data file through the data-file layer; false (and
    // nothing changed) when it cannot be opened or read.
    bool LoadImage(std::string_view path);
    // Takes an image already in memory (tests, fuzzing, tools).
    void LoadBytes(std::vector<uint8_t> bytes);
    void ReleaseImage();

    int32_t Size() const { return static_cast<int32_t>(Data.size()); }
    int32_t BytesLeft() const { return Size() - Position; }

    int8_t ReadInt8();
    uint8_t ReadUInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    int32_t PeekInt32() const;
    void ReadBlock(void* destination, int32_t count);
    void Skip(int32_t count);
    // int32 length counting the NUL, then the bytes; the text ends at the
    // first NUL. Converted from the game's code page unless Utf8 is 1.
    std::string ReadString();
    // The same without conversion.
    std::string ReadRawString();

    // The byte at an absolute offset, without moving.
    uint8_t ByteAt(int64_t offset) const;
    // Moves to an absolute offset inside the image (the end included).
    void Seek(int64_t offset);
    // A stored count must be non-negative and its elements, each at least
    // minBytesEach long, must fit in the bytes left: checked before anything
    // is allocated from it.
    void CheckCount(int64_t count, int64_t minBytesEach) const;

    [[noreturn]] static void Damaged(const char* what);

private:
    void Need(int64_t count) const;
};
