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
