#pragma once
// Movie frames from planar 8-bit Y'CbCr to RGBA, in fixed point: the
// frame loop converts every shown frame, so this runs once per pixel
// shown and must cost little beside the decoder.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class YuvMatrix { Bt601, Bt709 };

struct YuvPlanes {
    const uint8_t* data[3] = {};  // Y', Cb, Cr
    ptrdiff_t stride[3] = {};
    int chromaShiftX = 1;  // 4:2:0 and 4:2:2 halve the chroma across
    int chromaShiftY = 1;  // 4:2:0 halves it down too
    YuvMatrix matrix = YuvMatrix::Bt601;
    bool fullRange = false;  // studio range (16-235) unless the stream says full
};

// Writes width x height RGBA pixels (alpha 255), rows packed, from the
// picture whose top left is (left, top) in the planes.
void YuvToRgba(const YuvPlanes& planes, int left, int top, int width, int height, uint8_t* rgba);

} // namespace platform
