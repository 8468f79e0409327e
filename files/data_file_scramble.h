#pragma once
// The scramble and one-byte checksum of the editor's data files and of our
// save files. The scramble XORs the low three bits of each byte with a
// stream drawn from the C runtime's rand generator, so it is its own
// inverse; stored games depend on exactly that generator, which is why it
// is reproduced here rather than taken from the platform.
#include <cstdint>
#include <span>
#include <string>

// The generator of the C runtime the editor was built with: state * 214013
// + 2531011, giving (state >> 16) & 0x7FFF.
class CRuntimeRandom {
public:
    explicit CRuntimeRandom(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int32_t Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// Descrambles or scrambles buffer[start, end) with up to three passes
// (seedCount, seeds). mode < 0 stores the plain sum in *checksum first;
// mode > 0 compares the sum after the passes with *checksum and returns
// false on a mismatch (the caller reports the broken file: the file layer
// shows nothing and never ends the program). Offsets outside the buffer
// are clamped to it.
bool ScrambleDataFile(std::span<uint8_t> buffer, int32_t start, int32_t end, int32_t seedCount, const uint8_t* seeds,
                      int32_t mode, uint8_t* checksum);

// The sum modulo 256 of buffer[start, end), clamped to the buffer.
uint8_t DataFileChecksum(std::span<const uint8_t> buffer, int32_t start, int32_t end);
