#pragma once
// The show commands over a range of picture numbers: each number's record
// is found in `Pictures` or inserted in number order, shown with the same
// values, and stamped with where the command came from. The lower number
// comes first; a single picture is first = last.
#include <cstdint>
#include <string>

// Ranges of this many numbers or more are warned about.
constexpr int64_t PICTURE_RANGE_WARNING_SPAN = 10000;
// A range show inserts records only while the list holds fewer than this:
// a range is read from variables and may span every int32.
constexpr size_t PICTURE_RECORD_LIMIT = 100000;

void ShowPictureRange(int32_t first, int32_t last, const std::string& source, int32_t cellsAcross,
                      int32_t cellsDown, int32_t x, int32_t y, int32_t pattern, int32_t opacity, int32_t blendFlags,
                      int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour,
                      int32_t delay, bool relative, bool sized);
void ShowFourCornerPictureRange(int32_t first, int32_t last, const std::string& source, int32_t cellsAcross,
                                int32_t cellsDown, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                int32_t y3, int32_t x4, int32_t y4, int32_t pattern, int32_t opacity,
                                int32_t blendFlags, int32_t duration, int32_t zoomX, int32_t zoomY, int32_t angle,
                                int32_t anchor, int32_t colour, int32_t delay, bool relative);
// `text` is already expanded.
void ShowStringPictureRange(int32_t first, int32_t last, const std::string& text, int32_t x, int32_t y,
                            int32_t pattern, int32_t opacity, int32_t blendFlags, int32_t duration, int32_t zoomX,
                            int32_t zoomY, int32_t angle, int32_t anchor, int32_t colour, int32_t delay,
                            bool relative);
