#include "picture/picture_range.h"

#include <string>
#include <utility>
#include <vector>

#include "core/error_message.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/picture_list.h"
#include "platform/log.h"

namespace {

struct Insertion {
    size_t before;  // index in the list as it was
    int32_t number;
};

// Steps the walk over the list from `position` past the records numbered
// below `number`: an erased duplicate waits behind its copy with the same
// number, and an insertion must never land before a smaller number.
size_t SkipBelow(const std::vector<Game_ScreenPicture>& list, size_t position, int64_t number)
{
    while (position < list.size() && list[position].id < number) ++position;
    return position;
}

// The records the range lacks, with the place each goes; once the list
// holds PICTURE_RECORD_LIMIT records the rest is skipped (logged once).
std::vector<Insertion> MissingRecords(int32_t first, int32_t last, size_t start)
{
    const std::vector<Game_ScreenPicture>& list = Pictures.pictures;
    std::vector<Insertion> missing;
    size_t position = start;
    bool full = false;
    for (int64_t number = first; number <= last;) {
        position = SkipBelow(list, position, number);
        if (position < list.size() && list[position].id == number) {
            ++position;
            ++number;
            continue;
        }
        if (list.size() + missing.size() >= PICTURE_RECORD_LIMIT) {
            if (!full)
                platform::LogLine("Pictures " + std::to_string(first) + " - " + std::to_string(last) +
                              ": the list holds " + std::to_string(PICTURE_RECORD_LIMIT) +
                                  " pictures; the range's other new numbers are not shown");
            full = true;
            // The records the range already has are still shown; the walk
            // goes on from the next of them, not number by number.
            if (position >= list.size() || list[position].id > last) break;
            number = list[position].id;
            continue;
        }
        missing.push_back({position, static_cast<int32_t>(number)});
        ++number;
    }
    return missing;
}

void Insert(const std::vector<Insertion>& missing)
{
    std::vector<Game_ScreenPicture>& list = Pictures.pictures;
    auto fresh = [](int32_t number) {
        Game_ScreenPicture record;
        record.id = number;
        return record;
    };
    if (missing.size() == 1) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(missing[0].before), fresh(missing[0].number));
        return;
    }
    // Many at once: one merge, so a long range costs no more than its size.
    std::vector<Game_ScreenPicture> merged;
    merged.reserve(list.size() + missing.size());
    size_t next = 0;
    for (size_t i = 0; i <= list.size(); ++i) {
        while (next < missing.size() && missing[next].before == i) merged.push_back(fresh(missing[next++].number));
        if (i < list.size()) merged.push_back(std::move(list[i]));
    }
    list = std::move(merged);
}

// Finds or inserts every number of the range, then shows each record in
// number order and stamps it, also when its show was only queued or
// failed. Shows never add or remove records, so inserting first is the
// same as inserting as the walk goes.
template <typename ShowOne>
void ForEachInRange(int32_t first, int32_t last, ShowOne showOne)
{
    const int64_t span = static_cast<int64_t>(last) - first;
    if (span >= PICTURE_RANGE_WARNING_SPAN || -span >= PICTURE_RANGE_WARNING_SPAN) {
        ShowErrorMessage(GetSystemMessage("[ピクチャ表示] 10000枚以上のピクチャを同時表示しようとしています！　クラッシュの危険性があります！"),
                         std::to_string(first) + " - " + std::to_string(last), FormatProcessingPoint());
    }
    if (last >= first) {
        int32_t start = 0;
        FindPicturePosition(first, start);
        const std::vector<Insertion> missing = MissingRecords(first, last, static_cast<size_t>(start));
        if (!missing.empty()) Insert(missing);
        std::vector<Game_ScreenPicture>& list = Pictures.pictures;
        size_t position = static_cast<size_t>(start);
        for (int64_t number = first; number <= last;) {
            position = SkipBelow(list, position, number);
            if (position >= list.size() || list[position].id > last) break;
            if (list[position].id != number) {
                number = list[position].id;
                continue;
            }
            showOne(list[position]);
            list[position].shownBy = {GameMap.mapId, RunningMapEventId, RunningCommonEventId, RunningLine};
            ++position;
            ++number;
        }
    }
    Pictures.RebuildIndex();
}

} // namespace

void ShowPictureRange(int32_t first, int32_t last, const std::string& source, int32_t cellsAcross,
                      int32_t cellsDown, int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendFlags,
                      int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour,
                      int32_t delay, bool relative, bool sized)
{
    ForEachInRange(first, last, [&](Game_ScreenPicture& p) {
        p.Show(cellsAcross, cellsDown, x, y, pattern, opacity, blendFlags, duration, zoomX, zoomY, angle, anchor,
               colour, delay, relative, sized ? SHOW_MODE_SIZED : SHOW_MODE_IMAGE, source);
    });
}

void ShowFourCornerPictureRange(int32_t first, int32_t last, const std::string& source, int32_t cellsAcross,
                                int32_t cellsDown, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                int32_t y3, int32_t x4, int32_t y4, int32_t pattern, int32_t opacity,
                                int32_t blendFlags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle,
                                int32_t anchor, int32_t colour, int32_t delay, bool relative)
{
    ForEachInRange(first, last, [&](Game_ScreenPicture& p) {
        p.ShowFourCorner(cellsAcross, cellsDown, x1, y1, x2, y2, x3, y3, x4, y4, pattern, opacity, blendFlags,
                         duration, zoomX, zoomY, angle, anchor, colour, delay, relative, SHOW_MODE_FOUR_CORNER,
                         source);
    });
}

void ShowStringPictureRange(int32_t first, int32_t last, const std::string& text, int32_t x, int32_t y,
                            int32_t pattern, int32_t opacity, int32_t blendFlags, int32_t duration, int32_t zoomX,
                            int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour, int32_t delay,
                            bool relative)
{
    ForEachInRange(first, last, [&](Game_ScreenPicture& p) {
        p.ShowString(x, y, pattern, opacity, blendFlags, duration, zoomX, zoomY, angle, anchor, colour, delay,
                     relative, text);
    });
}
