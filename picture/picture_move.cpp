// The move commands of one picture: new targets reached over a number of
// frames, starting from what the picture would show after this frame's
// step of the move it replaces.
#include <cmath>

#include "core/startup.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_steps.h"

using namespace picture_arithmetic;
using namespace picture_steps;

namespace {

// The start values of a new move; `corners` chooses the four corners or
// the position. Opacity is continued in ordinary mode only.
void FreezeForMove(Game_ScreenPicture& p, bool corners)
{
    const int32_t c = LowerCounter(p.moveFramesLeft, FrameStep);
    p.moveFramesLeft = c;
    if (c < 1) {
        p.patternFrom = p.pattern;
        p.blendModeFrom = p.blendMode;
        SettleZoomAngleOpacityColour(p);
        if (corners) {
            p.cornerXFrom = p.cornerX;
            p.cornerYFrom = p.cornerY;
        } else {
            p.xFrom = p.x;
            p.yFrom = p.y;
        }
    } else {
        if (corners) {
            FreezeCorners(p, c);
        } else {
            p.xFrom = std::trunc(Between(p.x, p.xFrom, c, p.moveDuration));
            p.yFrom = std::trunc(Between(p.y, p.yFrom, c, p.moveDuration));
            p.opacityFrom = BetweenInt(p.opacity, p.opacityFrom, c, p.moveDuration);
        }
        FreezeZoomAngleColour(p, c);
    }
    p.anchorFrom = p.anchor;
}

// Targets other than the position; the zooms change only together.
void SetMoveTargets(Game_ScreenPicture& p, int32_t pattern, int32_t opacity, int32_t blendKind, int32_t zoomX,
                    int32_t zoomY, int32_t angle, int32_t colour)
{
    const bool bothZooms = zoomX != KEEP_VALUE && zoomY != KEEP_VALUE;
    SetShowTargets(p, pattern, opacity, blendKind, bothZooms ? zoomX : KEEP_VALUE, bothZooms ? zoomY : KEEP_VALUE,
                   angle, colour);
}

// The last step of a move: the pattern check, then the new timing.
bool Finish(Game_ScreenPicture& p, int32_t duration)
{
    if (p.isStringPicture) {
        int32_t w = 0;
        int32_t h = 0;
        p.textBox.Measure(w, h);
        p.width = w;
        p.height = h;
    }
    if (!p.isStringPicture && !p.isSizedPicture && PatternTooLarge(p)) return false;
    p.moveFramesLeft = p.moveDuration = duration;
    return true;
}

// Where an ordinary picture stands now, as the rectangle a four-corner
// move starts its corners from: the running move interpolated, the
// anchor taken off, half a pixel added at screen zoom 1.
void CurrentRectangle(const Game_ScreenPicture& p, double& left, double& top, double& right, double& bottom)
{
    const int32_t c = p.moveFramesLeft;
    const int32_t d = p.moveDuration;
    const double half = DrawScreenZoom == 1 ? 0.5 : 0.0;
    auto corner = [](int32_t anchor, double x, double y, double w, double h, double& l, double& t) {
        double ox = 0;
        double oy = 0;
        AnchorOffsetReal(anchor, w, h, ox, oy);
        l = x - ox;
        t = y - oy;
    };
    double zx = p.zoomX;
    double zy = p.zoomY;
    corner(p.anchor, p.x, p.y, p.width * p.zoomX / 100.0, p.height * p.zoomY / 100.0, left, top);
    if (c != -1) {
        double l0 = 0;
        double t0 = 0;
        corner(p.anchorFrom, p.xFrom, p.yFrom, p.widthFrom * p.zoomXFrom / 100.0, p.heightFrom * p.zoomYFrom / 100.0,
               l0, t0);
        left = Between(left, l0, c, d);
        top = Between(top, t0, c, d);
        zx = Between(p.zoomX, p.zoomXFrom, c, d);
        zy = Between(p.zoomY, p.zoomYFrom, c, d);
    }
    right = std::trunc(left + p.width * zx / 100.0 + half);
    bottom = std::trunc(top + p.height * zy / 100.0 + half);
    left = std::trunc(left);
    top = std::trunc(top);
}

} // namespace

void Game_ScreenPicture::Move(int32_t xArg, int32_t yArg, int32_t patternArg, int32_t opacityArg, int32_t blendKind,
                              int32_t duration, int32_t zoomXArg, int32_t zoomYArg, int32_t angleArg, int32_t colour,
                              int32_t delay, bool relative)
{
    if (delay >= 1) {
        queuedCommands.push_back({delay, PICTURE_QUEUE_MOVE, xArg, yArg, patternArg, opacityArg, blendKind, duration,
                                  zoomXArg, zoomYArg, angleArg, colour, relative ? 1 : 0});
        queuedCommandTexts.emplace_back();
        return;
    }
    FreezeForMove(*this, fourCornerMode);
    const double gx = xArg;
    const double gy = yArg;
    if (!fourCornerMode) {
        x = relative ? gx + xFrom : gx;
        y = relative ? gy + yFrom : gy;
    } else {
        // Relative: every corner moves by the given amount; absolute: the
        // shape keeps its form and its centre goes to the point.
        const double sx = relative ? gx : gx - std::trunc((cornerXFrom[0] + cornerXFrom[1] + cornerXFrom[2] + cornerXFrom[3]) * 0.25);
        const double sy = relative ? gy : gy - std::trunc((cornerYFrom[0] + cornerYFrom[1] + cornerYFrom[2] + cornerYFrom[3]) * 0.25);
        for (size_t i = 0; i < 4; ++i) {
            cornerX[i] = cornerXFrom[i] + sx;
            cornerY[i] = cornerYFrom[i] + sy;
        }
    }
    SetMoveTargets(*this, patternArg, opacityArg, blendKind, zoomXArg, zoomYArg, angleArg, colour);
    Finish(*this, duration);
}

void Game_ScreenPicture::MoveFourCorner(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                        int32_t x4, int32_t y4, int32_t patternArg, int32_t opacityArg,
                                        int32_t blendKind, int32_t duration, int32_t zoomXArg, int32_t zoomYArg,
                                        int32_t angleArg, int32_t colour, int32_t delay, bool relative)
{
    if (delay >= 1) {
        queuedCommands.push_back({delay, PICTURE_QUEUE_MOVE_FOUR_CORNER, x1, y1, x2, y2, x3, y3, x4, y4, patternArg,
                                  opacityArg, blendKind, duration, zoomXArg, zoomYArg, angleArg, colour,
                                  relative ? 1 : 0});
        queuedCommandTexts.emplace_back();
        return;
    }
    if (isStringPicture || isSizedPicture) {
        Move(x1, y1, patternArg, opacityArg, blendKind, duration, zoomXArg, zoomYArg, angleArg, colour, 0, relative);
        return;
    }
    if (!fourCornerMode) {
        CurrentRectangle(*this, boundsLeft, boundsTop, boundsRight, boundsBottom);
        cornerX = cornerXFrom = {boundsLeft, boundsRight, boundsLeft, boundsRight};
        cornerY = cornerYFrom = {boundsTop, boundsTop, boundsBottom, boundsBottom};
    }
    FreezeForMove(*this, true);
    const std::array<double, 4> gx = {double(x1), double(x2), double(x3), double(x4)};
    const std::array<double, 4> gy = {double(y1), double(y2), double(y3), double(y4)};
    for (size_t i = 0; i < 4; ++i) {
        cornerX[i] = relative ? gx[i] + cornerXFrom[i] : gx[i];
        cornerY[i] = relative ? gy[i] + cornerYFrom[i] : gy[i];
    }
    SetMoveTargets(*this, patternArg, opacityArg, blendKind, zoomXArg, zoomYArg, angleArg, colour);
    if (PatternTooLarge(*this)) return;
    moveFramesLeft = moveDuration = duration;
    fourCornerMode = true;
}
