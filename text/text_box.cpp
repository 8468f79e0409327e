/*
 * Lays out and draws the text of a TextBox: Render runs one LayoutPass that walks box.text from
 * byte 0, applies each marker (colour, size, position, waits, ruby, icons, pictures) and places
 * characters with the font kit. A pass with draw false only measures, writing line widths, tops
 * and heights through AddLineMetrics; a drawing pass uses those tables for alignment and line
 * gaps. A drawing pass stops at the typewriter progress, at a timed wait or past an input wait, so
 * each frame redraws the revealed part from the start. A changed source text first resets the
 * reveal state, and stale colours reload the palette from the system database before the pass
 * begins.
 */
#include "text/text_box.h"

#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/data_file.h"
#include "files/escaped_text.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "platform/code_page.h"
#include "platform/graphics.h"
#include "text/fonts.h"
#include "text/icons.h"
#include "text/markers.h"
#include "text/text_codes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Data type in the system database whose entries are the palette; items 0, 1 and 2 of each entry
// are read as the colour channels.
constexpr int32_t COLOUR_TYPE = 12;
// Palette index used for every ruby reading, whatever colour the base has.
constexpr int32_t RUBY_COLOUR = 13;
// Sentinel meaning no line-gap marker was seen, so EndLine takes the spacing from the game data
// instead.
constexpr int32_t GAP_UNSET = -1000000;
// Frames a timed-wait marker sets in waitFrames.
constexpr int32_t TIMED_WAIT_TICKS = 16;
constexpr int32_t DEFAULT_FONT_RENDER_TYPE = 0x22; // anti-aliased 8 x 8
constexpr int32_t DEFAULT_FONT_THICKNESS = 5;
// Handles of this pixel size and above are dropped from the cache of face
// slot 0 when the colours are reloaded: big one-off sizes (titles) would
// otherwise keep their glyph atlases for the whole run.
constexpr size_t KEPT_PIXEL_SIZES = 80;

// The third byte of a marker (text[start + 2]) selects one of these effects in ApplyMarker; codes
// not listed fall to its default case.
enum MarkerCode : int32_t {
    BACKSLASH = 1,
    COLOUR = 2,
    SIZE = 3,
    LINE_HEIGHT = 4,
    OUTLINE_ON = 5,
    OUTLINE_OFF = 6,
    NARROWING = 7,
    RUBY = 9,
    INSTANT_OFF = 11,
    SPEED = 12,
    TIMED_WAIT = 14,
    INPUT_WAIT = 15,
    AUTO_CLOSE = 16,
    FACE = 17,
    LINE_GAP = 18,
    ALIGN_LEFT = 19,
    ALIGN_CENTRE = 20,
    ALIGN_RIGHT = 21,
    ICON = 22,
    PICTURE = 23,
    RELATIVE_X = 24,
    RELATIVE_Y = 25,
    ANTIALIAS_ON = 26,
    ANTIALIAS_OFF = 27,
    ABSOLUTE_X_OLD = 28,
    ABSOLUTE_X = 29,
    ABSOLUTE_Y = 30,
    SHARP_ICON = 31,
    INSTANT_ON = 32,
    OUTLINE_COLOUR = 33,
    SHARP_PICTURE = 34,
    OUTLINE_WIDTH = 35,
    SHADOW_COLOUR = 36,
    ICON_SCALE = 37,
    LINE_START_X = 38,
    RELATIVE_SIZE = 39,
    SHADOW_ON = 40,
    SHADOW_OFF = 41,
};

// Never below 1, so the code can divide by it and multiply screen bounds by it.
int32_t Zoom() { return std::max(1, DrawScreenZoom); }

// Behaviour differs by data version at the thresholds 202, 220 and 230 used throughout this file.
int32_t DataVersion() { return BasicGameData.DataVersion(); }

// Gives 0 for any index outside the table, negative ones included, so lines not yet recorded read
// as zero.
int32_t LineValue(const std::vector<int32_t>& line, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < line.size() ? line[static_cast<size_t>(index)] : 0;
}

// At least 1, so every loop that steps by it always moves forward, even where the code page
// reports no character.
int32_t ByteCount(std::string_view text, size_t at)
{
    return std::max(1, platform::GetCharByteCount(text.data() + at, text.size() - at, TextCodePage));
}

// A text read up to `end` for drawing: markers draw nothing, a 0 byte
// stands for a backslash.
std::string Readable(std::string_view text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // MarkerStep gives the index just past the marker, so the whole marker is dropped from the
        // output.
        if (text[at] == TEXT_MARKER) {
            at = MarkerStep(text, at);
        } else {
            out += text[at] == '\0' ? '\\' : text[at];
            ++at;
        }
    }
    return out;
}

// Where `stop` ends a part of a ruby group or a picture name, stepping
// over markers (whose digits may equal the stop byte); the end of the text
// when there is none.
size_t FindStop(std::string_view text, size_t at, char stop)
{
    while (at < text.size() && text[at] != stop) at = text[at] == TEXT_MARKER ? MarkerStep(text, at) : at + 1;
    return at;
}

// The four line tables hold `line` (new entries 0).
void GrowLines(TextBox& box, size_t line)
{
    for (auto* lines : {&box.lineWidths, &box.lineTops, &box.lineHeights, &box.lineRawWidths}) {
        if (lines->size() < line + 1) lines->resize(line + 1, 0);
    }
}

// The characters of a marker-free text, each as its bytes.
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> out;
    for (size_t at = 0; at < text.size();) {
        // ByteCount here sees only the marker-free text, so a character never spans past its end.
        const size_t n = static_cast<size_t>(ByteCount(text, at));
        out.push_back(text.substr(at, n));
        at += n;
    }
    return out;
}

} // namespace

// At zoom 1 sizes are raised to a minimum (4 for data version 220 and above, else 7 with an upper
// cap of 128 first) and some sizes are moved one below, e.g. 10 and 11 become 9 and 18 becomes 17;
// the result is capped at 128. At higher zooms the minimum is 2, older data caps at 80 first, a
// few sizes shift (5 becomes 6, 9 becomes 8), and the cap is 128 / zoom, e.g. 64 at zoom 2.
int32_t ClampFontSize(int32_t size)
{
    const int32_t zoom = Zoom();
    const bool recent = DataVersion() >= 220;
    if (zoom == 1) {
        size = recent ? std::max(size, 4) : std::max(std::min(size, 128), 7);
        switch (size) {
        case 8: size = 7; break;
        case 10:
        case 11: size = 9; break;
        case 13: size = 12; break;
        case 18: size = 17; break;
        case 22: size = 21; break;
        case 26: size = 25; break;
        default: break;
        }
        return std::min(size, 128);
    }
    size = recent ? std::max(size, 2) : std::max(std::min(size, 80), 2);
    switch (size) {
    case 4: size = 3; break;
    case 5: size = 6; break;
    case 9: size = 8; break;
    case 11: size = 10; break;
    case 13: size = 12; break;
    default: break;
    }
    return std::min(size, 128 / zoom);
}

// Any index outside the palette, including the -1 meaning unset for edge and shadow colours, gives
// black.
uint32_t TextBox::GetColor(int32_t index) const
{
    if (index >= 0 && static_cast<size_t>(index) < colours.size()) return colours[static_cast<size_t>(index)];
    return platform::MakeColour(0, 0, 0);
}

// Widths and tops are kept in half-pixel-scale units: penX * 2 / pixelScale, e.g. penX 100 at
// pixelScale 4 stores 50. A line's width only ever grows, and its raw pixel width is taken from
// the same call; the top and height are overwritten by each call. A negative line index records
// nothing.
void TextBox::AddLineMetrics(int32_t lineHeight)
{
    if (lineIndex < 0) return;
    const size_t line = static_cast<size_t>(lineIndex);
    GrowLines(*this, line);
    const int32_t scale = std::max(1, pixelScale);
    const int32_t width = penX * 2 / scale;
    if (width > lineWidths[line]) {
        lineWidths[line] = width;
        lineRawWidths[line] = penX;
        maxLineWidth = std::max(maxLineWidth, width);
        maxRawLineWidth = std::max(maxRawLineWidth, penX);
    }
    lineTops[line] = penY * 2 / scale;
    lineHeights[line] = lineHeight;
}

// Runs a measuring pass, then takes the widest recorded line and the lowest line bottom. An empty
// source text leaves the tables as the previous layout left them, since Run returns at once.
void TextBox::Measure(int32_t& width, int32_t& height)
{
    Render(false, 0.0, 1.0, 1.0);
    width = 0;
    height = 0;
    for (int32_t w : lineWidths) width = std::max(width, w);
    for (size_t line = 0; line < lineTops.size() && line < lineHeights.size(); ++line)
        height = std::max(height, lineTops[line] + lineHeights[line]);
}

namespace {

// One pass over a text box: the pass's own state and the steps of its walk.
class LayoutPass {
public:
    // Angle and scales belong to this pass only; StartPass may zero the angle for old data and
    // multiplies both scales by the text scale factor.
    LayoutPass(TextBox& box, bool draw, double angle, double scaleX, double scaleY)
        : b_(box), draw_(draw), angle_(angle), scaleX_(scaleX), scaleY_(scaleY)
    {
    }

    void Run();

private:
    enum class Step { GO_ON, STOP };

    void FreshLayout();
    void ReloadColours();
    void StartPass();
    Step ApplyMarker(size_t start);
    void EndLine();
    void LayOutCharacter(std::string_view character);
    Step LayOutRuby();
    void LayOutImage(int32_t code, int32_t value);
    void DrawImage(int32_t image, int32_t width, int32_t height, bool sharp);
    void AfterPosition();

    int32_t Handle() const;
    int32_t AlignmentOffset() const;
    bool Visible(double top, double left, int32_t width, int32_t height) const;
    // Draws one string with its shadow at (x, y) inside the box (window
    // pixels before the scales); false when a draw call failed.
    void DrawString(std::string_view text, int32_t handle, int32_t a, double x, double y, int32_t colourIndex);
    void ReportFailure(std::string_view character);
    // Only a measuring pass writes line metrics, with the current line height h_.
    void Record()
    {
        if (!draw_) b_.AddLineMetrics(h_);
    }
    // Converts a marker number by TextScale as a percentage, e.g. value 40 at TextScale 200 gives
    // 20.
    int32_t Position(int32_t value) const { return value * 100 / std::max(1, TextScale); }

    TextBox& b_;
    const bool draw_;
    double angle_;
    double scaleX_;
    double scaleY_;
    int32_t version_ = 0;
    // Font thickness for handles, read from the system state in StartPass.
    int32_t thickness_ = 5;
    int32_t spacing_ = 0;
    // Shadow offset in pixels along both axes; 0 draws no shadow.
    int32_t shadow_ = 0;
    int32_t gap_ = GAP_UNSET;
    // 0 left, 1 centre, 2 right; AlignmentOffset multiplies the free width by half of this.
    int32_t alignment_ = 0;
    // Pen x that each newline returns to.
    int32_t lineStartX_ = 0;
    // Height of the current line; sizes, characters and images raise it, the line-height marker
    // sets it outright.
    int32_t h_ = 0;
    // Count of content items laid out in this pass, never reset per line; for data version 202 and
    // below EndLine advances only once it is nonzero.
    int32_t content_ = 0;
    // Narrowing per character, subtracted from each advance at half pixel scale.
    int32_t narrowing_ = 0;
    // While set, a drawing pass raises progress to cover each byte it walks, so text appears at
    // once.
    bool instant_ = false;
    // Image scale in percent, applied to icon and picture sizes.
    int32_t iconScale_ = 100;
    // Antialias mode passed to the font handle lookup, starting from the font cache default.
    int32_t mode_ = 0;
};

// Runs only when the source text differs from the last one laid out or no text is held; reveal-all
// pushes progress far past any text length, otherwise the reveal starts from nothing.
void LayoutPass::FreshLayout()
{
    TextBox& b = b_;
    b.lastSourceText = b.sourceText;
    b.lineWidths.clear();
    b.lineTops.clear();
    b.lineHeights.clear();
    b.maxLineWidth = 0;
    b.maxRawLineWidth = 0;
    if (b.revealAll) {
        b.progress = 1000000.0;
    } else {
        b.progress = 0.0;
        b.previousProgress = 0.0;
    }
    b.text = b.sourceText;
    b.waitPos = 0;
    b.waitFrames = 0;
    b.stopPos = 0;
    b.skipCount = 0;
    b.stopped = false;
    b.autoClose = false;
    b.failureShown = false;
    // The first frame must not reveal past a speed marker.
    const std::string_view text = b.text;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != TEXT_MARKER) continue;
        if (at + 2 < text.size() && static_cast<unsigned char>(text[at + 2]) == SPEED) {
            // E.g. the first speed marker at byte 9 with FrameStep 30 gives (9 + 1) * 30 / 30 =
            // 10, so speed is lowered to 10 if higher, and never below 1.
            const double first = static_cast<double>(at + 1) * 30.0 / std::max(1, FrameStep);
            b.speed = std::max(1.0, std::min(b.speed, first));
            break;
        }
        // Jumps to the marker's last byte because the loop's ++at moves past it; a non-speed
        // marker is stepped over whole.
        at = MarkerStep(text, at) - 1;
    }
}

// Clears the stale flag first, then trims the size tables of the two handle lists under face slot
// 0, deleting handles at the sizes above the kept range.
void LayoutPass::ReloadColours()
{
    TextBox& b = b_;
    b.coloursStale = false;
    FontKit& kit = GetFontKit();
    for (auto& byMode : {&FontCache.handles[0][0], &FontCache.handles[0][1]}) {
        for (std::vector<int32_t>& sizes : *byMode) {
            for (size_t size = KEPT_PIXEL_SIZES; size < sizes.size(); ++size) {
                if (sizes[size] > 0) kit.DeleteFontHandle(sizes[size]);
            }
            sizes.resize(KEPT_PIXEL_SIZES, 0);
        }
    }
    // Rebuilds the palette from the database; negative channels become 0, and an empty database
    // leaves an empty palette, so every colour reads black.
    const int32_t count = SystemDatabase.GetDataCount(COLOUR_TYPE);
    b.colours.clear();
    for (int32_t d = 0; d < count; ++d) {
        auto channel = [&](int32_t item) { return std::max(0, SystemDatabase.GetNumber(COLOUR_TYPE, d, item)); };
        b.colours.push_back(platform::MakeColour(channel(0), channel(1), channel(2)));
    }
}

// Every pass starts again from byte 0 with default state, so markers before the current position
// take effect again on every frame.
void LayoutPass::StartPass()
{
    TextBox& b = b_;
    version_ = DataVersion();
    // Data below version 230 never rotates text.
    if (version_ < 230) angle_ = 0.0;
    // E.g. TextScale 200 doubles both scales while the pixel scale below is halved: at zoom 2
    // pixelScale 4 becomes 2.
    const int32_t k = std::max(1, TextScale / 100);
    scaleX_ *= k;
    scaleY_ *= k;
    if (b.coloursStale) ReloadColours();
    thickness_ = SystemState.textDrawParameter;
    b.colourIndex = 0;
    b.faceSlot = 0;
    b.edgeWidth = 0;
    b.fontSize = ClampFontSize(SystemState.defaultFontSize);
    b.edgeColourIndex = -1;
    b.shadowColourIndex = -1;
    mode_ = FontCache.defaultMode;
    b.bytePos = 0;
    b.penX = 0;
    b.penY = 0;
    b.lineIndex = 0;
    b.skipCount = 0;
    b.pixelScale = 2 * Zoom();
    if (TextScale == 200) b.pixelScale = std::max(1, b.pixelScale / 2);
    GetFontHandle(0, b.pixelScale * b.fontSize / 2, thickness_, 0, mode_);
    spacing_ = BasicGameData.TextLetterSpacing();
    shadow_ = SystemState.textOption;
}

void LayoutPass::Run()
{
    TextBox& b = b_;
    // An empty source text neither lays out nor resets anything.
    if (b.sourceText.empty()) return;
    if (b.sourceText != b.lastSourceText || b.text.empty()) FreshLayout();
    StartPass();
    const std::string_view text = b.text;
    // The length is capped at INT32_MAX / 2 so the int32 byte positions and their sums stay in
    // range.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX / 2));
    while (b.bytePos < length) {
        // While a timed wait runs, the pass stops one byte before waitPos, which is just after the
        // wait marker.
        if (b.waitFrames > 0 && b.bytePos >= b.waitPos - 1) break;
        const size_t start = static_cast<size_t>(b.bytePos);
        const int32_t n = ByteCount(text.substr(0, static_cast<size_t>(length)), start);
        b.bytePos += n;
        // Bytes beyond two per character go to skipCount, so a three-byte character takes the
        // reveal time of a two-byte one.
        b.skipCount += std::max(0, n - 2);
        if (draw_) {
            if (instant_) {
                b.progress = std::max(b.progress, static_cast<double>(b.bytePos - b.skipCount));
            } else if (b.bytePos > static_cast<int64_t>(b.progress) + b.skipCount) {
                break;
            }
        }
        // After an input wait nothing past its position is laid out until stopped is cleared.
        if (b.stopped && b.stopPos < b.bytePos) break;
        const char first = text[start];
        if (first == TEXT_MARKER) {
            if (ApplyMarker(start) == Step::STOP) break;
        } else if (first == '\n') {
            EndLine();
        } else if (first != '\r') {
            LayOutCharacter(text.substr(start, static_cast<size_t>(n)));
        }
    }
}

// The three header bytes always count as skipped; the body of a non-image marker is skipped too,
// while an icon or picture body counts toward progress and so takes reveal time. bytePos is set to
// the marker end before the effect, and ruby and pictures move it further.
LayoutPass::Step LayoutPass::ApplyMarker(size_t start)
{
    TextBox& b = b_;
    const std::string_view text = b.text;
    const size_t headerEnd = std::min(text.size(), start + 3);
    const size_t end = std::max(headerEnd, MarkerStep(text, start));
    b.bytePos = static_cast<int32_t>(headerEnd);
    b.skipCount += static_cast<int32_t>(headerEnd - start);
    // A truncated marker reads as code 0 and falls to the default case.
    const int32_t code = start + 2 < text.size() ? static_cast<unsigned char>(text[start + 2]) : 0;
    std::string marker(text.substr(start, end - start));
    // The expansion writes absolute x as 29; 28 carries its number alike.
    if (code == ABSOLUTE_X_OLD && marker.size() > 2) marker[2] = static_cast<char>(ABSOLUTE_X);
    const int32_t value = ReadMarkerNumber(marker);
    const bool image = code == ICON || code == SHARP_ICON || code == PICTURE || code == SHARP_PICTURE;
    b.bytePos = static_cast<int32_t>(end);
    if (!image) b.skipCount += static_cast<int32_t>(end - headerEnd);

    switch (code) {
    case BACKSLASH: LayOutCharacter("\\"); break;
    // The index is capped to the last palette entry; an empty palette gives -1, which draws black.
    case COLOUR: b.colourIndex = std::min(value, SystemDatabase.GetDataCount(COLOUR_TYPE) - 1); break;
    case SIZE:
        b.fontSize = ClampFontSize(value);
        h_ = std::max(h_, b.fontSize);
        break;
    case LINE_HEIGHT: h_ = value; break;
    case OUTLINE_ON: b.edgeWidth = 1; break;
    case OUTLINE_OFF: b.edgeWidth = 0; break;
    case NARROWING: narrowing_ = value; break;
    case RUBY: return LayOutRuby();
    case INSTANT_OFF: instant_ = false; break;
    case INSTANT_ON: instant_ = true; break;
    case SPEED: {
        // Values 0 and 65535 return to the system text speed; only a drawing pass changes the
        // speed.
        const int32_t speed = value == 0 || value == 65535 ? SystemState.textSpeed : value;
        if (draw_) b.speed = std::max(1, speed);
        ++content_;
        break;
    }
    case TIMED_WAIT:
        // waitPos ends one past the marker, so on later passes bytePos there equals waitPos - 1
        // and the same wait does not start again.
        if (draw_ && b.bytePos > b.waitPos) {
            b.waitFrames = TIMED_WAIT_TICKS;
            b.waitPos = b.bytePos + 1;
        }
        break;
    case INPUT_WAIT:
        // The same position guard keeps an input wait from stopping twice; choice layouts ignore
        // input waits.
        if (draw_ && b.bytePos > b.stopPos && !b.choiceLayout) {
            b.stopPos = b.bytePos;
            b.stopped = true;
        }
        break;
    case AUTO_CLOSE:
        if (draw_) b.autoClose = true;
        break;
    // Face slot is held to 0..3.
    case FACE: b.faceSlot = std::clamp(value, 0, 3); break;
    case LINE_GAP: gap_ = value; break;
    case ALIGN_LEFT: alignment_ = 0; break;
    case ALIGN_CENTRE: alignment_ = 1; break;
    case ALIGN_RIGHT: alignment_ = 2; break;
    case ICON:
    case SHARP_ICON:
    case PICTURE:
    case SHARP_PICTURE: LayOutImage(code, value); break;
    case RELATIVE_X:
        b.penX += Position(value);
        AfterPosition();
        break;
    case RELATIVE_Y:
        b.penY += Position(value);
        AfterPosition();
        break;
    case ANTIALIAS_ON: mode_ = 1; break;
    case ANTIALIAS_OFF: mode_ = 0; break;
    case ABSOLUTE_X_OLD:
    case ABSOLUTE_X:
        b.penX = Position(value);
        AfterPosition();
        break;
    case ABSOLUTE_Y:
        b.penY = Position(value);
        // From data version 220 an absolute y starts the line height again from 0.
        if (version_ >= 220) h_ = 0;
        AfterPosition();
        break;
    case OUTLINE_COLOUR: b.edgeColourIndex = value; break;
    case OUTLINE_WIDTH: b.edgeWidth = std::clamp(value, 0, 9); break;
    case SHADOW_COLOUR: b.shadowColourIndex = value; break;
    case ICON_SCALE: iconScale_ = value; break;
    case LINE_START_X: lineStartX_ = Position(value); break;
    case RELATIVE_SIZE:
        b.fontSize = ClampFontSize(b.fontSize + value);
        h_ = std::max(h_, b.fontSize);
        break;
    // Turning the shadow on uses the system text option, at least 1 pixel.
    case SHADOW_ON: shadow_ = std::max(1, SystemState.textOption); break;
    case SHADOW_OFF: shadow_ = 0; break;
    default:
        // Codes without an effect of their own (8, 10, 13, 42 and above)
        // are skipped whole: none of their bytes is drawn.
        break;
    }
    return Step::GO_ON;
}

// Records metrics after each pen move; for data version 202 and below the move also counts as
// content, so the next newline advances.
void LayoutPass::AfterPosition()
{
    Record();
    if (version_ <= 202) ++content_;
}

// The advance is pixelScale * h_ / 2, e.g. pixelScale 4 and h_ 16 move down 32. For data above 202
// an empty line with height 0 takes the font size, except in choice layouts.
void LayoutPass::EndLine()
{
    TextBox& b = b_;
    b.penX = lineStartX_;
    if (version_ > 202 || content_ > 0) {
        if (h_ == 0 && version_ > 202 && !b.choiceLayout) h_ = b.fontSize;
        b.penY += b.pixelScale * h_ / 2;
    }
    // A gap is added only when the current line has a recorded height; a drawing pass records
    // none, so it reads what the last measuring pass left.
    if (LineValue(b.lineHeights, b.lineIndex) != 0) {
        // Spacing scales with tile size capped at 32, e.g. spacing 8 at tile size 16 gives (8 *
        // 16) / 32 = 4 before the pixel scale.
        const int32_t c = std::min<int32_t>(BasicGameData.TileSizeSetting(), 32);
        if (gap_ != GAP_UNSET) {
            b.penY += (b.pixelScale * gap_ / 2) * c / 32;
        } else {
            const int32_t s = b.choiceLayout ? BasicGameData.TextLineSpacing2() : BasicGameData.TextLineSpacing();
            b.penY += ((s * c) / 32) * b.pixelScale / 2;
        }
    }
    b.lineIndex += 1;
    // In choice layouts the next line starts with height 0 and keeps no preset height.
    if (b.choiceLayout) {
        h_ = 0;
        return;
    }
    h_ = b.fontSize;
    const size_t line = static_cast<size_t>(b.lineIndex);
    GrowLines(b, line);
    // A measuring pass presets the new line's height to the font size in pixels, which later
    // Record calls overwrite.
    if (!draw_) b.lineHeights[line] = b.pixelScale * b.fontSize / 2;
}

// Size in pixels is pixelScale * fontSize / 2, e.g. fontSize 16 at pixelScale 4 asks for 32.
int32_t LayoutPass::Handle() const
{
    return GetFontHandle(b_.faceSlot, b_.pixelScale * b_.fontSize / 2, thickness_, b_.edgeWidth, mode_);
}

int32_t LayoutPass::AlignmentOffset() const
{
    const int32_t free = b_.maxRawLineWidth - LineValue(b_.lineRawWidths, b_.lineIndex);
    return static_cast<int32_t>(free * alignment_ * scaleX_ * 0.5);
}

// Accepts positions up to the item's scaled size plus two tiles off the top or left, and below the
// screen size rounded down to a multiple of zoom.
bool LayoutPass::Visible(double top, double left, int32_t width, int32_t height) const
{
    const int32_t zoom = Zoom();
    const double t = top;
    const double l = left;
    const double minT = -(static_cast<int32_t>(height * scaleY_) + 2 * TileSize) * zoom;
    const double minL = -(static_cast<int32_t>(width * scaleX_) + 2 * TileSize) * zoom;
    return minT < t && t < (DrawScreenHeight / zoom) * zoom && minL < l && l < (DrawScreenWidth / zoom) * zoom;
}

void LayoutPass::ReportFailure(std::string_view character)
{
    // Only the first draw failure after each fresh layout is reported; FreshLayout clears the
    // flag.
    if (b_.failureShown) return;
    b_.failureShown = true;
    ShowErrorMessage("Can't Draw Message.", b_.sourceText, character);
}

// Rotation turns the offset (a + x * scaleX, y * scaleY) about the box origin; unrotated text at
// unit scale uses the integer draw call.
void LayoutPass::DrawString(std::string_view text, int32_t handle, int32_t a, double x, double y, int32_t colourIndex)
{
    TextBox& b = b_;
    FontKit& kit = GetFontKit();
    auto one = [&](double offset, uint32_t colour, uint32_t edge) {
        int result = 0;
        if (angle_ != 0.0) {
            const double dx = a + x * scaleX_;
            const double dy = y * scaleY_;
            const int px = static_cast<int>(b.originX + std::cos(angle_) * dx + std::sin(-angle_) * dy + offset);
            const int py = static_cast<int>(b.originY + std::cos(angle_) * dy + std::sin(angle_) * dx + offset);
            result = kit.DrawTextRotated(px, py, scaleX_, scaleY_, 0, 0, angle_, text, colour, handle, edge);
        } else {
            const double px = b.originX + a + x * scaleX_ + offset;
            const double py = b.originY + y * scaleY_ + offset;
            if (scaleX_ == 1.0 && scaleY_ == 1.0) {
                result = kit.DrawTextWithFont(static_cast<int>(px), static_cast<int>(py), text, colour, handle, edge);
            } else {
                result = kit.DrawTextScaled(static_cast<float>(px), static_cast<float>(py), scaleX_, scaleY_, text, colour,
                                            handle, edge);
            }
        }
        if (result == -1) ReportFailure(text);
    };
    // The shadow is drawn first, offset by shadow_ on both axes, with its colour as both fill and
    // edge, so the main text lies over it.
    if (shadow_ > 0) {
        const uint32_t shade = b.GetColor(b.shadowColourIndex);
        one(shadow_, shade, shade);
    }
    one(0.0, b.GetColor(colourIndex), b.GetColor(b.edgeColourIndex));
}

// Raises the line height and counts content even when no handle exists, then draws (drawing pass
// only) and advances the pen.
void LayoutPass::LayOutCharacter(std::string_view character)
{
    TextBox& b = b_;
    h_ = std::max(h_, b.fontSize);
    const int32_t handle = Handle();
    ++content_;
    // The font service reported a handle it could not make once already.
    if (handle <= 0) return;
    FontKit& kit = GetFontKit();
    if (draw_) {
        const int32_t a = AlignmentOffset();
        // Drops a smaller character to the bottom of a taller line: e.g. h_ 24, fontSize 16,
        // pixelScale 2 give (24 - 16) * 2 / 2 = 8.
        const int32_t d = (h_ - b.fontSize) * b.pixelScale / 2;
        bool visible = true;
        // Visibility is tested only for unrotated text; rotated characters are always drawn.
        if (angle_ == 0.0) {
            const double top = b.originY + static_cast<int32_t>((b.penY - b.fontSize + h_) * scaleY_);
            const double left = b.originX + a + static_cast<int32_t>(b.penX * scaleX_);
            visible = Visible(top, left, b.fontSize, b.fontSize);
        }
        // When soft mode is off and the glyph cache is not ready or the handle is not valid, the
        // first such character is reported and the character is neither drawn nor advanced.
        if (visible && SoftModeFlag == 0 && (kit.GetFontCacheState(handle) == 0 || kit.IsFontHandleValid(handle) != 1)) {
            if (!b.failureShown) {
                b.failureShown = true;
                ShowErrorMessage(FormatSystemMessage("次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d",
                                                     std::string(character), b.fontSize),
                                 "", "");
            }
            return;
        }
        if (visible) DrawString(character, handle, a, b.penX, d + b.penY, b.colourIndex);
    }
    const int32_t n = static_cast<int32_t>(character.size());
    const int32_t width = std::max(0, kit.MeasureTextWithFont(character, handle));
    // E.g. width 20, pixelScale 2, narrowing 2, spacing 4 and a two-byte character give 20 - 2 -
    // (2 * 2 * 4) / 4 = 14; an outlined space adds 2.
    b.penX += width - b.pixelScale * narrowing_ / 2 - (std::min(2, n) * b.pixelScale * spacing_) / 4 +
              (b.edgeWidth > 0 && character == " " ? 2 : 0);
    Record();
    // Choice layouts keep exactly one line height per choice, cutting or padding the table with 0.
    if (b.choiceLayout) b.lineHeights.resize(static_cast<size_t>(std::max(0, Display.ChoiceCount)), 0);
}

// A ruby group follows its marker as base, ',' and reading up to ']'. The base is drawn at the
// current size, then the reading above it at the ruby size, the smaller of the system line spacing
// and the largest clamped size. Colour and size are restored after the group.
LayoutPass::Step LayoutPass::LayOutRuby()
{
    TextBox& b = b_;
    const std::string_view text = b.text;
    h_ = std::max(h_, b.fontSize);
    Record();
    const int32_t baseHandle = Handle();
    const int32_t savedColour = b.colourIndex;
    const int32_t savedSize = b.fontSize;
    // Newer data adds 3 more bytes to the skipped count at the start of the group.
    if (version_ >= 230) b.skipCount += 3;
    FontKit& kit = GetFontKit();
    const int32_t groupStart = b.penX;
    const int32_t a = draw_ ? AlignmentOffset() : 0;
    const int32_t d = (h_ - b.fontSize) * b.pixelScale / 2;

    // The base, up to the ',' (markers inside draw nothing).
    const size_t baseStart = static_cast<size_t>(b.bytePos);
    const size_t baseEnd = FindStop(text, baseStart, ',');
    bool cut = false;
    for (size_t at = baseStart; at < baseEnd;) {
        if (text[at] == TEXT_MARKER) {
            at = MarkerStep(text, at);
            continue;
        }
        const size_t n = static_cast<size_t>(ByteCount(text.substr(0, baseEnd), at));
        const std::string_view character = text.substr(at, n) == std::string_view("\0", 1) ? "\\" : text.substr(at, n);
        at += n;
        // Newer data reveals base characters one at a time: at the reveal limit the pass stops
        // inside the base with bytePos there, and the reading is not drawn.
        if (version_ >= 230 && draw_ && static_cast<int64_t>(at) >= static_cast<int64_t>(b.progress) + b.skipCount) {
            b.bytePos = static_cast<int32_t>(at);
            cut = true;
            break;
        }
        // Without a base handle the characters are passed over with no draw and no advance.
        if (baseHandle <= 0) continue;
        if (draw_) DrawString(character, baseHandle, a, b.penX, d + b.penY, b.colourIndex);
        const int32_t width = std::max(0, kit.MeasureTextWithFont(character, baseHandle));
        const int32_t advance = width - b.pixelScale * narrowing_ / 2 -
                                (std::min<int32_t>(2, static_cast<int32_t>(n)) * b.pixelScale * spacing_) / 4;
        // A base advance never goes negative, however large the narrowing or spacing.
        b.penX += std::max(0, advance);
    }
    if (cut) return Step::STOP;

    // The reading, after the ',' up to the ']' (or the end of the text).
    const size_t readingStart = std::min(text.size(), baseEnd + 1);
    const size_t readingEnd = FindStop(text, readingStart, ']');
    const size_t groupEnd = std::min(text.size(), readingEnd + 1);
    const int32_t baseBytes = static_cast<int32_t>(readingStart - baseStart);
    b.bytePos = static_cast<int32_t>(groupEnd);

    const int32_t rubySize = std::min(SystemState.lineSpacing, ClampFontSize(100000));
    const std::string reading = Readable(text.substr(readingStart, readingEnd - readingStart));
    const std::vector<std::string_view> cells = Characters(reading);
    if (draw_ && rubySize >= 1 && !cells.empty()) {
        b.fontSize = rubySize;
        const int32_t handle = Handle();
        if (handle > 0) {
            const int32_t baseWidth = b.penX - groupStart;
            const int32_t readingWidth = kit.MeasureTextWithFont(reading, handle);
            // The reading sits above the base line top by its own pixel height.
            const double y = b.penY + h_ - savedSize - b.pixelScale * rubySize / 2;
            const int32_t m = static_cast<int32_t>(cells.size());
            // A reading wider than the base is centred over the group; otherwise each reading
            // character is centred in an equal share of the base, e.g. base width 60 and 3
            // characters give shares of 20.
            if (readingWidth > baseWidth) {
                const double x = (groupStart + b.penX) / 2 - readingWidth / 2;
                DrawString(reading, handle, a, x, y, RUBY_COLOUR);
            } else {
                for (int32_t k = 0; k < m; ++k) {
                    const std::string_view cell = cells[static_cast<size_t>(k)];
                    const int32_t cellStart = groupStart + static_cast<int32_t>(static_cast<int64_t>(baseWidth) * k / m);
                    const int32_t width = kit.MeasureTextWithFont(cell, handle);
                    DrawString(cell, handle, a, cellStart + (baseWidth / m - width) / 2, y, RUBY_COLOUR);
                }
            }
        }
    }
    b.colourIndex = savedColour;
    b.fontSize = savedSize;
    ++content_;
    // The base widens the line as characters do.
    Record();
    // Older data takes the base bytes off the skip count and raises progress to the group end less
    // those bytes; newer data adds the reading bytes to the skip count, so only the base takes
    // reveal time.
    if (version_ < 230) {
        b.skipCount -= baseBytes;
        if (draw_) b.progress = std::max(b.progress, static_cast<double>(b.bytePos - baseBytes));
    } else {
        b.skipCount += static_cast<int32_t>(groupEnd - readingStart);
    }
    return Step::GO_ON;
}

// Icons need an index in range and a positive handle, otherwise the marker lays out nothing and
// the pen stays. A picture name runs up to ']', and bytePos moves past it.
void LayoutPass::LayOutImage(int32_t code, int32_t value)
{
    TextBox& b = b_;
    const std::string_view text = b.text;
    int32_t image = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (code == ICON || code == SHARP_ICON) {
        const IconTable& icons = Icons;
        if (value < 0 || value >= ICON_COUNT || static_cast<size_t>(value) >= icons.iconHandles.size()) return;
        const size_t n = static_cast<size_t>(value);
        image = icons.iconHandles[n];
        if (image <= 0) return;
        width = LineValue(icons.iconWidths, value);
        height = LineValue(icons.iconHeights, value);
    } else {
        const size_t nameStart = static_cast<size_t>(b.bytePos);
        const size_t nameEnd = FindStop(text, nameStart, ']');
        b.bytePos = static_cast<int32_t>(std::min(text.size(), nameEnd + 1));
        std::string raw(text.substr(nameStart, nameEnd - nameStart));
        std::replace(raw.begin(), raw.end(), '\0', '\\');
        if (raw.empty()) return;
        const std::string name = MarkersToEscapeText(raw);
        // The name comes from the text, which a player or a download may
        // have typed: it is taken only below the data folder, and a missing
        // file is ignored without a report every frame.
        if (!IsSafeRelativePath(name)) return;
        // A picture is loaded once by name; later passes find it in the loaded graphics, and a
        // file that does not open returns before any load.
        if (LoadedGraphicIndex.count(name) == 0) {
            const int file = OpenDataFile(DataFolderPath + name, 0);
            if (file == 0) return;
            CloseDataFile(file);
            if (!LoadGraphic(1, 1, 0, name)) return;
        }
        const auto found = LoadedGraphicIndex.find(name);
        if (found == LoadedGraphicIndex.end() || found->second < 0 ||
            static_cast<size_t>(found->second) >= LoadedGraphics.size() || LoadedGraphics[static_cast<size_t>(found->second)].empty())
            return;
        image = LoadedGraphics[static_cast<size_t>(found->second)][0];
        if (image <= 0) return;
        int w = 0;
        int h = 0;
        GetPictureGraphics().GetImageSize(image, &w, &h);
        width = w;
        height = h;
    }
    // E.g. a 32 by 32 icon at scale 150 becomes 48 by 48.
    width = static_cast<int32_t>(static_cast<int64_t>(width) * iconScale_ / 100);
    height = static_cast<int32_t>(static_cast<int64_t>(height) * iconScale_ / 100);
    // The line grows to the image height, and the image is drawn with its bottom on the line
    // bottom.
    h_ = std::max(h_, height);
    const bool doubleSize = TextScale == 200;
    const int32_t zoom = Zoom();
    if (draw_) DrawImage(image, width, height, code == SHARP_ICON || code == SHARP_PICTURE);
    // At TextScale 200 the advance width is multiplied by the integer 2 / zoom: doubled at zoom 1,
    // unchanged at zoom 2.
    const int32_t advanceWidth = doubleSize ? width * (2 / zoom) : width;
    b.penX += b.pixelScale * advanceWidth / 2 - b.pixelScale * narrowing_ / 2;
    ++content_;
    Record();
}

// Unrotated images outside the visible range are skipped; rotated ones always draw, scaled by
// zoom, the pass scales and the image scale.
void LayoutPass::DrawImage(int32_t image, int32_t width, int32_t height, bool sharp)
{
    TextBox& b = b_;
    PictureGraphics& graphics = GetPictureGraphics();
    const int32_t zoom = Zoom();
    const int32_t top = b.penY + h_ - height;
    if (angle_ == 0.0) {
        const double t = b.originY + static_cast<int32_t>(top * scaleY_);
        const double l = b.originX + static_cast<int32_t>(b.penX * scaleX_);
        if (!Visible(t, l, width, height)) return;
    }
    // Sharp images draw with filter 0, then the box's filter returns: 0 when nearest sampling is
    // set, else SmoothScaling.
    if (sharp) graphics.SetSamplingFilter(0);
    const double a = AlignmentOffset();
    if (angle_ != 0.0) {
        const double dx = a + b.penX * scaleX_;
        const double dy = top * scaleY_;
        const int x = static_cast<int>(b.originX + std::cos(angle_) * dx + std::sin(-angle_) * dy);
        const int y = static_cast<int>(b.originY + std::cos(angle_) * dy + std::sin(angle_) * dx);
        graphics.DrawImageRotatedScaledXY(x, y, 0, 0, zoom * scaleX_ * iconScale_ / 100.0,
                                          zoom * scaleY_ * iconScale_ / 100.0, angle_, image, 1);
    } else {
        const double left = b.originX + a + b.penX * scaleX_;
        double right = b.originX + a + (b.penX + b.pixelScale * width / 2) * scaleX_;
        double upper = b.originY + top * scaleY_;
        double lower = b.originY + (top + b.pixelScale * height / 2) * scaleY_;
        // At TextScale 200 the rectangle is worked out from the line top and height instead, with
        // the width scaled by pixelScale / zoom.
        if (TextScale == 200) {
            right = b.originX + a + (b.penX + width * b.pixelScale / zoom) * scaleX_;
            upper = b.originY + (b.penY + ((h_ - 2 * height / b.pixelScale) * b.pixelScale) / 2) * scaleY_;
            lower = b.originY + (b.penY + b.pixelScale * h_ / 2) * scaleY_;
        }
        graphics.DrawImageStretched(static_cast<int>(left), static_cast<int>(upper), static_cast<int>(right),
                                    static_cast<int>(lower), image, 1);
    }
    if (sharp) graphics.SetSamplingFilter(b.nearestSampling == 1 ? 0 : SmoothScaling);
}

} // namespace

// Each construction sets the font kit's default render type and thickness again.
TextBox::TextBox()
{
    GetFontKit().SetDefaultFontRenderType(DEFAULT_FONT_RENDER_TYPE);
    GetFontKit().SetDefaultFontThickness(DEFAULT_FONT_THICKNESS);
}

// Each call makes a new pass, so per-pass state such as alignment, shadow and instant mode starts
// afresh and is rebuilt from the markers.
void TextBox::Render(bool draw, double angle, double scaleX, double scaleY)
{
    LayoutPass(*this, draw, angle, scaleX, scaleY).Run();
}
