#pragma once
// The saved system state of a running game: the main interpreter, the
// screen tone and flash, the screen filter and the screen captures, and the
// settings scripts change and saves carry. One live instance, SystemState;
// every save slot holds a copy of its own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input_settings.h"
#include "interpreter/game_interpreter.h"
#include "platform/owned_handle.h"

class SaveBuffer;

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
//
// Copies only, no moves: a record that holds one (a save slot) copies it
// when it moves. The platform objects (filter screen, capture buffers and
// images) belong to the instance that made them: a copy holds aliases that
// it never releases, and copying onto the live state releases what the
// live state owned, so a load or a title set-up leaks nothing.
class Game_SystemState : public InputSettings {
public:
    Game_SystemState();
    Game_SystemState(const Game_SystemState&) = default;
    Game_SystemState& operator=(const Game_SystemState&) = default;
    ~Game_SystemState() = default;

    Game_SystemState& CopyAssign(const Game_SystemState& other) { return *this = other; }

    void ResetDefaults();
    // Once a frame: tone change, flash, filter counters, capture flags.
    void UpdateEffects();
    // additive 0: the multiply pass before the map (the multipliers also go
    // to `multipliers` when given); additive 1: the brightening added over
    // the finished map; reset: the multiplier back to white.
    void ApplyTone(int additive, int reset, int* multipliers);
    void CreateWorkScreen();
    // Stage 0 picks the frame's render target; 1 filters the map picture,
    // 2 the finished frame and puts it on the screen.
    void ApplyScreenFilter(int stage);
    // 1 when the slot (1 map, 2 screen) was captured now. RECAPTURE_STAGE
    // makes both capture images again from their pixel buffers (after the
    // graphics were renewed).
    int CaptureScreen(int stage);
    static constexpr int RECAPTURE_STAGE = 99;

    // The save block, version SAVE_VERSION; the reader takes every older
    // layout. ReadSave's effects on the platform and the message language
    // apply only to the live SystemState.
    bool WriteSave(SaveBuffer& buffer) const;
    bool ReadSave(SaveBuffer& buffer);

    // Hue, saturation, brightness of a filter stage.
    using Hsb = std::array<int32_t, 3>;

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
    // The characters' scaled-view row mode, set only by a loaded save: at 1
    // or more their screen rows wrap against the tilemap's first visible
    // row, and at 1 the draw order walks the rows a zoomed-out view shows.
    // The tilemap's normal drawing clears it.
    int32_t drawOrderOption = 0;
    platform::OwnedImage filterScreen;
    int32_t screenFilterOn = 0;
    int32_t hueMode1 = 0;
    int32_t hueMode2 = 0;
    Hsb hsb1Target{}, hsb1From{};
    int32_t blur1Target = 0, blur1From = 0;
    int32_t hsb1FramesLeft = 0, hsb1Duration = 0;
    int32_t blur1FramesLeft = 0, blur1Duration = 0;
    Hsb hsb2Target{}, hsb2From{};
    int32_t blur2Target = 0, blur2From = 0;
    int32_t hsb2FramesLeft = 0, hsb2Duration = 0;
    int32_t blur2FramesLeft = 0, blur2Duration = 0;
    platform::OwnedPixelBuffer mapCapturePixels;
    platform::OwnedPixelBuffer screenCapturePixels;
    platform::OwnedImage mapCaptureImage;
    platform::OwnedImage screenCaptureImage;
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
    // Not saved: kept for the special values and the title set-up.
    // The number of an "@" message (special value 0).
    int32_t messageNumber = 0;
    // 1 in a state that a save slot holds (special value 24).
    int32_t saveDataFlag = 0;
    // The tilemap's image lists (not saved).
    TileImageSettings tileImageSettings;
};

extern Game_SystemState& SystemState;

// The frame-skip rate of a mode 0..2.
float FrameSkipRateForMode(int mode);
// Clamps the FrameSkip setting to 0..2 and gives SystemState that mode and
// its rate (start-up, the title set-up and a load).
void ApplyFrameSkipSetting();
