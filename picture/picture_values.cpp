// What scripts read of a picture: values as they stand in this frame, with
// the interpolation the drawing uses, and whether the mouse is on it. The
// effects that the drawing adds on top are not included.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "picture/picture_movie.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_arithmetic.h"

using namespace picture_arithmetic;

namespace {

constexpr double PI = 3.1415926535;
// Turned pictures are tested by their turned rectangle from this version.
constexpr int32_t TURNED_MOUSE_TEST_VERSION = 230;

struct Point {
    double x, y;
};

// True when the point lies inside the polygon: the angles under which the
// point sees its edges add up to a full turn. A point within a pixel of a
// corner (a truncated length of 0) counts as inside, and nothing that is
// not a number reaches acos.
bool Inside(const Point* polygon, size_t count, Point m)
{
    // Adds up the unsigned angle between each edge's two corners as the point sees them, closing
    // the polygon from the last corner back to the first.
    double sum = 0.0;
    for (size_t j = 0; j < count; ++j) {
        const Point a{polygon[j].x - m.x, polygon[j].y - m.y};
        const Point b{polygon[(j + 1) % count].x - m.x, polygon[(j + 1) % count].y - m.y};
        // Lengths are truncated, so a corner less than a pixel away measures 0 and the early
        // return below takes it as inside.
        const double la = std::trunc(std::hypot(a.x, a.y));
        const double lb = std::trunc(std::hypot(b.x, b.y));
        if (la == 0.0 || lb == 0.0) return true;
        double q = (a.x * b.x + a.y * b.y) / (la * lb);
        if (std::isnan(q)) return false;
        // Rounding can push the cosine slightly past ±1, and clamping keeps acos defined there.
        q = std::clamp(q, -1.0, 1.0);
        sum += std::acos(q);
    }
    return sum > MOUSE_OVER_ANGLE_SUM;
}

// With a linked picture and a display offset of 640, the shift is 160.
int32_t Shift(bool linked, int32_t display) { return linked ? display / 4 : 0; }

} // namespace

int32_t Game_ScreenPicture::GetValue(int32_t type, std::optional<PicturePoint> mouse) const
{
    // A negative count of frames left counts as a finished move.
    const int64_t t = std::max(moveFramesLeft, 0);
    const int32_t d = moveDuration;
    auto cur = [&](double target, double start) { return Between(target, start, t, d); };
    auto curInt = [&](int32_t target, int32_t start) { return BetweenInt(target, start, t, d); };
    const int32_t shiftX = Shift(mapLinked, GameMap.displayX);
    const int32_t shiftY = Shift(mapLinked, GameMap.displayY);

    auto position = [&](const std::array<double, 4>& corners, const std::array<double, 4>& cornersFrom, double v,
                        double vFrom, int32_t wrap, int32_t shift) {
        if (fourCornerMode) {
            double s = 0.0;
            // Truncates after each addition. Corners at 10.6, 20.6, 30.6 and 40.6 sum to 10, 30,
            // 60 and then 100, and the position is trunc(100/4) = 25.
            for (size_t i = 0; i < 4; ++i) s = std::trunc(cur(corners[i], cornersFrom[i]) + s);
            // The four-corner branch adds the wrap offset after truncating; the other branch adds
            // it to the unrounded value.
            return SaturateInt32(std::trunc(s / 4.0) + wrap - shift);
        }
        return SaturateInt32(cur(v, vFrom) - shift + wrap);
    };

    switch (type) {
    case PV_X: return position(cornerX, cornerXFrom, x, xFrom, wrapOffsetX, shiftX);
    case PV_Y: return position(cornerY, cornerYFrom, y, yFrom, wrapOffsetY, shiftY);
    // A sized picture reports its cells scaled by zoom as a percentage. Any other picture reports
    // its stored size.
    case PV_WIDTH: return isSizedPicture ? SaturateInt32(cellsX * zoomX / 100.0) : width;
    case PV_HEIGHT: return isSizedPicture ? SaturateInt32(cellsY * zoomY / 100.0) : height;
    case PV_PATTERN: return pattern;
    case PV_OPACITY: return curInt(opacity, opacityFrom);
    case PV_ANGLE: return curInt(angle, angleFrom);
    case PV_ZOOM: {
        const double zx = cur(zoomX, zoomXFrom);
        // Reports horizontal zoom unless that is exactly 100; then vertical zoom is reported, so a
        // picture stretched only vertically still shows its zoom.
        return SaturateInt32(zx != 100.0 ? zx : cur(zoomY, zoomYFrom));
    }
    case PV_MOUSE_OVER: {
        if (erased) return 0;
        // With no point given, the current mouse position is tested.
        const PicturePoint m = mouse.value_or(PicturePoint{Input.MouseX, Input.MouseY});
        const int32_t offset = BetweenInt(angleOffset, angleOffsetFrom, angleOffsetFramesLeft, angleOffsetDuration);
        // Angle plus the separately moving offset, read as tenths of a degree and turned into
        // radians.
        const double a = (static_cast<double>(curInt(angle, angleFrom)) + offset) * PI / 1800.0;
        const Point point{static_cast<double>(m.x), static_cast<double>(m.y)};
        // Older data versions, sized pictures and unturned plain pictures all fall through to the
        // box test below.
        const bool polygon = BasicGameData.DataVersion() >= TURNED_MOUSE_TEST_VERSION && !isSizedPicture &&
                             (fourCornerMode || a != 0.0);
        if (polygon && fourCornerMode) {
            const Point c[4] = {{drawnCornerX[0], drawnCornerY[0]},
                                {drawnCornerX[1], drawnCornerY[1]},
                                {drawnCornerX[2], drawnCornerY[2]},
                                {drawnCornerX[3], drawnCornerY[3]}};
            // The four triangles of the corners together cover their convex hull, whatever order
            // the corners come in.
            const Point triangles[4][3] = {{c[0], c[1], c[2]}, {c[0], c[1], c[3]}, {c[0], c[2], c[3]}, {c[1], c[2], c[3]}};
            for (const auto& triangle : triangles)
                if (Inside(triangle, 3, point)) return 1;
            return 0;
        }
        if (polygon) {
            // The rectangle turns about its centre, truncated to whole pixels, in the same way as
            // turned.
            const double cx = std::trunc((boundsLeft + boundsRight) * 0.5);
            const double cy = std::trunc((boundsTop + boundsBottom) * 0.5);
            auto turned = [&](double px, double py) {
                return Point{cx + (px - cx) * std::cos(a) - (py - cy) * std::sin(a),
                             cy + (px - cx) * std::sin(a) + (py - cy) * std::cos(a)};
            };
            const Point rectangle[4] = {turned(boundsLeft, boundsTop), turned(boundsRight, boundsTop),
                                        turned(boundsRight, boundsBottom), turned(boundsLeft, boundsBottom)};
            return Inside(rectangle, 4, point) ? 1 : 0;
        }
        // The box test counts points on its edges as inside. The four-corner box uses the
        // truncated drawn corners.
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        if (fourCornerMode) {
            minX = maxX = std::trunc(drawnCornerX[0]);
            minY = maxY = std::trunc(drawnCornerY[0]);
            for (size_t i = 1; i < 4; ++i) {
                minX = std::min(minX, std::trunc(drawnCornerX[i]));
                maxX = std::max(maxX, std::trunc(drawnCornerX[i]));
                minY = std::min(minY, std::trunc(drawnCornerY[i]));
                maxY = std::max(maxY, std::trunc(drawnCornerY[i]));
            }
        } else {
            minX = std::min(boundsLeft, boundsRight);
            maxX = std::max(boundsLeft, boundsRight);
            minY = std::min(boundsTop, boundsBottom);
            maxY = std::max(boundsTop, boundsBottom);
        }
        return minX <= point.x && point.x <= maxX && minY <= point.y && point.y <= maxY ? 1 : 0;
    }
    case PV_SHOWN:
        if (erased) return 0;
        // A picture fading out counts as hidden once its move has run out.
        return fadingOut && moveFramesLeft < 1 ? 0 : 1;
    case PV_TEXT_FINISHED: {
        if (!isStringPicture) return -1;
        // Whether the typewriter had reached the end before this frame's
        // advance.
        const double reached = std::trunc(textBox.progress) + textBox.skipCount -
                               FrameStep * textBox.speed / 30.0 + 1.0;
        return reached >= static_cast<double>(textBox.text.size()) ? 1 : 0;
    }
    case PV_ZOOM_X: return SaturateInt32(cur(zoomX, zoomXFrom));
    case PV_ZOOM_Y: return SaturateInt32(cur(zoomY, zoomYFrom));
    case PV_CORNER1_X:
    case PV_CORNER1_Y:
    case PV_CORNER2_X:
    case PV_CORNER2_Y:
    case PV_CORNER3_X:
    case PV_CORNER3_Y:
    case PV_CORNER4_X:
    case PV_CORNER4_Y: {
        if (!fourCornerMode) return -1;
        // Assumes the eight corner values are numbered consecutively, X then Y for each corner:
        // PV_CORNER3_Y is 5 past PV_CORNER1_X, which gives corner 2 (0-based), and the odd
        // remainder selects Y.
        const auto n = static_cast<size_t>((type - PV_CORNER1_X) / 2);
        if ((type - PV_CORNER1_X) % 2 == 0) return SaturateInt32(cur(cornerX[n], cornerXFrom[n]) - shiftX);
        return SaturateInt32(cur(cornerY[n], cornerYFrom[n]) - shiftY);
    }
    case PV_MOVIE_POSITION: return MoviePositionValue(*this);
    case PV_MOVIE_LENGTH: return MovieLengthValue(*this);
    // Unknown types, like values that do not apply to this picture, read as -1.
    default: return -1;
    }
}
