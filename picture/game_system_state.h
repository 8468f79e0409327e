#pragma once
// The saved system state of a running game. Placeholder of the pictures and
// screen effects subsystem: the record with its members and defaults, the
// defaults that follow the screen, and effect operations that only keep
// their counters. That issue replaces the operations in place.
#include <cstdint>
#include <string>
#include <vector>

#include "core/input_settings.h"
#include "interpreter/game_interpreter.h"

// Images the tilemap's image-list mode draws in place of a tile: five
// parallel lists indexed by the tile id the entry stands for.
struct TileImageSettings {
    std::vector<std::string> imageNames;
    std::vector<int32_t> offsetsX;
    std::vector<int32_t> offsetsY;
    // Each at least 1.
    std::vector<int32_t> frameCounts;
    std::vector<int32_t> framePeriods;
};

// The input's settings (keys, key repeat, pad switches, cursor) are its
// base, owned by the input below this layer.
class Game_SystemState : public InputSettings {
public:
    Game_SystemState();
    Game_SystemState(const Game_SystemState&) = default;
    Game_SystemState& operator=(const Game_SystemState&) = default;
    Game_SystemState(Game_SystemState&&) = default;
    Game_SystemState& operator=(Game_SystemState&&) = default;
    ~Game_SystemState() = default;

    void ResetDefaults();
    void UpdateEffects();
    void ApplyTone(int mode, int unused, const int* colours);
    void ApplyScreenFilter(int stage);
    // 1 when the map screen was just captured for "<MAP_SCREENSHOT>".
    // RECAPTURE_STAGE makes both capture images again from their pixel
    // buffers, releasing the old ones (after the graphics were renewed).
    int CaptureScreen(int stage);
    static constexpr int RECAPTURE_STAGE = 99;

    float frameSkipRate = 1.0f;
    Game_Interpreter mainInterpreter;
    uint8_t reservedByte1 = 0;
    uint8_t reservedByte2 = 0;
    int32_t playTimeSeconds = 0;
    int32_t reservedInt1 = 0;
    int32_t playTimeMillis = 0;
    int32_t currentBgmIndex = -1;
    int32_t currentBgsIndex = -1;
    int32_t measuredFps = 0;
    int32_t statusLineValue = 0;
    int32_t reservedInt2 = 0;
    int32_t messageWindowX = -1;
    int32_t messageWindowY = -1;
    int32_t choiceWindowX = -1;
    int32_t choiceWindowY = -1;
    int32_t choiceDecideSe = -1;
    int32_t choiceCursorSe = -1;
    int32_t choiceCancelSe = -1;
    int32_t choiceInitialCursor = 0;
    int16_t toneR = 0, toneG = 0, toneB = 0;
    int16_t toneTargetR = 0, toneTargetG = 0, toneTargetB = 0;
    int16_t toneStartR = 0, toneStartG = 0, toneStartB = 0;
    int16_t toneFramesLeft = -1;
    int16_t toneDuration = -1;
    int16_t flashR = 0, flashG = 0, flashB = 0;
    int16_t flashFramesLeft = -1;
    int16_t flashDuration = -1;
    int32_t frameSkipMode = 0;
    int32_t defaultFontSize = 22;
    int32_t panoramaNumber = -1;
    int32_t panoramaScrollX = 0;
    int32_t panoramaScrollY = 0;
    int32_t fogNumber = -1;
    int32_t fogScrollX = 0;
    int32_t fogScrollY = 0;
    int32_t fogBlend = 0;
    int32_t fogOpacity = 255;
    int16_t partyDisplayValue = 0;
    int32_t lastSaveSlot = -1;
    // On: the hero's own route and the events' movement go on during events.
    uint8_t moveStopFlag = 0;
    int16_t messageBaseX = 0;
    int16_t messageBaseY = 0;
    uint8_t mapVisible = 1;
    int16_t followerSpacing = 2;
    int32_t textInputState = 0;
    int16_t textInputX = 0;
    int16_t textInputY = 0;
    int32_t messageTextSpeed = 120;
    int32_t textSpeed = 1000000;
    int32_t messageWindowMode = 1;
    uint8_t choiceFlag = 1;
    int32_t scrollLocked = 0;
    int32_t textOption = 0;
    int32_t messageWindowOption = 0;
    int32_t transitionSettingNumber = -1;
    int32_t transitionSettingFrames = 20;
    uint8_t transitionSettingWait = 0;
    std::vector<std::string> partyStrings;
    std::vector<int32_t> followerIds = std::vector<int32_t>(5, -1);
    int32_t choiceWindowOption = 0;
    int32_t panoramaExtra = 0;
    // How far the fog follows the camera (0 = not at all).
    int32_t fogExtra = 0;
    int32_t keyInputMask = 0;
    int32_t keyInputMode = 0;
    int32_t frameCounter = 0;
    std::string messageTextSlot1;
    std::string messageTextSlot2;
    int32_t bgmMasterVolume = 100;
    int32_t bgsMasterVolume = 100;
    int32_t seMasterVolume = 100;
    std::string currentBgmName;
    std::string currentBgsName;
    int32_t currentBgmVolume = 0;
    int32_t currentBgmTempo = 0;
    int32_t currentBgmLoopMs = 0;
    int32_t currentBgsVolume = 0;
    int32_t currentBgsFrequency = 0;
    int32_t currentBgsLoopMs = 0;
    std::string panoramaName;
    std::string fogName;
    std::string reservedText1;
    std::string reservedText2;
    std::string reservedText3;
    uint8_t followersVisible = 1;
    int32_t characterDrawOffset = 0;
    int32_t textInputMode = 1;
    int32_t moveRouteOption = 0;
    int32_t lineSpacing = 10;
    int32_t tileLayerMode = 0;
    int32_t pictureNearestSampling = 0;
    int32_t mapSmoothing = 0;
    int32_t textDrawParameter = 5;
    int32_t mapSaveOption = 0;
    int32_t moveSpeedX = 100;
    int32_t moveSpeedY = 100;
    int32_t cameraOffsetX = 0;
    int32_t cameraOffsetY = 0;
    int32_t drawOrderOption = 0;
    int32_t filterScreen = -1;
    int32_t screenFilterOn = 0;
    int32_t hueMode1 = 0;
    int32_t hueMode2 = 0;
    int32_t mapCapturePixels = -1;
    int32_t screenCapturePixels = -1;
    int32_t mapCaptureImage = -1;
    int32_t screenCaptureImage = -1;
    int32_t mapCaptureRequested = 0;
    int32_t screenCaptureRequested = 0;
    int32_t screenCapturedThisFrame = 0;
    int32_t mapCapturedThisFrame = 0;
    int32_t mapMaskOn = 0;
    int32_t choiceOffsetX = 0;
    int32_t choiceOffsetY = 0;
    std::string reservedText4;
    std::vector<std::string> fontFaces = std::vector<std::string>(5);
    std::string baseFontFace;
    std::vector<int32_t> fontSlotFlags = std::vector<int32_t>(5, 0);
    int32_t messageLanguageOverride = -1;
    // The number of an "@" message (special value 0).
    int32_t messageNumber = 0;
    // 1 in a state that a save slot holds (special value 24).
    int32_t saveDataFlag = 0;
    TileImageSettings tileImageSettings;
};

extern Game_SystemState& SystemState;

// The FrameSkip setting clamped to 0..2, with the rate of that mode.
float FrameSkipRateForMode(int mode);
