// System sub-commands (10001): restart, make a folder, save the screen as
// JPEG, copy a file, and the tilemap's image-list settings.
#include "interpreter/commands_system.h"
#include "interpreter/game_interpreter.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/debug_log.h"
#include "core/error_message.h"
#include "core/startup.h"
#include "files/http_download.h"
#include "files/net_download_merge.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "platform/graphics.h"
#include "text/text_codes.h"

// A function-local static, so every caller shares one hook; it stays empty until something assigns
// it, and restart calls it only when it is set.
std::function<void()>& ProgramRestartHook()
{
    static std::function<void()> hook;
    return hook;
}

namespace {

// The sub-command is read from argument 1; any number other than these five finishes at once and
// changes nothing.
constexpr int32_t SUB_RESTART = 14;
constexpr int32_t SUB_MAKE_FOLDER = 16;
constexpr int32_t SUB_SAVE_JPEG = 17;
constexpr int32_t SUB_COPY_FILE = 18;
constexpr int32_t SUB_MAP_SETTING = 20;

// The absolute path of a script-given path inside the game folder. A
// refusal is shown in test play and silent otherwise, like the
// sub-commands' other failures.
std::optional<std::string> GamePath(const std::string& path)
{
    // An empty path is refused without being resolved, so it takes the same error path as a path
    // outside the game folder.
    std::optional<std::string> resolved = path.empty() ? std::nullopt : ResolveInGameFolder(path);
    if (!resolved && TestPlay)
        ShowErrorMessage(GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), path,
                         FormatProcessingPoint());
    return resolved;
}

// A decimal number as strtol reads it (leading blanks, a sign, digits; no
// digits give 0), saturating instead of overflowing.
int64_t ReadDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The value is capped at INT32_MAX + 1 so that a negative number can still reach INT32_MIN
        // exactly; for example, "-99999999999" gives -2147483648.
        if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    return negative ? -value : value;
}

int32_t ReadInt32(const std::string& text)
{
    const int64_t value = ReadDecimal(text);
    // Only the positive cap lies outside int32, so the clamp turns INT32_MAX + 1 back into
    // INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The text before the first `separator`; `rest` becomes the text after it,
// or `whenMissing` when there is none.
std::string TakeField(std::string& rest, const std::string& separator, bool emptyWhenMissing)
{
    const size_t at = rest.find(separator);
    if (at == std::string::npos) {
        std::string field = rest;
        // When the separator is missing and emptyWhenMissing is false, rest is left as it was, so
        // the next field reads the same text again.
        if (emptyWhenMissing) rest.clear();
        return field;
    }
    std::string field = rest.substr(0, at);
    rest.erase(0, at + separator.size());
    return field;
}

void ApplyMapSetting(const std::string& text)
{
    TileImageSettings& tiles = SystemState.tileImageSettings;
    // Only the exact text "RESET" restores every image-list setting to its default.
    if (text == "RESET") {
        tiles = TileImageSettings();
        return;
    }
    const size_t arrow = text.find("=>");
    if (arrow == std::string::npos) {
        ShowErrorMessage("[MapSetting Error] Not found \"=>\"", FormatProcessingPoint(), "");
        return;
    }
    const std::string name = text.substr(0, arrow);
    std::string rest = text.substr(arrow + 2);
    // The fields are read in the form name=>slot,x,y/frames,period. For example, "img=>3,4" gives
    // f1 "3" and f2 "4". Rest stays "4", so f3 is also "4" and rest is then cleared, which leaves
    // f4 and f5 empty.
    const std::string f1 = TakeField(rest, ",", false);
    const std::string f2 = TakeField(rest, ",", false);
    const std::string f3 = TakeField(rest, "/", true);
    const std::string f4 = TakeField(rest, ",", true);
    const std::string f5 = TakeField(rest, ",", false);
    // The script's slot number is shifted by one, so any number of 0 or less is refused; for
    // example, "5" writes index 6.
    const int64_t slot = ReadDecimal(f1) + 1;
    if (slot <= 1 || slot > MAX_TILE_IMAGE_SLOT) return;
    const size_t index = static_cast<size_t>(slot);
    // All five lists are grown together so that they keep the same length, and new entries start
    // at zero.
    if (index >= tiles.imageNames.size()) {
        tiles.imageNames.resize(index + 1);
        tiles.offsetsX.resize(index + 1, 0);
        tiles.offsetsY.resize(index + 1, 0);
        tiles.frameCounts.resize(index + 1, 0);
        tiles.framePeriods.resize(index + 1, 0);
    }
    tiles.imageNames[index] = name;
    tiles.offsetsX[index] = ReadInt32(f2);
    tiles.offsetsY[index] = ReadInt32(f3);
    // An empty or non-positive frame count or period becomes 1.
    tiles.frameCounts[index] = std::max(ReadInt32(f4), 1);
    tiles.framePeriods[index] = std::max(ReadInt32(f5), 1);
    Display.TilesetReloadRequest = 1;
}

} // namespace

bool Game_Interpreter::CommandSystem()
{
    // Every branch returns true, so this command never makes the interpreter wait or repeat it.
    const int32_t sub = Arg(1);
    if (sub == SUB_RESTART) {
        // Restart closes the debug window and stops any HTTP download first, then calls the hook
        // if one is set.
        if (DebugWindowOpen) CloseDebugWindow();
        CancelHttpDownload();
        if (auto& restart = ProgramRestartHook()) restart();
        return true;
    }
    if (sub == SUB_MAKE_FOLDER) {
        // The folder name is used as the script wrote it, with no text codes expanded.
        if (auto folder = GamePath(Text(0))) MakeFolder(*folder);
        return true;
    }
    if (sub != SUB_SAVE_JPEG && sub != SUB_COPY_FILE && sub != SUB_MAP_SETTING) return true;
    const std::string text = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId, true);
    if (sub == SUB_SAVE_JPEG) {
        if (auto file = GamePath(text))
            platform::SaveScreenAreaAsJpeg(*file, 0, 0, DrawScreenWidth * DrawScreenZoom,
                                           DrawScreenHeight * DrawScreenZoom, 95, 1);
        return true;
    }
    if (sub == SUB_COPY_FILE) {
        // The text is split at the first ">>". Both sides must resolve inside the game folder
        // before anything is copied.
        const size_t split = text.find(">>");
        if (split == std::string::npos) {
            ShowErrorMessage("[Copy Error] Not found \">>\"", FormatProcessingPoint(), "");
            return true;
        }
        auto source = GamePath(text.substr(0, split));
        if (!source) return true;
        auto destination = GamePath(text.substr(split + 2));
        if (!destination) return true;
        CopyFileReplacing(*source, *destination);
        return true;
    }
    // Only the map-setting sub-command can still be here.
    ApplyMapSetting(text);
    return true;
}
