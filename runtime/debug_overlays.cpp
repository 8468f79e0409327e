/*
 * Two modal test-play overlays that draw over the current frame and run their own input loops. The
 * picture overlay gathers indexes of pictures, optionally only those under the mouse, pages
 * through them four lines per entry, and shows each entry's interpolated values with a miniature
 * of its position. The variable overlay writes every variable group in 320-pixel columns and
 * pauses whenever the columns fill its layout width. If the last column lies far enough right, it
 * runs again shifted left. Both swap to a small font on entry and restore the game's size only on
 * their normal exits. PictureOverlayPage and VariableOverlayOffset keep state between openings.
 */
#include "runtime/debug_overlays.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "files/escaped_text.h"
#include "interpreter/game_interpreter.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_graphics.h"
#include "picture/picture_list.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "runtime/frame_services.h"
#include "text/text_codes.h"

namespace {

constexpr int DIM_ALPHA = 190;
// Pause between input polls in both loops. The hold counts below are counted in polls, so 12 polls
// is roughly 200 ms plus pumping time.
constexpr int WAIT_MS = 16;
constexpr int OVERLAY_FONT_SIZE = 11;

uint32_t Colour(int r, int g, int b) { return platform::MakeColour(r, g, b); }

void UseOverlayFont()
{
    GetPictureGraphics().SetColourMultiplier(255, 255, 255);
    // The colour multiplier is reset first so overlay text keeps the colours passed to it. The
    // trailing arguments are passed as they stand.
    platform::ChangeDefaultFont(SystemMessage("Meiryo"), -1, OVERLAY_FONT_SIZE, 2, 5);
}

void RestoreGameFont() { platform::SetDefaultFontSize(SystemState.defaultFontSize); }

void DimScreen(int width, int height)
{
    PictureGraphics& g = GetPictureGraphics();
    // Translucent black over the whole screen. Blending is switched off afterwards, so the text
    // that follows draws opaque.
    g.SelectBlendMode(platform::BLEND_ALPHA, DIM_ALPHA);
    g.DrawRectangle(0, 0, width, height, Colour(0, 0, 0), 1);
    g.SelectBlendMode(platform::BLEND_NONE, 0);
}

// The window was closed: the scene ends and the overlay leaves at once.
bool WindowClosed()
{
    // PumpMessages keeps returning nonzero once the window has closed, so every later loop also
    // leaves at once.
    if (GetFrameServices().PumpMessages() == 0) return false;
    Display.SceneState = -1;
    return true;
}

// ---- The picture overlay ----

constexpr int PAGE_HOLD_POLLS = 12;
constexpr int FOOTER_SPACE = 28;
constexpr size_t STRING_PICTURE_TEXT_BYTES = 150;

// Indexed by a picture's anchor value, so the order of these keys must match the anchor numbering.
const char* const ANCHOR_NAMES[] = {MSGKEY("左上"), MSGKEY("中心"), MSGKEY("左下"), MSGKEY("右上"),
                                    MSGKEY("右下"), MSGKEY("中央上"), MSGKEY("中央下")};

std::string AnchorName(int anchor)
{
    // An unknown anchor gives an empty name instead of reading past the table.
    if (anchor < 0 || anchor >= static_cast<int>(std::size(ANCHOR_NAMES))) return {};
    return GetSystemMessage(ANCHOR_NAMES[anchor]);
}

// " Map3 Ev5 コモン2 / 14行 ": who showed or last moved the picture.
std::string EventText(const std::array<int32_t, 4>& by, const char* eventLabel)
{
    // A slot of -1 means that part is absent. by[0] is printed only with the map event in by[1],
    // the common event needs by[2], and the line needs by[3].
    const bool mapEvent = by[1] != -1;
    const bool common = by[2] != -1;
    const bool line = by[3] != -1;
    return FormatText("%s%s%s%s%s%s%s%s%s", mapEvent ? " Map" : "", mapEvent ? std::to_string(by[0]) : "",
                      mapEvent ? eventLabel : "", mapEvent ? std::to_string(by[1]) : "",
                      common ? GetSystemMessage(" コモン") : "", common ? std::to_string(by[2]) : "",
                      line ? " / " : "", line ? std::to_string(by[3]) : "", line ? GetSystemMessage("行 ") : "");
}

// Layout comes from the draw-screen globals at construction. The caller fills listed and then sets
// perPage and lastPage before DrawPage is used.
struct PictureOverlay {
    int width = DrawScreenWidth;
    int height = DrawScreenHeight;
    int zoom = std::max(DrawScreenZoom, 1);
    // Each entry takes four lines: three of text and one for the separator.
    int lineHeight = TileSize == 16 && DrawScreenZoom == 1 ? 9 : 10;
    std::vector<size_t> listed;  // indexes into Pictures.pictures
    int perPage = 1;
    int lastPage = 0;

    int Count() const { return static_cast<int>(listed.size()); }

    void DrawEntry(const Game_ScreenPicture& p, int y, int scale) const
    {
        using picture_arithmetic::Between;
        using picture_arithmetic::BetweenInt;
        PictureGraphics& g = GetPictureGraphics();
        // Negative frame counters are clamped to 0, so a finished move shows its target values.
        // cur gives Between's value for the frames left out of the move's duration.
        const int64_t left = std::max(p.moveFramesLeft, 0);
        const int32_t d = p.moveDuration;
        auto cur = [&](double target, double start) { return Between(target, start, left, d); };
        auto curInt = [&](double target, double start) { return static_cast<int>(std::trunc(cur(target, start))); };
        const uint32_t white = Colour(255, 255, 255);
        const uint32_t grey = Colour(220, 220, 220);

        if (p.fourCornerMode) {
            int cx[4], cy[4];
            // Corners are in the format's order: top left, top right, bottom left, bottom right.
            for (size_t i = 0; i < 4; ++i) {
                cx[i] = curInt(p.cornerX[i], p.cornerXFrom[i]);
                cy[i] = curInt(p.cornerY[i], p.cornerYFrom[i]);
            }
            g.DrawDefaultFontText(0, y,
                                  FormatSystemMessage("■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s",
                                                      p.id, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3],
                                                      GetSystemMessage("自由変形:"), p.fileName),
                                  white);
            g.DrawRectangle(549, y - 1, 591, y + 31, Colour(155, 155, 155), 0);
            int mx[4], my[4];
            for (size_t i = 0; i < 4; ++i) {
                // The miniature is offset by 550 and shrunk by scale. With scale 16, a corner at
                // (320, 240) lands at (570, y + 15).
                mx[i] = 550 + cx[i] / scale;
                my[i] = y + cy[i] / scale;
            }
            g.SelectBlendMode(platform::BLEND_ALPHA, 255);
            // Triangles 0-1-2 and 3-1-2 fill the quadrilateral, while the edges run 0→1→3→2→0
            // around its outline.
            g.DrawTriangle(mx[0], my[0], mx[1], my[1], mx[2], my[2], Colour(105, 55, 55), 1);
            g.DrawTriangle(mx[3], my[3], mx[1], my[1], mx[2], my[2], Colour(105, 55, 55), 1);
            const uint32_t edge = Colour(255, 105, 105);
            g.DrawLineSegment(mx[0], my[0], mx[1], my[1], edge, 1);
            g.DrawLineSegment(mx[1], my[1], mx[3], my[3], edge, 1);
            g.DrawLineSegment(mx[3], my[3], mx[2], my[2], edge, 1);
            g.DrawLineSegment(mx[2], my[2], mx[0], my[0], edge, 1);
            g.SelectBlendMode(platform::BLEND_NONE, 0);
        } else {
            // Map-linked pictures are shown relative to the view by subtracting a quarter of the
            // map's display position.
            const int x = curInt(p.x, p.xFrom) - (p.mapLinked ? GameMap.displayX / 4 : 0) + p.wrapOffsetX;
            const int y0 = curInt(p.y, p.yFrom) - (p.mapLinked ? GameMap.displayY / 4 : 0) + p.wrapOffsetY;
            // Sized pictures report cells times the starting zoom percentage, saturated to int32.
            // For example, 10 cells at zoom 150 report 15.
            const int sizeX = p.isSizedPicture ? picture_arithmetic::SaturateInt32(p.cellsX * p.zoomXFrom / 100.0) : p.width;
            const int sizeY = p.isSizedPicture ? picture_arithmetic::SaturateInt32(p.cellsY * p.zoomYFrom / 100.0) : p.height;
            std::string label, text;
            if (p.isStringPicture) {
                label = GetSystemMessage("文字列:");
                // Escape codes are stripped and markers turned back into escape text. The result
                // is then cut to 150 bytes without splitting a UTF-8 character.
                text = std::string(CutAtCharacter(MarkersToEscapeText(StripEscapeCodes(p.textBox.sourceText)),
                                                  STRING_PICTURE_TEXT_BYTES));
            } else {
                label = GetSystemMessage(p.isSizedPicture ? "ウィンドウ:" : "ファイル:");
                text = p.fileName;
            }
            g.DrawDefaultFontText(0, y,
                                  FormatSystemMessage("■ID: %d / X:%d Y:%d [%s] サイズ=X:%d Y:%d / %s%s", p.id, x, y0,
                                                      AnchorName(p.anchor), sizeX, sizeY, label, text),
                                  white);
            const int base = width > 800 ? 630 : 500;
            // The frame's width is 30 × width / height, so it keeps the screen's aspect: a 640×480
            // screen gives 40 pixels.
            g.DrawRectangle(base - 1, y - 1, base + 1 + 30 * width / height, y + 31, Colour(155, 155, 155), 0);
            // Taking min and max keeps the rectangle well formed for pictures whose bounds are
            // flipped.
            const int minX = static_cast<int>(std::min(p.boundsLeft, p.boundsRight));
            const int maxX = static_cast<int>(std::max(p.boundsLeft, p.boundsRight));
            const int minY = static_cast<int>(std::min(p.boundsTop, p.boundsBottom));
            const int maxY = static_cast<int>(std::max(p.boundsTop, p.boundsBottom));
            const int x1 = base + minX / scale, y1 = y + minY / scale;
            const int x2 = base + 1 + maxX / scale, y2 = y + 1 + maxY / scale;
            g.SelectBlendMode(platform::BLEND_ALPHA, 120);
            g.DrawRectangle(x1, y1, x2, y2, Colour(205, 105, 105), 1);
            g.SelectBlendMode(platform::BLEND_NONE, 0);
            g.DrawRectangle(x1, y1, x2, y2, Colour(255, 105, 105), 0);
        }

        // The delay is read from the first value of the first queued command, and only when at
        // least two are queued; otherwise it is 0.
        const int delay = p.queuedCommands.size() >= 2 && !p.queuedCommands[0].empty() ? p.queuedCommands[0][0] : 0;
        g.DrawDefaultFontText(
            0, y + lineHeight,
            FormatSystemMessage("　不透明度:%d / 角度:%d / 拡大率 横%d％ 縦%d％ /動作フレーム:残%d(ディレイ:%d)",
                                BetweenInt(p.opacity, p.opacityFrom, left, d), BetweenInt(p.angle, p.angleFrom, left, d),
                                curInt(p.zoomX, p.zoomXFrom), curInt(p.zoomY, p.zoomYFrom),
                                static_cast<int>(left), delay),
            grey);
        g.DrawDefaultFontText(0, y + 2 * lineHeight,
                              FormatSystemMessage("　最後に[表示]したEv 【%s】 /  最後に[移動]したEv 【%s】",
                                                  EventText(p.shownBy, " Ev"), EventText(p.movedBy, " MapEv")),
                              grey);
        const int lineY = y + 3 * lineHeight + 4;
        g.DrawLineSegment(0, lineY, std::min(width - 30, 770), lineY, Colour(127, 127, 255), 1);
    }

    void DrawPage(int page) const
    {
        PictureGraphics& g = GetPictureGraphics();
        DimScreen(width, height);
        const uint32_t yellow = Colour(255, 255, 111);
        g.DrawDefaultFontText(
            0, 0,
            GetSystemMessage("■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"),
            yellow);
        int y = 2 * lineHeight;
        // Shrinks the screen to about 30 pixels high per entry, corrected for zoom and never below
        // 1. A 480-pixel height at zoom 1 gives 16.
        const int scale = std::max(height / 30 / zoom, 1);
        int index = page * perPage;
        int drawn = 0;
        // Stops at the end of the list or where the footer space begins. drawn counts the entries
        // shown on this page.
        for (; index < Count() && y < height - FOOTER_SPACE; ++index, ++drawn, y += 4 * lineHeight)
            DrawEntry(Pictures.pictures[listed[static_cast<size_t>(index)]], y, scale);
        g.DrawDefaultFontText(0, y,
                              FormatSystemMessage("■■■■  %d / %d ■■■■", std::min((page + 1) * perPage, Count()), Count()),
                              yellow);

        const int after = index;
        const int before = after - drawn;
        // At least 1, so an empty list does not divide by zero.
        const int total = std::max(Count(), 1);
        int barLeft = 0, barHeight = 0;
        // The scroll bar appears only on screens up to 640 pixels wide (fixed place and height) or
        // at least 800 wide. Widths in between show none.
        if (width <= 640) {
            barLeft = 620;
            barHeight = 470;
        } else if (width >= 800) {
            barLeft = 780;
            barHeight = height - 10;
        }
        if (barHeight > 0) {
            g.SelectBlendMode(platform::BLEND_ALPHA, DIM_ALPHA);
            g.DrawRectangle(barLeft, 5, barLeft + 16, 5 + barHeight, Colour(225, 225, 255), 0);
            // The filled part spans the entries of this page as a share of all entries.
            g.DrawRectangle(barLeft, 5 + before * barHeight / total, barLeft + 16, 5 + after * barHeight / total,
                            Colour(125, 125, 255), 1);
            g.SelectBlendMode(platform::BLEND_NONE, 0);
        }
        GetFrameServices().PresentFrame();
    }
};

// ---- The variable overlay ----

constexpr int COLUMN_WIDTH = 320;
constexpr int ROW_HEIGHT = 10;
constexpr int HEADER_BOTTOM_SPACE = 8;
constexpr int ROW_BOTTOM_SPACE = 28;
constexpr int CONTINUE_HOLD_POLLS = 30;
constexpr size_t STRING_VALUE_BYTES = 32;
// Database types as used below: number set i is type 14 + i, followed by the string, system-string
// and system-variable types.
constexpr int FIRST_SET_TYPE = 14;
constexpr int STRING_TYPE = 4;
constexpr int SYSTEM_STRING_TYPE = 5;
constexpr int SYSTEM_VARIABLE_TYPE = 6;

// Rows fill a column downward, then move one column right. When x reaches layoutWidth, the
// progress bar is shown, the overlay waits, dims again and restarts at x 0. holdCount is owned by
// the caller, so a held button carries over from one screen and one run to the next.
class VariableOverlay {
public:
    explicit VariableOverlay(int& holdCount) : holdCount(holdCount) {}

    // False when the window closed on the way.
    bool Run()
    {
        UseOverlayFont();
        // Width is rounded down to a multiple of zoom, then 20 is added and the result rounded
        // down to whole columns, with at least one column. A width of 640 or 800 at zoom 1 gives
        // 640, which is two columns.
        layoutWidth = std::max((width / zoom * zoom + 20) / COLUMN_WIDTH * COLUMN_WIDTH, COLUMN_WIDTH);
        DimScreen(width, height);
        const Game_Interpreter& main = SystemState.mainInterpreter;
        GetPictureGraphics().DrawDefaultFontText(
            -VariableOverlayOffset, 0,
            FormatSystemMessage("Ev%d CommonEv%d %d行", main.mapEventId, main.commonEventId, main.pc),
            Colour(255, 255, 255));

        const int sets = static_cast<int>(Variables.numberSets.size());
        total = 0;
        // total counts every row drawn below and is used only for the progress bar.
        for (int i = 0; i < sets; ++i) total += SystemDatabase.GetDataCount(FIRST_SET_TYPE + i);
        total += SystemDatabase.GetDataCount(STRING_TYPE) + SystemDatabase.GetDataCount(SYSTEM_VARIABLE_TYPE) +
                 SystemDatabase.GetDataCount(SYSTEM_STRING_TYPE);

        Header("■通常変数-----");
        for (int i = 0; i < sets; ++i) {
            for (int j = 0; j < SystemDatabase.GetDataCount(FIRST_SET_TYPE + i); ++j) {
                // Variables are read by id: number sets at 2000000 + 100000 × set + row, string
                // variables at 3000000 + row, system variables at 9000000 + row and system strings
                // at 9900000 + row.
                const int value = Variables.GetVariable(2000000 + 100000 * i + j);
                if (!Row(FormatSystemMessage("■V%d-%.2i:%5d(%s)", i, j, value, Name(FIRST_SET_TYPE + i, j))))
                    return false;
            }
        }
        Header("■文字列変数---");
        for (int j = 0; j < SystemDatabase.GetDataCount(STRING_TYPE); ++j) {
            const std::string value = Variables.GetStringVariable(3000000 + j);
            if (!Row(FormatSystemMessage("●S%.2i:%s(%s)", j, std::string(CutAtCharacter(value, STRING_VALUE_BYTES)),
                                         Name(STRING_TYPE, j))))
                return false;
        }
        Header("■ｼｽﾃﾑ変数-----");
        for (int j = 0; j < SystemDatabase.GetDataCount(SYSTEM_VARIABLE_TYPE); ++j) {
            const int value = Variables.GetVariable(9000000 + j);
            if (!Row(FormatSystemMessage("★Sys%.2i:%5d(%s)", j, value, Name(SYSTEM_VARIABLE_TYPE, j)))) return false;
        }
        Header("■ｼｽﾃﾑ文字列(読み取り専用)---");
        for (int j = 0; j < SystemDatabase.GetDataCount(SYSTEM_STRING_TYPE); ++j) {
            const std::string value = Variables.GetStringVariable(9900000 + j);
            if (!Row(FormatSystemMessage("※SysS%.2i:%s(%s)", j, std::string(CutAtCharacter(value, STRING_VALUE_BYTES)),
                                         Name(SYSTEM_STRING_TYPE, j))))
                return false;
        }
        // Shows the last screen's share of the progress bar and waits once more before finishing.
        ProgressBar();
        return WaitToGoOn();
    }

    // The x of the last row drawn. It always lies below layoutWidth, since reaching layoutWidth
    // restarts at 0.
    int lastColumn() const { return lastRowX; }
    int layoutWidthOf() const { return layoutWidth; }

private:
    static std::string Name(int type, int row) { return SystemDatabase.GetDataName(type, row, 0); }

    void Header(const char* key)
    {
        // Headers wrap only 8 pixels from the bottom, while rows wrap 28 from it. A header never
        // triggers the pause between screens.
        if (y >= height - HEADER_BOTTOM_SPACE) {
            y = 0;
            x += COLUMN_WIDTH;
        }
        GetPictureGraphics().DrawDefaultFontText(x - VariableOverlayOffset, y, GetSystemMessage(key),
                                                 Colour(255, 255, 111));
        y += ROW_HEIGHT;
    }

    bool Row(const std::string& text)
    {
        // The column wrap runs before the page check, so a screen holds exactly layoutWidth / 320
        // columns.
        if (y >= height - ROW_BOTTOM_SPACE) {
            y = 0;
            x += COLUMN_WIDTH;
        }
        if (x >= layoutWidth) {
            ProgressBar();
            if (!WaitToGoOn()) return false;
            DimScreen(width, height);
            x = 0;
        }
        GetPictureGraphics().DrawDefaultFontText(x - VariableOverlayOffset, y, text, Colour(255, 255, 255));
        lastRowX = x;
        ++rows;
        y += ROW_HEIGHT;
        return true;
    }

    // An empty system database leaves no rows to measure: the outline only.
    void ProgressBar()
    {
        PictureGraphics& g = GetPictureGraphics();
        g.SelectBlendMode(platform::BLEND_ALPHA, DIM_ALPHA);
        g.DrawRectangle(5, height - 10, width - 5, height, Colour(225, 225, 255), 0);
        if (total > 0) {
            // 64-bit, so span × rows cannot overflow int.
            const int64_t span = width - 10;
            g.DrawRectangle(static_cast<int>(5 + span * previousRows / total), height - 10,
                            static_cast<int>(5 + span * rows / total), height, Colour(125, 125, 255), 1);
        }
        previousRows = rows;
        g.SelectBlendMode(platform::BLEND_ALPHA, 255);
        GetFrameServices().PresentFrame();
    }

    // A fresh press or click continues. Holding continues after more than 30 polls, and because
    // holdCount persists, a button still held on the next screen continues on its first poll.
    bool WaitToGoOn()
    {
        FrameServices& services = GetFrameServices();
        for (;;) {
            if (WindowClosed()) return false;
            services.PollInput();
            if (Input.ButtonsPressed[0] || Input.MouseClicked[0]) return true;
            if (Input.Buttons[0] || Input.MouseHeld[0]) {
                if (++holdCount > CONTINUE_HOLD_POLLS) return true;
            } else {
                holdCount = 0;
            }
            services.WaitMilliseconds(WAIT_MS);
        }
    }

    int width = DrawScreenWidth;
    int height = DrawScreenHeight;
    int zoom = std::max(DrawScreenZoom, 1);
    int layoutWidth = COLUMN_WIDTH;
    int x = 0;
    int y = ROW_HEIGHT;
    int lastRowX = 0;
    int rows = 0;
    int previousRows = 0;
    int total = 0;
    int& holdCount;
};

} // namespace

// Backs up from the cut over any UTF-8 continuation bytes (10xxxxxx), dropping the split
// character. For "aé" (61 C3 A9) cut at 2, text[2] is A9, so end becomes 1 and the result is "a".
// maxBytes 0 gives an empty view.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void DrawPictureDebugOverlay()
{
    if (!TestPlay) return;
    const PicturePoint mouse{Input.MouseX, Input.MouseY};
    // With Shift or mouse button 2 held, only pictures whose mouse-over value is 1 at the current
    // mouse position are listed.
    const bool underMouse = Input.ShiftHeld || Input.MouseHeld[2];
    UseOverlayFont();

    PictureOverlay o;
    for (size_t i = 0; i < Pictures.pictures.size(); ++i)
        if (!underMouse || Pictures.pictures[i].GetValue(PV_MOUSE_OVER, mouse) == 1) o.listed.push_back(i);
    // Lines left after the two title lines and the footer space, divided by four lines per entry,
    // with at least 1. A 480-pixel height with 10-pixel lines gives (480 - 20 - 28) / 40 = 10.
    o.perPage = std::max((o.height - 2 * o.lineHeight - FOOTER_SPACE) / (4 * o.lineHeight), 1);
    // An empty list gives (−1) / perPage, which truncates to 0, so page 0 is shown.
    o.lastPage = (o.Count() - 1) / o.perPage;
    // The saved page is clamped in case the list has shrunk since the last opening.
    int page = std::min(PictureOverlayPage, o.lastPage);

    FrameServices& services = GetFrameServices();
    for (;;) {
        // Saved on every redraw so the next opening resumes on this page.
        PictureOverlayPage = page;
        o.DrawPage(page);
        const bool morePages = o.Count() > (page + 1) * o.perPage;
        enum class Step { Wait, Show, CloseToFirstPage, Close } step = Step::Wait;
        int next = page;
        // Forward shows the next page; on the last page only decide or the
        // left button closes (the next opening starts on the first page).
        auto forward = [&](bool closes) {
            if (morePages) {
                next = page + 1;
                return Step::Show;
            }
            return closes ? Step::CloseToFirstPage : Step::Wait;
        };
        // Hold counters restart whenever a page is shown.
        int down = 0, up = 0;
        while (step == Step::Wait) {
            if (WindowClosed()) return;
            services.PollInput();
            const bool decideOrClick = Input.ButtonsPressed[0] || Input.MouseClicked[0];
            const bool decideOrButtonHeld = Input.Buttons[0] || Input.MouseHeld[0];
            // Down, wheel down or a new click moves forward. On the last page only the click
            // closes.
            if (Input.DirPressed == 2 || Input.Wheel <= -1 || decideOrClick) step = forward(decideOrClick);
            if (Input.Dir4 == 2 || decideOrButtonHeld) {
                // Holding down or decide moves forward after more than 12 polls. A held decide or
                // button also closes on the last page, and the step check keeps one poll from
                // acting twice.
                if (++down > PAGE_HOLD_POLLS && step == Step::Wait) step = forward(decideOrButtonHeld);
            } else {
                down = 0;
            }
            const bool upHeld = Input.Dir4 == 8 ? ++up > PAGE_HOLD_POLLS : (up = 0, false);
            if (step == Step::Wait && (Input.DirPressed == 8 || Input.Wheel >= 1 || upHeld)) {
                // Up stays on page 0 at the first page, redrawing it.
                next = std::max(page - 1, 0);
                step = Step::Show;
            }
            // These close the overlay but keep the saved page.
            if (step == Step::Wait && (Input.CtrlPressed || Input.Buttons[1] || Input.MouseHeld[1])) step = Step::Close;
            if (step == Step::Wait) services.WaitMilliseconds(WAIT_MS);
        }
        if (step == Step::Show) {
            page = next;
            continue;
        }
        // Only a forward close from the last page resets the saved page, so the next opening
        // starts at the first page.
        if (step == Step::CloseToFirstPage) PictureOverlayPage = 0;
        RestoreGameFont();
        return;
    }
}

void DrawVariableDebugOverlay(bool reset)
{
    if (!TestPlay) return;
    // Each loop iteration is one full pass over all variables, drawn shifted left by
    // VariableOverlayOffset.
    if (reset) VariableOverlayOffset = 0;
    int holdCount = 0;
    for (;;) {
        VariableOverlay run(holdCount);
        if (!run.Run()) return;
        // Kept as it stands: the last column's x against the screen's
        // height decides whether a shifted second run follows.
        if (VariableOverlayOffset <= run.lastColumn() - DrawScreenHeight) {
            // On a 1280×720 screen with 16-pixel tiles at zoom 1, layoutWidth is 1280. If the last
            // column is at 960, then 0 ≤ 960 − 720 and the offset becomes min(960 + 96, 1280) =
            // 1056. The next pass then fails the test (1056 > 240) and ends.
            VariableOverlayOffset = std::min(run.lastColumn() + 6 * TileSize * std::max(DrawScreenZoom, 1),
                                             run.layoutWidthOf() + VariableOverlayOffset);
            continue;
        }
        RestoreGameFont();
        return;
    }
}
