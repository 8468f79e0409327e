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

void Game_ScreenPicture::Draw() {}

void Game_ScreenPicture::ApplyFilter(const std::vector<int32_t>&) {}

void Game_ScreenPicture::FitCutToCell()
{
    if (cutEnabled != 1) return;
    const int w = width;
    const int h = height;
    cutX = std::min(cutX, w - 1);
    cutY = std::min(cutY, h - 1);
    cutWidth = std::min(cutWidth, std::max(w - cutX, 1));
    cutHeight = std::min(cutHeight, std::max(h - cutY, 1));
    width = std::min(cutWidth, w);
    height = std::min(cutHeight, h);
}

int32_t Game_ScreenPicture::GetValue(int32_t type) const
{
    // Until the picture commands give the full answers (moves under way,
    // corners, the mouse, movies), the plain fields as they stand.
    switch (type) {
    case 0: return static_cast<int32_t>(x);
    case 1: return static_cast<int32_t>(y);
    case 2: return width;
    case 3: return height;
    case 4: return pattern;
    case 5: return opacity;
    case 6: return angle;
    case 7:
    case 11: return static_cast<int32_t>(zoomX);
    case 12: return static_cast<int32_t>(zoomY);
    case 9: return 1;
    default: return type >= 0 && type <= 22 ? 0 : -1;
    }
}
