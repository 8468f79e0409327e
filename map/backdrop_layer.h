#pragma once
// The panorama (a far background under the map) and the fog (an image over
// the map and the characters) are twins: one image repeated around a wrap
// point, scrolling by itself, following the map with a parallax divisor,
// shaking and zooming with it. Their settings live in the system state.
#include <cstdint>
#include <string>

class BackdropLayer {
public:
    enum class Kind { Panorama, Fog };
    explicit BackdropLayer(Kind kind) : kind_(kind) {}

    // Loads the numbered image (or the one the file setting names).
    void Load();
    // Applies a file setting text: a file name, then optional lines with
    // speed x, speed y and parallax.
    void Change();
    void UpdateScroll();
    void Draw();

    // The number last loaded; -1 before anything was, so the first draw
    // does not load "none" over a setting text the map has just set.
    int32_t shownNumber = -1;
    int32_t image = -1;
    int32_t width = 2;
    int32_t height = 2;
    // Wrap point in eighth pixels, 0 .. 8 x size - 1.
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // Running scroll in eighth pixels.
    int32_t accumulatorX = 0;
    int32_t accumulatorY = 0;

private:
    struct Settings {
        int32_t& number;
        int32_t& speedX;
        int32_t& speedY;
        int32_t& parallax;
        std::string& file;
        uint8_t& changed;
    };
    Settings Current() const;
    // The image handle of the loaded entry, -1 none.
    int32_t Handle() const;
    bool TakeImage(const std::string& name);

    Kind kind_;
};
