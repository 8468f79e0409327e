// Image decoders on arbitrary bytes: PNG, JPEG, TIFF and BMP are told apart
// by their leading bytes, so one target reaches all four readers.
#include "platform/image_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto image = platform::DecodeImageFile(data, size);
    if (image && image->rgba.size() != static_cast<size_t>(image->width) * image->height * 4) __builtin_trap();
    return 0;
}
