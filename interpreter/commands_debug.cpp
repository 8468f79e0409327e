// The debug text command (106): the script author's line in the debug
// window, a message box, or the switches of the variable and picture
// watches. The traces themselves are written where variables are written
// and where picture commands run.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "data/reference_numbers.h"
#include "files/encoding.h"
#include "files/escaped_text.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/operands.h"
#include "messages/system_message.h"
#include "platform/dialog.h"
#include "text/text_codes.h"

namespace {

constexpr std::string_view MESSAGE_BOX_KEYWORD = "MessageBox:";
constexpr std::string_view PICTURE_WATCH_KEYWORD = "PictureWatch:";
constexpr std::string_view VAL_WATCH_KEYWORD = "ValWatch:";

// Read as atoi reads: leading blanks, an optional sign, the digits that
// follow (0 when there are none). Picture numbers may be negative.
int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Beyond int32 the number saturates instead of wrapping.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// The rest after a watch keyword: "ON=" switches on, "OFF=" or nothing off.
struct WatchSwitch {
    bool on = false;
    std::string rest;
};
WatchSwitch ReadWatchSwitch(std::string_view rest)
{
    if (rest.starts_with("ON=")) return {true, std::string(rest.substr(3))};
    if (rest.starts_with("OFF=")) return {false, std::string(rest.substr(4))};
    return {false, std::string(rest)};
}

void AppendInGameCodePage(const std::string& utf8)
{
    DebugLogText += Utf8ToCodePage(utf8.c_str(), std::string(GameLocaleName()));
}

// Nothing reaches the log while the window is closed.
void LogLine(const std::string& utf8)
{
    if (DebugWindowOpen != 1) return;
    AppendInGameCodePage(utf8);
    DebugLogText += "\r\n";
    DebugLogTextChanged = 1;
}

} // namespace

bool Game_Interpreter::CommandDebugText()
{
    const std::string& text = Text(0);
    auto expand = [this](std::string s) { return ExpandTextCodes(std::move(s), mapEventId, commonEventId, mapId); };

    if (text.starts_with(MESSAGE_BOX_KEYWORD)) {
        const std::string shown = expand(text.substr(MESSAGE_BOX_KEYWORD.size()));
        platform::ShowMessageBox(shown, "Message");
    }
    if (text.starts_with(PICTURE_WATCH_KEYWORD)) {
        const WatchSwitch w = ReadWatchSwitch(std::string_view(text).substr(PICTURE_WATCH_KEYWORD.size()));
        const int32_t n = LeadingNumber(expand(w.rest));
        if (w.on) {
            PictureWatchIds.insert(n);
            LogLine(FormatSystemMessage("# 開始 ﾋﾟｸﾁｬ番号監視 %d", n));
        } else {
            PictureWatchIds.erase(n);
            LogLine(FormatSystemMessage("# 終了 ﾋﾟｸﾁｬ番号監視 %d", n));
        }
        return true;
    }
    if (text.starts_with(VAL_WATCH_KEYWORD)) {
        const WatchSwitch w = ReadWatchSwitch(std::string_view(text).substr(VAL_WATCH_KEYWORD.size()));
        const int32_t n = LeadingNumber(expand(w.rest));
        if (n >= RUNNING_MAP_SELF_FIRST && n <= RUNNING_MAP_SELF_LAST && mapEventId == -1) {
            ShowErrorMessage(
                FormatSystemMessage("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d", n),
                FormatProcessingPoint(), "");
            return true;
        }
        const int32_t absolute = AbsoluteIntReference(n, mapEventId, commonEventId);
        if (w.on) {
            ValWatchIds.insert(absolute);
            LogLine(FormatSystemMessage("# 開始 変数監視=> %d", absolute));
        } else {
            ValWatchIds.erase(absolute);
            LogLine(FormatSystemMessage("# 停止 変数監視=> %d", absolute));
        }
        return true;
    }

    if (DebugWindowOpen != 1) return true;
    // A written "\\" is kept as a marker that stripping would delete, so it
    // becomes a plain backslash first.
    std::string plain = StripEscapeCodes(RestoreBackslashes(ReplaceAll(expand(text), "\n", "\r\n")));
    AppendInGameCodePage(plain);
    AppendInGameCodePage(RunningLocationText());
    DebugLogText += "\r\n";
    DebugLogTextChanged = 1;
    return true;
}
