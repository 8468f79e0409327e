/*
 * Runs the choice window frame by frame. Update opens it once Display.ChoiceText is non-empty,
 * calling Setup to lay the choices out in box and size the window. Once the text is fully
 * revealed, Update handles keys and the mouse, and Draw paints the nine-cell frame, the blinking
 * cursor and the text. LoadCursorImage loads the frame and cursor sheets named in system database
 * type 10, and FreeImages releases them. Every way out of an open window goes through Close, which
 * writes cursor + 2 to the requesting interpreter's branch slot, wakes it and clears the shared
 * Display fields.
 */
#include "text/choice_window.h"

#include <algorithm>
#include <cstdlib>

#include "core/error_message.h"
#include "core/input_state.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "sound/sound_manager.h"
#include "text/message_window.h"

namespace {

// The system database type whose data 1 and 2 name the frame and cursor images.
constexpr int32_t WINDOW_IMAGE_TYPE = 10;
// The number of updates each cursor animation cell stays on screen; with 3 divisions,
// cursorCounter cycles 0..14 and cell f = counter / 5.
constexpr int32_t CELL_UPDATES = 5;
// Frames waited after opening. Setup replaces this with messageWindowMode when the choice follows
// a message.
constexpr int32_t OPEN_DELAY = 4;
// Results below the choices' own: the direction branches and a forced close.
constexpr int32_t LEFT_BRANCH = 98;
constexpr int32_t RIGHT_BRANCH = 99;
// Set only when a close request comes with ChoiceKeyFlags bit 4; Close then writes 102, just as
// LEFT_BRANCH writes 100.
constexpr int32_t FORCED_CLOSE = 100;
// From this data version the choice area is its text and the margins.
constexpr int32_t MARGIN_VERSION = 230;

int32_t DataVersion() { return BasicGameData.DataVersion(); }

// Index into Draw's per-tile-size offset tables: 48, 40 and 32 give 3, 2 and 1, and any other
// size, such as 16, gives 0.
int32_t TileCode()
{
    switch (TileSize) {
    case 48: return 3;
    case 40: return 2;
    case 32: return 1;
    default: return 0;
    }
}

// Any index outside v, negatives included, reads as 0, which Selectable treats as a line with no
// height.
template <typename T>
int32_t At(const std::vector<T>& v, int32_t i)
{
    return i >= 0 && static_cast<size_t>(i) < v.size() ? static_cast<int32_t>(v[static_cast<size_t>(i)]) : 0;
}

} // namespace

void ChoiceWindow::LoadCursorImage()
{
    // Releasing first means a repeated call replaces the handles instead of adding to them.
    FreeImages();
    const std::string frameName = SystemDatabase.GetString(WINDOW_IMAGE_TYPE, 1, 0);
    const std::string cursorName = SystemDatabase.GetString(WINDOW_IMAGE_TYPE, 2, 0);
    // Item 1 of data 2 is the cursor sheet's vertical division count; anything below 1 counts as
    // 1.
    const int32_t divisions = SystemDatabase.GetNumber(WINDOW_IMAGE_TYPE, 2, 1);
    cursorDivisions = divisions >= 1 ? divisions : 1;
    // A bound on the grid: more rows than any image has pixels only makes
    // empty cells.
    cursorDivisions = std::min(cursorDivisions, 4096);
    // Keeps the animation counter inside the new cycle: with 2 divisions the cycle is 10, so a
    // counter of 14 becomes 9.
    cursorCounter = std::min(cursorCounter, CELL_UPDATES * cursorDivisions - 1);

    PictureGraphics& g = GetPictureGraphics();
    // The frame sheet is cut 3 by 3; a result of -1 means the image did not load.
    const int32_t frame = LoadDivGraphic(3, 3, &frameCells, false, frameName);
    frameLoaded = frame != -1;
    frameCellWidth = frameCellHeight = 0;
    if (frameLoaded) {
        // If only the whole image came back, it alone fills the list, and DrawNineCells, which
        // needs nine cells after index 0, then draws nothing.
        if (frameCells.empty()) frameCells.push_back(frame);
        int w = 0, h = 0;
        g.GetImageSize(frame, &w, &h);
        // Each cell is a third of the image, so a 96x96 frame gives 32x32 cells.
        frameCellWidth = w / 3;
        frameCellHeight = h / 3;
    }
    // The cursor sheet has 3 columns and 3 rows per animation frame, stacked vertically.
    cursorImage = LoadDivGraphic(3, 3 * cursorDivisions, &cursorCells, false, cursorName);
    cursorLoaded = cursorImage != -1;
    cursorCellWidth = cursorCellHeight = 0;
    if (cursorLoaded) {
        if (cursorCells.empty()) cursorCells.push_back(cursorImage);
        int w = 0, h = 0;
        g.GetImageSize(cursorImage, &w, &h);
        cursorCellWidth = w / 3;
        // A 60-pixel-high sheet with 30 divisions gives 60 / 90 = 0. Draw then skips the cursor,
        // and the warning below is shown.
        cursorCellHeight = h / (3 * cursorDivisions);
        if (cursorCellHeight == 0)
            ShowErrorMessage(GetSystemMessage("システムデータベース タイプ10「ウィンドウ画像」、データ2の"),
                             GetSystemMessage("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"),
                             GetSystemMessage("「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
    }
}

void ChoiceWindow::FreeImages()
{
    // The whole cursor image heads cursorCells: released once, there.
    if (cursorLoaded && cursorCells.empty()) GetPictureGraphics().ReleaseHandle(cursorImage);
    // Clearing the flags makes Draw skip both images until the next LoadCursorImage.
    cursorLoaded = false;
    cursorImage = -1;
    ReleaseHandles(frameCells);
    ReleaseHandles(cursorCells);
    frameCells.clear();
    cursorCells.clear();
    frameLoaded = false;
}

bool ChoiceWindow::Selectable(int32_t i) const
{
    // Both a top and a height are needed: a line with a top but no lineHeights entry reads height
    // 0 through At and is skipped.
    return i >= 0 && i < Display.ChoiceCount && static_cast<size_t>(i) < box.lineTops.size() &&
           At(box.lineHeights, i) != 0;
}

void ChoiceWindow::StepCursor(int32_t step)
{
    const int32_t count = Display.ChoiceCount;
    if (count < 1) return;
    // Wraps both ways: with 4 choices, cursor 0 and step -1 give ((0 - 1) % 4 + 4) % 4 = 3.
    cursor = ((cursor + step) % count + count) % count;
    // Unselectable choices are passed in the same direction; after count tries, the cursor is left
    // on an unselectable index if none qualifies.
    for (int32_t n = 0; n < count && !Selectable(cursor); ++n) cursor = ((cursor + step) % count + count) % count;
}

void ChoiceWindow::Setup()
{
    // The preset start row is used once and reset, so the next choice starts at 0 unless it is
    // preset again.
    cursor = SystemState.choiceInitialCursor;
    SystemState.choiceInitialCursor = 0;
    // Clamped into 0..count-1; a count of 0 gives min(c, -1) and then max(0, ...) = 0.
    cursor = std::max(0, std::min(cursor, Display.ChoiceCount - 1));
    // A choice attached to a message waits messageWindowMode frames instead of OPEN_DELAY.
    if (Display.ChoiceFollowsMessage) delayFrames = SystemState.messageWindowMode;
    if (!Display.ChoiceText.empty()) {
        box.lastSourceText.clear();
        box.sourceText = Display.ChoiceText;
    }
    // The render runs with every character revealed, so lineTops, lineWidths and lineHeights cover
    // the whole text; the caller's revealAll is restored afterwards.
    const bool revealAll = box.revealAll;
    box.revealAll = true;
    box.Render(false, 0.0, 1.0, 1.0);
    box.revealAll = revealAll;
    // A count below one has no line to stand on either.
    if (box.lineTops.empty() || Display.ChoiceCount < 1) {
        // With no laid-out line or no choices, the window answers at once with the cancel index;
        // Close reports it, so index 1 writes 3.
        cursor = Display.ChoiceCancelIndex;
        Close();
        Display.ChoiceCursorRow = cursor;
        return;
    }
    const int32_t count = Display.ChoiceCount;
    // Moves forward from the start row to the first selectable choice.
    for (int32_t n = 0; n < count && !Selectable(cursor); ++n) cursor = (cursor + 1) % count;
    // The width is the widest line. The height is the last top plus that line's height, so tops
    // {0, 20, 40} with heights of 18 give 58.
    windowWidth = box.lineWidths.empty() ? 0 : *std::max_element(box.lineWidths.begin(), box.lineWidths.end());
    windowHeight = box.lineTops.back() + (box.lineHeights.size() >= box.lineTops.size()
                                              ? box.lineHeights[box.lineTops.size() - 1]
                                              : 0);
    if (DataVersion() < MARGIN_VERSION) {
        windowWidth += 26;
        windowHeight += 26;
    }
}

void ChoiceWindow::Update()
{
    // Blink: the counter steps by 3 modulo 140, and |counter - 70| + 185 swings the opacity
    // between 185 (at 70) and 255 (at 0).
    blinkCounter = (blinkCounter + 3) % 140;
    blinkOpacity = std::abs(blinkCounter - 70) + 185;
    cursorCounter = (cursorCounter + 1) % (CELL_UPDATES * cursorDivisions);
    // The window proceeds only when "follows a message" and "message fully shown" agree. Otherwise
    // it waits and reports no cursor row.
    if ((Display.ChoiceFollowsMessage != 0) != (Display.MessageFullyShown != 0)) {
        Display.ChoiceCursorRow = -1;
        return;
    }
    if (delayFrames > 0) {
        // Counts down 3 per frame when fully faded in and 1 otherwise, so a delay of 4 at opacity
        // 255 ends in two frames (4, 1, -2).
        delayFrames -= fadeOpacity == 255 ? 3 : 1;
        return;
    }
    AdvanceTypewriter(box);
    // Fades in by 64 up to 255, which takes four frames from 0. Without frameFadeIn, the opacity
    // falls by 60 to 0 and Draw shows no frame.
    if (opening == 1 && frameFadeIn == 1)
        fadeOpacity = std::min(255, fadeOpacity + 64);
    else
        fadeOpacity = std::max(0, fadeOpacity - 60);

    if (open) {
        // Input is ignored until the typewriter has revealed the whole text.
        if (!FullyRevealed(box)) return;
        if (Display.ChoiceCloseRequest) {
            if (Display.ChoiceKeyFlags & 4) cursor = FORCED_CLOSE;
            Close();
            return;
        }
        const int32_t count = Display.ChoiceCount;
        // Dir4Trigger 8 is up and 2 is down; each move plays the cursor sound.
        if (Input.Dir4Trigger == 8 && count >= 1) {
            StepCursor(-1);
            PlaySystemSe(SystemState.choiceCursorSe);
        }
        if (Input.Dir4Trigger == 2 && count >= 1) {
            StepCursor(1);
            PlaySystemSe(SystemState.choiceCursorSe);
        }
        // The handlers below are not exclusive. After the first Close, ChoiceRequesterKind is -1,
        // so later ones in the same frame change cursor and play sounds but no longer write a
        // branch: the first one to fire decides the answer.
        if (Input.ButtonsPressed[0]) {
            Close();
            PlaySystemSe(SystemState.choiceDecideSe);
        }
        // Cancel works only when a cancel index was given.
        if (Display.ChoiceCancelIndex != -1 && Input.ButtonsPressed[1]) {
            cursor = Display.ChoiceCancelIndex;
            Close();
            PlaySystemSe(SystemState.choiceCancelSe);
        }
        // ChoiceKeyFlags bit 1 enables the left branch and bit 2 the right branch.
        if ((Display.ChoiceKeyFlags & 1) && Input.Dir4Trigger == 4) {
            cursor = LEFT_BRANCH;
            Close();
            PlaySystemSe(SystemState.choiceCancelSe);
        }
        if ((Display.ChoiceKeyFlags & 2) && Input.Dir4Trigger == 6) {
            cursor = RIGHT_BRANCH;
            Close();
            PlaySystemSe(SystemState.choiceCancelSe);
        }
        if (SystemState.messageWindowOption == 1) {
            // The hit box is inset by 40% of a tile. With TileSize 32, m = 12, left = windowX + 9
            // and right = windowX + windowWidth + 2.
            const int32_t m = TileSize * 4 / 10;
            const int32_t left = windowX - 3 + m;
            const int32_t right = windowX + windowWidth - m + (TileSize == 16 ? -9 : 14);
            const int32_t mx = Input.MouseX;
            const int32_t my = Input.MouseY;
            // The first line under the pointer wins. The comparisons are strict, so a pointer
            // exactly on an edge selects nothing.
            for (int32_t i = 0; i < count && static_cast<size_t>(i) < box.lineTops.size(); ++i) {
                const int32_t top = windowY + At(box.lineTops, i) + m + 1;
                const int32_t bottom = windowY + At(box.lineTops, i) + At(box.lineHeights, i) + m + 1;
                if (mx > left && mx < right && my > top && my < bottom) {
                    cursor = i;
                    break;
                }
            }
            // A left click decides on whatever cursor holds, even if the pointer is over no line.
            if (Input.MouseClicked[0]) {
                Close();
                PlaySystemSe(SystemState.choiceDecideSe);
            }
            if (Display.ChoiceCancelIndex != -1 && Input.MouseClicked[1]) {
                cursor = Display.ChoiceCancelIndex;
                Close();
                PlaySystemSe(SystemState.choiceCancelSe);
            }
        }
        // Publishes the row each frame while the window stays open.
        Display.ChoiceCursorRow = cursor;
        return;
    }
    if (!Display.ChoiceText.empty()) {
        open = true;
        // Marks the message window busy until Close or the opening-flag reset below clears it.
        Display.MessageWindowBusy = 1;
        opening = 1;
        delayFrames = OPEN_DELAY;
        Setup();
        // choiceFlag 0 shows no frame, 1 fades it in, and any other value keeps the previous
        // frameFadeIn.
        if (SystemState.choiceFlag == 0) {
            frameFadeIn = 0;
            fadeOpacity = 0;
        } else if (SystemState.choiceFlag == 1) {
            frameFadeIn = 1;
        }
        // -1 centres the window: horizontally on TileSize * 10 (320 for 32-pixel tiles), and
        // vertically on 170 divided by the zoom.
        windowX = (SystemState.choiceWindowX == -1 ? TileSize * 10 : SystemState.choiceWindowX) - windowWidth / 2;
        windowY = SystemState.choiceWindowY == -1 ? 170 / std::max(1, DrawScreenZoom) - windowHeight / 2
                                                  : SystemState.choiceWindowY;
        int32_t x = windowX;
        int32_t y = windowY + SystemState.choiceOffsetY;
        // Older versions place the text 40% of a tile plus 2 inside the window on both axes (+14
        // for 32-pixel tiles) and ignore choiceOffsetY.
        if (DataVersion() < MARGIN_VERSION) {
            x = windowX + TileSize * 4 / 10 + 2;
            y = windowY + TileSize * 4 / 10 + 2;
        }
        // The text origin is in zoomed screen pixels, while windowX and windowY stay unzoomed.
        box.originX = static_cast<float>(x * DrawScreenZoom);
        box.originY = static_cast<float>(y * DrawScreenZoom);
        return;
    }
    // On the first update after a close with no new text, the busy flag is dropped once.
    if (opening) {
        opening = 0;
        Display.MessageWindowBusy = 0;
    }
    Display.ChoiceCursorRow = -1;
}

void ChoiceWindow::DrawNineCells(const std::vector<int32_t>& cells, size_t first, int32_t w, int32_t h, int32_t l,
                                 int32_t t, int32_t r, int32_t b) const
{
    // Fewer than nine cells from first skips the whole frame, not just the missing cells.
    if (first + 9 > cells.size()) return;
    // The rectangles are in unzoomed units and multiplied by the zoom only when drawn.
    const int32_t z = DrawScreenZoom;
    // Corners keep w by h, edges stretch along one axis and the middle along both; index k = row *
    // 3 + column matches the cells' row-by-row order.
    const int32_t rects[9][4] = {
        {l, t, l + w, t + h},         {l + w, t, r - w, t + h},         {r - w, t, r, t + h},
        {l, t + h, l + w, b - h},     {l + w, t + h, r - w, b - h},     {r - w, t + h, r, b - h},
        {l, b - h, l + w, b},         {l + w, b - h, r - w, b},         {r - w, b - h, r, b},
    };
    // Corners first, then edges, then the middle, as the frame was always
    // drawn: 1, 3, 2, 4, 6, 5, 7, 9, 8.
    constexpr int ORDER[9] = {0, 2, 1, 3, 5, 4, 6, 8, 7};
    PictureGraphics& g = GetPictureGraphics();
    for (int k : ORDER) {
        const auto& q = rects[k];
        g.DrawImageStretched(q[0] * z, q[1] * z, q[2] * z, q[3] * z, cells[first + static_cast<size_t>(k)], 1);
    }
}

void ChoiceWindow::Draw()
{
    // opening is 0 once Close has run, so a closed window draws nothing.
    if (opening == 0) return;
    PictureGraphics& g = GetPictureGraphics();
    const int32_t t = TileCode();
    const bool margins = DataVersion() >= MARGIN_VERSION;
    const int32_t marginX = SystemState.choiceOffsetX;
    const int32_t marginY = SystemState.choiceOffsetY;
    if (fadeOpacity > 0 && frameLoaded) {
        // Blend mode 0 is used at full opacity and mode 1 while fading.
        g.SelectBlendMode(fadeOpacity >= 255 ? 0 : 1, fadeOpacity);
        int32_t l = windowX, top = windowY, r = 0, b = 0;
        // In the margin layout the frame extends choiceOffsetX on each side and 2 * choiceOffsetY
        // below the text, with its top at windowY.
        if (margins) {
            l = windowX - marginX;
            r = windowX + windowWidth + marginX;
            b = windowY + windowHeight + 2 * marginY;
        } else {
            static constexpr int32_t RIGHT[4] = {-8, 3, 13, 16};
            static constexpr int32_t BOTTOM[4] = {-10, 2, 8, 12};
            if (t == 0) l = windowX - 1;
            r = windowX + windowWidth + RIGHT[t];
            // With 32-pixel tiles (t = 1) the frame gets 3 on the right and 2 below. With 40-pixel
            // tiles before version 228, the bottom uses 2 instead of 8.
            const int32_t bottom = t == 2 && DataVersion() < 228 ? 2 : BOTTOM[t];
            b = windowY + windowHeight + bottom;
        }
        DrawNineCells(frameCells, 1, frameCellWidth, frameCellHeight, l, top, r, b);
    }
    // The cursor waits for a fading frame to reach 255, but shows at once when there is no
    // fade-in.
    if ((frameFadeIn == 0 || fadeOpacity == 255) && cursor >= 0 && cursorLoaded && cursorCellHeight > 0 &&
        Selectable(cursor)) {
        g.SelectBlendMode(SystemState.choiceWindowOption + 1, blinkOpacity);
        // The min keeps the animation cell within the sheet's frames.
        const int32_t f = std::min(cursorDivisions - 1, cursorCounter / CELL_UPDATES);
        const int32_t lineTop = At(box.lineTops, cursor);
        const int32_t lineHeight = At(box.lineHeights, cursor);
        int32_t l = 0, top = 0, r = 0, b = 0;
        if (margins) {
            const int32_t zoom = std::max(1, DrawScreenZoom);
            // At zoom 2 with choiceOffsetX 6, the cursor reaches min(6, 4) / 2 = 2 beyond the text
            // on each side and 3 / 2 = 1 above and below.
            const int32_t mx = std::min(marginX, 4) / zoom;
            const int32_t my = 3 / zoom;
            l = windowX - mx;
            r = windowX + windowWidth + mx;
            top = windowY + lineTop + marginY - my;
            b = windowY + lineTop + lineHeight + marginY + my;
        } else {
            const int32_t bb = TileSize * 4 / 10;
            const int32_t c = TileSize * 2 / 10;
            static constexpr int32_t LEFT[4] = {-3, -8, -8, -13};
            static constexpr int32_t RIGHT[4] = {-9, 3, 13, 21};
            l = windowX + bb + c + LEFT[t];
            r = windowX + windowWidth - bb + RIGHT[t];
            top = windowY + lineTop + bb + (t == 0 ? 1 : 0);
            b = windowY + lineTop + lineHeight + bb + 3;
        }
        // Animation frame f starts at cell 1 + 9f, skipping the whole image at index 0.
        DrawNineCells(cursorCells, 1 + 9 * static_cast<size_t>(f), cursorCellWidth, cursorCellHeight, l, top, r, b);
    }
    // Restores normal blending so the text is not drawn with the cursor's blink opacity.
    g.SelectBlendMode(0, 255);
    // The text stays hidden until the opening delay has run out.
    if (delayFrames <= 0) box.Render(true, 0.0, 1.0, 1.0);
}

void ChoiceWindow::Close()
{
    box.sourceText.clear();
    open = false;
    opening = 0;
    fadeOpacity = 0;
    if (Game_Interpreter* requester = FindLiveInterpreter(ChoiceRequester);
        requester && Display.ChoiceRequesterKind != -1) {
        if (int32_t* slot = requester->BranchSlot(Display.ChoiceRequesterKind)) *slot = cursor + 2;
        requester->windowWait = false;
    }
    ChoiceRequester = 0;
    Display.ChoiceText.clear();
    Display.ChoiceRequesterKind = -1;
    Display.MessageWindowBusy = 0;
    Display.ChoiceCloseRequest = 0;
    Display.MessageCloseRequest = 0;
    // Records whether this answer belongs to a message, copied from ChoiceFollowsMessage before
    // the next choice changes it.
    Display.ChoiceAnsweredForMessage = Display.ChoiceFollowsMessage;
}
