#include "picture/game_screen_picture.h"

#include <algorithm>
#include <utility>

Game_ScreenPicture::Game_ScreenPicture() { Reset(); }

void Game_ScreenPicture::Reset()
{
    // The value members take the declared defaults; the text box, the
    // handle and filter lists and the two strings stay. The delayed
    // commands go, with their texts, so both lists stay the same length.
    Game_ScreenPicture fresh{DefaultsOnly{}};
    fresh.textBox = std::move(textBox);
    fresh.cellHandles = std::move(cellHandles);
    fresh.loadedName = std::move(loadedName);
    fresh.fileName = std::move(fileName);
    fresh.appliedFilters = std::move(appliedFilters);
    fresh.cachedCellHandles = std::move(cachedCellHandles);
    *this = std::move(fresh);
}

void Game_ScreenPicture::FitCutToCell()
{
    if (cutEnabled != 1) return;
    // A cut-out's numbers may be anything a script wrote, so the fitting
    // is done in 64 bits. A cut less than a pixel wide stays as it is.
    const int64_t w = width;
    const int64_t h = height;
    const int64_t cx = std::min<int64_t>(cutX, w - 1);
    const int64_t cy = std::min<int64_t>(cutY, h - 1);
    const int64_t cw = std::min<int64_t>(cutWidth, std::max<int64_t>(w - cx, 1));
    const int64_t ch = std::min<int64_t>(cutHeight, std::max<int64_t>(h - cy, 1));
    cutX = static_cast<int32_t>(cx);
    cutY = static_cast<int32_t>(cy);
    cutWidth = static_cast<int32_t>(cw);
    cutHeight = static_cast<int32_t>(ch);
    width = static_cast<int32_t>(std::min(cw, w));
    height = static_cast<int32_t>(std::min(ch, h));
}

