#pragma once
// A bounded cursor over bytes in memory. Every image decoder is fed through
// one, so that a damaged or truncated file can only ever make a read fail,
// never run past the end of its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

class MemoryReader {
public:
    MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Data() const { return data_; }

    // Copies count bytes or, when fewer are left, copies nothing and fails.
    bool Read(void* out, size_t count)
    {
        if (count > Remaining()) return false;
        if (count) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return true;
    }

    bool Skip(size_t count)
    {
        if (count > Remaining()) return false;
        pos_ += count;
        return true;
    }

    bool Seek(size_t position)
    {
        if (position > size_) return false;
        pos_ = position;
        return true;
    }

    bool ReadU16LE(uint16_t& v)
    {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }

    bool ReadU32LE(uint32_t& v)
    {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

    bool ReadI32LE(int32_t& v)
    {
        uint32_t u;
        if (!ReadU32LE(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace platform
