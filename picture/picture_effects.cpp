// The picture effects: the members a timed effect sets (the per-frame
// update advances them and the drawing turns them into colour, position,
// zoom and angle), and the image filters. A filter changes pixels, and the
// image a picture shows belongs to the image cache and maybe to other
// pictures, so the first filter gives the picture a private copy and every
// filter works on that copy; the records stay in `appliedFilters` so a
// renewed image or a copied picture can replay them.
#include "picture/game_screen_picture.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/startup.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"
#include "picture/picture_movie.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_image_source.h"
#include "platform/graphics.h"

using namespace picture_arithmetic;

namespace {

constexpr int32_t FIRST_FILTER_TYPE = EFFECT_FILTER_HUE_SHIFT;

enum FilterKind : int32_t {
    FILTER_KIND_HUE_SHIFT = 0,
    FILTER_KIND_HUE_SET = 1,
    FILTER_KIND_BLUR = 2,
    FILTER_KIND_INVERT = 3,
    FILTER_KIND_LEVELS = 5,
};

bool IsFilterType(int32_t type)
{
    return (type >= EFFECT_FILTER_HUE_SHIFT && type <= EFFECT_FILTER_INVERT) || type == EFFECT_FILTER_LEVELS;
}

// An effect's colour value (-200..200, 0 unchanged) as a channel 0-200.
int32_t EffectChannel(int32_t v) { return std::clamp(v / 2 + 100, 0, 200); }

int32_t EffectColour(int32_t r, int32_t g, int32_t b)
{
    return EffectChannel(r) * 65536 + EffectChannel(g) * 256 + EffectChannel(b);
}

int32_t Current(int32_t target, int32_t from, int32_t left, int32_t duration)
{
    return BetweenInt(target, from, left, duration);
}

int32_t Channel(int32_t packed, int shift) { return shift == 16 ? packed / 65536 : (packed >> shift) & 0xFF; }

} // namespace

void Game_ScreenPicture::ApplyImageEffect(int32_t type, int32_t e1, int32_t e2, int32_t e3, int32_t e4)
{
    // The movie's own effects (speed, seek, volume) act on its player.
    if (ApplyMovieEffect(*this, type, e1)) return;
    // The time is given in 60-Hz frames.
    if (e4 >= 2 && !IsFilterType(type)) e4 /= std::max(1, FrameStep);
    switch (type) {
    case EFFECT_FLASH:
        flashColor = EffectColour(e1, e2, e3);
        flashDuration = flashFramesLeft = e4;
        return;
    case EFFECT_TINT: {
        // A new tint starts from where the running one stands.
        int32_t from = 0;
        for (int shift : {16, 8, 0}) {
            const int32_t now =
                std::clamp(Current(Channel(tintColor, shift), Channel(tintColorFrom, shift), tintFramesLeft,
                                   tintDuration),
                           0, 200);
            from = shift == 16 ? now * 65536 : from + (now << shift);
        }
        tintColorFrom = from;
        tintColor = EffectColour(e1, e2, e3);
        tintDuration = tintFramesLeft = e4;
        return;
    }
    case EFFECT_SHIFT:
        shiftXFrom = Current(shiftX, shiftXFrom, shiftFramesLeft, shiftDuration);
        shiftYFrom = Current(shiftY, shiftYFrom, shiftFramesLeft, shiftDuration);
        shiftX = e1;
        shiftY = e2;
        shiftDuration = shiftFramesLeft = e4;
        return;
    case EFFECT_SHAKE:
        shakeAmplitudeX = e1;
        shakeAmplitudeY = e2;
        shakeCount = e3;
        shakeHalfPeriod = std::max(1, e4);
        shakeTimer = SaturateInt32(2 * static_cast<int64_t>(shakeHalfPeriod));
        return;
    case EFFECT_SCALE: {
        const int32_t p = Current(scalePercent, scalePercentFrom, scaleFramesLeft, scaleDuration);
        scalePercentFrom = p;
        if (p == 100) {
            // From the neutral scale the centre does not slide.
            scaleCentreXFrom = e1;
            scaleCentreYFrom = e2;
        } else {
            scaleCentreXFrom = Current(scaleCentreX, scaleCentreXFrom, scaleFramesLeft, scaleDuration);
            scaleCentreYFrom = Current(scaleCentreY, scaleCentreYFrom, scaleFramesLeft, scaleDuration);
        }
        scaleCentreX = e1;
        scaleCentreY = e2;
        scalePercent = e3;
        scaleDuration = scaleFramesLeft = e4;
        return;
    }
    case EFFECT_BLINK:
    case EFFECT_BLINK_SAW:
        blinkColor = EffectColour(e1, e2, e3);
        blinkPeriod = e4;
        blinkTimer = 0;
        blinkMode = type == EFFECT_BLINK ? 0 : 1;
        return;
    case EFFECT_ZOOM_PULSE:
        zoomPulseX = e1;
        zoomPulseY = e2;
        zoomPulsePause = e3;
        zoomPulseHalfPeriod = e4;
        zoomPulseTimer = SaturateInt32(2 * static_cast<int64_t>(e4));
        return;
    case EFFECT_ANIM_ONCE:
    case EFFECT_ANIM_LOOP:
    case EFFECT_ANIM_ROUND_TRIP:
        animFirst = e1;
        animLast = e2;
        animCurrent = e1;
        animStepFrames = animTimer = e4;
        animMode = type - EFFECT_ANIM_ONCE;
        return;
    case EFFECT_PIVOT:
        pivotXFrom = Current(pivotX, pivotXFrom, pivotFramesLeft, pivotDuration);
        pivotYFrom = Current(pivotY, pivotYFrom, pivotFramesLeft, pivotDuration);
        pivotX = e1;
        pivotY = e2;
        pivotDuration = pivotFramesLeft = e4;
        pivotActive = true;
        return;
    case EFFECT_ZOOM_FACTOR:
        zoomFactorXFrom = Current(zoomFactorX, zoomFactorXFrom, zoomFactorFramesLeft, zoomFactorDuration);
        zoomFactorYFrom = Current(zoomFactorY, zoomFactorYFrom, zoomFactorFramesLeft, zoomFactorDuration);
        zoomFactorX = e1;
        zoomFactorY = e2;
        zoomFactorDuration = zoomFactorFramesLeft = e4;
        zoomFactorActive = true;
        return;
    case EFFECT_ANGLE_OFFSET:
        angleOffsetFrom = Current(angleOffset, angleOffsetFrom, angleOffsetFramesLeft, angleOffsetDuration);
        angleOffset = e1;
        angleOffsetDuration = angleOffsetFramesLeft = e4;
        offsetEffectsActive = true;
        return;
    case EFFECT_OPACITY_OFFSET:
        opacityOffsetFrom =
            Current(opacityOffset, opacityOffsetFrom, opacityOffsetFramesLeft, opacityOffsetDuration);
        opacityOffset = e1;
        opacityOffsetDuration = opacityOffsetFramesLeft = e4;
        offsetEffectsActive = true;
        return;
    case EFFECT_PULSE:
        pulseColor = EffectColour(e1, e2, e3);
        pulsePeriod = pulseFramesLeft = e4;
        return;
    case EFFECT_CLEAR: {
        // Every effect member back to its default; filters, the private
        // image and the movie stay.
        const Game_ScreenPicture d;
        flashColor = d.flashColor, flashDuration = d.flashDuration, flashFramesLeft = d.flashFramesLeft;
        pulseColor = d.pulseColor, pulsePeriod = d.pulsePeriod, pulseFramesLeft = d.pulseFramesLeft;
        tintColor = d.tintColor, tintColorFrom = d.tintColorFrom, tintDuration = d.tintDuration,
        tintFramesLeft = d.tintFramesLeft;
        shiftX = d.shiftX, shiftXFrom = d.shiftXFrom, shiftY = d.shiftY, shiftYFrom = d.shiftYFrom,
        shiftDuration = d.shiftDuration, shiftFramesLeft = d.shiftFramesLeft;
        shakeAmplitudeX = d.shakeAmplitudeX, shakeAmplitudeY = d.shakeAmplitudeY, shakeCount = d.shakeCount,
        shakeHalfPeriod = d.shakeHalfPeriod, shakeTimer = d.shakeTimer;
        scaleCentreX = d.scaleCentreX, scaleCentreXFrom = d.scaleCentreXFrom, scaleCentreY = d.scaleCentreY,
        scaleCentreYFrom = d.scaleCentreYFrom, scalePercent = d.scalePercent, scalePercentFrom = d.scalePercentFrom,
        scaleDuration = d.scaleDuration, scaleFramesLeft = d.scaleFramesLeft;
        blinkColor = d.blinkColor, blinkPeriod = d.blinkPeriod, blinkTimer = d.blinkTimer, blinkMode = d.blinkMode;
        zoomPulseX = d.zoomPulseX, zoomPulseY = d.zoomPulseY, zoomPulseTimer = d.zoomPulseTimer,
        zoomPulseHalfPeriod = d.zoomPulseHalfPeriod, zoomPulsePause = d.zoomPulsePause;
        animFirst = d.animFirst, animLast = d.animLast, animTimer = d.animTimer, animStepFrames = d.animStepFrames,
        animMode = d.animMode, animCurrent = d.animCurrent;
        pivotX = d.pivotX, pivotXFrom = d.pivotXFrom, pivotY = d.pivotY, pivotYFrom = d.pivotYFrom,
        pivotDuration = d.pivotDuration, pivotFramesLeft = d.pivotFramesLeft;
        zoomFactorX = d.zoomFactorX, zoomFactorXFrom = d.zoomFactorXFrom, zoomFactorY = d.zoomFactorY,
        zoomFactorYFrom = d.zoomFactorYFrom, zoomFactorDuration = d.zoomFactorDuration,
        zoomFactorFramesLeft = d.zoomFactorFramesLeft;
        angleOffset = d.angleOffset, angleOffsetFrom = d.angleOffsetFrom, angleOffsetDuration = d.angleOffsetDuration,
        angleOffsetFramesLeft = d.angleOffsetFramesLeft;
        opacityOffset = d.opacityOffset, opacityOffsetFrom = d.opacityOffsetFrom,
        opacityOffsetDuration = d.opacityOffsetDuration, opacityOffsetFramesLeft = d.opacityOffsetFramesLeft;
        zoomFactorActive = offsetEffectsActive = pivotActive = false;
        return;
    }
    case EFFECT_REMOVE_FILTERS:
        // The cached cells come back with the cached image: nothing to cut.
        ReleaseGraphics();
        return;
    default: break;
    }
    if (!IsFilterType(type)) return;  // the movie types and unknown ones
    if (isStringPicture || shapeKind >= 0 || isMovie == 1) return;
    const std::vector<int32_t> record{type - FIRST_FILTER_TYPE, e1, e2, e3, e4};
    if (ApplyFilter(record)) appliedFilters.push_back(record);
}

bool Game_ScreenPicture::MakePrivateImage()
{
    if (privateImageHandle != -1) return true;
    // Erased, or waiting for a delayed show: there is nothing to copy.
    if (imageHandle <= 0) return false;
    PictureGraphics& graphics = GetPictureGraphics();
    const bool software = SoftModeFlag != 0;
    if (software && screenshotSource < 1 && shapeKind < 0) {
        // A file's image is read again into an image of the picture's own,
        // cut like the cached one; the picture keeps its sizes.
        const int32_t cached = imageHandle;
        const std::vector<int32_t> cachedCells = cellHandles;
        const int32_t keptCellsX = cellsX, keptCellsY = cellsY, keptWidth = width, keptHeight = height,
                      keptWidthFrom = widthFrom, keptHeightFrom = heightFrom;
        if (!LoadPrivatePictureImage(*this, cellGridX, cellGridY, fileName)) return false;
        cellsX = keptCellsX, cellsY = keptCellsY, width = keptWidth, height = keptHeight;
        widthFrom = keptWidthFrom, heightFrom = keptHeightFrom;
        cachedImageHandle = cached;
        cachedCellHandles = cachedCells;
        privateImageHandle = imageHandle;
        return true;
    }
    // The copy is the cached image at its own size: a cut-out's numbers
    // and a sized picture's pixel size say nothing about the image.
    int w = 0;
    int h = 0;
    graphics.GetImageSize(imageHandle, &w, &h);
    if (w < 1 || h < 1) return false;
    const int target = graphics.GetRenderTarget();
    const int copy = graphics.CreateRenderTargetImage(w, h, software ? 0 : 1);
    if (copy == -1) return false;
    graphics.SelectRenderTarget(copy);
    graphics.SelectBlendMode(0, 255);
    graphics.SetColourMultiplier(255, 255, 255);
    graphics.DrawImage(0, 0, imageHandle, 1);
    graphics.SelectRenderTarget(target);
    privateImageHandle = copy;
    // The cached cells stay the cache's: the picture gets them back when
    // the copy goes, in either drawing mode.
    cachedImageHandle = imageHandle;
    cachedCellHandles = cellHandles;
    imageHandle = copy;
    cellHandles = PictureImageCache::CutCells(copy, cellGridX, cellGridY);
    return true;
}

bool Game_ScreenPicture::ApplyFilter(const std::vector<int32_t>& filter)
{
    if (shapeKind >= 0 || isStringPicture) return false;
    if (!MakePrivateImage()) return false;
    auto value = [&](size_t i) { return i < filter.size() ? filter[i] : 0; };
    const int32_t v1 = value(1), v2 = value(2), v3 = value(3), v4 = value(4);
    PictureGraphics& graphics = GetPictureGraphics();
    switch (value(0)) {
    case FILTER_KIND_HUE_SHIFT:
        graphics.ApplyImageFilter(imageHandle, platform::FILTER_HUE_SATURATION_BRIGHTNESS, 0,
                                  ((v1 % 360) + 180) % 360 - 180, v2, v3);
        break;
    case FILTER_KIND_HUE_SET:
        graphics.ApplyImageFilter(imageHandle, platform::FILTER_HUE_SATURATION_BRIGHTNESS, 1, v1, v2, v3);
        break;
    case FILTER_KIND_BLUR: {
        const int width = v1 <= 7 ? 8 : (v1 <= 11 ? 16 : 32);
        const int64_t strength = static_cast<int64_t>(std::clamp(v1, 0, 16)) * (static_cast<int64_t>(v1) + 1) * 10;
        graphics.ApplyImageFilter(imageHandle, platform::FILTER_GAUSSIAN_BLUR, width, SaturateInt32(strength), 0, 0);
        break;
    }
    case FILTER_KIND_INVERT: graphics.ApplyImageFilter(imageHandle, platform::FILTER_INVERT, 0, 0, 0, 0); break;
    case FILTER_KIND_LEVELS:
        graphics.ApplyImageFilter(imageHandle, platform::FILTER_LEVELS, std::clamp(v1, 0, 255),
                                  std::clamp(v2, 0, 255), 100, std::clamp(v3, 0, 255), std::clamp(v4, 0, 255));
        break;
    default: break;
    }
    return true;
}
