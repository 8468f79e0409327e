#include "picture/display_state.h"

#include <algorithm>
#include <utility>

#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/path_utilities.h"
#include "picture/picture_graphics.h"
#include "platform/graphics.h"

namespace {

constexpr int RULE_IMAGE_TYPE = 11;
constexpr int RELOAD_RULE_IMAGE = -2;
// The rule's soft edge, in grey levels.
constexpr int RULE_BORDER_RANGE = 64;
// Games of this data version and older lay texts out the older way.
constexpr int OLDER_TEXT_LAYOUT_VERSION = 202;

// A rule path is the data folder and a name that database text (which
// scripts can write) gives: one that would leave the folder loads nothing,
// as a missing file does.
int LoadRule(const std::string& path)
{
    if (path.compare(0, DataFolderPath.size(), DataFolderPath) != 0) return -1;
    if (!IsSafeRelativePath(std::string_view(path).substr(DataFolderPath.size()))) return -1;
    return GetPictureGraphics().LoadRuleImage(path);
}

// The update part captures the last finished frame, which the screen
// target holds whatever target the frame before left selected.
void CaptureFinishedFrame(int32_t image)
{
    PictureGraphics& graphics = GetPictureGraphics();
    const int previous = graphics.GetRenderTarget();
    graphics.SelectRenderTarget(platform::SCREEN_TARGET);
    graphics.CaptureRenderTargetToImage(0, 0, DrawScreenWidth, DrawScreenHeight, image);
    graphics.SelectRenderTarget(previous);
}

} // namespace

DisplayState::DisplayState()
{
    if (BasicGameData.DataVersion() <= OLDER_TEXT_LAYOUT_VERSION) TextLayoutOptions = {1, -1};
}

void DisplayState::CreateWorkScreens()
{
    PictureGraphics& graphics = GetPictureGraphics();
    for (platform::OwnedImage* image : {&transitionScreen, &frozenScreen}) {
        if (*image > 0) graphics.ReleaseHandle(*image);
        image->Forget();
    }
    const int zoom = std::max(1, DrawScreenZoom);
    const int width = zoom * (DrawScreenWidth / zoom);
    const int height = zoom * (DrawScreenHeight / zoom);
    transitionScreen = graphics.CreateEmptyImage(width, height, 0);
    frozenScreen = graphics.CreateEmptyImage(width, height, 0);
}

// Confining the cursor is never switched on (nothing sets
// mouseClipAllowed), so the cursor is always freed.
void DisplayState::ClipMouse(int on)
{
    if (on != -1) mouseClipOn = std::clamp(on, 0, 1);
    GetPictureGraphics().ConfineMouse(false);
}

void DisplayState::SetTransition(int number, int frames, uint8_t wait)
{
    // Releases the prepared rule unless the running transition owns it.
    transitionRuleImage = 0;
    if (number >= 0) {
        transitionRuleName = DataFolderPath + SystemDatabase.GetString(RULE_IMAGE_TYPE, number, 0);
        transitionRuleImage = LoadRule(transitionRuleName);
        transitionPlainFade = 0;
    } else if (number == RELOAD_RULE_IMAGE) {
        if (!transitionRuleName.empty()) transitionRuleImage = LoadRule(transitionRuleName);
        return;
    } else {
        transitionRuleName.clear();
        transitionPlainFade = 1;
    }
    transitionFrames = frames;
    transitionWait = wait;
}

void DisplayState::CaptureTransitionScreen() { CaptureFinishedFrame(transitionScreen); }

void DisplayState::CaptureFrozenScreen() { CaptureFinishedFrame(frozenScreen); }

void DisplayState::StartTransition()
{
    transitionHeld = 0;
    transitionRunning = 1;
    transitionFramesLeft = transitionFrames;
    transitionMode = transitionPlainFade;
    // Takes the prepared rule over, releasing the one of the last run
    // unless it is the same image.
    transitionRuleInUse = std::move(transitionRuleImage);
    transitionLength = transitionFrames;
    transitionDrawCounter = transitionFrames;
}

// A two-phase flag left by a transfer that started no transition holds
// nothing: only a running transition does.
bool DisplayState::HoldsInput() const
{
    return transitionRunning != 0 && (transitionWait != 0 || transitionTwoPhase != 0);
}

void DisplayState::DrawTransition()
{
    if (!transitionRunning) return;
    PictureGraphics& graphics = GetPictureGraphics();
    graphics.SetColourMultiplier(255, 255, 255);
    const int c = transitionDrawCounter;
    const int length = transitionLength;
    if (c >= 0 && length > 0) {
        if (transitionMode != 0) {
            graphics.SelectBlendMode(platform::BLEND_ALPHA, c * 255 / length);
            graphics.DrawImage(0, 0, transitionScreen, 0);
        } else {
            graphics.SelectBlendMode(platform::BLEND_ALPHA, 255);
            graphics.DrawImageBlendedByRule(0, 0, transitionScreen, 0, transitionRuleInUse, 255 - c * 255 / length,
                                            RULE_BORDER_RANGE);
        }
        return;
    }
    if (transitionTwoPhase) {
        // The second phase fades the empty screen of this frame out over
        // the frames drawn from now on.
        transitionTwoPhase = 0;
        graphics.CaptureRenderTargetToImage(0, 0, DrawScreenWidth, DrawScreenHeight, transitionScreen);
        transitionHeld = 0;
        transitionRunning = 1;
        transitionFramesLeft = transitionLength;
        transitionDrawCounter = transitionLength;
        return;
    }
    transitionRunning = 0;
    transitionMode = -1;
    // A rule still prepared for the next run stays with its owner.
    if (transitionRuleInUse != transitionRuleImage) transitionRuleInUse = -1;
}

bool PrepareTransition()
{
    if (!Display.transitionHeld && !Display.MessageWindowBusy && !Display.transitionRunning) {
        Display.CaptureTransitionScreen();
        Display.transitionHeld = 1;
    }
    if (Display.transitionRunning) return false;
    Display.StartTransition();
    return true;
}
