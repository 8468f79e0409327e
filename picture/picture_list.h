#pragma once
// Placeholder of the numbered pictures. The pictures issue replaces this
// file in place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Game_ScreenPicture {
    int number = 0;
    // The value of kind `kind` that scripts read (position, zoom, ...); the
    // stand-in answers from fakeValues, 0 outside it.
    int32_t GetValue(int32_t kind) const
    {
        if (kind < 0 || static_cast<std::size_t>(kind) >= fakeValues.size()) return 0;
        return fakeValues[static_cast<std::size_t>(kind)];
    }
    std::array<int32_t, 32> fakeValues{};
};

class PictureList {
public:
    void Clear(bool alsoImageCache);
    // The picture with this number, or null.
    Game_ScreenPicture* Find(int number)
    {
        for (Game_ScreenPicture& p : pictures)
            if (p.number == number) return &p;
        return nullptr;
    }

    std::vector<Game_ScreenPicture> pictures;
};

extern PictureList& Pictures;

void UpdatePictures();
// 0: pictures 0 to 99999, 1: above 99999, -1: -99999 to -1.
void DrawPictureLayer(int layer);
