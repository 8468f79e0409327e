// Drawing one picture for the current frame. The first half turns the
// record into this frame's values (position, zoom, angle, opacity, with the
// running geometric effects folded in), places the picture for its kind,
// follows the map and its wrap-around and stores the screen rectangle the
// mouse test reads. The second half folds in the colour effects and issues
// the platform calls, a second additive time when the picture is to be
// brighter than its image. Stored games rely on the exact truncations here
// (the +10000 bias that makes truncation a floor on screen, the
// single-precision far edges), so they are kept as they are; every
// conversion to an integer saturates, since scripts and saves may bring any
// zoom or position.
#include "picture/game_screen_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "map/game_map.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"

using namespace picture_arithmetic;

namespace {

// Angles are kept in tenths of a degree and turned into radians as tenths * this / 1800, so 900
// tenths gives about 1.5708.
constexpr double PI_TEN_DIGITS = 3.1415926535;
// The same constant over 1800, as the image calls take it in one step.
constexpr double RADIANS_PER_TENTH = 0.0017453292519444446;
// Positions get this bias before truncation and lose it afterwards, so truncation toward zero acts
// as a floor above -10000. For example, -3.5 becomes 9996.5, truncates to 9996, and comes back as
// -4 where plain truncation would give -3.
constexpr int64_t BIAS = 10000;
// All edges are set to this when an anchor is out of range. Four-corner pictures also get it as
// their mouse rectangle.
constexpr int64_t OFF_SCREEN = -10000;
// Nine-slice windows use cells 0 to 8. A sized picture with a negative shapeKind is not drawn with
// fewer cells than this.
constexpr size_t NINE_SLICE_CELLS = 9;
// Below this data version, turned pictures are drawn with one scale for both axes.
constexpr int32_t XY_TURN_VERSION = 230;
// From this data version on, pictures with a negative id take on the darkening part of the screen
// tone.
constexpr int32_t DARKENED_BELOW_ZERO_VERSION = 306;
constexpr uint32_t WHITE = 0xFFFFFF;
// The highest shapeKind DrawShape knows; sized pictures above it are not drawn.
constexpr int LAST_SHAPE = 5;

// Draw picks the kind in this order of precedence: text, sized, four-corner, unturned, turned.
enum class Kind { String, Sized, FourCorner, Plain, Turned };

int32_t DataVersion()
{
    // The version is read only when there are more than 15 Int16Settings. Otherwise it is 0, and
    // every version-gated step takes the older path.
    return BasicGameData.Int16Settings.size() > 15 ? BasicGameData.DataVersion() : 0;
}

// Both helpers saturate at the int32 limits instead of wrapping.
int64_t Trunc(double v) { return SaturateInt32(v); }

int Clip(int64_t v) { return SaturateInt32(v); }

// target + (start - target) * t / D in integers, for values already wider
// than int32 (the biased positions).
int64_t Between64(int64_t target, int64_t start, int64_t t, int32_t duration)
{
    // Integer interpolation with truncating division. Target 100, start 200, t 3 and D 4 give 100
    // + 100 * 3 / 4 = 175.
    return target + (start - target) * t / SafeDuration(duration);
}

struct Rgb {
    int64_t r, g, b;
};

// Red is the plain quotient; green and blue are masked bytes. 100 * 65536 + 50 * 256 + 10 gives
// 100, 50, 10.
Rgb ChannelsOf(int32_t packed) { return {packed / 65536, (packed >> 8) & 0xFF, packed & 0xFF}; }

int PlatformBlendMode(int32_t kind)
{
    // Maps the picture's blend kind to the platform's blend mode number. Any kind not listed gives
    // 0.
    switch (kind) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 11;
    // Inverted source colour, never the fog's multiply (platform mode 4).
    case 4: return 10;
    default: return 0;
    }
}

// The horizontal and vertical anchor offsets of an end of a w x h picture
// at zooms (zx, zy): subtracted from the position to get the top left.
void AnchorOffsets(int32_t anchor, double w, double h, double zx, double zy, double& ox, double& oy)
{
    // Zoom is a percent applied to the size before the anchor offset is taken. A width of 64 at
    // zoom 150 with anchor 1 gives an x offset of 48.
    AnchorOffsetReal(anchor, w * zx / 100.0, h * zy / 100.0, ox, oy);
}

// The turned image's reference point relative to the anchor position.
void ReferenceOffsets(int32_t anchor, double w, double h, double zx, double zy, double& rx, double& ry)
{
    // Half the zoomed size. Negative anchors are treated as 0, and anchor 1 (the centre) falls to
    // the default case with no offset.
    const double hw = w * zx / 200.0;
    const double hh = h * zy / 200.0;
    switch (anchor < 0 ? 0 : anchor) {
    case 0: rx = hw; ry = hh; return;
    case 2: rx = hw; ry = -hh; return;
    case 3: rx = -hw; ry = hh; return;
    case 4: rx = -hw; ry = -hh; return;
    case 5: rx = hw; ry = 0; return;
    case 6: rx = hw; ry = -h * zy / 100.0; return;
    default: rx = 0; ry = 0; return;
    }
}

// The values of this frame, passed from Draw to Render and DrawOnce. t is frames left and D the
// duration, the T and S fields are the target and start ends, edges are in game pixels, and a text
// origin is in screen pixels.
struct Frame {
    Kind kind = Kind::Plain;
    int64_t t = 0;
    int32_t D = 1;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    // The turned image's reference point.
    int64_t refX = 0, refY = 0;
    std::array<int64_t, 4> cornerX{}, cornerY{};
    double originX = 0, originY = 0;
    double zx = 100, zy = 100;
    double zxT = 100, zxS = 100, zyT = 100, zyS = 100;
    int32_t angleTenths = 0;
    int64_t s = 100, kx = 0, ky = 0;
    double sx = 0, sy = 0;
    int32_t opacityT = 0, opacityS = 0;
    int32_t pattern = 0;
};

// Forward declarations of the second half, defined below.
void Render(Game_ScreenPicture& p, const Frame& f);
void DrawOnce(Game_ScreenPicture& p, const Frame& f);
void DrawNineSlice(const Game_ScreenPicture& p, int64_t L, int64_t T, int64_t R, int64_t B, int64_t gameL,
                   int64_t gameT, int64_t gameR, int64_t gameB, double angleRad);
void DrawShape(const Game_ScreenPicture& p, int64_t L, int64_t T, int64_t R, int64_t B);

} // namespace

void Game_ScreenPicture::Draw()
{
    // An erased or hidden picture draws nothing and leaves its mouse rectangle as it was.
    if (erased || notShown) return;
    // The duration is raised to 1 in the record itself, so every t / D below is defined.
    if (moveDuration < 1) moveDuration = 1;
    Frame f;
    // Negative frames left count as 0, which means the picture stands at its targets.
    f.t = moveFramesLeft >= 0 ? moveFramesLeft : 0;
    f.D = moveDuration;
    const int64_t t = f.t;
    const int32_t D = f.D;

    if (fadingOut) {
        // A picture fading out stands still at its targets.
        xFrom = x;
        yFrom = y;
        zoomXFrom = zoomX;
        zoomYFrom = zoomY;
        angleFrom = angle;
        cornerXFrom = cornerX;
        cornerYFrom = cornerY;
    }

    // ---- Working values and the geometric effects ----
    int64_t Xt = SaturateInt32(x), Xs = SaturateInt32(xFrom), Yt = SaturateInt32(y), Ys = SaturateInt32(yFrom);
    // Corner targets and starts are widened like the position, so adding the pivot below cannot
    // overflow.
    std::array<int64_t, 4> cXt{}, cXs{}, cYt{}, cYs{};
    for (size_t i = 0; i < 4; ++i) {
        cXt[i] = SaturateInt32(cornerX[i]);
        cXs[i] = SaturateInt32(cornerXFrom[i]);
        cYt[i] = SaturateInt32(cornerY[i]);
        cYs[i] = SaturateInt32(cornerYFrom[i]);
    }
    int32_t angT = angle, angS = angleFrom;
    double zxT = zoomX, zxS = zoomXFrom, zyT = zoomY, zyS = zoomYFrom;
    int32_t opT = opacity, opS = opacityFrom;

    // The shift is interpolated on its own timer and added at the end, after map link and scaling.
    double sx = BetweenInt(shiftX, shiftXFrom, shiftFramesLeft, shiftDuration);
    double sy = BetweenInt(shiftY, shiftYFrom, shiftFramesLeft, shiftDuration);
    // The shake is a triangle wave with a sign that alternates with the count's parity. With half
    // period 10 and amplitude 8, a timer of 5 gives 4, and a timer of 15 gives 8 - 5 * 8 / 10 = 4.
    if (shakeCount > 0 && shakeHalfPeriod != 0) {
        const int64_t sign = shakeCount % 2 != 0 ? 1 : -1;
        const int64_t h = shakeHalfPeriod;
        const int64_t c = shakeTimer;
        const int64_t ax = shakeAmplitudeX;
        const int64_t ay = shakeAmplitudeY;
        if (c < h) {
            sx += static_cast<double>((c * ax / h) * sign);
            sy += static_cast<double>((c * ay / h) * sign);
        } else {
            sx += static_cast<double>((ax - ((c - h) * ax) / h) * sign);
            sy += static_cast<double>((ay - ((c - h) * ay) / h) * sign);
        }
    }
    // When both ends are 100, s stays 100 and k stays 0, so the scaling below leaves every
    // position unchanged.
    if (scalePercent != 100 || scalePercentFrom != 100) {
        f.kx = scaleCentreX;
        f.ky = scaleCentreY;
        f.s = scalePercent;
        if (scaleFramesLeft > 0) {
            // A duration of 0 with frames left (a save may bring it) counts as 1.
            f.kx = BetweenInt(scaleCentreX, scaleCentreXFrom, scaleFramesLeft, scaleDuration);
            f.ky = BetweenInt(scaleCentreY, scaleCentreYFrom, scaleFramesLeft, scaleDuration);
            f.s = BetweenInt(scalePercent, scalePercentFrom, scaleFramesLeft, scaleDuration);
        }
    }
    // The zoom factor multiplies both zoom ends, so they keep moving as before. A zoom of 200 with
    // factor 50 draws at 100.
    if (zoomFactorActive) {
        const double fx = BetweenInt(zoomFactorX, zoomFactorXFrom, zoomFactorFramesLeft, zoomFactorDuration);
        const double fy = BetweenInt(zoomFactorY, zoomFactorYFrom, zoomFactorFramesLeft, zoomFactorDuration);
        zxT *= fx / 100.0;
        zxS *= fx / 100.0;
        zyT *= fy / 100.0;
        zyS *= fy / 100.0;
    }
    // k rises from 0 to H and back to 0 as the timer runs from 0 to 2H. With H 20, a timer of 10
    // and a pulse of 30, k is 10 and 15 percent is added to both ends.
    if (zoomPulseHalfPeriod != 0 && zoomPulseTimer >= 0) {
        const int64_t H = zoomPulseHalfPeriod;
        const int64_t k = H - std::llabs(static_cast<int64_t>(zoomPulseTimer) - H);
        const auto px = static_cast<double>(static_cast<int64_t>(zoomPulseX) * k / H);
        const auto py = static_cast<double>(static_cast<int64_t>(zoomPulseY) * k / H);
        zxT += px;
        zxS += px;
        zyT += py;
        zyS += py;
    }
    // The offsets are added to both ends, so they do not take part in the main move's
    // interpolation.
    if (offsetEffectsActive) {
        const int64_t da = BetweenInt(angleOffset, angleOffsetFrom, angleOffsetFramesLeft, angleOffsetDuration);
        const int64_t dop =
            BetweenInt(opacityOffset, opacityOffsetFrom, opacityOffsetFramesLeft, opacityOffsetDuration);
        angT = SaturateInt32(angT + da);
        angS = SaturateInt32(angS + da);
        opT = SaturateInt32(opT + dop);
        opS = SaturateInt32(opS + dop);
    }
    // The pivot is turned by the current angle, scaled by the current zoom, and added to both ends
    // of the position and corners. At angle 0 with pivot (100, 50) and zoom 200, the shift is
    // (200, 100).
    if (pivotActive) {
        const double a = static_cast<double>(BetweenInt(angT, angS, t, D)) * PI_TEN_DIGITS / 1800.0;
        const double zx = Between(zxT, zxS, t, D);
        const double zy = Between(zyT, zyS, t, D);
        const double px = BetweenInt(pivotX, pivotXFrom, pivotFramesLeft, pivotDuration);
        const double py = BetweenInt(pivotY, pivotYFrom, pivotFramesLeft, pivotDuration);
        const int64_t dx = Trunc((px * zx * std::cos(a) - py * zy * std::sin(a)) / 100.0);
        const int64_t dy = Trunc((px * zx * std::sin(a) + py * zy * std::cos(a)) / 100.0);
        Xt += dx;
        Xs += dx;
        Yt += dy;
        Ys += dy;
        for (size_t i = 0; i < 4; ++i) {
            cXt[i] += dx;
            cXs[i] += dx;
            cYt[i] += dy;
            cYs[i] += dy;
        }
    }
    f.zxT = zxT;
    f.zxS = zxS;
    f.zyT = zyT;
    f.zyS = zyS;
    f.zx = Between(zxT, zxS, t, D);
    f.zy = Between(zyT, zyS, t, D);
    f.angleTenths = BetweenInt(angT, angS, t, D);
    f.sx = sx;
    f.sy = sy;
    f.opacityT = opT;
    f.opacityS = opS;
    const double zx = f.zx;
    const double zy = f.zy;
    const double aRad = static_cast<double>(f.angleTenths) * PI_TEN_DIGITS / 1800.0;
    // The picture counts as turned while its angle moves or its target is not a whole number of
    // turns: 7200 at both ends draws unturned, 900 does not.
    const bool turned = angT != angS || angT % 3600 != 0;

    if (isStringPicture)
        f.kind = Kind::String;
    else if (isSizedPicture)
        f.kind = Kind::Sized;
    else if (fourCornerMode)
        f.kind = Kind::FourCorner;
    else if (!turned)
        f.kind = Kind::Plain;
    else
        f.kind = Kind::Turned;

    // The unturned box of a plain image, unbiased: its left and top as
    // doubles and its zoom X with the moving fraction in single precision.
    auto plainBox = [&](int64_t xt, int64_t xs, int64_t yt, int64_t ys, double& L, double& T, float& zxF) {
        double oxT, oyT, oxS, oyS;
        AnchorOffsets(anchor, width, height, zxT, zyT, oxT, oyT);
        AnchorOffsets(anchorFrom, widthFrom, heightFrom, zxS, zyS, oxS, oyS);
        const double Lt = static_cast<double>(xt) - oxT;
        const double Ls = static_cast<double>(xs) - oxS;
        const double Tt = static_cast<double>(yt) - oyT;
        const double Ts = static_cast<double>(ys) - oyS;
        // The same interpolation as Between, written out on the edges so the sum stays in doubles.
        L = Lt + (Ls - Lt) * static_cast<double>(t) / D;
        T = Tt + (Ts - Tt) * static_cast<double>(t) / D;
        zxF = static_cast<float>(zxT) + static_cast<float>((zxS - zxT) * static_cast<double>(t) / D);
    };

    // ---- Placement ----
    bool offScreen = false;
    // A zoom below 1 is treated as 1.
    const int Z = std::max(1, DrawScreenZoom);
    switch (f.kind) {
    case Kind::String: {
        // The text turns about the centre of its box, whatever its anchor.
        auto endOrigin = [&](double X, double Y, int32_t anchorE, double w, double h, double zxe, double zye,
                             double& outX, double& outY) {
            double ux, uy;
            AnchorOffsets(anchorE, w, h, zxe, zye, ux, uy);
            const double vx = w * zxe / 200.0;
            const double vy = h * zye / 200.0;
            const double cx = X - ux + vx;
            const double cy = Y - uy + vy;
            // The origin is the centre minus the half-size vector turned by the angle, which is
            // where the text's top-left corner lands after turning about the centre.
            outX = cx - (vx * std::cos(aRad) - vy * std::sin(aRad));
            outY = cy - (vx * std::sin(aRad) + vy * std::cos(aRad));
        };
        double otX, otY, osX, osY;
        endOrigin(static_cast<double>(Xt), static_cast<double>(Yt), anchor, width, height, zxT, zyT, otX, otY);
        endOrigin(static_cast<double>(Xs), static_cast<double>(Ys), anchorFrom, widthFrom, heightFrom, zxS, zyS, osX,
                  osY);
        // Only this kind's origin is multiplied by Z here; the other kinds stay in game pixels
        // until DrawOnce.
        f.originX = (otX + (osX - otX) * static_cast<double>(t) / D) * Z;
        f.originY = (otY + (osY - otY) * static_cast<double>(t) / D) * Z;
        break;
    }
    case Kind::Sized: {
        // A sized picture takes its size in game pixels from cellsX and cellsY, not from its
        // image.
        const double W = cellsX;
        const double H = cellsY;
        double oxT, oyT, oxS, oyS;
        AnchorOffsets(anchor, W, H, zxT, zyT, oxT, oyT);
        AnchorOffsets(anchorFrom, W, H, zxS, zyS, oxS, oyS);
        const double L = Between(static_cast<double>(Xt + BIAS) - oxT, static_cast<double>(Xs + BIAS) - oxS, t, D);
        const double T = Between(static_cast<double>(Yt + BIAS) - oyT, static_cast<double>(Ys + BIAS) - oyS, t, D);
        const int32_t a = anchor < 0 ? 0 : anchor;
        // Anchors above 6 are sent off screen after the anchor offsets have already been taken.
        if (a > 6) {
            offScreen = true;
            break;
        }
        // The far edge is computed in single precision. For anchors 3 and 4 the right edge is the
        // interpolated position itself, and for 2, 4 and 6 the bottom edge is. Anchors 0 and 2 add
        // 0.5 before truncating the right edge, and anchor 0 does so for the bottom.
        const double farX = static_cast<float>(W) * static_cast<float>(zx) / 100.0f;
        const double farY = static_cast<float>(H) * static_cast<float>(zy) / 100.0f;
        const int64_t movedRight = Between64(Xt + BIAS, Xs + BIAS, t, D);
        const int64_t movedBottom = Between64(Yt + BIAS, Ys + BIAS, t, D);
        f.left = Trunc(L);
        f.top = Trunc(T);
        const bool roundX = a == 0 || a == 2;
        const bool roundY = a == 0;
        f.right = (a == 3 || a == 4) ? movedRight : Trunc(L + farX + (roundX ? 0.5 : 0.0));
        f.bottom = (a == 2 || a == 4 || a == 6) ? movedBottom : Trunc(T + farY + (roundY ? 0.5 : 0.0));
        // Nine-slice windows get ordered edges. Shapes keep their edge order, so a line or
        // triangle can face either way.
        if (shapeKind < 0) {
            if (f.left > f.right) std::swap(f.left, f.right);
            if (f.top > f.bottom) std::swap(f.top, f.bottom);
        }
        f.left -= BIAS;
        f.top -= BIAS;
        f.right -= BIAS;
        f.bottom -= BIAS;
        break;
    }
    case Kind::FourCorner: {
        std::array<int64_t, 4> cx{}, cy{};
        int64_t sumX = 0, sumY = 0;
        for (size_t i = 0; i < 4; ++i) {
            cx[i] = Between64(cXt[i], cXs[i], t, D);
            cy[i] = Between64(cYt[i], cYs[i], t, D);
            sumX += cx[i];
            sumY += cy[i];
        }
        // The truncated mean of the corners is the centre the corners turn about and are zoomed
        // about. Corners at x 0, 100, 100, 0 give 50.
        const int64_t mx = sumX / 4;
        const int64_t my = sumY / 4;
        const double a = static_cast<double>(f.angleTenths) / 1800.0 * PI_TEN_DIGITS;
        const double c = std::cos(a);
        const double sn = std::sin(a);
        for (size_t i = 0; i < 4; ++i) {
            const auto dX = static_cast<double>(cx[i] - mx);
            const auto dY = static_cast<double>(cy[i] - my);
            const int64_t X1 = Trunc(static_cast<double>(mx) + dX * c - dY * sn);
            const int64_t Y1 = Trunc(static_cast<double>(my) + dY * c + dX * sn);
            f.cornerX[i] = Trunc(static_cast<double>(X1 - mx) * zx / 100.0 + static_cast<double>(mx));
            f.cornerY[i] = Trunc(static_cast<double>(Y1 - my) * zy / 100.0 + static_cast<double>(my));
        }
        break;
    }
    case Kind::Plain: {
        double L, T;
        float zxF;
        plainBox(Xt + BIAS, Xs + BIAS, Yt + BIAS, Ys + BIAS, L, T, zxF);
        f.left = Trunc(L);
        f.top = Trunc(T);
        // The right edge is the truncated left plus the zoomed width; the bottom uses single
        // precision as the stored games expect.
        f.right = Trunc(static_cast<double>(f.left) + static_cast<double>(zxF) * width / 100.0);
        f.bottom = Trunc(static_cast<double>(static_cast<float>(f.top) +
                                             static_cast<float>(zy) * static_cast<float>(height) / 100.0f));
        f.left -= BIAS;
        f.top -= BIAS;
        f.right -= BIAS;
        f.bottom -= BIAS;
        break;
    }
    case Kind::Turned: {
        // Out-of-range anchors go off screen before any reference offset is taken.
        if (anchor > 6) {
            offScreen = true;
            break;
        }
        double rxT, ryT, rxS, ryS;
        ReferenceOffsets(anchor, width, height, zxT, zyT, rxT, ryT);
        ReferenceOffsets(anchorFrom, widthFrom, heightFrom, zxS, zyS, rxS, ryS);
        const double Rt = static_cast<double>(Xt + BIAS) + rxT;
        const double Rs = static_cast<double>(Xs + BIAS) + rxS;
        const double Qt = static_cast<double>(Yt + BIAS) + ryT;
        const double Qs = static_cast<double>(Ys + BIAS) + ryS;
        // The reference point is interpolated while biased and the bias is removed after
        // truncation.
        f.refX = Trunc(Rt + (Rs - Rt) * static_cast<double>(t) / D) - BIAS;
        f.refY = Trunc(Qt + (Qs - Qt) * static_cast<double>(t) / D) - BIAS;
        break;
    }
    }
    // Every edge and the reference point share one off-screen value, so the culling and mouse test
    // below see the picture as far away.
    if (offScreen) f.left = f.top = f.right = f.bottom = f.refX = f.refY = OFF_SCREEN;

    // ---- Map link and the wrap-around of a looping map ----
    const int64_t screenW = DrawScreenWidth;
    const int64_t screenH = DrawScreenHeight;
    // Map size in pixels. A looping map's wrap moves the picture by exactly one of these spans.
    const int64_t mapW = static_cast<int64_t>(GameMap.GetWidth()) * TileSize;
    const int64_t mapH = static_cast<int64_t>(GameMap.GetHeight()) * TileSize;
    // When the screen is larger than the map, the lower bound is minus half the excess. A 640
    // screen over a 480 map gives -80; a map at least as large as the screen gives 0.
    auto lowerBound = [](int64_t screen, int64_t span) {
        const int64_t m = (screen - span) / 2;
        return m < 0 ? 0 : -m;
    };
    // Two passes at most: a picture two map widths off comes back by two.
    auto wrap = [&](bool loops, int64_t span, int64_t screen, int32_t& offset, auto tested, auto move,
                    bool upwardAtBound) {
        // Only a looping axis wraps. A value below the bound (or at it, when asked) moves one span
        // forward, and one past the screen moves one span back. The net move saturates into the
        // stored offset.
        if (!loops) return;
        const int64_t low = lowerBound(screen, span);
        for (int pass = 0; pass < 2; ++pass) {
            const double v = tested();
            if (v < static_cast<double>(low) || (upwardAtBound && v == static_cast<double>(low))) {
                offset = SaturateInt32(offset + span);
                move(span);
            } else if (v > static_cast<double>(screen)) {
                offset = SaturateInt32(offset - span);
                move(-span);
            }
        }
    };
    auto wrapOneEdge = [&]() {
        if (f.kind == Kind::String) {
            wrap(GameMap.loopX != 0, mapW, screenW, wrapOffsetX, [&] { return f.originX; },
                 [&](int64_t d) { f.originX += static_cast<double>(d * Z); }, false);
            wrap(GameMap.loopY != 0, mapH, screenH, wrapOffsetY, [&] { return f.originY; },
                 [&](int64_t d) { f.originY += static_cast<double>(d * Z); }, false);
        } else if (f.kind == Kind::Turned) {
            wrap(GameMap.loopX != 0, mapW, screenW, wrapOffsetX, [&] { return static_cast<double>(f.refX); },
                 [&](int64_t d) { f.refX += d; }, false);
            wrap(GameMap.loopY != 0, mapH, screenH, wrapOffsetY, [&] { return static_cast<double>(f.refY); },
                 [&](int64_t d) { f.refY += d; }, false);
        } else {
            wrap(GameMap.loopX != 0, mapW, screenW, wrapOffsetX, [&] { return static_cast<double>(f.left); },
                 [&](int64_t d) {
                     f.left += d;
                     f.right += d;
                 },
                 false);
            wrap(GameMap.loopY != 0, mapH, screenH, wrapOffsetY, [&] { return static_cast<double>(f.top); },
                 [&](int64_t d) {
                     f.top += d;
                     f.bottom += d;
                 },
                 false);
        }
    };
    // The wrap offsets are recomputed from 0 every frame. The display position is divided by 4
    // with truncation, and text first multiplies it by Z because its origin is already in screen
    // pixels.
    if (mapLinked) {
        wrapOffsetX = 0;
        wrapOffsetY = 0;
        const int64_t dX = GameMap.displayX;
        const int64_t dY = GameMap.displayY;
        switch (f.kind) {
        case Kind::String:
            f.originX -= static_cast<double>(dX * Z / 4);
            f.originY -= static_cast<double>(dY * Z / 4);
            break;
        case Kind::FourCorner:
            for (size_t i = 0; i < 4; ++i) {
                f.cornerX[i] -= dX / 4;
                f.cornerY[i] -= dY / 4;
            }
            break;
        case Kind::Turned:
            f.refX -= dX / 4;
            f.refY -= dY / 4;
            break;
        default:
            f.left -= dX / 4;
            f.right -= dX / 4;
            f.top -= dY / 4;
            f.bottom -= dY / 4;
            break;
        }
        // Four-corner pictures wrap later, after scaling, using their corner mean.
        if (f.kind != Kind::FourCorner) wrapOneEdge();
    }

    // ---- Scale about a point, and the shift ----
    const int64_t sMinus = f.s - 100;
    // A coordinate moves away from centre k by (s - 100) percent, and then the shift is added. e =
    // 300, k = 200, s = 150 and a shift of 2.5 give 350 + 2.5, which truncates to 352.
    auto scaled = [&](int64_t e, int64_t k, double shift) {
        return Trunc(static_cast<double>(e + ((e - k) * sMinus) / 100) + shift);
    };
    switch (f.kind) {
    case Kind::String: {
        // Text scales in single precision about k * Z, and its shift is multiplied by Z because
        // the origin is in screen pixels.
        const float partX = static_cast<float>(f.originX - static_cast<double>(f.kx * Z)) *
                            static_cast<float>(sMinus) / 100.0f;
        const float partY = static_cast<float>(f.originY - static_cast<double>(f.ky * Z)) *
                            static_cast<float>(sMinus) / 100.0f;
        f.originX = static_cast<double>(partX) + f.originX + Z * sx;
        f.originY = static_cast<double>(partY) + f.originY + Z * sy;
        break;
    }
    case Kind::FourCorner: {
        for (size_t i = 0; i < 4; ++i) {
            f.cornerX[i] = scaled(f.cornerX[i], f.kx, sx);
            f.cornerY[i] = scaled(f.cornerY[i], f.ky, sy);
        }
        // The vertical wrap here also moves the picture when the corner mean sits exactly on the
        // lower bound.
        if (mapLinked) {
            auto meanX = [&] { return static_cast<double>((f.cornerX[0] + f.cornerX[1] + f.cornerX[2] + f.cornerX[3]) / 4); };
            auto meanY = [&] { return static_cast<double>((f.cornerY[0] + f.cornerY[1] + f.cornerY[2] + f.cornerY[3]) / 4); };
            wrap(GameMap.loopX != 0, mapW, screenW, wrapOffsetX, meanX,
                 [&](int64_t d) {
                     for (auto& c : f.cornerX) c += d;
                 },
                 false);
            wrap(GameMap.loopY != 0, mapH, screenH, wrapOffsetY, meanY,
                 [&](int64_t d) {
                     for (auto& c : f.cornerY) c += d;
                 },
                 true);
        }
        // The final corners are kept on the record as doubles.
        for (size_t i = 0; i < 4; ++i) {
            drawnCornerX[i] = static_cast<double>(f.cornerX[i]);
            drawnCornerY[i] = static_cast<double>(f.cornerY[i]);
        }
        break;
    }
    case Kind::Turned:
        f.refX = scaled(f.refX, f.kx, sx);
        f.refY = scaled(f.refY, f.ky, sy);
        break;
    default:
        f.left = scaled(f.left, f.kx, sx);
        f.right = scaled(f.right, f.kx, sx);
        f.top = scaled(f.top, f.ky, sy);
        f.bottom = scaled(f.bottom, f.ky, sy);
        break;
    }

    // ---- The rectangle the mouse test reads ----
    if (f.kind == Kind::String || (!isSizedPicture && turned)) {
        // Text and turned non-sized pictures test the mouse against their unturned box, unbiased,
        // with the shift but without the map link or scaling.
        double L, T;
        float zxF;
        plainBox(Xt, Xs, Yt, Ys, L, T, zxF);
        boundsLeft = L + sx;
        boundsRight = L + static_cast<double>(zxF) * width / 100.0 + sx;
        boundsTop = T + sy;
        boundsBottom = T + static_cast<double>(static_cast<float>(zy) * static_cast<float>(height) / 100.0f) + sy;
    } else if (f.kind == Kind::FourCorner) {
        // A four-corner picture's rectangle is set off screen.
        boundsLeft = boundsRight = boundsTop = boundsBottom = static_cast<double>(OFF_SCREEN);
    } else {
        // Every other kind uses its final edges after the map link and scaling.
        boundsLeft = static_cast<double>(f.left);
        boundsRight = static_cast<double>(f.right);
        boundsTop = static_cast<double>(f.top);
        boundsBottom = static_cast<double>(f.bottom);
    }

    // ---- Whether anything is drawn ----
    if (f.kind != Kind::String && f.kind != Kind::Sized) {
        // pattern counts cells from 1. An animated picture uses animCurrent, capped at the number
        // of cells, and below 1 nothing is drawn.
        int64_t p = pattern;
        if (animStepFrames > 0) p = std::min<int64_t>(animCurrent, static_cast<int64_t>(cellHandles.size()));
        if (p < 1) return;
        // A save or a replaced file may leave a pattern past the cells.
        if (p > static_cast<int64_t>(cellHandles.size())) return;
        f.pattern = static_cast<int32_t>(p);
    }
    // Nothing is drawn while the interpolated opacity is below 1.
    if (BetweenInt(opT, opS, t, D) < 1) return;
    if (f.kind == Kind::Plain) {
        const int64_t gameW = screenW / Z;
        const int64_t gameH = screenH / Z;
        // Unturned pictures wholly outside the screen in game pixels are skipped; a top down to
        // -10 still counts as visible. A 640-wide screen at zoom 2 gives a game width of 320.
        if (std::min(f.left, f.right) > gameW || std::min(f.top, f.bottom) > gameH ||
            std::max(f.left, f.right) < 0 || std::max(f.top, f.bottom) < -10)
            return;
    }
    // Sized pictures are checked here because they skip the pattern test above.
    if (f.kind == Kind::Sized && shapeKind < 0 && cellHandles.size() < NINE_SLICE_CELLS) return;
    if (f.kind == Kind::Sized && shapeKind > LAST_SHAPE) return;
    if (cutEnabled && f.kind != Kind::String && f.kind != Kind::Sized) {
        // A cut must lie inside its cell and be a pixel or more.
        int w = 0;
        int h = 0;
        // The pattern has already been checked against the cell count, so this index is in range.
        GetPictureGraphics().GetImageSize(cellHandles[static_cast<size_t>(f.pattern - 1)], &w, &h);
        if (cutWidth < 1 || cutHeight < 1 || cutX < 0 || cutY < 0 ||
            static_cast<int64_t>(cutX) + cutWidth > w || static_cast<int64_t>(cutY) + cutHeight > h)
            return;
    }
    Render(*this, f);
}

namespace {

// The second half: colour effects, drawing state and the draw calls.
void Render(Game_ScreenPicture& p, const Frame& f)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int64_t t = f.t;
    const int32_t D = f.D;

    // The mask layer is switched only when it exists. Modes -1 and 0 select 0, mode 1 selects 1,
    // and any other mode leaves the current setting.
    if (Masks.inUse) {
        if (p.maskMode == -1 || p.maskMode == 0)
            graphics.EnableMaskLayer(0);
        else if (p.maskMode == 1)
            graphics.EnableMaskLayer(1);
    }
    // Nearest sampling applies to this picture only; SmoothScaling is restored at the end.
    if (p.nearestSampling == 1) graphics.SetSamplingFilter(0);

    const int mode = PlatformBlendMode(p.blendMode);
    // Opacity is interpolated in doubles and saturated.
    const int alpha =
        SaturateInt32(f.opacityT + (static_cast<double>(f.opacityS) - f.opacityT) * static_cast<double>(t) / D);
    // While fading out, a second blend call with fadeAlpha overrides alpha. fadeAlpha falls
    // linearly to 0, so opacity 200 with t 5 and D 10 gives 100.
    const bool fadeBlend = p.fadingOut && !p.erased;
    const int fadeAlpha = SaturateInt32(static_cast<double>(t) * p.opacity / D);
    auto selectBlend = [&](int m) {
        graphics.SelectBlendMode(m, alpha);
        if (fadeBlend) graphics.SelectBlendMode(m, fadeAlpha);
    };

    // Colour offsets of the effects, each added to those before it.
    double offR = 0, offG = 0, offB = 0;
    // Each effect adds trunc((channel - 100) * 2.55 * factor) to the offset so far, and every step
    // is truncated again.
    auto addChannels = [&](int64_t r, int64_t g, int64_t b, double factor) {
        auto one = [&](int64_t ch, double& off) {
            off = static_cast<double>(Trunc((static_cast<double>(ch) - 100.0) * 2.55 * factor + off));
        };
        one(r, offR);
        one(g, offG);
        one(b, offB);
    };
    auto addColour = [&](int32_t packed, double factor) {
        const Rgb c = ChannelsOf(packed);
        addChannels(c.r, c.g, c.b, factor);
    };
    // The flash sets the offsets outright, scaled by 2 * left / duration. Channel 150 with 5 of 10
    // frames left gives trunc(127.5) = 127, and a duration of 0 counts as 1.
    if (p.flashFramesLeft > 0) {
        const Rgb c = ChannelsOf(p.flashColor);
        const double left = p.flashFramesLeft;
        const auto duration = static_cast<double>(p.flashDuration != 0 ? p.flashDuration : 1);
        offR = static_cast<double>(Trunc((static_cast<double>(c.r) - 100.0) * 2.55 * 2.0 * left / duration));
        offG = static_cast<double>(Trunc((static_cast<double>(c.g) - 100.0) * 2.55 * 2.0 * left / duration));
        offB = static_cast<double>(Trunc((static_cast<double>(c.b) - 100.0) * 2.55 * 2.0 * left / duration));
    }
    if (p.pulseFramesLeft > 0) {
        // A period below 2 has no half period and adds nothing.
        const int64_t h = p.pulsePeriod / 2;
        if (h != 0) {
            // k rises to h when framesLeft equals h and falls toward both ends, so the pulse
            // colour peaks halfway through.
            const int64_t k = h - std::llabs(static_cast<int64_t>(p.pulseFramesLeft) - h);
            addColour(p.pulseColor, static_cast<double>(k) / static_cast<double>(h));
        }
    }
    if (p.tintFramesLeft > 0) {
        const Rgb cn = ChannelsOf(p.tintColor);
        const Rgb co = ChannelsOf(p.tintColorFrom);
        const int64_t duration = SafeDuration(p.tintDuration);
        // The tint runs in integers from the old channel to the new. New 200, old 100 with 3 of 4
        // frames left gives 200 - 75 = 125, and factor 2 then applies.
        auto ch = [&](int64_t n, int64_t o) { return n - ((n - o) * p.tintFramesLeft) / duration; };
        addChannels(ch(cn.r, co.r), ch(cn.g, co.g), ch(cn.b, co.b), 2.0);
    } else {
        // Without a running tint, the target tint applies in full; a channel of 100 adds nothing.
        addColour(p.tintColor, 2.0);
    }
    if (p.blinkPeriod > 0 && (p.blinkMode == 0 || p.blinkMode == 1)) {
        const int64_t P = p.blinkPeriod;
        const int64_t T = p.blinkTimer;
        // Mode 0 gives k = |T - P|, largest at timer 0 and 2P. Mode 1 gives k = P - T, which falls
        // as the timer rises. The factor is 2k / P.
        const int64_t k = p.blinkMode == 0 ? std::llabs(T - P) : P - T;
        addColour(p.blinkColor, 2.0 * static_cast<double>(k) / static_cast<double>(P));
    }

    // The first draw's multiplier; pictures under the map take on the
    // darkening part of the screen tone.
    const std::array<int64_t, 3> color{p.colorR, p.colorG, p.colorB};
    const std::array<int64_t, 3> colorFrom{p.colorFromR, p.colorFromG, p.colorFromB};
    const std::array<double, 3> off{offR, offG, offB};
    const std::array<int64_t, 3> tone{SystemState.toneR, SystemState.toneG, SystemState.toneB};
    // Only channels whose tone is 0 or below lower the base, so a tone of -55 gives 200 and a
    // positive tone leaves 255.
    const bool toned = p.id < 0 && DataVersion() >= DARKENED_BELOW_ZERO_VERSION;
    std::array<int, 3> first{}, second{};
    bool brighter = false;
    for (size_t c = 0; c < 3; ++c) {
        const int64_t base = toned && tone[c] <= 0 ? 255 + tone[c] : 255;
        const int64_t now = Trunc(static_cast<double>(color[c]) +
                                  static_cast<double>(colorFrom[c] - color[c]) * static_cast<double>(t) / D);
        const int64_t o = static_cast<int64_t>(off[c]);
        // The first multiplier caps the colour at 255 and scales it by the tone base. A colour of
        // -50 with no offset gives 205, and with base 200 it gives 160.
        const int64_t v = std::min<int64_t>(now + 255 + o, 255);
        first[c] = Clip(v * base / 255);
        // The part above 255 goes to the second draw: now + offset, never below 0.
        second[c] = Clip(std::max<int64_t>(0, now + o));
        // The second draw is decided from both end colours plus the offset, not from the current
        // value alone.
        if (color[c] + o > 0 || colorFrom[c] + o > 0) brighter = true;
    }

    // The first draw uses the picture's own blend mode. The second, when needed, passes platform
    // mode 2 directly.
    selectBlend(mode);
    graphics.SetColourMultiplier(first[0], first[1], first[2]);
    DrawOnce(p, f);
    if (brighter) {
        graphics.SetColourMultiplier(second[0], second[1], second[2]);
        selectBlend(2);
        DrawOnce(p, f);
    }
    // Blend and multiplier are reset, so the next drawing starts from the defaults.
    graphics.SelectBlendMode(0, 255);
    graphics.SetColourMultiplier(255, 255, 255);
    if (p.nearestSampling == 1) graphics.SetSamplingFilter(SmoothScaling);
}

void DrawOnce(Game_ScreenPicture& p, const Frame& f)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int64_t Z = std::max(1, DrawScreenZoom);
    const int64_t t = f.t;
    const int32_t D = f.D;
    const double s = static_cast<double>(f.s);

    switch (f.kind) {
    case Kind::String:
        // The text origin is in screen pixels. The scale multiplies the zoom and s percents: zoom
        // 200 with s 50 gives 1.0.
        p.textBox.originX = static_cast<float>(f.originX);
        p.textBox.originY = static_cast<float>(f.originY);
        p.textBox.Render(true, static_cast<double>(f.angleTenths) * PI_TEN_DIGITS / 1800.0, f.zx * 0.01 * s / 100.0,
                       f.zy * 0.01 * s / 100.0);
        return;
    case Kind::Sized: {
        // Sized edges are turned into screen pixels here; DrawNineSlice also receives the
        // game-pixel edges for its tiling remainder.
        const int64_t L = f.left * Z, T = f.top * Z, R = f.right * Z, B = f.bottom * Z;
        if (p.shapeKind < 0) {
            DrawNineSlice(p, L, T, R, B, f.left, f.top, f.right, f.bottom,
                          static_cast<double>(f.angleTenths) * PI_TEN_DIGITS / 1800.0);
        } else {
            DrawShape(p, L, T, R, B);
        }
        return;
    }
    default: break;
    }

    // pattern counts from 1, so pattern 1 is the first cell handle.
    int handle = p.cellHandles[static_cast<size_t>(f.pattern - 1)];
    int cut = -1;
    // The cut is a sub-image made for each draw and released at the end, so the brighter second
    // draw makes its own.
    if (p.cutEnabled) {
        cut = graphics.CreateSubImage(p.cutX, p.cutY, p.cutWidth, p.cutHeight, handle);
        handle = cut;
    }
    const auto zoomF = [&](int64_t v) { return static_cast<float>(static_cast<double>(v) * Z); };
    switch (f.kind) {
    case Kind::FourCorner:
        // The corners go to the quad call in the order 0, 1, 3, 2.
        graphics.DrawImageQuadF(zoomF(f.cornerX[0]), zoomF(f.cornerY[0]), zoomF(f.cornerX[1]), zoomF(f.cornerY[1]),
                                zoomF(f.cornerX[3]), zoomF(f.cornerY[3]), zoomF(f.cornerX[2]), zoomF(f.cornerY[2]),
                                handle, 1);
        break;
    case Kind::Plain:
        graphics.DrawImageStretched(Clip(f.left * Z), Clip(f.top * Z), Clip(f.right * Z), Clip(f.bottom * Z), handle,
                                    1);
        break;
    case Kind::Turned: {
        const double angleRad = static_cast<double>(f.angleTenths) * RADIANS_PER_TENTH;
        // Older data uses one scale for both axes: zoom X, or zoom Y when zoom X is exactly 100,
        // taken at each end. Target zoom 150 with t 0 and s 100 draws at 1.5 * Z.
        if (DataVersion() < XY_TURN_VERSION) {
            const double z1 = f.zxT == 100.0 ? f.zyT : f.zxT;
            const double z2 = f.zxS == 100.0 ? f.zyS : f.zxS;
            const double scale =
                ((s * z2 / 100.0 - s * z1 / 100.0) * static_cast<double>(t) / D + s * z1 / 100.0) * 0.01 *
                static_cast<double>(Z);
            graphics.DrawImageRotatedScaledF(zoomF(f.refX), zoomF(f.refY), scale, angleRad, handle, 1);
        } else {
            // Newer data scales each axis on its own. Anchors 5 and 6 move the draw point left by
            // half the scaled width and down by half the scaled height.
            const double sx = f.zx * 0.01 * static_cast<double>(Z) * s / 100.0;
            const double sy = f.zy * 0.01 * static_cast<double>(Z) * s / 100.0;
            double dx = 0, dy = 0;
            if (p.anchor == 5 || p.anchor == 6) {
                dx = static_cast<double>(Trunc(-static_cast<double>(p.width) * sx * 0.5));
                dy = static_cast<double>(Trunc(static_cast<double>(p.height) * sy * 0.5));
            }
            graphics.DrawImageRotatedScaledXYFast(
                static_cast<float>(static_cast<double>(f.refX * Z) + dx),
                static_cast<float>(static_cast<double>(f.refY * Z) + dy), static_cast<float>(p.width / 2),
                static_cast<float>(p.height / 2), static_cast<float>(sx), static_cast<float>(sy),
                static_cast<float>(angleRad), handle, 1);
        }
        break;
    }
    default: break;
    }
    // Only a cut made in this call is released; cell handles stay with the picture.
    if (cut != -1) graphics.ReleaseHandle(cut);
}

void DrawNineSlice(const Game_ScreenPicture& p, int64_t L, int64_t T, int64_t R, int64_t B, int64_t gameL, int64_t gameT,
                                       int64_t gameR, int64_t gameB, double angleRad)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int64_t Z = std::max(1, DrawScreenZoom);
    const int64_t w = p.width;
    const int64_t h = p.height;
    // The corners keep their own cell size in screen pixels; the edges and the centre take
    // whatever space lies between them.
    const int64_t wz = w * Z;
    const int64_t hz = h * Z;
    struct Part {
        size_t cell;
        int64_t x1, y1, x2, y2;
    };
    // Corners at their own size first, then the edges and the centre.
    const std::array<Part, 9> parts{{
        {0, L, T, L + wz, T + hz},
        {2, R - wz, T, R, T + hz},
        {6, L, B - hz, L + wz, B},
        {8, R - wz, B - hz, R, B},
        {3, L, T + hz, L + wz, B - hz},
        {5, R - wz, T + hz, R, B - hz},
        {1, L + wz, T, R - wz, T + hz},
        {4, L + wz, T + hz, R - wz, B - hz},
        {7, L + wz, B - hz, R - wz, B},
    }};
    // The middle column and row start their tiles half a remainder in, so
    // the pattern sits centred; a cell of no size has no remainder.
    const int64_t midOffsetX = w > 0 ? ((gameR - w - gameL) % (2 * w)) / 2 : 0;
    // For the X offset, edges 0 and 100 with a cell width of 16 give (100 - 16 - 0) % 32 / 2 = 10;
    // the Y offset is worked the same way.
    const int64_t midOffsetY = h > 0 ? ((gameB - h - gameT) % (2 * h)) / 2 : 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const int cell = p.cellHandles[part.cell];
        // Untiled windows stretch each of the nine cells over its part.
        if (!p.windowTiled) {
            graphics.DrawImageStretchedF(static_cast<float>(part.x1), static_cast<float>(part.y1), static_cast<float>(part.x2),
                                         static_cast<float>(part.y2), cell, 1);
            continue;
        }
        // Cells are numbered 0 to 8 row by row, so 1, 4 and 7 form the middle column and 3, 4 and
        // 5 the middle row.
        const bool midColumn = part.cell == 1 || part.cell == 4 || part.cell == 7;
        const bool midRow = part.cell == 3 || part.cell == 4 || part.cell == 5;
        // Only the centre cell is turned by the picture's angle.
        graphics.FillRectWithImageTiles(Clip(part.x1), Clip(part.y1), Clip(part.x2), Clip(part.y2),
                                        Clip(midColumn ? midOffsetX : 0), Clip(midRow ? midOffsetY : 0),
                                        static_cast<double>(Z), part.cell == 4 ? angleRad : 0.0, cell, 1);
    }
}

void DrawShape(const Game_ScreenPicture& p, int64_t L, int64_t T, int64_t R, int64_t B)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int64_t Z = std::max(1, DrawScreenZoom);
    // Shapes 0 to 2 take the edges directly; the ellipse takes the centre and the half sizes as
    // radii.
    switch (p.shapeKind) {
    case 0: graphics.DrawRectangle(Clip(L), Clip(T), Clip(R), Clip(B), WHITE, p.shapeFilled); return;
    case 1: graphics.DrawLineSegment(Clip(L), Clip(T), Clip(R), Clip(B), WHITE, p.shapeFilled); return;
    case 2:
        graphics.DrawEllipse(Clip((L + R) / 2), Clip((T + B) / 2), Clip(std::llabs(R - L) / 2),
                             Clip(std::llabs(B - T) / 2), WHITE, p.shapeFilled, 1);
        return;
    case 3: {
        const int64_t mx = (L + R) / 2;
        const int64_t my = (T + B) / 2;
        // shapeParam picks which way the triangle points. Any other value draws nothing.
        switch (p.shapeParam) {
        case 1: graphics.DrawTriangle(Clip(L), Clip(T), Clip(R), Clip(T), Clip(mx), Clip(B), WHITE, p.shapeFilled); return;
        case 2: graphics.DrawTriangle(Clip(R), Clip(T), Clip(R), Clip(B), Clip(L), Clip(my), WHITE, p.shapeFilled); return;
        case 3: graphics.DrawTriangle(Clip(L), Clip(T), Clip(L), Clip(B), Clip(R), Clip(my), WHITE, p.shapeFilled); return;
        case 4: graphics.DrawTriangle(Clip(L), Clip(B), Clip(R), Clip(B), Clip(mx), Clip(T), WHITE, p.shapeFilled); return;
        default: return;
        }
    }
    case 4:
    case 5: {
        const bool across = p.shapeKind == 4;
        // shapeParam is read as six decimal digits, each digit times 29 and capped at 255. 900090
        // starts at (255, 0, 0) and ends at (0, 255, 0).
        auto channel = [&](int64_t digitPlace) {
            const int64_t d = (static_cast<int64_t>(p.shapeParam) / digitPlace) % 10;
            return std::clamp<int64_t>(d * 29, 0, 255);
        };
        const std::array<int64_t, 3> a{channel(100000), channel(10000), channel(1000)};
        const std::array<int64_t, 3> b{channel(100), channel(10), channel(1)};
        auto pack = [](int64_t r, int64_t g, int64_t bl) {
            return static_cast<uint32_t>((r << 16) | (g << 8) | bl);
        };
        const int64_t start = across ? L : T;
        // There are n steps, each Z screen pixels long, so one step per game pixel. Step i has
        // colour a - i * (a - b) / n.
        const int64_t n = (across ? std::llabs(R - L) : std::llabs(B - T)) / Z;
        const int64_t screen = across ? DrawScreenWidth : DrawScreenHeight;
        // Steps wholly off the screen change no pixel; only the visible
        // ones are drawn, so a huge zoom costs no more than the screen.
        const int64_t firstVisible = start < 0 ? std::max<int64_t>(0, (-start) / Z - 1) : 0;
        // When n is 0 the range is empty, so the division inside the loop never runs.
        const int64_t endVisible = std::clamp<int64_t>((screen - start) / Z + 1, 0, n);
        for (int64_t i = firstVisible; i < endVisible; ++i) {
            std::array<int64_t, 3> c{};
            for (size_t k = 0; k < 3; ++k) c[k] = a[k] - (i * (a[k] - b[k])) / n;
            const uint32_t colour = pack(c[0], c[1], c[2]);
            if (across)
                graphics.DrawRectangle(Clip(L + i * Z), Clip(T), Clip(L + (i + 1) * Z), Clip(B), colour, 1);
            else
                graphics.DrawRectangle(Clip(L), Clip(T + i * Z), Clip(R), Clip(T + (i + 1) * Z), colour, 1);
        }
        // The rest from n * Z to the far edge is drawn in the end colour, which also covers a
        // length that is not a multiple of Z.
        const uint32_t last = pack(b[0], b[1], b[2]);
        if (across)
            graphics.DrawRectangle(Clip(L + n * Z), Clip(T), Clip(R), Clip(B), last, 1);
        else
            graphics.DrawRectangle(Clip(L), Clip(T + n * Z), Clip(R), Clip(B), last, 1);
        return;
    }
    default: return;
    }
}

} // namespace
