#pragma once
// The effect command over a range of picture numbers: an image effect on
// each picture of the range, a copy of one picture onto every number of the
// range, or the mask flag of the pictures in the range.
#include <cstdint>

// fromId <= toId; kinds are PictureEffectType values.
void ApplyPictureEffectRange(int32_t fromId, int32_t toId, int32_t kind, int32_t value1, int32_t value2,
                             int32_t value3, int32_t frames);
// Copies picture `sourceId` onto fromId..toId; with `eraseSource` the source
// is erased at once after the copy was taken.
void CopyPictureToRange(int32_t fromId, int32_t toId, int32_t sourceId, bool eraseSource);
