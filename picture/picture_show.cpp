// The show commands of one picture: an image (or a nine-slice window or a
// shape), an image on four free corners, and a text. A show over time
// continues from what the picture shows now; a picture that showed nothing
// starts at its targets and fades in.
#include <cmath>
#include <utility>

#include "core/error_message.h"
#include "core/startup.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_movie.h"
#include "picture/picture_steps.h"

using namespace picture_arithmetic;

namespace {

// Bits of a show's blendFlags argument: one links the picture to the map, one makes a nine-slice
// window tile, and the low four bits carry the blend kind that SetShowTargets receives.
constexpr int32_t MAP_LINK_BIT = 0x100;
constexpr int32_t TILED_WINDOW_BIT = 0x200;
constexpr int32_t BLEND_BITS = 0x0F;

// The shift the map link adds to a show's given position, and the link it
// leaves: a map-linked picture holds map pixels, and a relative show
// converts between the two kinds when the link changes.
Offset MapLinkShift(Game_ScreenPicture& p, int32_t blendFlags, bool relative)
{
    // Both shifts are the map's display position divided by 4 with integer truncation. With the
    // link bit, an absolute show adds (dx, dy), and so does a relative show on a picture that was
    // not linked yet. A relative show on a picture already linked adds nothing, since its start
    // already holds map pixels. Without the bit, a picture that was linked loses the link, and a
    // relative show then subtracts (dx, dy). Because mapLinked changes here, each show calls this
    // once.
    const int64_t dx = GameMap.displayX / 4;
    const int64_t dy = GameMap.displayY / 4;
    if (blendFlags & MAP_LINK_BIT) {
        const bool stays = relative && p.mapLinked;
        p.mapLinked = true;
        return stays ? Offset{0, 0} : Offset{dx, dy};
    }
    if (p.mapLinked) {
        p.mapLinked = false;
        if (relative) return {-dx, -dy};
    }
    return {0, 0};
}

// The cell checks of an image show; false when the show must stop, the
// picture erased. Counts of 0 or less become 1 (reported in test play).
bool CheckCells(Game_ScreenPicture& p, int32_t& across, int32_t& down)
{
    // The two counts are clamped each on their own, so 0 across and 3 down become 1 by 3. Only the
    // message depends on test play; the clamp always happens.
    if (across <= 0 || down <= 0) {
        if (TestPlay) {
            ShowErrorMessage(
                FormatSystemMessage("[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d", p.id, across, down),
                GetSystemMessage("ディレイを使用していた場合は↓と位置が変わることがあります"), FormatProcessingPoint());
        }
        across = std::max(across, 1);
        down = std::max(down, 1);
    }
    // The product is taken in 64 bits, so two large counts cannot wrap before the limit check.
    const int64_t cells = static_cast<int64_t>(across) * down;
    if (cells >= PICTURE_CELL_LIMIT) {
        ShowErrorMessage(
            FormatSystemMessage("【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d", p.id, across, down),
            GetSystemMessage("このピクチャは表示されません。分割数は1万個以内にしてください！"), FormatProcessingPoint());
        p.erased = true;
        return false;
    }
    // The new cells are added to the handles already counted. Both failures set erased, and the
    // caller returns at once on false without touching the source.
    if (GetPictureGraphics().CountImageHandles() + cells >= IMAGE_HANDLE_LIMIT) {
        ShowErrorMessage(
            GetSystemMessage(
                "総スプライト数が32000を超えました！　これ以上は正常に表示されません。表示中のピクチャや、ピクチャの分割数を減らしてください"),
                         FormatProcessingPoint(), "");
        p.erased = true;
        return false;
    }
    return true;
}

// A shown name is the picture's file from now on; the old file is offered
// for release at the end of the frame.
void TakeFileName(Game_ScreenPicture& p, const std::string& source)
{
    // Only a change of name with something loaded offers the old name; showing the same file again
    // keeps it. The owner id lets the release pass count only other pictures still showing that
    // name as users.
    if (source != p.fileName && !p.loadedName.empty()) {
        ReleaseCandidateNames[p.loadedName] = 1;
        ReleaseCandidateOwners[p.loadedName] = p.id;
    }
    p.fileName = source;
    p.loadedName = p.fileName;
    // Taking the new name off the candidate list keeps a file that was offered earlier in the
    // frame, by any picture, from being dropped while it is shown again.
    if (!p.fileName.empty()) ReleaseCandidateNames.erase(p.fileName);
}

double CornerMean(const std::array<double, 4>& corners)
{
    // Plain mean of the four values; Show uses it to turn a four-corner picture back into one
    // position.
    return 0.25 * (corners[0] + corners[1] + corners[2] + corners[3]);
}

// Moves the start position so that it names the same point for the new
// anchor kind: a change of anchor does not make the picture jump.
void CorrectForAnchor(Game_ScreenPicture& p, int16_t newAnchor)
{
    // Anchor offsets are in unscaled pixels, so their difference is scaled by the start zoom in
    // percent and truncated toward zero. Example: offsets 0 before and 50 after at zoom 200 give
    // xFrom -= trunc(-50 * 200 / 100), so xFrom grows by 100. It reads p.anchor as the old anchor,
    // so it must run before anchor takes the new value.
    const Offset before = AnchorOffset(p.anchor, p.width, p.height);
    const Offset after = AnchorOffset(newAnchor, p.width, p.height);
    p.xFrom -= std::trunc(static_cast<double>(before.x - after.x) * p.zoomXFrom / 100.0);
    p.yFrom -= std::trunc(static_cast<double>(before.y - after.y) * p.zoomYFrom / 100.0);
}

bool Keeps(int32_t colour) { return (colour & KEEP_COLOR_BIT) != 0; }

// The start values of a picture that showed nothing before: it fades in
// at its new zoom and colour.
void StartFromTargets(Game_ScreenPicture& p, int32_t colour)
{
    // Only opacity changes over the show, because zoom and colour start at their targets. With the
    // keep bit, the colour start values stay as they are, since the colour targets were not
    // changed either.
    p.opacityFrom = 0;
    p.zoomXFrom = p.zoomX;
    p.zoomYFrom = p.zoomY;
    if (!Keeps(colour)) {
        p.colorFromR = p.colorR;
        p.colorFromG = p.colorG;
        p.colorFromB = p.colorB;
    }
}

} // namespace

namespace picture_steps {

void FreezeZoomAngleColour(Game_ScreenPicture& p, int32_t f)
{
    // Each start value becomes the value the running move has reached with f frames left, through
    // Between or BetweenInt and moveDuration. opacityFrom is left as it was; the caller sets the
    // new targets afterwards.
    p.zoomXFrom = Between(p.zoomX, p.zoomXFrom, f, p.moveDuration);
    p.zoomYFrom = Between(p.zoomY, p.zoomYFrom, f, p.moveDuration);
    p.angleFrom = BetweenInt(p.angle, p.angleFrom, f, p.moveDuration);
    p.colorFromR = BetweenInt(p.colorR, p.colorFromR, f, p.moveDuration);
    p.colorFromG = BetweenInt(p.colorG, p.colorFromG, f, p.moveDuration);
    p.colorFromB = BetweenInt(p.colorB, p.colorFromB, f, p.moveDuration);
}

void SettleZoomAngleOpacityColour(Game_ScreenPicture& p)
{
    // Used when no move is running; unlike the freeze, this also settles opacity.
    p.zoomXFrom = p.zoomX;
    p.zoomYFrom = p.zoomY;
    p.angleFrom = p.angle;
    p.opacityFrom = p.opacity;
    p.colorFromR = p.colorR;
    p.colorFromG = p.colorG;
    p.colorFromB = p.colorB;
}

void FreezeCorners(Game_ScreenPicture& p, int32_t f)
{
    for (size_t i = 0; i < 4; ++i) {
        // Truncated to whole pixels, unlike the zoom freeze.
        p.cornerXFrom[i] = std::trunc(Between(p.cornerX[i], p.cornerXFrom[i], f, p.moveDuration));
        p.cornerYFrom[i] = std::trunc(Between(p.cornerY[i], p.cornerYFrom[i], f, p.moveDuration));
    }
}

// A new four-corner move starts where the running one stands after f of
// its frames left, or from where the picture rests.
void StartCornerMove(Game_ScreenPicture& p, int32_t f)
{
    if (f > 0) {
        FreezeCorners(p, f);
        FreezeZoomAngleColour(p, f);
    } else {
        p.cornerXFrom = p.cornerX;
        p.cornerYFrom = p.cornerY;
        SettleZoomAngleOpacityColour(p);
    }
    // The anchor start follows the anchor still in force, before the caller sets a new one.
    p.anchorFrom = p.anchor;
}

void SetColourTargets(Game_ScreenPicture& p, int32_t colour)
{
    if (Keeps(colour)) return;
    const Channels c = ColourOffsets(colour);
    p.colorR = c.r;
    p.colorG = c.g;
    p.colorB = c.b;
}

void SetShowTargets(Game_ScreenPicture& p, int32_t pattern, int32_t opacity, int32_t blendKind, int32_t zoomX,
                    int32_t zoomY, int32_t angle, int32_t colour)
{
    // Each field is checked on its own against KEEP_VALUE, so a show can change zoom X alone.
    if (pattern != KEEP_VALUE) p.pattern = pattern;
    if (opacity != KEEP_VALUE) p.opacity = opacity;
    if (blendKind != KEEP_BLEND) p.blendMode = blendKind;
    if (zoomX != KEEP_VALUE) p.zoomX = zoomX;
    if (zoomY != KEEP_VALUE) p.zoomY = zoomY;
    if (angle != KEEP_VALUE) p.angle = angle;
    SetColourTargets(p, colour);
}

bool PatternTooLarge(const Game_ScreenPicture& p)
{
    const auto cells = static_cast<int64_t>(p.cellHandles.size());
    // A picture without cells is never checked. Any pattern up to the cell count passes: with 4
    // cells, pattern 4 passes and pattern 5 is reported.
    if (cells == 0 || p.pattern <= cells) return false;
    ShowErrorMessage(FormatSystemMessage("ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)", p.id,
                                         p.pattern, static_cast<int32_t>(cells)),
                     GetSystemMessage("※ディレイが設定されていた場合は、↓の位置とは異なります"), FormatProcessingPoint());
    return true;
}

} // namespace picture_steps

using namespace picture_steps;

void Game_ScreenPicture::ReleaseGraphics()
{
    // -1 marks a picture that has no private image, and then the call does nothing. Otherwise the
    // private cells and image are released, the cached handles become the shown ones again, and
    // the filters applied to the private image are forgotten.
    if (privateImageHandle == -1) return;
    ReleaseHandles(cellHandles);
    GetPictureGraphics().ReleaseHandle(privateImageHandle);
    imageHandle = cachedImageHandle;
    cellHandles = cachedCellHandles;
    privateImageHandle = -1;
    cachedImageHandle = -1;
    appliedFilters.clear();
}

void Game_ScreenPicture::Show(int32_t cellsAcross, int32_t cellsDown, int32_t xArg, int32_t yArg, int32_t patternArg,
                              int32_t opacityArg, int32_t blendFlags, int32_t duration, int32_t zoomXArg,
                              int32_t zoomYArg, int32_t angleArg, int32_t anchorArg, int32_t colour, int32_t delay,
                              bool relative, int32_t mode, std::string source)
{
    // A delay of 1 or more only queues the arguments, in the order RunQueued reads them back, with
    // the source in the parallel text list. The show runs later with delay 0.
    if (delay >= 1) {
        queuedCommands.push_back({delay, mode, cellsAcross, cellsDown, xArg, yArg, patternArg, opacityArg, blendFlags,
                                  duration, zoomXArg, zoomYArg, angleArg, anchorArg, colour, relative ? 1 : 0});
        queuedCommandTexts.push_back(std::move(source));
        return;
    }
    const bool sized = mode == SHOW_MODE_SIZED;
    erased = notShown = fadingOut = false;
    isStringPicture = false;
    isSizedPicture = sized;
    shapeFilled = 1;
    screenshotSource = -1;
    cutEnabled = 0;
    // This happens before previousImageHandle is read below, so that value is the cached handle
    // this call restores.
    ReleaseGraphics();
    nearestSampling = SystemState.pictureNearestSampling;

    // Sized pictures skip the cell checks; their counts are stored as given in cellsX and cellsY.
    if (!sized && !CheckCells(*this, cellsAcross, cellsDown)) return;

    const Offset shift = MapLinkShift(*this, blendFlags, relative);
    const double givenX = static_cast<double>(xArg) + static_cast<double>(shift.x);
    const double givenY = static_cast<double>(yArg) + static_cast<double>(shift.y);

    windowTiled = (blendFlags & TILED_WINDOW_BIT) != 0;
    // 0 here means the picture showed nothing before. It decides below whether the anchor
    // correction runs and whether the show starts from its targets.
    previousImageHandle = imageHandle;

    // On failure the picture is erased and returns; fileName and positions keep their old values.
    const bool obtained = sized ? SetSizedSource(source) : SetImageSource(cellsAcross, cellsDown, source);
    if (!obtained) {
        erased = true;
        return;
    }
    if (sized) {
        cellsX = cellsAcross;
        cellsY = cellsDown;
    }
    RestartMovie(*this);

    // Compared before TakeFileName overwrites fileName. With corners at 0, 100, 0, 100, x and
    // xFrom both become 50.
    if (source != fileName && fourCornerMode) {
        // Another source leaves four-corner mode at the corners' mean.
        fourCornerMode = false;
        if (moveFramesLeft > 0) {
            FreezeCorners(*this, moveFramesLeft);
        } else {
            cornerXFrom = cornerX;
            cornerYFrom = cornerY;
        }
        x = xFrom = CornerMean(cornerXFrom);
        y = yFrom = CornerMean(cornerYFrom);
    }
    TakeFileName(*this, source);

    // moveFramesLeft is lowered by this frame's step through LowerCounter; f > 0 means the
    // previous move is still running.
    const int32_t f = LowerCounter(moveFramesLeft, FrameStep);
    moveFramesLeft = f;
    const auto newAnchor = static_cast<int16_t>(anchorArg);
    if (!fourCornerMode) {
        if (f > 0) {
            // The new move starts where the running one stands now, so the picture does not jump.
            xFrom = std::trunc(Between(x, xFrom, f, moveDuration));
            yFrom = std::trunc(Between(y, yFrom, f, moveDuration));
            FreezeZoomAngleColour(*this, f);
        } else {
            xFrom = x;
            yFrom = y;
            SettleZoomAngleOpacityColour(*this);
        }
        anchorFrom = anchor;
        // A relative show targets an offset from that start: x 10 with a start of 100 targets 110.
        x = relative ? givenX + xFrom : givenX;
        y = relative ? givenY + yFrom : givenY;
        if (previousImageHandle != 0) CorrectForAnchor(*this, newAnchor);
    } else {
        // The same source again on a four-corner picture: the corners keep
        // their shape and move as a whole.
        StartCornerMove(*this, f);
        // An absolute show moves the truncated mean of the corners to the given point, and each
        // corner keeps its offset from the mean. A relative show moves every corner by the given
        // amount. Example: starts 0, 100, 0, 100 with a given x of 200 give targets 150, 250, 150,
        // 250.
        const double cx = relative ? 0.0 : std::trunc(CornerMean(cornerXFrom));
        const double cy = relative ? 0.0 : std::trunc(CornerMean(cornerYFrom));
        for (size_t i = 0; i < 4; ++i) {
            cornerX[i] = cornerXFrom[i] + (givenX - cx);
            cornerY[i] = cornerYFrom[i] + (givenY - cy);
        }
    }

    // Only the low bits reach the blend kind; the map and window bits were read above.
    SetShowTargets(*this, patternArg, opacityArg, blendFlags & BLEND_BITS, zoomXArg, zoomYArg, angleArg, colour);
    anchor = newAnchor;

    // A picture with nothing before has no position to continue from. It begins at the given point
    // and its target angle, and fades in.
    if (previousImageHandle == 0) {
        StartFromTargets(*this, colour);
        angleFrom = angle;
        xFrom = givenX;
        yFrom = givenY;
    }
    anchorFrom = anchor;
    // The size start values take the current size, so the size does not animate.
    widthFrom = width;
    heightFrom = height;

    // A pattern beyond the cells returns before the new duration is set, so moveFramesLeft stays
    // at f.
    if (!isSizedPicture && PatternTooLarge(*this)) return;

    wrapOffsetX = wrapOffsetY = 0;
    // The duration becomes both the counter and the total that later freezes pass to Between.
    moveFramesLeft = moveDuration = duration;
}

void Game_ScreenPicture::ShowFourCorner(int32_t cellsAcross, int32_t cellsDown, int32_t x1, int32_t y1, int32_t x2,
                                        int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4, int32_t patternArg,
                                        int32_t opacityArg, int32_t blendFlags, int32_t duration, int32_t zoomXArg,
                                        int32_t zoomYArg, int32_t angleArg, int32_t anchorArg, int32_t colour,
                                        int32_t delay, bool relative, int32_t type, std::string source)
{
    if (delay >= 1) {
        queuedCommands.push_back({delay, type, cellsAcross, cellsDown, x1, y1, x2, y2, x3, y3, x4, y4, patternArg,
                                  opacityArg, blendFlags, duration, zoomXArg, zoomYArg, angleArg, anchorArg, colour,
                                  relative ? 1 : 0});
        queuedCommandTexts.push_back(std::move(source));
        return;
    }
    // The corners are stored in the order top-left, top-right, bottom-left, bottom-right, the same
    // order as the four given points.
    if (!fourCornerMode) {
        // Entering four-corner mode starts from where it was drawn last.
        cornerX = cornerXFrom = {boundsLeft, boundsRight, boundsLeft, boundsRight};
        cornerY = cornerYFrom = {boundsTop, boundsTop, boundsBottom, boundsBottom};
    }
    erased = notShown = fadingOut = false;
    isStringPicture = false;
    isSizedPicture = false;
    shapeKind = -1;
    screenshotSource = -1;
    cutEnabled = 0;
    nearestSampling = SystemState.pictureNearestSampling;

    if (!CheckCells(*this, cellsAcross, cellsDown)) return;

    const Offset shift = MapLinkShift(*this, blendFlags, relative);
    const std::array<double, 4> givenX = {
        static_cast<double>(x1) + static_cast<double>(shift.x), static_cast<double>(x2) + static_cast<double>(shift.x),
        static_cast<double>(x3) + static_cast<double>(shift.x), static_cast<double>(x4) + static_cast<double>(shift.x)};
    const std::array<double, 4> givenY = {
        static_cast<double>(y1) + static_cast<double>(shift.y), static_cast<double>(y2) + static_cast<double>(shift.y),
        static_cast<double>(y3) + static_cast<double>(shift.y), static_cast<double>(y4) + static_cast<double>(shift.y)};

    // Unlike Show, this is read before ReleaseGraphics, so it holds the handle that was shown
    // until now.
    previousImageHandle = imageHandle;
    ReleaseGraphics();
    if (!SetImageSource(cellsAcross, cellsDown, source)) {
        erased = true;
        return;
    }
    RestartMovie(*this);
    TakeFileName(*this, source);

    const int32_t f = LowerCounter(moveFramesLeft, FrameStep);
    moveFramesLeft = f;
    // StartCornerMove freezes or settles the corner start values; x and y stay untouched.
    StartCornerMove(*this, f);
    for (size_t i = 0; i < 4; ++i) {
        // A relative show adds each corner's own given offset to that corner's start.
        cornerX[i] = relative ? cornerXFrom[i] + givenX[i] : givenX[i];
        cornerY[i] = relative ? cornerYFrom[i] + givenY[i] : givenY[i];
    }
    const auto newAnchor = static_cast<int16_t>(anchorArg);
    // The anchor correction shifts only xFrom and yFrom, not the corners.
    if (previousImageHandle != 0) CorrectForAnchor(*this, newAnchor);

    SetShowTargets(*this, patternArg, opacityArg, blendFlags & BLEND_BITS, zoomXArg, zoomYArg, angleArg, colour);
    anchor = newAnchor;

    if (previousImageHandle == 0) {
        StartFromTargets(*this, colour);
        cornerXFrom = cornerX;
        cornerYFrom = cornerY;
        // A kept angle starts at 0 here, whereas Show starts at the angle target.
        angleFrom = angleArg == KEEP_VALUE ? 0 : angleArg;
    }
    anchorFrom = anchor;
    widthFrom = width;
    heightFrom = height;

    // This returns before fourCornerMode is set, so a pattern error leaves new corners on a
    // picture outside four-corner mode.
    if (PatternTooLarge(*this)) return;

    fourCornerMode = true;
    wrapOffsetX = wrapOffsetY = 0;
    moveFramesLeft = moveDuration = duration;
}

void Game_ScreenPicture::ShowString(int32_t xArg, int32_t yArg, int32_t patternArg, int32_t opacityArg,
                                    int32_t blendFlags, int32_t duration, int32_t zoomXArg, int32_t zoomYArg,
                                    int32_t angleArg, int32_t anchorArg, int32_t colour, int32_t delay, bool relative,
                                    std::string text)
{
    // The text is queued in place of a source name, in the order RunQueued reads back.
    if (delay >= 1) {
        queuedCommands.push_back({delay, PICTURE_QUEUE_SHOW_STRING, xArg, yArg, patternArg, opacityArg, blendFlags,
                                  duration, zoomXArg, zoomYArg, angleArg, anchorArg, colour, relative ? 1 : 0});
        queuedCommandTexts.push_back(std::move(text));
        return;
    }
    erased = notShown = fadingOut = false;
    isStringPicture = true;
    isSizedPicture = false;
    shapeKind = -1;
    shapeFilled = 1;
    ReleaseGraphics();
    screenshotSource = -1;
    cutEnabled = 0;
    nearestSampling = SystemState.pictureNearestSampling;

    const Offset shift = MapLinkShift(*this, blendFlags, relative);
    const double givenX = static_cast<double>(xArg) + static_cast<double>(shift.x);
    const double givenY = static_cast<double>(yArg) + static_cast<double>(shift.y);

    // An empty previous text makes the layout start afresh.
    textBox.revealAll = false;
    textBox.sourceText = std::move(text);
    textBox.lastSourceText.clear();
    textBox.nearestSampling = nearestSampling;

    // No owner is recorded here, so any picture still showing that name keeps it cached. This one
    // does not, because fileName is cleared next.
    if (!loadedName.empty()) ReleaseCandidateNames[loadedName] = 1;
    loadedName.clear();
    fileName.clear();
    previousImageHandle = 0;
    // Zero handles make the string picture count as one that showed nothing.
    imageHandle = 0;

    const int32_t f = LowerCounter(moveFramesLeft, FrameStep);
    moveFramesLeft = f;
    if (f > 0) {
        xFrom = std::trunc(Between(x, xFrom, f, moveDuration));
        yFrom = std::trunc(Between(y, yFrom, f, moveDuration));
        FreezeZoomAngleColour(*this, f);
    } else {
        xFrom = x;
        yFrom = y;
        SettleZoomAngleOpacityColour(*this);
        opacityFrom = 0;
    }
    anchorFrom = anchor;
    x = relative ? givenX + xFrom : givenX;
    y = relative ? givenY + yFrom : givenY;

    SetShowTargets(*this, patternArg, opacityArg, blendFlags & BLEND_BITS, zoomXArg, zoomYArg, angleArg, colour);
    anchor = static_cast<int16_t>(anchorArg);

    // A string picture always starts like a first show: from the given
    // position, faded out.
    StartFromTargets(*this, colour);
    angleFrom = angle;
    xFrom = givenX;
    yFrom = givenY;
    anchorFrom = anchor;
    moveFramesLeft = moveDuration = duration;

    // The text box is placed at the start point, which here is the given position.
    textBox.originX = static_cast<float>(xFrom);
    textBox.originY = static_cast<float>(yFrom);
    textBox.speed = SystemState.textSpeed;
    int32_t w = 0;
    int32_t h = 0;
    // Measure gives the text's size. The size and its start value both take it, so the size does
    // not animate.
    textBox.Measure(w, h);
    width = widthFrom = w;
    height = heightFrom = h;
    wrapOffsetX = wrapOffsetY = 0;
}
