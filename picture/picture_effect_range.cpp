#include "picture/picture_effect_range.h"

#include <string>
#include <utility>
#include <vector>

#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_list.h"
#include "picture/picture_range.h"
#include "platform/log.h"

namespace {

// Erases at once as an erase without fade frames does, tinting to black.
void EraseAtOnce(Game_ScreenPicture& picture)
{
    if (!picture.fadingOut) picture.EraseWithFade(0, 0, 0);
}

} // namespace

void ApplyPictureEffectRange(int32_t fromId, int32_t toId, int32_t kind, int32_t value1, int32_t value2,
                             int32_t value3, int32_t frames)
{
    if (kind == EFFECT_COPY_PICTURE || kind == EFFECT_MOVE_PICTURE) {
        CopyPictureToRange(fromId, toId, value1, kind == EFFECT_MOVE_PICTURE);
        return;
    }
    // The walks go over the pictures that exist, never over the numbers:
    // the range may span every int32.
    std::vector<Game_ScreenPicture>& list = Pictures.pictures;
    if (kind == EFFECT_MASK_ON || kind == EFFECT_MASK_OFF) {
        for (Game_ScreenPicture& p : list)
            if (p.id >= fromId && p.id <= toId) p.maskMode = kind == EFFECT_MASK_ON ? 1 : 0;
        return;
    }
    int32_t position = 0;
    FindPicturePosition(fromId, position);
    for (auto i = static_cast<size_t>(position); i < list.size() && list[i].id <= toId; ++i)
        list[i].ApplyImageEffect(kind, value1, value2, value3, frames);
}

void CopyPictureToRange(int32_t fromId, int32_t toId, int32_t sourceId, bool eraseSource)
{
    std::vector<Game_ScreenPicture>& list = Pictures.pictures;
    const Game_ScreenPicture* found = FindShownPicture(sourceId);
    if (list.empty() || found == nullptr) return;
    // The copy is taken before anything is erased, so the copies show the
    // source as it stood.
    const Game_ScreenPicture source = *found;
    if (eraseSource) {
        int32_t at = 0;
        FindPicturePosition(sourceId, at);
        EraseAtOnce(list[static_cast<size_t>(at)]);
    }

    const int64_t count = static_cast<int64_t>(toId) - fromId + 1;
    const std::array<int32_t, 4> shownBy{GameMap.mapId, RunningMapEventId, RunningCommonEventId, RunningLine};
    auto makeCopy = [&](int64_t number) {
        Game_ScreenPicture copy = source;
        copy.id = static_cast<int32_t>(number);
        copy.shownBy = shownBy;
        if (copy.privateImageHandle != -1) {
            // A copy never shares the source's private image: it goes back
            // to the cached image and applies the filters again.
            copy.imageHandle = copy.cachedImageHandle;
            copy.cellHandles = copy.cachedCellHandles;
            copy.privateImageHandle = -1;
            copy.cachedImageHandle = -1;
            for (const auto& filter : copy.appliedFilters) copy.ApplyFilter(filter);
        }
        return copy;
    };

    int32_t start = 0;
    FindPicturePosition(fromId, start);
    size_t cursor = start > 0 ? static_cast<size_t>(start) - 1 : 0;
    // One merge into a new list: a range may make up to the record limit
    // of copies, which one insertion at a time would make quadratic.
    std::vector<Game_ScreenPicture> merged;
    merged.reserve(list.size() + static_cast<size_t>(std::min<int64_t>(count, PICTURE_RECORD_LIMIT)));
    for (size_t i = 0; i < cursor; ++i) merged.push_back(std::move(list[i]));
    bool full = false;
    for (int64_t k = 0; k < count;) {
        const int64_t number = fromId + k;
        if (merged.size() + (list.size() - cursor) >= PICTURE_RECORD_LIMIT) {
            full = true;
            break;
        }
        if (cursor < list.size() && list[cursor].id == number) {
            EraseAtOnce(list[cursor]);
            merged.push_back(makeCopy(number));
            merged.push_back(std::move(list[cursor]));
            ++cursor;
            ++k;
        } else if (cursor >= list.size() || list[cursor].id >= number) {
            // Pictures numbered below the copy's number (an erased namesake
            // of an earlier copy) stay in front, so the list stays sorted.
            merged.push_back(makeCopy(number));
            ++k;
        } else {
            merged.push_back(std::move(list[cursor]));
            ++cursor;
        }
    }
    for (; cursor < list.size(); ++cursor) merged.push_back(std::move(list[cursor]));
    list = std::move(merged);
    if (full)
        platform::LogLine("Picture copies " + std::to_string(fromId) + " - " + std::to_string(toId) +
                          ": the list holds " + std::to_string(PICTURE_RECORD_LIMIT) +
                          " pictures; the other copies are not made");
}
