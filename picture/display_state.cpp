// Placeholder: see the header.
#include "picture/display_state.h"

#include "core/error_message.h"

DisplayState Display;

namespace {
// The error report sits below the display; it learns from here whether the
// game screen is up and how to end the scene.
[[maybe_unused]] const bool errorHooksRegistered = [] {
    ErrorReportHooks& hooks = GetErrorReportHooks();
    hooks.gameScreenShowsReports = [] { return Display.SceneState >= 1 && !Display.RestartPending; };
    hooks.closeScene = [] { Display.SceneState = -1; };
    return true;
}();
} // namespace

void DisplayState::CopyAssign(const DisplayState& other)
{
    if (this == &other) return;
    SceneState = other.SceneState;
    MessageText = other.MessageText;
    transitionRuleName = other.transitionRuleName;
    ChoiceText = other.ChoiceText;
    MessageRequesterKind = other.MessageRequesterKind;
    TransferRequested = other.TransferRequested;
    TransferMapId = other.TransferMapId;
    TransferX = other.TransferX;
    TransferY = other.TransferY;
    transitionRunning = other.transitionRunning;
    transitionHeld = other.transitionHeld;
    transitionWait = other.transitionWait;
    transitionPlainFade = other.transitionPlainFade;
    transitionFramesLeft = other.transitionFramesLeft;
    transitionFrames = other.transitionFrames;
    transitionRuleImage = other.transitionRuleImage;
    transitionScreen = other.transitionScreen;
    transitionTwoPhase = other.transitionTwoPhase;
    RestartPending = other.RestartPending;
    frozenScreen = other.frozenScreen;
    TilesetReloadRequest = other.TilesetReloadRequest;
    SpriteReloadRequest = other.SpriteReloadRequest;
    PresentAfterRestart = other.PresentAfterRestart;
    ReloadMapLayersAfterLoad = other.ReloadMapLayersAfterLoad;
    TextInputOpen = other.TextInputOpen;
    ViewRowOffset = other.ViewRowOffset;
    TileMarker = other.TileMarker;
    UpdateTimes = other.UpdateTimes;
    DrawDuration = other.DrawDuration;
    InfoMode = other.InfoMode;
    MessageWindowOpen = other.MessageWindowOpen;
    ChoiceCursorRow = other.ChoiceCursorRow;
    PanoramaChanged = other.PanoramaChanged;
    FogChanged = other.FogChanged;
    EventGraphicsChanged = other.EventGraphicsChanged;
    LastMessageText = other.LastMessageText;
    ChoiceTexts = other.ChoiceTexts;
    ClockMode = other.ClockMode;
    ClockOffset = other.ClockOffset;
    HttpStatusCode.store(other.HttpStatusCode.load());
    mouseClipOn = other.mouseClipOn;
    mouseClipAllowed = other.mouseClipAllowed;
    transitionMode = other.transitionMode;
    transitionRuleInUse = other.transitionRuleInUse;
    transitionDrawCounter = other.transitionDrawCounter;
    transitionLength = other.transitionLength;
    ScreenModeRequest = other.ScreenModeRequest;
    createWorkScreensCount = other.createWorkScreensCount;
}

void DisplayState::CreateWorkScreens() { ++createWorkScreensCount; }
void DisplayState::ClipMouse(int on)
{
    if (on != -1) mouseClipOn = std::clamp(on, 0, 1);
}
void DisplayState::SetTransition(int, int, uint8_t) {}
void DisplayState::DrawTransition() {}
