#include "picture/game_system_state.h"

#include <algorithm>
#include <limits>

#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "picture/picture_graphics.h"

namespace {

int16_t SaturateInt16(int64_t value)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t SaturateInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int ClampColour(int value) { return std::clamp(value, 0, 255); }

// A filter value while its change runs: from `from` (n = d) to `target`
// (n = 0). In 64 bits, as a crafted save can hold any counters.
int32_t FilterValue(int32_t target, int32_t from, int32_t n, int32_t d)
{
    return SaturateInt32(int64_t{target} + (int64_t{from} - target) * n / std::max(d, 1));
}

struct FilterStage {
    int32_t hueMode;
    const Game_SystemState::Hsb& hsbTarget;
    const Game_SystemState::Hsb& hsbFrom;
    int32_t hsbFramesLeft, hsbDuration;
    int32_t blurTarget, blurFrom;
    int32_t blurFramesLeft, blurDuration;
};

constexpr int64_t BLUR_CAP_WHILE_CHANGING = 1600;
constexpr int64_t WIDE_BLUR_ABOVE = 800;
constexpr int32_t WIDE_BLUR_TARGET_ABOVE = 8;

// The hue and blur steps of one stage, on the filter screen. A counter
// equal to its length and above 0 means the change has not begun: nothing
// is applied for that value in that frame.
void RunFilterStage(PictureGraphics& graphics, int32_t screen, const FilterStage& s)
{
    const int32_t n = s.hsbFramesLeft, d = s.hsbDuration;
    if (n != d) {
        graphics.ApplyImageFilter(screen, platform::FILTER_HUE_SATURATION_BRIGHTNESS, s.hueMode,
                                  FilterValue(s.hsbTarget[0], s.hsbFrom[0], n, d),
                                  FilterValue(s.hsbTarget[1], s.hsbFrom[1], n, d),
                                  FilterValue(s.hsbTarget[2], s.hsbFrom[2], n, d));
    } else if (n <= 0 && (s.hsbTarget[0] != 0 || s.hsbTarget[1] != 0 || s.hsbTarget[2] != 0)) {
        graphics.ApplyImageFilter(screen, platform::FILTER_HUE_SATURATION_BRIGHTNESS, s.hueMode, s.hsbTarget[0],
                                  s.hsbTarget[1], s.hsbTarget[2]);
    }

    const int32_t bn = s.blurFramesLeft, bd = s.blurDuration;
    if (bn != bd) {
        const int64_t v = std::min(int64_t{s.blurTarget} * 100 +
                                       (int64_t{s.blurFrom} - s.blurTarget) * bn * 100 / std::max(bd, 1),
                                   BLUR_CAP_WHILE_CHANGING);
        graphics.ApplyImageFilter(screen, platform::FILTER_GAUSSIAN_BLUR, v > WIDE_BLUR_ABOVE ? 16 : 8,
                                  SaturateInt32(v), 0, 0);
    } else if (bn <= 0 && s.blurTarget != 0) {
        graphics.ApplyImageFilter(screen, platform::FILTER_GAUSSIAN_BLUR,
                                  s.blurTarget > WIDE_BLUR_TARGET_ABOVE ? 16 : 8,
                                  SaturateInt32(int64_t{s.blurTarget} * 100), 0, 0);
    }
}

} // namespace

float FrameSkipRateForMode(int mode)
{
    switch (mode) {
    case 1:
        return 0.5f;
    case 2:
        return 0.25f;
    default:
        return 1.0f;
    }
}

void ApplyFrameSkipSetting()
{
    FrameSkip = std::clamp(FrameSkip, 0, 2);
    SystemState.frameSkipMode = FrameSkip;
    SystemState.frameSkipRate = FrameSkipRateForMode(FrameSkip);
}

Game_SystemState::Game_SystemState()
{
    mainInterpreter.Setup(true);
    ResetDefaults();
}

void Game_SystemState::ResetDefaults()
{
    // Read during static construction too, before start-up has set the
    // screen: the zoom is constant-initialised to 1 and never divides by 0.
    const int w = DrawScreenWidth / std::max(1, DrawScreenZoom);
    defaultFontSize = w < 640 ? 12 : (w < 800 ? 22 : 28);
    lineSpacing = w < 640 ? 5 : 10;

    frameCounter = 0;
    bgmMasterVolume = bgsMasterVolume = seMasterVolume = 100;
    characterDrawOffset = 0;
    frameSkipRate = 1.0f;

    messageBaseX = SaturateInt16(int64_t{TileSize} * 10);
    messageBaseY = SaturateInt16(static_cast<int64_t>(TileSize * 4.3));
    textInputX = SaturateInt16(static_cast<int64_t>(TileSize * 4.7));
    textInputY = SaturateInt16(static_cast<int64_t>(TileSize * 12.5));

    frameSkipMode = FrameSkip;
    ApplyFrameSkipSetting();

    pictureNearestSampling = 0;
    textDrawParameter = 5;
    mapSmoothing = 0;
    moveSpeedX = moveSpeedY = 100;

    // The whole filter state, but not its work image.
    screenFilterOn = hueMode1 = hueMode2 = 0;
    hsb1Target = hsb1From = hsb2Target = hsb2From = Hsb{};
    blur1Target = blur1From = blur2Target = blur2From = 0;
    hsb1FramesLeft = hsb1Duration = blur1FramesLeft = blur1Duration = 0;
    hsb2FramesLeft = hsb2Duration = blur2FramesLeft = blur2Duration = 0;

    // The choice margins came with data version 230; older games keep the
    // old layout. (The game data may not be read yet during static set-up.)
    const bool newLayout = BasicGameData.Int16Settings.size() > 15 && BasicGameData.DataVersion() >= 230;
    choiceOffsetX = choiceOffsetY = newLayout ? 14 / std::max(1, DrawScreenZoom) : -999;

    messageLanguageOverride = -1;
    reservedText4.clear();
    fontFaces.assign(5, std::string());
    fontSlotFlags.assign(5, 0);
}

void Game_SystemState::UpdateEffects()
{
    if (toneFramesLeft >= 0) {
        const int64_t n = toneFramesLeft, d = toneDuration;
        // A duration of 0 (a change of -1 frames) shows the target at once.
        auto channel = [&](int16_t target, int16_t start) {
            return d > 0 ? SaturateInt16(target + (int64_t{start} - target) * n / d) : target;
        };
        toneR = channel(toneTargetR, toneStartR);
        toneG = channel(toneTargetG, toneStartG);
        toneB = channel(toneTargetB, toneStartB);
        toneFramesLeft = n == 0 ? int16_t{-1} : SaturateInt16(std::max<int64_t>(0, n - FrameStep));
    }

    if (flashFramesLeft > 0) flashFramesLeft = SaturateInt16(int64_t{flashFramesLeft} - FrameStep);

    if (screenFilterOn != 0) {
        for (int32_t* counter : {&hsb1FramesLeft, &blur1FramesLeft, &hsb2FramesLeft, &blur2FramesLeft})
            *counter = std::max(0, *counter - 1);
    }

    mapCapturedThisFrame = 0;
    screenCapturedThisFrame = 0;
}

void Game_SystemState::ApplyTone(int additive, int reset, int* multipliers)
{
    PictureGraphics& graphics = GetPictureGraphics();
    if (reset) {
        graphics.SetColourMultiplier(255, 255, 255);
        return;
    }
    if (!additive) {
        if (toneR > 0 && toneG > 0 && toneB > 0) return;
        auto darken = [](int16_t value) { return value <= 0 ? ClampColour(255 + value) : 255; };
        const int r = darken(toneR), g = darken(toneG), b = darken(toneB);
        graphics.SetColourMultiplier(r, g, b);
        if (multipliers) {
            multipliers[0] = r;
            multipliers[1] = g;
            multipliers[2] = b;
        }
        return;
    }
    graphics.SelectBlendMode(platform::BLEND_ADD, 255);
    graphics.SetColourMultiplier(255, 255, 255);
    if (toneR <= 0 && toneG <= 0 && toneB <= 0) return;
    graphics.DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight,
                           platform::MakeColour(ClampColour(toneR), ClampColour(toneG), ClampColour(toneB)), 1);
}

void Game_SystemState::CreateWorkScreen()
{
    if (filterScreen != -1) return;
    filterScreen = GetPictureGraphics().CreateRenderTargetImage(DrawScreenWidth, DrawScreenHeight, 0);
}

void Game_SystemState::ApplyScreenFilter(int stage)
{
    if (stage < 0 || stage > 2) return;
    PictureGraphics& graphics = GetPictureGraphics();
    if (screenFilterOn == 0) {
        if (stage == 0) graphics.SelectRenderTarget(platform::SCREEN_TARGET);
        return;
    }
    // A filter switched on by a loaded save whose work image was never made,
    // or was lost with the graphics: never draw into a dead target.
    int width = 0, height = 0;
    if (filterScreen != -1 && graphics.GetImageSize(filterScreen, &width, &height) != 0) filterScreen.Forget();
    if (filterScreen == -1) CreateWorkScreen();

    if (stage == 0) {
        graphics.SelectRenderTarget(filterScreen);
        return;
    }
    if (stage == 1) {
        RunFilterStage(graphics, filterScreen,
                       {hueMode1, hsb1Target, hsb1From, hsb1FramesLeft, hsb1Duration, blur1Target, blur1From,
                        blur1FramesLeft, blur1Duration});
        return;
    }
    RunFilterStage(graphics, filterScreen,
                   {hueMode2, hsb2Target, hsb2From, hsb2FramesLeft, hsb2Duration, blur2Target, blur2From,
                    blur2FramesLeft, blur2Duration});
    graphics.SelectRenderTarget(platform::SCREEN_TARGET);
    // The frame's last drawing state (a flash's opacity) must not thin the
    // filtered frame out.
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    graphics.SetColourMultiplier(255, 255, 255);
    graphics.DrawImage(0, 0, filterScreen, 0);
}

int Game_SystemState::CaptureScreen(int stage)
{
    PictureGraphics& graphics = GetPictureGraphics();
    auto renew = [&](platform::OwnedImage& image, int32_t pixels) {
        if (image != -1) graphics.ReleaseHandle(image);
        image.Forget();
        image = graphics.CreateImageFromPixelBuffer(pixels);
    };

    if (stage == RECAPTURE_STAGE) {
        if (mapCapturePixels != -1) renew(mapCaptureImage, mapCapturePixels);
        if (screenCapturePixels != -1) renew(screenCaptureImage, screenCapturePixels);
        return 0;
    }
    if (stage != 1 && stage != 2) return 0;

    const bool map = stage == 1;
    platform::OwnedPixelBuffer& pixels = map ? mapCapturePixels : screenCapturePixels;
    platform::OwnedImage& image = map ? mapCaptureImage : screenCaptureImage;
    int32_t& requested = map ? mapCaptureRequested : screenCaptureRequested;
    int32_t& capturedNow = map ? mapCapturedThisFrame : screenCapturedThisFrame;
    if (!(image == -1 || (requested == 1 && capturedNow == 0))) return 0;

    if (pixels == -1) pixels = graphics.CreatePixelBuffer(DrawScreenWidth, DrawScreenHeight);
    if (map) {
        // The draw pass: the target holds the map picture now.
        graphics.CapturePixelBuffer(0, 0, DrawScreenWidth, DrawScreenHeight, pixels);
    } else {
        // The update part: the last finished frame is on the screen, whatever
        // target the frame before left selected.
        const int previous = graphics.GetRenderTarget();
        graphics.SelectRenderTarget(platform::SCREEN_TARGET);
        graphics.CapturePixelBuffer(0, 0, DrawScreenWidth, DrawScreenHeight, pixels);
        graphics.SelectRenderTarget(previous);
    }
    renew(image, pixels);
    requested = 0;
    capturedNow = 1;
    return 1;
}
