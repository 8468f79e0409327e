#pragma once
// The display state that is not saved: the outer loop's state word, the
// hand-over slots and per-frame flags that the subsystems share, the work
// screens and the transition. Placeholder of the pictures and screen
// effects subsystem: operations keep their counters only; that issue
// replaces them in place.
#include <array>
#include <cstdint>
#include <string>

#include "platform/copyable_atomic.h"

class DisplayState {
public:
    void CreateWorkScreens();
    void ClipMouse(int on);
    void SetTransition(int number, int frames, uint8_t wait);
    void DrawTransition();
    // Starts the prepared transition over the screen as it stands.
    void StartTransition();
    // The interpreters and the hero's input wait while a transition runs
    // that waits or is to play twice.
    bool HoldsInput() const { return transitionRunning && (transitionWait || transitionTwoPhase); }

    // Outer loop: 1 running, 0 back to the title set-up, -1 quit.
    int32_t SceneState = 0;
    std::string MessageText;
    std::string transitionRuleName;
    std::string ChoiceText;
    // The choice handed over with ChoiceText: its count (bits 0-3 of the
    // command), the index cancel picks (-1 none, -2 the separate cancel
    // case), the key flags (bits 8-11) and the indent whose branch state
    // takes the answer (-1 nobody).
    int32_t ChoiceCount = 0;
    int32_t ChoiceCancelIndex = -1;
    int32_t ChoiceKeyFlags = 0;
    int32_t ChoiceRequesterKind = -1;
    int32_t MessageRequesterKind = -1;
    // A message or choice window is open.
    uint8_t MessageWindowBusy = 0;
    // A choice is attached to the message; set once that choice is decided.
    uint8_t ChoiceFollowsMessage = 0;
    uint8_t ChoiceAnsweredForMessage = 0;
    // The message was fully revealed in the last update.
    uint8_t MessageFullyShown = 0;

    // Booked hero transfer (half-tile cells).
    uint8_t TransferRequested = 0;
    int32_t TransferMapId = 0;
    int32_t TransferX = 0;
    int32_t TransferY = 0;

    uint8_t transitionRunning = 0;
    uint8_t transitionHeld = 0;
    uint8_t transitionWait = 0;
    uint8_t transitionPlainFade = 1;
    int32_t transitionFramesLeft = 20;
    int32_t transitionFrames = 20;
    int32_t transitionRuleImage = 0;
    int32_t transitionScreen = 0;
    uint8_t transitionTwoPhase = 0;
    // The next frame performs the restart set-up.
    uint8_t RestartPending = 0;
    int32_t frozenScreen = 0;

    uint8_t TilesetReloadRequest = 0;
    uint8_t SpriteReloadRequest = 0;
    int32_t PresentAfterRestart = 0;
    uint8_t ReloadMapLayersAfterLoad = 0;
    int32_t TextInputOpen = 0;
    // The tilemap's visible window, worked out once a frame: first row
    // (ViewRowOffset), first column (TileMarker; -99999 until worked out),
    // the row and column ends, and where screen row and column 0 sit in
    // the drawn-layer table.
    int32_t ViewRowOffset = 0;
    int32_t TileMarker = -99999;
    int32_t TileRowEnd = 0;
    int32_t TileColumnEnd = 0;
    int32_t TileColumnOffset = 1;
    int32_t TileRowOffset = 2;
    // Microsecond figures of the status line, newest first.
    std::array<int64_t, 5> UpdateTimes{};
    int64_t DrawDuration = 0;
    int32_t InfoMode = 0;
    uint8_t MessageWindowOpen = 0;
    // Scripts ask the open choice or message window to close.
    uint8_t ChoiceCloseRequest = 0;
    uint8_t MessageCloseRequest = 0;
    int32_t ChoiceCursorRow = -1;
    uint8_t PanoramaChanged = 0;
    uint8_t FogChanged = 0;
    uint8_t EventGraphicsChanged = 0;
    std::string LastMessageText;
    std::array<std::string, 10> ChoiceTexts;
    int32_t ClockMode = 0;
    int32_t ClockOffset = 0;
    // Written by the download worker.
    CopyableAtomic<int32_t> HttpStatusCode{0};

    int32_t mouseClipOn = 1;
    int32_t mouseClipAllowed = 0;
    int32_t transitionMode = -1;
    int32_t transitionRuleInUse = -1;
    int32_t transitionDrawCounter = -1;
    int32_t transitionLength = -1;
    int32_t ScreenModeRequest = 0;

    // Calls seen by tests.
    int createWorkScreensCount = 0;
};

extern DisplayState& Display;
