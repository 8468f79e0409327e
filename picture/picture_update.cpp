// One frame of the pictures: delayed commands whose time has come, the
// typewriter of string pictures, the effect counters and the move or fade
// counter; then erased pictures leave the list and the image cache lets
// go of images that no picture shows any more. The two erase operations
// live here too, since the update finishes what they start.
#include <algorithm>
#include <utility>

#include "core/input_state.h"
#include "core/startup.h"
#include "picture/game_screen_picture.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_list.h"
#include "picture/picture_movie.h"

using namespace picture_arithmetic;

namespace {

constexpr double TYPEWRITER_LIMIT = 50000000.0;
constexpr int32_t ENDLESS_SHAKE = 100000;

// Operand i of a delayed command; a short element (a damaged save) reads
// its missing operands as 0.
struct QueuedOperands {
    const std::vector<int32_t>& element;
    int32_t operator[](size_t i) const { return i + 2 < element.size() ? element[i + 2] : 0; }
};

void RunQueued(Game_ScreenPicture& p, const std::vector<int32_t>& element, std::string text)
{
    const QueuedOperands a{element};
    switch (element.size() > 1 ? element[1] : -1) {
    case PICTURE_QUEUE_SHOW:
    case PICTURE_QUEUE_SHOW_SIZED:
        p.Show(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], 0, a[13] != 0,
               element[1], std::move(text));
        break;
    case PICTURE_QUEUE_SHOW_STRING:
        p.ShowString(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], 0, a[11] != 0, std::move(text));
        break;
    case PICTURE_QUEUE_MOVE:
        p.Move(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], 0, a[10] != 0);
        break;
    case PICTURE_QUEUE_ERASE: p.EraseWithFade(a[0], 0, a[1]); break;
    case PICTURE_QUEUE_SHOW_FOUR_CORNER:
        p.ShowFourCorner(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                         a[15], a[16], a[17], a[18], 0, a[19] != 0, PICTURE_QUEUE_SHOW_FOUR_CORNER, std::move(text));
        break;
    case PICTURE_QUEUE_MOVE_FOUR_CORNER:
        p.MoveFourCorner(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                         a[15], 0, a[16] != 0);
        break;
    default: break;
    }
}

void RunDelayedCommands(Game_ScreenPicture& p)
{
    // The lists are read anew after each element: a command carried out
    // may queue nothing (its delay is 0), but a damaged save may have left
    // the two lists of different lengths.
    size_t i = 0;
    while (i < p.queuedCommands.size()) {
        std::vector<int32_t>& element = p.queuedCommands[i];
        if (element.empty() || element[0] > 0) {
            if (!element.empty()) element[0] = SaturateInt32(static_cast<int64_t>(element[0]) - FrameStep);
            ++i;
            continue;
        }
        std::vector<int32_t> due = std::move(element);
        std::string text = i < p.queuedCommandTexts.size() ? std::move(p.queuedCommandTexts[i]) : std::string();
        p.queuedCommands.erase(p.queuedCommands.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < p.queuedCommandTexts.size())
            p.queuedCommandTexts.erase(p.queuedCommandTexts.begin() + static_cast<std::ptrdiff_t>(i));
        RunQueued(p, due, std::move(text));
    }
}

void AdvanceTypewriter(TextBox& box)
{
    box.previousProgress = box.progress;
    if (!box.stopped && box.waitFrames <= 0)
        box.progress = std::min(box.progress + FrameStep * box.speed / 30.0, TYPEWRITER_LIMIT);
    if (box.waitFrames > 0) box.waitFrames -= FrameStep;
    // A text halted at an input-wait marker goes on at the decide button.
    if (box.stopped && Input.ButtonsPressed[0]) box.stopped = false;
}

void CountDown(int32_t& framesLeft)
{
    if (framesLeft > 0) --framesLeft;
}

// Timers a save may hold at any value: never below the int32 limit.
int32_t Lowered(int32_t& timer)
{
    timer = SaturateInt32(static_cast<int64_t>(timer) - 1);
    return timer;
}

// Lowers a change's frames left; when it runs out, `settle` makes the
// start values the targets.
template <typename Settle>
void CountDownChange(int32_t& framesLeft, Settle settle)
{
    if (framesLeft <= 0) return;
    if (--framesLeft == 0) settle();
}

void StepAnimation(Game_ScreenPicture& p)
{
    if (p.animStepFrames <= 0) return;
    if (Lowered(p.animTimer) != 0) return;
    p.animTimer = p.animStepFrames;
    const int64_t span = static_cast<int64_t>(p.animLast) - p.animFirst;
    const auto s = static_cast<int32_t>(span / std::max<int64_t>(1, span < 0 ? -span : span));
    auto step = [&](int32_t by) { p.animCurrent = SaturateInt32(static_cast<int64_t>(p.animCurrent) + by); };
    switch (p.animMode) {
    case 0:
        if (p.animCurrent == p.animLast) {
            p.animStepFrames = 0;
        } else {
            step(s);
            p.pattern = p.animCurrent;
        }
        break;
    case 1:
        if (p.animCurrent == p.animLast)
            p.animCurrent = p.animFirst;
        else
            step(s);
        break;
    case 2:
        if (p.animCurrent == p.animLast) {
            p.animMode = -2;
            step(-s);
        } else {
            step(s);
        }
        break;
    case -2:
        if (p.animCurrent == p.animFirst) {
            p.animMode = 2;
            step(s);
        } else {
            step(-s);
        }
        break;
    default: break;
    }
}

void CountEffects(Game_ScreenPicture& p)
{
    CountDown(p.flashFramesLeft);
    CountDown(p.pulseFramesLeft);
    CountDown(p.tintFramesLeft);
    CountDown(p.shiftFramesLeft);
    if (p.shakeCount > 0 && Lowered(p.shakeTimer) <= 0) {
        if (p.shakeCount >= ENDLESS_SHAKE)
            p.shakeCount += p.shakeCount % 2 == 0 ? 1 : -1;
        else
            --p.shakeCount;
        p.shakeTimer = SaturateInt32(2 * static_cast<int64_t>(p.shakeHalfPeriod));
    }
    CountDownChange(p.scaleFramesLeft, [&] { p.scalePercentFrom = p.scalePercent; });
    if (p.blinkPeriod > 0) {
        const int64_t cycle = p.blinkMode == 0 ? 2 * static_cast<int64_t>(p.blinkPeriod) : p.blinkPeriod;
        if (p.blinkMode == 0 || p.blinkMode == 1)
            p.blinkTimer = static_cast<int32_t>((static_cast<int64_t>(p.blinkTimer) + 1) % cycle);
    }
    if (p.zoomPulseHalfPeriod > 0) {
        if (Lowered(p.zoomPulseTimer) <= -static_cast<int64_t>(p.zoomPulsePause))
            p.zoomPulseTimer = SaturateInt32(2 * static_cast<int64_t>(p.zoomPulseHalfPeriod));
    }
    StepAnimation(p);

    p.pivotActive = true;
    if (p.pivotFramesLeft > 0) {
        CountDownChange(p.pivotFramesLeft, [&] {
            p.pivotXFrom = p.pivotX;
            p.pivotYFrom = p.pivotY;
        });
    } else if (p.pivotX == 0 && p.pivotY == 0) {
        p.pivotActive = false;
    }
    p.zoomFactorActive = true;
    if (p.zoomFactorFramesLeft > 0) {
        CountDownChange(p.zoomFactorFramesLeft, [&] {
            p.zoomFactorXFrom = p.zoomFactorX;
            p.zoomFactorYFrom = p.zoomFactorY;
        });
    } else if (p.zoomFactorX == 100 && p.zoomFactorY == 100) {
        p.zoomFactorActive = false;
    }
    p.offsetEffectsActive = true;
    CountDownChange(p.angleOffsetFramesLeft, [&] { p.angleOffsetFrom = p.angleOffset; });
    CountDownChange(p.opacityOffsetFramesLeft, [&] { p.opacityOffsetFrom = p.opacityOffset; });
    if (p.angleOffsetFramesLeft == 0 && p.opacityOffsetFramesLeft == 0 && p.angleOffset == 0 && p.opacityOffset == 0)
        p.offsetEffectsActive = false;
}

} // namespace

void Game_ScreenPicture::Update()
{
    RunDelayedCommands(*this);
    if (isStringPicture) AdvanceTypewriter(textBox);
    CountEffects(*this);
    UpdateMovie(*this);
    const int32_t n = SaturateInt32(static_cast<int64_t>(moveFramesLeft) - FrameStep);
    if (fadingOut) {
        moveFramesLeft = n;
        // An erase with 0 fade frames has erased the picture already and
        // offers no name for release; its image stays cached until the
        // list is cleared with its images.
        if (n < 1 && !erased) Erase();
    } else {
        moveFramesLeft = std::max(n, -1);
    }
}

void Game_ScreenPicture::EraseWithFade(int32_t fadeFrames, int32_t delay, int32_t colour)
{
    if (delay >= 1) {
        queuedCommands.push_back({delay, PICTURE_QUEUE_ERASE, fadeFrames, colour});
        queuedCommandTexts.emplace_back();
        return;
    }
    if (fadingOut) return;
    moveFramesLeft = moveDuration = fadeFrames;
    colorFromR = colorR;
    colorFromG = colorG;
    colorFromB = colorB;
    if (!(colour & KEEP_COLOR_BIT)) {
        const Channels c = ColourOffsets(colour);
        colorR = c.r;
        colorG = c.g;
        colorB = c.b;
    }
    fadingOut = true;
    if (fadeFrames > 0) return;
    // At once, and without offering the file for release: the image stays
    // cached until the list is cleared with its images.
    ReleaseGraphics();
    erased = true;
    imageHandle = 0;
    previousImageHandle = 0;
}

void Game_ScreenPicture::Erase()
{
    if (!fileName.empty()) {
        ReleaseCandidateNames[fileName] = 1;
        ReleaseCandidateOwners[fileName] = id;
    }
    ReleaseGraphics();
    erased = true;
    notShown = true;
    previousImageHandle = 0;
    imageHandle = 0;
}

void UpdatePictures()
{
    // An update never adds or removes pictures, so the erased ones leave
    // in one pass afterwards, in order; those with delayed commands wait.
    for (size_t i = 0; i < Pictures.pictures.size(); ++i) Pictures.pictures[i].Update();
    std::erase_if(Pictures.pictures, [](const Game_ScreenPicture& p) { return p.erased && p.queuedCommands.empty(); });
    Pictures.RebuildIndex();
    PictureCache.ReleaseUnused();
}

void PictureImageCache::ReleaseUnused()
{
    for (const auto& candidate : ReleaseCandidateNames) {
        const std::string& name = candidate.first;
        const auto owner = ReleaseCandidateOwners.find(name);
        const bool inUse = std::any_of(Pictures.pictures.begin(), Pictures.pictures.end(), [&](const Game_ScreenPicture& p) {
            return p.fileName == name && (owner == ReleaseCandidateOwners.end() || p.id != owner->second);
        });
        if (inUse) continue;
        for (int entry = 0; entry < Count();) {
            if (names[static_cast<size_t>(entry)] == name)
                RemoveAt(entry);
            else
                ++entry;
        }
    }
    ReleaseCandidateNames.clear();
    ReleaseCandidateOwners.clear();
}
