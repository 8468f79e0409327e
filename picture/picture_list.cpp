#include "picture/picture_list.h"

#include "picture/mask_screen.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"

namespace {
// Position of sample i in a list of `count` pictures.
int32_t SamplePosition(int32_t count, int i)
{
    return static_cast<int32_t>(static_cast<int64_t>(count) * (i + 1) / 32);
}
} // namespace

void PictureList::RebuildIndex()
{
    indexedCount = static_cast<int32_t>(pictures.size());
    if (indexedCount <= 0) return;
    for (int i = 0; i < 31; ++i) sampledIds[i] = pictures[SamplePosition(indexedCount, i)].id;
}

void PictureList::Clear(bool releaseImages)
{
    pictures.clear();
    indexedCount = 0;
    sampledIds.fill(0);
    if (releaseImages) PictureCache.Clear();
}

void FindPicturePosition(int32_t number, int32_t& position)
{
    const PictureList& list = Pictures;
    int32_t pos = 0;
    for (int i = 0; i < 31; ++i) {
        if (list.sampledIds[i] >= number) break;
        pos = SamplePosition(list.indexedCount, i);
    }
    // The index may be stale after insertions; they only move pictures
    // toward the end, so walking forward finds the true position.
    const auto size = static_cast<int32_t>(list.pictures.size());
    if (pos > size) pos = size;
    while (pos < size && list.pictures[pos].id < number) ++pos;
    position = pos;
}

const Game_ScreenPicture* FindShownPicture(int32_t number)
{
    int32_t position = 0;
    FindPicturePosition(number, position);
    if (position < 0 || static_cast<size_t>(position) >= Pictures.pictures.size()) return nullptr;
    const Game_ScreenPicture& picture = Pictures.pictures[static_cast<size_t>(position)];
    return picture.id == number ? &picture : nullptr;
}

int PictureLayerClass(int32_t number)
{
    if (number <= -100000) return -2;
    if (number < 0) return -1;
    if (number < 100000) return 0;
    return 1;
}

int DrawPictureLayer(int layerClass)
{
    int drawn = 0;
    if (layerClass >= -2 && layerClass <= 1) {
        // Drawing may change the list, so its size is read anew each time.
        for (size_t i = 0; i < Pictures.pictures.size(); ++i) {
            if (PictureLayerClass(Pictures.pictures[i].id) != layerClass) continue;
            Pictures.pictures[i].Draw();
            ++drawn;
        }
    }
    if (Masks.inUse) GetPictureGraphics().EnableMaskLayer(0);
    return drawn;
}
