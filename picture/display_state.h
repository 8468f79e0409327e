#pragma once
// The display state that is not saved: the outer loop's state word, the
// hand-over slots and per-frame flags that the subsystems share, the work
// screens, the mouse clipping and the screen transition.
#include <array>
#include <cstdint>
#include <string>

#include "platform/copyable_atomic.h"
#include "picture/picture_graphics.h"
#include "platform/owned_handle.h"

class DisplayState {
public:
    DisplayState();

    // Makes both work images anew at the screen size rounded down to a
    // multiple of the zoom.
    void CreateWorkScreens();
    // on: 1 or 0 sets the clipping flag, -1 applies it as it stands.
    void ClipMouse(int on);
    // number: a rule image row of the system database, -1 a plain fade,
    // -2 loads the current rule image again (after the graphics were lost).
    void SetTransition(int number, int frames, uint8_t wait);
    // Once a frame in the draw pass.
    void DrawTransition();
    // Copies the last finished frame into the transition's work image.
    void CaptureTransitionScreen();
    // Copies the last finished frame into the frozen screen.
    void CaptureFrozenScreen();
    // Starts the prepared transition from the captured screen.
    void StartTransition();
    // The hero and the interpreters wait while this holds.
    bool HoldsInput() const;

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
    // The rule image the next transition takes: 0 none, -1 a failed load.
    // It owns the image until a transition starts with it; the running
    // transition's transitionRuleInUse then owns it, and this one names the
    // same image until another rule is chosen.
    OwnedPictureImage transitionRuleImage{0};
    platform::OwnedImage transitionScreen;
    uint8_t transitionTwoPhase = 0;
    // The next frame performs the restart set-up.
    uint8_t RestartPending = 0;
    platform::OwnedImage frozenScreen;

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
    // Options of the text layout; older games start with other values.
    std::array<int32_t, 2> TextLayoutOptions{};

    int32_t mouseClipOn = 1;
    // Nothing sets it: the cursor is never confined.
    int32_t mouseClipAllowed = 0;
    // -1 idle, 1 plain fade, 0 rule image.
    int32_t transitionMode = -1;
    OwnedPictureImage transitionRuleInUse;
    int32_t transitionDrawCounter = -1;
    int32_t transitionLength = -1;
    int32_t ScreenModeRequest = 0;
};

extern DisplayState& Display;

// Captures the screen unless it is held already, a window is open or a
// transition runs, then starts the transition; false (try again next
// frame) while one still runs.
bool PrepareTransition();
