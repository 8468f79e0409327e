// Placeholder: see the header.
#include "picture/game_system_state.h"

#include "core/startup.h"

Game_SystemState SystemState;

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
    pictureNearestSampling = 0;
    textDrawParameter = 5;
    mapSmoothing = 0;
    moveSpeedX = moveSpeedY = 100;
    screenFilterOn = hueMode1 = hueMode2 = 0;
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
int Game_SystemState::CaptureScreen(int) { return 0; }
