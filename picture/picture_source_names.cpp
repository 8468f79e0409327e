// The forms a show's source name may take: a file, a screen capture, either
// behind a cut-out prefix "<CUT/Xx1-x2/Yy1-y2>", and for sized pictures a
// nine-slice window file or a shape keyword.
#include <cctype>
#include <string>
#include <string_view>

#include "core/error_message.h"
#include "messages/system_message.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/picture_arithmetic.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_image_source.h"

using picture_arithmetic::SaturateInt32;

namespace {

constexpr size_t NOT_FOUND = std::string::npos;
// SCREENSHOT_MIN_BYTES is the keyword's own length. GRADIENT_BYTES is the exact length of a
// gradient name such as "<GRADX-999-000>".
constexpr size_t CUT_PREFIX_MIN_BYTES = 14;
constexpr size_t SCREENSHOT_MIN_BYTES = 12;
constexpr size_t GRADIENT_BYTES = 15;

bool BeginsWith(std::string_view name, std::string_view text) { return name.substr(0, text.size()) == text; }

// A decimal number at `at`: leading white space and a sign, then digits up
// to the first other byte; 0 without digits, or when there is no position
// (a delimiter that was not found). Saturates at the int32 limits.
int32_t ReadNumberAt(std::string_view text, size_t at)
{
    if (at == NOT_FOUND || at >= text.size()) return 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Clamping at 2^32 keeps the int64 from overflowing, and SaturateInt32 then brings
        // anything out of range to the limit; "99999999999" gives INT32_MAX.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
        ++at;
    }
    return SaturateInt32(negative ? -value : value);
}

// The position of `what` at or after `from`; nothing searches from a
// position that was not found.
size_t FindFrom(std::string_view text, std::string_view what, size_t from)
{
    if (from == NOT_FOUND || from > text.size()) return NOT_FOUND;
    return text.find(what, from);
}

size_t After(size_t at, size_t count) { return at == NOT_FOUND ? NOT_FOUND : at + count; }

int32_t Difference(int32_t to, int32_t from) { return SaturateInt32(static_cast<int64_t>(to) - from); }

} // namespace

bool Game_ScreenPicture::SetImageSource(int32_t cellsAcross, int32_t cellsDown, std::string& name)
{
    if (name.empty() || name[0] != '<') return LoadPictureImage(*this, cellsAcross, cellsDown, name);

    // Each field is read after the delimiter before it. Example: "<CUT/X10-50/Y20-80>pic" gives
    // cutX 10, cutWidth 40, cutY 20 and cutHeight 60, and the name becomes "pic". A missing
    // delimiter makes the later reads 0, and without ">" the name keeps its prefix.
    if (name.size() >= CUT_PREFIX_MIN_BYTES && BeginsWith(name, "<CUT/X")) {
        const std::string_view text = name;
        const size_t p1 = FindFrom(text, "-", 6);
        cutX = ReadNumberAt(text, 6);
        const size_t q = FindFrom(text, "/Y", After(p1, 1));
        cutWidth = Difference(ReadNumberAt(text, After(p1, 1)), cutX);
        const size_t r = FindFrom(text, "-", After(q, 2));
        cutY = ReadNumberAt(text, After(q, 2));
        const size_t s = FindFrom(text, ">", After(r, 1));
        cutHeight = Difference(ReadNumberAt(text, After(r, 1)), cutY);
        cutEnabled = 1;
        if (s != NOT_FOUND) name.erase(0, s + 1);
        // A cut file is loaded here. A name that still starts with '<' after the prefix goes on to
        // the screenshot check.
        if ((name.empty() || name[0] != '<') && !LoadPictureImage(*this, cellsAcross, cellsDown, name)) return false;
    }

    if (name.size() >= SCREENSHOT_MIN_BYTES && BeginsWith(name, "<SCREENSHOT>")) {
        // The cache entry is refreshed only when CaptureScreen returns 1. The load's result is
        // ignored, and the show counts as obtained.
        screenshotSource = 2;
        SystemState.screenCaptureRequested = 1;
        if (SystemState.CaptureScreen(2) == 1) PictureCache.Refresh(name);
        LoadPictureImage(*this, cellsAcross, cellsDown, name);
        return true;
    }
    if (!LoadPictureImage(*this, cellsAcross, cellsDown, name)) return false;
    FitCutToCell();
    return true;
}

bool Game_ScreenPicture::SetSizedSource(const std::string& name)
{
    // A plain file is loaded as 3 by 3 cells, the nine slices of a window.
    if (name.empty() || name[0] != '<') return LoadPictureImage(*this, 3, 3, name);

    if (BeginsWith(name, "<SQUARE>")) {
        shapeKind = 0;
    } else if (BeginsWith(name, "<LINE>")) {
        shapeKind = 1;
    } else if (BeginsWith(name, "<CIRCLE>")) {
        shapeKind = 2;
    } else if (BeginsWith(name, "<TRI-")) {
        shapeKind = 3;
        constexpr std::string_view DIRECTIONS[] = {"DOWN>", "LEFT>", "RIGHT>", "UP>"};
        bool known = false;
        for (int32_t d = 0; d < 4 && !known; ++d) {
            // The direction is compared right after "<TRI-". shapeParam runs from 1 to 4 in the
            // order DOWN, LEFT, RIGHT, UP. An unknown direction is reported, yet the shape is
            // still accepted with shapeParam unchanged.
            if (name.compare(5, DIRECTIONS[d].size(), DIRECTIONS[d]) == 0) {
                shapeParam = d + 1;
                known = true;
            }
        }
        if (!known) {
            ShowErrorMessage(GetSystemMessage("[ピクチャ表示] <TRI-?\?\?>で入力可能な?\?\?は DOWN,LEFT,RIGHT,UP のみです"), name,
                             FormatProcessingPoint());
        }
    } else if (name.size() == GRADIENT_BYTES && (BeginsWith(name, "<GRADX-") || BeginsWith(name, "<GRADY-"))) {
        shapeKind = name[5] == 'X' ? 4 : 5;
        // Bytes 7 to 9 and 11 to 13 are joined: "<GRADX-999-000>" yields "999000", read as 999000.
        const std::string digits = name.substr(7, 3) + name.substr(11, 3);
        shapeParam = ReadNumberAt(digits, 0);
    } else {
        ShowErrorMessage(std::string(GetSystemMessage("[ピクチャ表示]対応する図形モードがありません　＞　")) + "FileName",
                         GetSystemMessage(
                             "選択例一覧=>[<SQUARE><LINE><TRI-?\?>(?\?=UP/DOWN/LEFT/RIGHT) <CIRCLE><GRADX-999-000><GRADY-911-119>]"),
                         FormatProcessingPoint());
        return false;
    }
    // "FRAME" anywhere in the name turns filling off for squares, circles and triangles only.
    if ((shapeKind == 0 || shapeKind == 2 || shapeKind == 3) && name.find("FRAME") != NOT_FOUND) shapeFilled = 0;
    return true;
}
