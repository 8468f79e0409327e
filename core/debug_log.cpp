#include "core/debug_log.h"

#include <algorithm>
#include <utility>

#include "core/error_message.h"
#include "files/encoding.h"
#include "files/escaped_text.h"
#include "files/path_utilities.h"
#include "files/text_file.h"
#include "messages/system_message.h"
#include "platform/debug_window.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

constexpr const char* LOG_FILE_NAME = "DebugLog.txt";
constexpr int GAP_TO_GAME_WINDOW = 2;

std::function<std::string(std::string)>& BackslashRestorer()
{
    static std::function<std::string(std::string)> restore;
    return restore;
}

std::string RestoreBackslashMarkers(std::string text)
{
    const auto& restore = BackslashRestorer();
    return restore ? restore(std::move(text)) : text;
}

bool saving = false;

bool IsEmpty(const Rect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Start-up found no monitor under the cursor (a display chosen by number):
// the display that holds the game window's centre, else the first.
Rect MonitorOfGameWindow(const platform::ScreenRect& game)
{
    const std::vector<platform::ScreenRect> monitors = platform::GetMonitorRects();
    if (monitors.empty()) return {};
    const int cx = (game.left + game.right) / 2;
    const int cy = (game.top + game.bottom) / 2;
    platform::ScreenRect chosen = monitors.front();
    for (const platform::ScreenRect& m : monitors)
        if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) chosen = m;
    return {chosen.left, chosen.top, chosen.right, chosen.bottom};
}

} // namespace

void SetDebugTextBackslashRestorer(std::function<std::string(std::string)> restore)
{
    BackslashRestorer() = std::move(restore);
}

DebugWindowPlace PlaceDebugWindow(const Rect& gameWindow, const Rect& monitor)
{
    return {std::min(gameWindow.right + GAP_TO_GAME_WINDOW, monitor.right - platform::DEBUG_WINDOW_WIDTH),
            gameWindow.top};
}

void OpenDebugWindow()
{
    const bool made = platform::CreateDebugWindow(
        "デバッグウィンドウ", " F3:デバッグウィンドウ切換", "ログ保存",
        {.closed = [] { DebugWindowOpen = 0; }, .buttonPressed = SaveDebugLog});
    if (made) {
        const platform::ScreenRect g = platform::GetMainWindowRect();
        const Rect game{g.left, g.top, g.right, g.bottom};
        const Rect monitor = IsEmpty(MonitorRect) ? MonitorOfGameWindow(g) : MonitorRect;
        const DebugWindowPlace place = PlaceDebugWindow(game, monitor);
        platform::MoveDebugWindow(place.x, place.y);
        platform::ShowDebugWindow();
    }
    DebugLogText.clear();
    DebugLogTextChanged = 1;
    DebugWindowOpen = 1;
}

void CloseDebugWindow()
{
    DebugWindowOpen = 0;
    platform::DestroyDebugWindow();
}

void UpdateDebugWindow()
{
    if (platform::DebugWindowExists() && DebugWindowOpen == 1) {
        const size_t from = DebugLogText.size() > DEBUG_WINDOW_TAIL_BYTES ? DebugLogText.size() - DEBUG_WINDOW_TAIL_BYTES : 0;
        // A two-byte character cut at the start shows as the default
        // character; the rest converts as it is.
        const std::string tail = DebugLogText.substr(from);
        const std::string utf8 = CodePageToUtf8(tail.c_str(), nullptr, std::string(GameLocaleName()));
        platform::SetDebugWindowText(RestoreBackslashMarkers(utf8));
    }
    DebugLogTextChanged = 0;
}

void SaveDebugLog()
{
    if (saving) return;
    saving = true;
    platform::SetRunInBackground(1);
    // The file is written with CR LF line ends, so the log's own CR LF
    // become single line feeds first.
    const std::string text = RestoreBackslashMarkers(ReplaceAll(DebugLogText, "\r\n", "\n"));
    WriteTextFile(text.c_str(), LOG_FILE_NAME);
    // Neither a failed write nor a failed opener stops the notice.
    platform::OpenWithDesktop(GetExeFolderUtf8() + LOG_FILE_NAME);
    ShowErrorMessage(GetSystemMessage("デバッグウィンドウの内容をDebugLog.txtにセーブしました"), "", "");
    platform::SetRunInBackground(RunInBackgroundState);
    saving = false;
}
