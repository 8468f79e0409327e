#pragma once
// Placeholder of the numbered pictures. The pictures issue replaces this
// file in place.
#include <vector>

struct Game_ScreenPicture {
    int number = 0;
};

class PictureList {
public:
    void Clear(bool alsoImageCache);

    std::vector<Game_ScreenPicture> pictures;
};

extern PictureList& Pictures;

void UpdatePictures();
// 0: pictures 0 to 99999, 1: above 99999, -1: -99999 to -1.
void DrawPictureLayer(int layer);
