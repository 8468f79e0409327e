/*
 * Measures the drawn and logic frame rates and the play time, and puts them, a window-scale notice
 * or the plain game title into the window title. In test play with F8 held it also draws a debug
 * overlay of pictures, sounds, sprites and running events. Each UpdateStatusLine call counts one
 * drawn frame; then either the scale notice takes the title or Display.InfoMode picks which title
 * to write. CountFrames(true) counts a logic frame, while CountFrames(false) only reads the rate
 * and moves play time on. All counters live in the shared StatusLine state, and the Format
 * functions only build text.
 */
#include "runtime/status_line.h"

#include <algorithm>

#include "core/input_state.h"
#include "core/replay_record.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_list.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "runtime/frame_services.h"
#include "sound/sound_manager.h"

namespace {

// Logic frames are counted in half-second periods, and the last two periods summed give the rate
// over about one second.
constexpr int PERIOD_MS = 500;
constexpr int SCALE_NOTICE_MS = 3500;
// InfoMode: 1 rates, 0 plain title shown, -10 plain title to be written.
constexpr int INFO_RATES = 1;
constexpr int INFO_PLAIN = 0;
constexpr int INFO_PLAIN_ONCE = -10;
// 60 frames a second times 3600 seconds; the replay clock also uses 3600 frames a minute and 60 a
// second.
constexpr int FRAMES_PER_HOUR = 216000;
// The test-play title is rebuilt only when the drawn count since the last one-second reset is a
// multiple of five.
constexpr int TEST_PLAY_TITLE_EVERY = 5;
// The bar stops once more than 20 symbols stand, so it holds at most 21.
constexpr int BAR_SYMBOLS_BEFORE_LAST = 20;

uint32_t Colour(int r, int g, int b) { return platform::MakeColour(r, g, b); }

// The window title changes only when its text does.
void SetTitle(const std::string& text)
{
    if (platform::GetWindowTitle() != text) GetFrameServices().SetWindowTitle(text);
}

// Modes 0 and 1 have their own text, and every other value gets the low-spec text.
const char* SkipModeText(int mode)
{
    if (mode == 0) return GetSystemMessage("高スペック用/なめらか");
    if (mode == 1) return GetSystemMessage("中スペック用/ノーマル");
    return GetSystemMessage("低スペック用/ガクガク");
}

// Step 2: after a change of the window scale the title counts down its
// notice. True when the call ends here.
bool CountDownScaleNotice(int now)
{
    StatusLineState& s = StatusLine;
    const double scale = platform::GetWindowScale();
    // Any scale change restarts the 3.5-second notice, but the notice shows only while the scale
    // is not 1.0.
    if (scale != s.lastScale) {
        s.noticeDeadlineMs = now + SCALE_NOTICE_MS;
        s.lastScale = scale;
    }
    if (now < s.noticeDeadlineMs && scale != 1.0) {
        if (Display.InfoMode != s.lastMode) {
            // F8, F9 or a screenshot during the notice ends it.
            s.noticeDeadlineMs = now;
            // With -1 here, the next call outside the notice resets the counter to 0 and clears
            // lastMode, so the normal title is written again.
            s.noticeSeconds = -1;
            return false;
        }
        // Whole seconds left, rounded down: with 2400 ms left the title reads 2, and it is
        // rewritten only when that number changes.
        const int r = (s.noticeDeadlineMs - now) / 1000;
        if (r != s.noticeSeconds) {
            s.noticeSeconds = r;
            SetTitle(FormatSystemMessage(
                "画面が停止した場合は「F4:元サイズ」か「F11：全画面化」を押してプレイを続けてください。[消去まで %d 秒]", r));
        }
        // While a second or more remains, the rest of the status line is skipped. At 0 the call
        // goes on with lastMode cleared, so the caller writes the normal title over the notice in
        // the same call.
        if (s.noticeSeconds >= 1) return true;
        if (s.noticeSeconds == 0) s.lastMode = -1;
    } else if (s.noticeSeconds != 0) {
        s.noticeSeconds = 0;
        s.lastMode = -1;
    }
    return false;
}

void ShowRatesTitle(int mode)
{
    StatusLineState& s = StatusLine;
    // CountFrames(false) adds no frame; it reads the logic rate and advances play time.
    const int logic = CountFrames(false);
    const int skip = SystemState.frameSkipMode;
    if (mode == s.lastMode && s.drawnRate == s.lastDrawnRate && logic == s.lastLogicRate && skip == s.lastSkipMode)
        return;
    SetTitle(FormatRatesTitle(s.drawnRate, logic, skip, Display.mouseClipAllowed != 0, Display.mouseClipOn == 1));
    s.lastDrawnRate = s.drawnRate;
    s.lastLogicRate = logic;
    s.lastSkipMode = skip;
}

void ShowTestPlayRatesTitle()
{
    StatusLineState& s = StatusLine;
    if (s.drawnCount % TEST_PLAY_TITLE_EVERY != 0) return;
    TestPlayRates rates;
    const auto& times = Display.UpdateTimes;
    // The update peak is the largest entry of Display.UpdateTimes, and never below 0.
    rates.updatePeakMicroseconds = std::max<int64_t>(0, times[0]);
    for (size_t i = 1; i < times.size(); ++i) rates.updatePeakMicroseconds = std::max(rates.updatePeakMicroseconds, times[i]);
    // Each refresh stores CommandCounter in a ring of samples, and the shown figure is the ring's
    // largest sample, so a peak stays visible for as many refreshes as the ring has slots.
    s.commandSamples[static_cast<size_t>(s.commandSlot)] = CommandCounter;
    s.commandSlot = (s.commandSlot + 1) % static_cast<int>(s.commandSamples.size());
    rates.commandPeak = *std::max_element(s.commandSamples.begin(), s.commandSamples.end());
    platform::GetMousePosition(&rates.mouseX, &rates.mouseY);
    // At zoom 2 or more the position is divided back by the zoom: a reading of 300 at zoom 2 shows
    // as 150.
    if (DrawScreenZoom >= 2) {
        rates.mouseX /= DrawScreenZoom;
        rates.mouseY /= DrawScreenZoom;
    }
    rates.drawnRate = s.drawnRate;
    rates.drawMicroseconds = Display.DrawDuration;
    rates.skipMode = SystemState.frameSkipMode;
    rates.logicRate = CountFrames(false);
    rates.imageHandles = GetPictureGraphics().CountImageHandles();
    SetTitle(FormatTestPlayRatesTitle(rates));
}

// ---- The debug data overlay (test play, F8 held) ----

struct OverlayPen {
    PictureGraphics& graphics = GetPictureGraphics();
    // Headings are drawn in light red and other text in white, both in the default font.
    void Heading(int x, int y, const char* key) { graphics.DrawDefaultFontText(x, y, GetSystemMessage(key), Colour(255, 120, 120)); }
    void Text(int x, int y, const std::string& text) { graphics.DrawDefaultFontText(x, y, text, Colour(255, 255, 255)); }
};

bool SoundHandleHeld(int type, int entry)
{
    // Sound types 1 to 3 index soundHandles from 0, and an entry counts as loaded only when it is
    // present with a non-zero handle.
    const auto& table = MainSoundManager.soundHandles[static_cast<size_t>(type - 1)];
    auto found = table.find(entry);
    return found != table.end() && found->second != 0;
}

int CountLoadedSounds()
{
    int count = 0;
    for (int t = 1; t <= 3; ++t) {
        const int rows = SystemDatabase.GetDataCount(t);
        for (int n = 0; n < rows; ++n) count += SoundHandleHeld(t, n) ? 1 : 0;
    }
    return count;
}

std::string CallChainEntry(const Game_Interpreter& in)
{
    const bool mapEvent = in.mapEventId != -1;
    const bool commonEvent = in.commonEventId != -1;
    const int line = in.children.empty() ? in.pc : in.pc - 1;
    return FormatSystemMessage("<%s%s%s%s %d行>", mapEvent ? "Ev" : "", mapEvent ? std::to_string(in.mapEventId) : "",
                               commonEvent ? GetSystemMessage(" ｺﾓﾝ") : "",
                               commonEvent ? std::to_string(in.commonEventId) : "", line);
}

void DrawDebugOverlay()
{
    PictureGraphics& graphics = GetPictureGraphics();
    OverlayPen pen;
    graphics.SetColourMultiplier(255, 255, 255);
    graphics.SelectBlendMode(platform::BLEND_ALPHA, 180);
    // A black rectangle at alpha 180 darkens the whole screen behind the text, and blending goes
    // back to none after each rectangle.
    graphics.DrawRectangle(0, 0, DrawScreenWidth, DrawScreenHeight, Colour(0, 0, 0), 1);
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    platform::ChangeDefaultFont(SystemMessage("Meiryo"), -1, 11, 2, 5);

    pen.Text(0, 0,
             FormatSystemMessage("[デバッグデータ]　　[ピクチャ %d(画像数%d)] ｽﾌﾟﾗｲﾄ数 %d / [音声数 %d]",
                                 static_cast<int>(Pictures.pictures.size()), PictureCache.Count(),
                                 graphics.CountImageHandles(), CountLoadedSounds()));

    int y = 22;
    pen.Heading(0, y, MSGKEY("[実行中並列コモン]"));
    int x = 120;
    // Each parallel common event with interpreters adds "number(pc)," 60 pixels further right;
    // past width minus 50, x goes back to 0 on a new 12-pixel row.
    for (const ParallelCommonEventRunner& runner : GameMap.parallelCommonEvents) {
        if (!runner.Interpreters.empty()) {
            pen.Text(x, y, FormatText("%d(%d),", runner.CommonEventNumber, runner.Interpreters.front().pc));
            x += 60;
        }
        if (x > DrawScreenWidth - 50) {
            x = 0;
            y += 12;
        }
    }

    y += 15;
    pen.Heading(0, y, MSGKEY("[実行中イベント]"));
    x = 120;
    const Game_Interpreter* in = &SystemState.mainInterpreter;
    if (in->IsRunning()) {
        std::string row;
        int entries = 0;
        // The chain is followed through each interpreter's first child, with arrows between
        // entries. The first row starts at x 120, and after every fourth entry that has a child
        // the row is drawn and a new one starts at x 10.
        for (; in; in = in->children.empty() ? nullptr : &in->children.front()) {
            row += CallChainEntry(*in);
            ++entries;
            if (!in->children.empty()) {
                row += " -> ";
                if (entries % 4 == 0) {
                    pen.Text(x, y, row);
                    x = 10;
                    y += 12;
                    row.clear();
                }
            }
        }
        pen.Text(x, y, row);
    }

    y += 22;
    pen.Heading(0, y, MSGKEY("[読込ピクチャ]"));
    y += 12;
    for (const std::string& name : PictureCache.names) {
        pen.Text(0, y, name);
        y += 12;
    }

    y += 12;
    pen.Heading(0, y, MSGKEY("[読込サウンド]"));
    y += 12;
    for (int t = 1; t <= 3; ++t) {
        // Only the rows below each type's spare start are listed, by their system-database name.
        for (int n = 0; n < SoundSpareStart[static_cast<size_t>(t - 1)]; ++n) {
            if (!SoundHandleHeld(t, n)) continue;
            pen.Text(0, y, SystemDatabase.GetString(t, n, 0));
            y += 12;
        }
    }
    // Music and background sounds first, then sound effects.
    for (const auto& byName : SoundShared.SoundNameCache) {
        for (const auto& entry : byName) {
            pen.Text(0, y, entry.first);
            y += 12;
        }
    }

    // Sprite names form a second column from x 320 with their own y, starting at 76.
    pen.Heading(320, 62, MSGKEY("[読込スプライト]"));
    int spriteY = 76;
    for (const auto& entry : LoadedGraphicIndex) {
        pen.Text(320, spriteY, entry.first);
        spriteY += 12;
    }

    graphics.SelectBlendMode(platform::BLEND_ALPHA, 120);
    graphics.DrawRectangle(0, 300, DrawScreenWidth, DrawScreenHeight, Colour(0, 0, 0), 1);
    graphics.SelectBlendMode(platform::BLEND_NONE, 255);
    x = 0;
    y = 322;
    for (size_t k = 0; k < Pictures.pictures.size(); ++k) {
        pen.Text(x, y, FormatText("%d,", Pictures.pictures[k].id));
        x += 60;
        // The row breaks after index 10, 20 and so on, so the first row holds 11 ids and each
        // later row 10.
        if (k != 0 && k % 10 == 0) {
            y += 12;
            x = 0;
        }
    }
}

} // namespace

int CountFrames(bool count)
{
    StatusLineState& s = StatusLine;
    const int now = GetFrameServices().GetMillisecondTick();
    // The first call starts the half-second period and the play-time second at the same tick.
    if (!s.countStarted) {
        s.countStarted = true;
        s.periodStartMs = now;
        PlaySecondStartMs = now;
    }
    if (count) {
        ++s.periodCount;
        // A finished period stores its count in one of two alternating slots: with 29 and 30
        // frames in the last two periods, the measured rate is 59.
        if (now - s.periodStartMs >= PERIOD_MS) {
            s.periodResults[static_cast<size_t>(s.periodSlot)] = s.periodCount;
            s.periodSlot = (s.periodSlot + 1) % 2;
            s.periodCount = 0;
            s.periodStartMs = now;
        }
    }
    // Whole seconds move on; the rest stays in the difference, so the play
    // time does not drift.
    if (now - PlaySecondStartMs >= 1000) {
        // With 2300 ms since the mark, 2 seconds are added and the mark moves by 2000, leaving 300
        // in playTimeMillis.
        const int seconds = (now - PlaySecondStartMs) / 1000;
        SystemState.playTimeSeconds += seconds;
        PlaySecondStartMs += seconds * 1000;
    }
    SystemState.playTimeMillis = now - PlaySecondStartMs;
    SystemState.measuredFps = s.periodResults[0] + s.periodResults[1];
    return SystemState.measuredFps;
}

void UpdateStatusLine()
{
    StatusLineState& s = StatusLine;
    const int now = GetFrameServices().GetMillisecondTick();
    if (!s.lineStarted) {
        s.lineStarted = true;
        s.secondStartMs = now;
    }
    // Every call counts as a drawn frame, even a call that ends early during the scale notice.
    ++s.drawnCount;
    if (CountDownScaleNotice(now)) return;

    // The next second is timed from this tick rather than from the old mark plus 1000.
    if (now - s.secondStartMs >= 1000) {
        s.drawnRate = s.drawnCount;
        s.drawnCount = 0;
        s.secondStartMs = now;
    }

    if (ReplayPlaying) {
        GetPictureGraphics().DrawDefaultFontText(530, 460, FormatReplayClock(Replay.FramesPlayed), Colour(235, 235, 255));
    }

    const int m = Display.InfoMode;
    // The plain title is written when mode 0 is newly entered, or once on request by -10, which
    // then becomes 0.
    if ((m == INFO_PLAIN && s.lastMode != INFO_PLAIN) || m == INFO_PLAIN_ONCE) {
        SetTitle(FormatPlainTitle(BasicGameData.GameTitle(), BasicGameData.TitlePlus(), Display.mouseClipAllowed != 0,
                                  Display.mouseClipOn == 1));
        Display.InfoMode = INFO_PLAIN;
    } else if (m == INFO_RATES && TestPlay) {
        ShowTestPlayRatesTitle();
        Display.InfoMode = INFO_RATES;
    } else if (m == INFO_RATES) {
        ShowRatesTitle(m);
    }

    if (TestPlay && Input.F8Held) DrawDebugOverlay();

    // This call's mode is recorded so that the next call can see a change of mode.
    s.lastMode = Display.InfoMode;
    SystemState.statusLineValue = s.drawnRate;
}

std::string FormatReplayClock(int frames)
{
    // 223260 frames give 01:02:01: one hour of 216000 frames, then 7260 frames, which make two
    // minutes and one second.
    return FormatText("%.2i:%.2i:%.2i", frames / FRAMES_PER_HOUR, frames % FRAMES_PER_HOUR / 3600, frames % 3600 / 60);
}

std::string FormatUpdatePeak(int64_t peak)
{
    // The peak in microseconds is shown in milliseconds with one decimal: 12345 gives "12.3ms".
    std::string text = FormatText("%lld.%lld", static_cast<long long>(peak / 1000),
                                  static_cast<long long>(peak % 1000 / 100)) + "ms";
    int added = 0;
    // The bar adds one "|" per millisecond below 10, one ■ for each multiple of 3 from 12 to 24,
    // and one ★ for each multiple of 5 from 30. A peak of 12345 therefore gets ten bars and no ■.
    for (int64_t i = 0; i < peak / 1000 && added <= BAR_SYMBOLS_BEFORE_LAST; ++i) {
        if (i < 10) {
            text += "|";
        } else if (i <= 25) {
            if (i % 3 != 0) continue;
            text += GetSystemMessage("■");
        } else {
            if (i % 5 != 0) continue;
            text += GetSystemMessage("★");
        }
        ++added;
    }
    return text;
}

std::string FormatPlainTitle(const std::string& title, const std::string& titlePlus, bool clipAllowed, bool clipOn)
{
    // The F9 cursor-lock hint and its ON/OFF state appear only when mouse clipping is allowed; the
    // rates title follows the same rule.
    if (clipAllowed)
        return FormatSystemMessage("%s%s 　　　　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[%s]", title, titlePlus,
                                   clipOn ? "ON" : "OFF");
    return FormatSystemMessage("%s%s 　　　　 F4:画面変更 / F8:情報変更", title, titlePlus);
}

std::string FormatRatesTitle(int drawnRate, int logicRate, int skipMode, bool clipAllowed, bool clipOn)
{
    if (clipAllowed)
        return FormatSystemMessage("[描画FPS%d/内部FPS%d] [%s(F5で変更)]　 F8:情報変更 / F9:カーソルロック[%s]", drawnRate,
                                   logicRate, SkipModeText(skipMode), clipOn ? "ON" : "OFF");
    return FormatSystemMessage("[描画FPS%d/内部FPS%d] [%s(F5で変更)]　 F8:情報変更", drawnRate, logicRate,
                               SkipModeText(skipMode));
}

std::string FormatTestPlayRatesTitle(const TestPlayRates& r)
{
    // Skip mode 0 shows NoSkip, 1 shows Skipx2, and any other value Skipx3.
    const char* skip = r.skipMode == 0 ? "NoSkip" : r.skipMode == 1 ? "Skipx2" : "Skipx3";
    const std::string peak = FormatUpdatePeak(r.updatePeakMicroseconds);
    // The draw time is shown in milliseconds with one decimal, and the command peak in thousands
    // with one decimal: 12345 shows as 12.3k.
    return FormatSystemMessage("FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s",
                               r.drawnRate, static_cast<long long>(r.drawMicroseconds / 1000),
                               static_cast<long long>(r.drawMicroseconds % 1000 / 100), skip, r.logicRate, r.mouseX,
                               r.mouseY, r.imageHandles, r.commandPeak / 1000, r.commandPeak % 1000 / 100, peak);
}
