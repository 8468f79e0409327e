// The picture-list block of a save read into a slot's list without images;
// the first byte picks the save version and whether the texts are UTF-8.
#include "data/save_buffer.h"
#include "fuzz/data_fuzz_support.h"
#include "picture/picture_list.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    if (size < 1) return 0;
    static const int16_t versions[8] = {100, 105, 116, 117, 124, 129, 135, 138};
    SaveBuffer buffer;
    buffer.LoadForRead(std::vector<uint8_t>(data + 1, data + size));
    buffer.Version = versions[data[0] & 7];
    buffer.Utf8 = (data[0] >> 3) & 1;
    PictureList list;
    const bool ok = list.ReadSave(buffer, false);
    if (buffer.Position > buffer.Size) __builtin_trap();
    if (ok && list.pictures.size() > static_cast<size_t>(buffer.Size)) __builtin_trap();
    for (const Game_ScreenPicture& p : list.pictures)
        if (p.erased) __builtin_trap();
    return 0;
}
