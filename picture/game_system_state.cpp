// Placeholder: see the header.
#include "picture/game_system_state.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "platform/graphics.h"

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

Game_SystemState::Game_SystemState()
{
    mainInterpreter.Setup(true);
    ResetDefaults();
}

void Game_SystemState::ResetDefaults()
{
    int w = DrawScreenWidth / std::max(1, DrawScreenZoom);
    defaultFontSize = w < 640 ? 12 : (w < 800 ? 22 : 28);
    lineSpacing = w < 640 ? 5 : 10;
    frameCounter = 0;
    bgmMasterVolume = bgsMasterVolume = seMasterVolume = 100;
    characterDrawOffset = 0;
    frameSkipRate = 1.0f;
    messageBaseX = static_cast<int16_t>(TileSize * 10);
    messageBaseY = static_cast<int16_t>(TileSize * 4.3);
    textInputX = static_cast<int16_t>(TileSize * 4.7);
    textInputY = static_cast<int16_t>(TileSize * 12.5);
    frameSkipMode = FrameSkip;
    pictureNearestSampling = 0;
    textDrawParameter = 5;
    mapSmoothing = 0;
    moveSpeedX = moveSpeedY = 100;
    screenFilterOn = hueMode1 = hueMode2 = 0;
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
    if (flashFramesLeft > 0) flashFramesLeft = static_cast<int16_t>(std::max(0, flashFramesLeft - FrameStep));
}

void Game_SystemState::ApplyTone(int, int, const int*) {}
void Game_SystemState::ApplyScreenFilter(int) {}
int Game_SystemState::CaptureScreen(int stage)
{
    if (stage != RECAPTURE_STAGE) return 0;
    // The capture images are this record's: it releases the old ones.
    auto remake = [](int32_t pixels, int32_t& image) {
        if (pixels == -1) return;
        if (image != -1) platform::ReleaseHandle(image, 0);
        image = platform::CreateImageFromPixelBuffer(pixels);
    };
    remake(mapCapturePixels, mapCaptureImage);
    remake(screenCapturePixels, screenCaptureImage);
    return 0;
}
