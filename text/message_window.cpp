/*
 * Runs the message window frame by frame. Update opens it when Display.MessageText holds text,
 * advances the typewriter, and closes it on input, on auto-close or on an answered choice. Draw
 * shows the animated wait cursor and the text box. Close clears the Display flags that Update
 * reads, so the next Update sees no message. LoadWindowImage takes the cursor strip and its frame
 * count from the system database.
 */
#include "text/message_window.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"

namespace {

constexpr int32_t WINDOW_IMAGE_TYPE = 10;
constexpr double PROGRESS_LIMIT = 50000000.0;
constexpr int32_t CELL_UPDATES = 5;

bool DecideOrCancelPressed() { return Input.ButtonsPressed[0] != 0 || Input.ButtonsPressed[1] != 0; }
bool LeftClickCounts() { return SystemState.messageWindowOption == 1 && Input.MouseClicked[0] != 0; }

} // namespace

void AdvanceTypewriter(TextBox& box)
{
    box.previousProgress = box.progress;
    // Progress grows by speed/30 per frame step: speed 60 with FrameStep 1 adds 2. The wait is
    // tested before it is counted down, so the frame that ends a wait does not advance.
    if (!box.stopped && box.waitFrames <= 0)
        box.progress = std::min(PROGRESS_LIMIT, box.progress + FrameStep * box.speed / 30.0);
    if (box.waitFrames >= 1) box.waitFrames -= FrameStep;
}

bool FullyRevealed(const TextBox& box)
{
    // Bytes counted in skipCount add to the revealed count, so they do not hold back the end.
    return static_cast<int64_t>(box.progress) + box.skipCount >= static_cast<int64_t>(box.text.size());
}

MessageWindow::~MessageWindow()
{
    if (cursorImage != -1) GetPictureGraphics().ReleaseHandle(cursorImage);
}

void MessageWindow::LoadWindowImage()
{
    if (cursorImage != -1) GetPictureGraphics().ReleaseHandle(cursorImage);
    cursorImage = -1;
    delayFrames = 0;
    open = false;
    cursorShown = false;
    busyMarked = 0;
    const std::string name = SystemDatabase.GetString(WINDOW_IMAGE_TYPE, 0, 0);
    const int32_t frames = SystemDatabase.GetNumber(WINDOW_IMAGE_TYPE, 0, 1);
    cursorFrames = frames >= 1 ? frames : 1;
    cursorImage = LoadDivGraphic(1, 1, nullptr, false, name);
    cursorImageLoaded = cursorImage != -1;
    box.coloursStale = true;
    cursorImageWidth = 0;
    cursorImageHeight = 0;
    if (cursorImageLoaded) GetPictureGraphics().GetImageSize(cursorImage, &cursorImageWidth, &cursorImageHeight);
    cursorCounter = 0;
}

void MessageWindow::PlaceText()
{
    const int32_t x = SystemState.messageWindowX;
    const int32_t y = SystemState.messageWindowY;
    // The automatic place is width / 40 and 9.5/15 of the height, which gives 16 and 304 at 640 by
    // 480; a set place is scaled by the zoom.
    box.originX = static_cast<float>(x == -1 ? DrawScreenWidth / 2 / 20 : x * DrawScreenZoom);
    box.originY = static_cast<float>(y == -1 ? static_cast<int32_t>(DrawScreenHeight * 9.5 / 15.0) : y * DrawScreenZoom);
    // Marks that the window set MessageWindowBusy, so Update clears the flag once the window is
    // closed and no text waits.
    busyMarked = 1;
}

void MessageWindow::Update()
{
    Display.MessageFullyShown = 0;
    Display.MessageWindowOpen = open ? 1 : 0;
    // Each cursor cell lasts five updates: with 4 frames the counter runs 0-19, and Draw shows
    // cell counter / 5.
    cursorCounter = (cursorCounter + 1) % (CELL_UPDATES * cursorFrames);
    // While the opening delay runs, nothing else happens; the text is placed again when it ends,
    // so the origin follows that frame's window settings.
    if (delayFrames > 0) {
        if (--delayFrames == 0) PlaceText();
        return;
    }
    AdvanceTypewriter(box);
    if (open) {
        if (!Display.ChoiceFollowsMessage && Display.MessageCloseRequest) {
            Close();
            return;
        }
        if (box.stopped) {
            cursorShown = true;
            if (DecideOrCancelPressed() || LeftClickCounts()) box.stopped = false;
            return;
        }
        if (!FullyRevealed(box)) return;
        Display.MessageFullyShown = 1;
        cursorShown = true;
        // Without a following choice, a key, a counted click or autoClose closes the window; with
        // one, the cursor stays hidden until the choice is answered.
        if (!Display.ChoiceFollowsMessage) {
            if (DecideOrCancelPressed() || LeftClickCounts()) Close();
            if (box.autoClose) Close();
            return;
        }
        cursorShown = false;
        if (Display.ChoiceAnsweredForMessage) Close();
        return;
    }
    if (!Display.MessageText.empty()) {
        open = true;
        Display.MessageWindowBusy = 1;
        box.speed = SystemState.messageTextSpeed;
        box.lastSourceText.clear();
        box.sourceText = Display.MessageText;
        delayFrames = SystemState.messageWindowMode;
        box.Render(false, 0.0, 1.0, 1.0);
        PlaceText();
    } else if (busyMarked == 1) {
        busyMarked = 0;
        Display.MessageWindowBusy = 0;
    }
}

void MessageWindow::Draw()
{
    PictureGraphics& g = GetPictureGraphics();
    if (cursorImageLoaded && cursorShown && cursorImage != -1) {
        g.SelectBlendMode(SoftModeFlag ? 1 : 0, SoftModeFlag ? 254 : 255);
        const int32_t cell = cursorImageHeight / cursorFrames;
        // A 96-pixel strip of 4 frames has 24-pixel cells, so counter 13 shows cell 2 from y 48.
        const int32_t sourceY = cursorCounter / CELL_UPDATES * cell;
        const int32_t keyX = SystemState.messageBaseX;
        const int32_t x = keyX - cursorImageWidth / 2;
        const int32_t messageY = SystemState.messageWindowY;
        // A set top is the window y plus messageBaseY, kept between 0 and 14.5/15 of the height;
        // at a height of 480 the automatic top is 454 and the limit is 464.
        const int32_t defaultTop = static_cast<int32_t>(DrawScreenHeight * 14.2 / 15.0);
        const int32_t clampedTop = std::max(
            0, std::min(static_cast<int32_t>(DrawScreenHeight * 14.5 / 15.0), messageY + SystemState.messageBaseY));
        if (DrawScreenZoom <= 1) {
            const int32_t top = messageY == -1 ? defaultTop : clampedTop;
            g.DrawImagePart(x, top, 0, sourceY, cursorImageWidth, cell, cursorImage, 1);
        } else if (cell > 0) {
            const int32_t zoom = DrawScreenZoom;
            const int32_t left = x * zoom;
            const int32_t right = (keyX + cursorImageWidth - cursorImageWidth / 2) * zoom;
            // With the automatic place the cell is one cell tall at every
            // tile size: the top is in window pixels already.
            const int32_t top = messageY == -1 ? defaultTop : clampedTop * zoom;
            const int32_t bottom = messageY == -1 ? defaultTop + cell * zoom : top + cursorImageHeight * zoom / cursorFrames;
            const int32_t sub = g.CreateSubImage(0, sourceY, cursorImageWidth, cell, cursorImage);
            if (sub != -1) {
                g.DrawImageStretched(left, top, right, bottom, sub, 1);
                g.ReleaseHandle(sub);
            }
        }
    }
    if (delayFrames <= 0) {
        g.SelectBlendMode(0, 255);
        box.Render(true, 0.0, 1.0, 1.0);
    }
}

// Clears the message text and the choice and busy flags so the next Update does not reopen; the
// requester is released only for kind 1.
void MessageWindow::Close()
{
    cursorShown = false;
    box.sourceText.clear();
    open = false;
    if (Display.MessageRequesterKind == 1) ReleaseWindowRequester(MessageRequester);
    MessageRequester = 0;
    Display.MessageCloseRequest = 0;
    Display.MessageText.clear();
    Display.MessageRequesterKind = -1;
    Display.MessageWindowBusy = 0;
    Display.ChoiceFollowsMessage = 0;
    Display.ChoiceAnsweredForMessage = 0;
}
